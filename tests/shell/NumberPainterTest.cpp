// The glyph-run painter of the table cells against the shared drawing helpers it stands in for: each
// number and time text must come out pixel for pixel as DrawNumberSong, TextOut and TextOutRight draw it,
// also where a text holds a character outside the glyph table and goes through the text path. Numbers with
// their decimal point against the text drawn whole.
#include "ui/NumberPainter.h"
#include "ui/ColorTheme.h"
#include "ui/DrawUtils.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace sorvik {
namespace {

TEST(NumberPainter, DrawsAsTheSharedHelpers) {
    RegisterFontSubstitutes();
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(15);
    const TNumberPainter numbers(font);
    ASSERT_TRUE(numbers.DrawsGlyphRuns()); // else the text path would be compared with itself
    const QColor color(255, 80, 80);
    constexpr int kRight = 118;

    struct Case {
        const char* name;
        std::function<void(QPainter&)> glyphs;
        std::function<void(QPainter&)> helper;
    };
    auto textOut = [&](const char* text, bool right) {
        return [&font, &color, text, right](QPainter& p) {
            p.setFont(font);
            p.setPen(color);
            if (right)
                TextOutRight(p, kRight, 2, QString::fromLatin1(text));
            else
                TextOut(p, 2, 2, QString::fromLatin1(text));
        };
    };
    auto song = [&](double value, bool three) {
        return
            [&color, value, three](QPainter& p) { DrawNumberSong(p, kRight, 1, value, color, three, false); };
    };
    auto number = [&](double value, bool three) {
        return [&numbers, &color, value, three](QPainter& p) {
            numbers.DrawNumber(p, kRight, 1, value, color, three, kRight);
        };
    };
    auto text = [&](const char* t) {
        return [&numbers, &color, t](QPainter& p) { numbers.DrawText(p, 2, 2, t, color); };
    };
    const Case cases[] = {
        {"price", number(10.57, false), song(10.57, false)},
        {"negative change", number(-9.9, false), song(-9.9, false)},
        {"rounds to -0.01", number(-0.005, false), song(-0.005, false)},
        {"three decimals", number(0.512, true), song(0.512, true)},
        {"four-digit fund price", number(1234.5675, true), song(1234.5675, true)},
        {"whole", [&](QPainter& p) { numbers.DrawWhole(p, kRight, 2, 1234568, color); },
         textOut("1234568", true)},
        {"negative whole", [&](QPainter& p) { numbers.DrawWhole(p, kRight, 2, -42, color); },
         textOut("-42", true)},
        {"deal time", text("09:30:05"), textOut("09:30:05", false)},
        {"bar date", text("2024-03-15"), textOut("2024-03-15", false)},
        {"five-minute stamp", text("03151030"), textOut("03151030", false)},
        {"outside the table", text("12/31"), textOut("12/31", false)},
    };
    const QSize canvas(120, 40); // room below the line: nothing may be drawn there
    for (const Case& c : cases) {
        QImage painted(canvas, QImage::Format_RGB32), expected(canvas, QImage::Format_RGB32);
        painted.fill(Qt::black);
        expected.fill(Qt::black);
        {
            QPainter p(&painted);
            c.glyphs(p);
        }
        {
            QPainter p(&expected);
            c.helper(p);
        }
        int differing = 0, inked = 0;
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x) {
                differing += painted.pixel(x, y) != expected.pixel(x, y);
                inked += painted.pixel(x, y) != QColor(Qt::black).rgb();
            }
        EXPECT_EQ(differing, 0) << c.name;
        EXPECT_GT(inked, 0) << c.name;
    }
}

// With the setting on a number is its text with the point, ending where the decimals end: in the prices'
// integer font where the room allows it, else in the decimals' size on the same baseline.
TEST(NumberPainter, DecimalPointNumbersAreTheirTextInTheRoomTheyHave) {
    RegisterFontSubstitutes();
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(15);
    const TNumberPainter numbers(font);
    const QColor color(255, 80, 80);
    constexpr int kRight = 118, kTop = 1;
    struct Case {
        double value;
        bool three;
        int room;
        const char* text;
        int pointSize; // of the font the text is expected in
    } cases[] = {
        {10.57, false, 100, "10.57", 11},   {-9.9, false, 100, "-9.90", 11}, {0.512, true, 100, "0.512", 11},
        {12345.678, true, 100, "12345.678", 11}, {-0.004, false, 100, "-0.00", 11},
        {10.57, false, 20, "10.57", 9},     {12345.678, true, 60, "12345.678", 9},
    };
    SetDecimalPointShown(true);
    const QFont integerFont = ClassicFont(QStringLiteral("宋体"), 11);
    const QSize canvas(120, 40);
    for (const Case& c : cases) {
        QImage painted(canvas, QImage::Format_RGB32), expected(canvas, QImage::Format_RGB32);
        painted.fill(Qt::black);
        expected.fill(Qt::black);
        {
            QPainter p(&painted);
            numbers.DrawNumber(p, kRight, kTop, c.value, color, c.three, c.room);
        }
        {
            QPainter p(&expected);
            const QFont textFont = ClassicFont(QStringLiteral("宋体"), c.pointSize);
            const QString text = QString::fromLatin1(c.text);
            p.setFont(textFont);
            p.setPen(color);
            p.drawText(kRight + 1 - QFontMetrics(textFont).horizontalAdvance(text),
                       kTop + QFontMetrics(integerFont).ascent(), text);
        }
        int differing = 0;
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x) differing += painted.pixel(x, y) != expected.pixel(x, y);
        EXPECT_EQ(differing, 0) << c.text << " in " << c.room;
    }
    SetDecimalPointShown(false);
}

} // namespace
} // namespace sorvik
