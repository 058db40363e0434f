/*
 * Checks the colour themes and the painting helpers. Theme tests read the fixed per-theme colour
 * table and the one shared TColorTheme instance; because that instance outlives each test, its
 * theme is set back to 0. Most drawing tests paint a helper and the equivalent plain QPainter
 * calls onto two white canvases and require identical pixels, under translation, clipping,
 * scaling, antialiasing and device pixel ratios. The decimal-point setting affects every number
 * helper, so the tests switch it only through a scoped guard. The classic numbers are compared
 * with a picture found under SORVIK_SOURCE_DIR.
 */
#include "ui/DrawUtils.h"
#include "support/Pictures.h"
#include "ui/ColorTheme.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

namespace sorvik {
namespace {

// Format_RGB32 pixels read back with alpha FF, so the white background reads as 0xFFFFFFFF in
// every pixel comparison.
constexpr QRgb kWhite = 0xFFFFFFFF;

QImage Canvas(int w = 200, int h = 60) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(kWhite);
    return image;
}

// The decimal-point setting for one scope; the classic form is back when it ends.
class DecimalPoint {
public:
    // The destructor always switches the setting off instead of restoring the earlier value, so a
    // nested guard also leaves it off when it ends.
    explicit DecimalPoint(bool on) { SetDecimalPointShown(on); }
    ~DecimalPoint() { SetDecimalPointShown(false); }
    // Copying is removed so that each scope switches the setting off exactly once.
    DecimalPoint(const DecimalPoint&) = delete;
    DecimalPoint& operator=(const DecimalPoint&) = delete;
};

// Columns holding a pixel that is not the background.
std::pair<int, int> InkColumns(const QImage& image) {
    // Columns are scanned left to right and each column stops at its first inked pixel. A blank
    // image returns -1 for both ends.
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y) != kWhite) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

// Slots are indices into each theme's table; 52 and 2 are used as plain numbers because they have
// no name here.
TEST(ColorTheme, FourThemesAsTabulated) {
    struct Case {
        int theme, slot;
        uint32_t rgb;
    } cases[] = {
        {0, Background, 0x000000},
        {1, Background, 0xF8F8F0},
        {2, Background, 0xFFFFFF},
        {3, Background, 0xFFFFFF},
        {0, RiseColor, 0xF00000},
        {0, FallColor, 0x00FC00},
        {1, FallColor, 0x009000},
        {3, FallColor, 0x000000},
        {0, FlatColor, 0xF8FCF8},
        {0, CandleDown, 0x00FCF8},
        {2, TechLevelLine, 0x4080C0},
        {1, TechLevelLine, 0x008080},
        {0, GridHighlight, 0x316AC5},
        {3, ChipAboveFill, 0xC00000},
        {0, SelectionFill, 0xC0C0C0},
        {1, 52, 0xF8F8F0},
        {2, 52, 0xFFFF00},
        {0, 2, 0x000070},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TColorTheme::ThemeRgb(c.theme, c.slot), c.rgb) << c.theme << "/" << c.slot;
    // Themes 1 and 2 differ only in slots 0, 39 and 52.
    for (int slot = 0; slot < kColorSlots; ++slot) {
        bool differs = TColorTheme::ThemeRgb(1, slot) != TColorTheme::ThemeRgb(2, slot);
        EXPECT_EQ(differs, slot == 0 || slot == 39 || slot == 52) << slot;
    }
}

TEST(ColorTheme, SharedInstanceAndSetTheme) {
    // Acquire hands every caller the same instance, so a theme set through one pointer is seen
    // through the other.
    std::shared_ptr<TColorTheme> a = TColorTheme::Acquire();
    std::shared_ptr<TColorTheme> b = TColorTheme::Acquire();
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a->ThemeIndex(), 0);
    a->SetTheme(2);
    EXPECT_EQ(b->ThemeIndex(), 2);
    // The alpha byte is masked off so only the RGB value is compared.
    EXPECT_EQ(b->Colors()[Background].rgb() & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(b->Colors()[AverageLine].rgb() & 0xFFFFFF, 0xC89800u);
    a->SetTheme(7); // unknown: nothing changes
    EXPECT_EQ(a->ThemeIndex(), 2);
    // The shared instance outlives this test, so it is put back on theme 0 for the tests after it.
    a->SetTheme(0);
}

TEST(DrawUtils, ColorOfChange) {
    const TColorArray& colors = TColorTheme::Acquire()->Colors();
    // The first value is compared with the second: higher gives the rise colour, equal the flat
    // colour and lower the fall colour (-0.25 against 0 falls).
    EXPECT_EQ(ColorOfChange(colors, 10.5f, 10.0f), colors[RiseColor]);
    EXPECT_EQ(ColorOfChange(colors, 10.0f, 10.0f), colors[FlatColor]);
    EXPECT_EQ(ColorOfChange(colors, -0.25f, 0), colors[FallColor]);
}

// Two decimals, or three when asked. Percentages keep two even with three set (12.5 gives "50").
// 0.125 is exact in binary and rounds to the even "12", while 0.135 as a double lies just above
// the half and gives "14". 9.9996 with three decimals carries into the integer part ("10", "000").
// -0.05 keeps its sign on a "-0" integer part. 30000000000 needs more than 32 bits.
TEST(DrawUtils, SplitNumberRounding) {
    struct Case {
        double value;
        bool three, percent;
        const char* integer;
        const char* decimals;
    } cases[] = {
        {3.456f, false, false, "3", "46"},  {3.456f, true, false, "3", "456"},
        {0.125, false, false, "0", "12"},   {0.135, false, false, "0", "14"},
        {-0.05f, false, false, "-0", "05"}, {12.5, true, true, "12", "50"},
        {0, false, false, "0", "00"},       {1234567.891, false, false, "1234567", "89"},
        {9.9996, true, false, "10", "000"}, {30000000000.0, false, false, "30000000000", "00"},
    };
    for (const Case& c : cases) {
        TNumberParts parts = SplitNumber(c.value, c.three, c.percent);
        EXPECT_EQ(parts.IntegerPart.toStdString(), c.integer) << c.value;
        EXPECT_EQ(parts.Decimals.toStdString(), c.decimals) << c.value;
    }
}

// A right-aligned percentage ends at its x, "%" included (the data box's border and the multi-chart
// title's arrow stand right after it).
TEST(DrawUtils, SmallPercentEndsAtItsX) {
    for (bool point : {false, true})
    for (double value : {-9.87, 0.5, 12.34}) {
        const DecimalPoint setting(point);
        QImage image = Canvas();
        {
            QPainter p(&image);
            // Right-aligned at x 150 as a percentage; the last column with ink must fall in
            // 145..150.
            DrawNumberSmall(p, 150, 10, value, Qt::black, false, true);
        }
        const auto [first, last] = InkColumns(image);
        ASSERT_GE(first, 0) << value << " point " << point;
        EXPECT_LE(last, 150) << value << " point " << point;
        EXPECT_GE(last, 145) << value << " point " << point << ": the sign reaches its x";
    }
}

// Each shape stops one pixel short of its far coordinate. The line from 5 to 15 inks 5..14, the
// outline to (30, 25) ends at (29, 24), and RectOf(5, 30, 8, 33) fills 5..7 by 30..32.
TEST(DrawUtils, LinesAndRectsEndBeforeTheirFarEdge) {
    QImage image = Canvas(40, 40);
    {
        QPainter p(&image);
        DrawHLine(p, 5, 3, 15, Qt::black);
        DrawVLine(p, 3, 5, 15, Qt::black);
        DrawRect(p, 20, 20, 30, 25, Qt::black);
        FillRectColor(p, RectOf(5, 30, 8, 33), Qt::red);
    }
    EXPECT_EQ(image.pixel(5, 3), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(14, 3), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(15, 3), kWhite);
    EXPECT_EQ(image.pixel(3, 14), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(3, 15), kWhite);
    EXPECT_EQ(image.pixel(29, 24), qRgb(0, 0, 0)); // rectangle's far corner
    EXPECT_EQ(image.pixel(30, 24), kWhite);
    EXPECT_EQ(image.pixel(25, 22), kWhite); // clear inside
    EXPECT_EQ(image.pixel(7, 32), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(8, 32), kWhite);
}

// A dotted line sets exactly the pixels of its points, drawn one by one with the same pen, whether it goes
// out as a blit of a kept strip (plain painter, also translated and clipped) or as points; lines longer
// than any before widen the kept strip.
TEST(DrawUtils, DottedLinesSetThePixelsOfTheirPoints) {
    struct Case {
        int a, b, fixed, step;
        bool vertical;
        QRgb color;
        QPoint translate;
        bool clip;
    };
    // Rows cover these cases: ends given high to low; a single point; a vertical run; a 2500 px
    // line longer than any before, so the kept strip must grow; a negative start on a translated,
    // clipped painter; and a step of 0, which the reference treats as 1.
    const Case cases[] = {
        {3, 180, 7, 2, false, qRgb(200, 10, 10), {}, false},
        {180, 3, 8, 3, false, qRgb(10, 200, 10), {}, false},
        {5, 5, 9, 2, false, qRgb(10, 10, 200), {}, false},
        {2, 55, 40, 2, true, qRgb(200, 10, 10), {}, false},
        {50, 10, 41, 4, true, qRgb(20, 20, 20), {}, false},
        {0, 2500, 12, 2, false, qRgb(1, 2, 3), {}, false},
        {-20, 150, 20, 3, false, qRgb(9, 90, 9), {7, 3}, true},
        {4, 50, 30, 0, true, qRgb(90, 9, 9), {-2, 5}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << ".." << c.b << " at " << c.fixed << " step " << c.step
                                        << (c.vertical ? " vertical" : " horizontal"));
        QImage got = Canvas(200, 60), want = Canvas(200, 60);
        auto prepare = [&c](QPainter& p) {
            p.translate(c.translate);
            if (c.clip) p.setClipRect(QRect(10, 0, 100, 40));
        };
        {
            QPainter p(&got);
            prepare(p);
            if (c.vertical)
                DrawDotVLine(p, c.fixed, c.a, c.b, QColor(c.color), c.step);
            else
                DrawDotHLine(p, c.a, c.fixed, c.b, QColor(c.color), c.step);
        }
        {
            QPainter p(&want);
            prepare(p);
            QPen pen(QColor(c.color));
            pen.setWidth(1);
            pen.setCosmetic(true);
            p.setPen(pen);
            const int step = std::max(c.step, 1);
            // A horizontal line runs from the lower to the higher end. A vertical one starts at a,
            // and when b is above a the loop stops at a, giving a single dot. For example, 50..10
            // draws only y 50.
            const int from = c.vertical ? c.a : std::min(c.a, c.b),
                      to = c.vertical ? std::max(c.a, c.b) : std::max(c.a, c.b);
            for (int k = from; k <= (c.vertical && c.b < c.a ? c.a : to); k += step)
                p.drawPoint(c.vertical ? QPoint(c.fixed, k) : QPoint(k, c.fixed));
        }
        EXPECT_EQ(got, want);
    }
}

// One-pixel lines and outlines set exactly the pixels the flat-capped cosmetic pen sets, whichever way they
// go out (fills on a one-to-one painter, the stroke when scaled or antialiased), reversed and degenerate
// ends included.
TEST(DrawUtils, LinesAndOutlinesSetThePixelsOfTheirStroke) {
    enum Kind { HLine, VLine, Outline };
    struct Case {
        Kind kind;
        int x1, y1, x2, y2;
        QPoint translate;
        qreal scale;
        bool antialias, clip;
    };
    // Reversed ends and outlines one pixel wide or tall are included. So are translated and
    // clipped painters, scales of 1.5 and 2, and antialiasing.
    const Case cases[] = {
        {HLine, 5, 7, 60, 0, {}, 1, false, false},         {HLine, 60, 8, 5, 0, {}, 1, false, false},
        {HLine, 5, 9, 6, 0, {3, 2}, 1, false, true},       {VLine, 9, 2, 50, 0, {}, 1, false, false},
        {VLine, 9, 50, 2, 0, {}, 1, false, false},         {VLine, 11, 4, 5, 0, {-2, 1}, 1, false, true},
        {Outline, 10, 10, 60, 40, {}, 1, false, false},    {Outline, 10, 10, 11, 11, {}, 1, false, false},
        {Outline, 10, 10, 11, 30, {}, 1, false, false},    {Outline, 10, 10, 40, 11, {}, 1, false, false},
        {Outline, 10, 10, 12, 12, {}, 1, false, false},    {Outline, 10, 10, 40, 13, {}, 1, false, false},
        {Outline, 5, 5, 150, 55, {4, -3}, 1, false, true}, {Outline, 10, 10, 60, 40, {}, 1.5, false, false},
        {HLine, 5, 7, 60, 0, {}, 2, false, false},         {VLine, 9, 2, 50, 0, {}, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " " << c.x1 << "," << c.y1 << " " << c.x2
                                        << "," << c.y2 << " scale " << c.scale);
        QImage got = Canvas(200, 60), want = Canvas(200, 60);
        auto prepare = [&c](QPainter& p) {
            p.translate(c.translate);
            p.scale(c.scale, c.scale);
            p.setRenderHint(QPainter::Antialiasing, c.antialias);
            if (c.clip) p.setClipRect(QRect(8, 4, 100, 40));
        };
        const QColor color(200, 30, 40);
        {
            QPainter p(&got);
            prepare(p);
            if (c.kind == HLine) DrawHLine(p, c.x1, c.y1, c.x2, color);
            if (c.kind == VLine) DrawVLine(p, c.x1, c.y1, c.y2, color);
            if (c.kind == Outline) DrawRect(p, c.x1, c.y1, c.x2, c.y2, color);
        }
        {
            QPainter p(&want);
            prepare(p);
            QPen pen(color);
            pen.setWidth(1);
            pen.setCosmetic(true);
            pen.setCapStyle(Qt::FlatCap);
            p.setPen(pen);
            if (c.kind == HLine) p.drawLine(c.x1, c.y1, c.x2, c.y1);
            if (c.kind == VLine) p.drawLine(c.x1, c.y1, c.x1, c.y2);
            // A cosmetic pen's drawRect covers one pixel past its width, so width x2 - x1 - 1
            // makes the reference end at x2 - 1, like DrawRect.
            if (c.kind == Outline) p.drawRect(c.x1, c.y1, c.x2 - c.x1 - 1, c.y2 - c.y1 - 1);
        }
        EXPECT_EQ(got, want);
    }
}

// Texts set the pixels drawText sets at their top-left corner, also the second time (from the kept layout),
// right-aligned, and on a scaled painter.
TEST(DrawUtils, TextsSetThePixelsOfDrawText) {
    // The empty right-aligned text must draw nothing, like drawText.
    struct Case {
        const char* text;
        const char* family;
        int size;
        bool underline, right;
        qreal scale;
    } cases[] = {
        {"09:30", "Verdana", 7, false, false, 1},  {"浦发银行[600000]∶分时走势", "宋体", 11, false, false, 1},
        {"12.34%", "Verdana", 9, false, true, 1},  {"56", "Verdana", 7, true, true, 1},
        {"涨停:", "宋体", 11, false, false, 1.25}, {"", "Arial", 14, false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        const QFont font = ClassicFont(QString::fromUtf8(c.family), c.size, c.underline);
        QImage want = Canvas(300, 40);
        {
            QPainter p(&want);
            p.scale(c.scale, c.scale);
            p.setFont(font);
            p.setPen(QColor(10, 120, 200));
            const QFontMetrics metrics(font);
            // The reference puts the baseline one ascent below the top, since TextOut and
            // TextOutRight take the text's top. The right-aligned form starts its advance before x
            // 250.
            p.drawText(c.right ? 250 - metrics.horizontalAdvance(text) : 20, 6 + metrics.ascent(), text);
        }
        // The second round draws from the layout kept by the first call and must still match.
        for (int round = 0; round < 2; ++round) {
            QImage got = Canvas(300, 40);
            {
                QPainter p(&got);
                p.scale(c.scale, c.scale);
                p.setFont(font);
                p.setPen(QColor(10, 120, 200));
                if (c.right)
                    TextOutRight(p, 250, 6, text);
                else
                    TextOut(p, 20, 6, text);
            }
            EXPECT_EQ(got, want) << "round " << round;
        }
    }
}

TEST(DrawUtils, DottedLinesAndArrows) {
    QImage image = Canvas(40, 40);
    {
        QPainter p(&image);
        // Ends given high to low: the dots fall at 2, 5, 8 and 11, checked below.
        DrawDotHLine(p, 12, 2, 2, Qt::black, 3);  // reversed ends
        DrawDotVLine(p, 30, 10, 5, Qt::black, 2); // y2 < y1: one dot at y1
        // The arrow's tip is at (20, 30) with the shaft to its right. The shaft's end pixel at x
        // 30 stays white.
        DrawArrow(p, 20, 30, false, Qt::black);
    }
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(image.pixel(x, 2) != kWhite, x >= 2 && x <= 11 && (x - 2) % 3 == 0) << x;
    for (int y = 0; y < 15; ++y) EXPECT_EQ(image.pixel(30, y) != kWhite, y == 10) << y;
    EXPECT_NE(image.pixel(20, 30), kWhite); // tip
    EXPECT_NE(image.pixel(29, 30), kWhite); // shaft to the right, its end pixel left out
    EXPECT_EQ(image.pixel(30, 30), kWhite);
    EXPECT_NE(image.pixel(21, 29), kWhite); // upper barb
    EXPECT_EQ(image.pixel(18, 30), kWhite);
}

TEST(DrawUtils, NumbersAreRightAlignedAtX) {
    struct Case {
        const char* what;
        void (*draw)(QPainter&, int, int, double, const QColor&, bool, bool);
        bool percent;
    } cases[] = {
        {"song", DrawNumberSong, false},
        {"small", DrawNumberSmall, false},
        {"large", DrawNumberLarge, false},
        {"song %", DrawNumberSong, true},
    };
    // Each helper is checked with the decimal-point setting off and on.
    for (bool point : {false, true}) {
        const DecimalPoint setting(point);
        for (const Case& c : cases) {
            QImage image = Canvas(200, 40);
            {
                QPainter p(&image);
                // Every helper is right-aligned at x 150. The ink must start left of 140 and end
                // no further than 151, or 160 with a percent sign.
                c.draw(p, 150, 5, -12.34, Qt::black, false, c.percent);
            }
            auto [first, last] = InkColumns(image);
            ASSERT_GE(first, 0) << c.what << " point " << point;
            EXPECT_LT(first, 140) << c.what << " point " << point;
            // The decimals start one pixel right of their measured place; "%" a few pixels past its room.
            EXPECT_LE(last, c.percent ? 160 : 151) << c.what << " point " << point;
            EXPECT_GE(last, 140) << c.what << " point " << point;
        }
        QImage image = Canvas(200, 40);
        {
            QPainter p(&image);
            // The left-aligned form must start its ink within 4 px of its x.
            DrawNumberSmallLeft(p, 20, 5, 8.5, Qt::black, false, false);
        }
        auto [first, last] = InkColumns(image);
        EXPECT_GE(first, 20) << point;
        EXPECT_LT(first, 24) << point;
    }
}

TEST(DrawUtils, DecimalsAreUnderlined) {
    QImage image = Canvas(200, 40);
    {
        QPainter p(&image);
        DrawNumberSong(p, 150, 5, 8.88, Qt::black, false, false);
    }
    // The decimals' underline is a horizontal run of ink under them, below the digits' baseline.
    int longestRun = 0;
    for (int y = 0; y < image.height(); ++y) {
        int run = 0;
        for (int x = 100; x < 160; ++x) {
            run = image.pixel(x, y) == qRgb(0, 0, 0) ? run + 1 : 0;
            longestRun = std::max(longestRun, run);
        }
    }
    EXPECT_GE(longestRun, 8);
}

// With the setting on, each helper draws exactly what drawText draws of the number with its point, ending
// where the classic decimals end (beginning at x for the left-aligned form), in the decimals' size on the
// integer part's baseline; no underline is left and the number's ink stays within two pixels of the classic
// number's (glyph bearings differ between the sizes), so it needs no more room than the places give.
TEST(DrawUtils, DecimalPointNumbersAreTheirTextInTheClassicRoom) {
    using Draw = void (*)(QPainter&, int, int, double, const QColor&, bool, bool);
    struct Helper {
        const char* what;
        Draw draw;
        const char* family;
        int integerSize;
        int decimalSize;
        int x;
        int rightEnd; // one past the text's right end, where the classic decimals end; 0: left-aligned at x
    };
    const Helper helpers[] = {
        {"song", DrawNumberSong, "宋体", 11, 9, 150, 151},
        {"large", DrawNumberLarge, "Arial", 18, 14, 150, 151},
        {"small", DrawNumberSmall, "Verdana", 9, 7, 150, 150},
        {"small left", DrawNumberSmallLeft, "Verdana", 9, 7, 20, 0},
    };
    struct Number {
        double value;
        bool three;
        const char* text;
    };
    const Number numbers[] = {
        {12.34, false, "12.34"},       {-9.87, false, "-9.87"},  {0.512, true, "0.512"},
        {1234.5675, true, "1234.568"}, {-0.004, false, "-0.00"}, {10234.56, false, "10234.56"},
    };
    const QColor ink(230, 40, 40);
    constexpr int kTop = 5;
    // Draws one number with a helper, switching the setting only for the call.
    auto draw = [&](const Helper& h, const Number& n, bool point) {
        const DecimalPoint setting(point);
        QImage image(200, 50, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        h.draw(p, h.x, kTop, n.value, ink, n.three, false);
        return image;
    };
    // The reference draws the whole number text in a single size, on the baseline the integer
    // part's font would give at kTop. It ends at rightEnd, or starts at x when rightEnd is 0.
    auto text = [&](const Helper& h, const Number& n, int size) {
        QImage image(200, 50, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        const QFont font = ClassicFont(QString::fromUtf8(h.family), size);
        const QString s = QString::fromLatin1(n.text);
        const int baseline = kTop + QFontMetrics(ClassicFont(QString::fromUtf8(h.family), h.integerSize)).ascent();
        p.setFont(font);
        p.setPen(ink);
        p.drawText(h.rightEnd ? h.rightEnd - QFontMetrics(font).horizontalAdvance(s) : h.x, baseline, s);
        return image;
    };
    for (const Helper& h : helpers)
        for (const Number& n : numbers) {
            const QImage drawn = draw(h, n, true);
            // The helper is drawn at the decimal size, so the text must match that rendering
            // exactly.
            EXPECT_TRUE(drawn == text(h, n, h.decimalSize)) << h.what << " " << n.text;
            const auto [first, last] = InkColumns(drawn);
            const auto [classicFirst, classicLast] = InkColumns(draw(h, n, false));
            // The ink spans with and without the point may differ by up to two pixels at either
            // end.
            EXPECT_GE(first, classicFirst - 2) << h.what << " " << n.text;
            EXPECT_LE(last, classicLast + 2) << h.what << " " << n.text;
        }
}

// With the setting off every helper draws today's classic numbers, pixel for pixel: a sheet of them
// against the picture kept with the tests.
TEST(DrawUtils, ClassicNumbersAreUnchanged) {
    using Draw = void (*)(QPainter&, int, int, double, const QColor&, bool, bool);
    const Draw helpers[] = {DrawNumberSong, DrawNumberLarge, DrawNumberSmall, DrawNumberSmallLeft};
    struct Number {
        double value;
        bool three;
        bool percent;
    };
    const Number numbers[] = {{12.34, false, false}, {-9.87, false, false}, {0.512, true, false},
                              {1234.5675, true, false}, {-0.004, false, false}, {3.21, false, true}};
    // Every column of the sheet is drawn with the setting off.
    const DecimalPoint setting(false);
    QImage sheet(4 * 150, 6 * 30, QImage::Format_RGB32);
    sheet.fill(Qt::black);
    {
        QPainter p(&sheet);
        for (int column = 0; column < 4; ++column)
            for (int row = 0; row < 6; ++row) {
                const Number& n = numbers[row];
                // Column 3 holds the left-aligned helper, placed 10 px into its column. The other
                // three are right-aligned 130 px in.
                const int x = column == 3 ? column * 150 + 10 : column * 150 + 130;
                helpers[column](p, x, row * 30 + 3, n.value, QColor(230, 40, 40), n.three, n.percent);
            }
    }
    const char* source = std::getenv("SORVIK_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const QString path = QString::fromUtf8(source) + QStringLiteral("/tests/charts/pictures/classic-numbers.png");
    const QImage kept = QImage(path).convertToFormat(QImage::Format_RGB32);
    const bool sameSize = kept.size() == sheet.size();
    // A picture of another size counts every pixel as different and is not compared pixel by
    // pixel.
    int differing = sameSize ? 0 : sheet.width() * sheet.height();
    for (int y = 0; sameSize && y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x) differing += sheet.pixel(x, y) != kept.pixel(x, y);
    // On a mismatch the drawn sheet is saved next to the test shots, so it can be compared with
    // the kept picture.
    if (differing != 0) {
        const QString drawn = test::ShotPath(QStringLiteral("classic-numbers-drawn.png"));
        sheet.save(drawn);
        ADD_FAILURE() << differing << " pixels differ from " << path.toStdString()
                      << "; the sheet as drawn: " << drawn.toStdString();
    }
}

// Kept pens and fonts are the ones built fresh, for every colour a caller can pass (colours that differ
// only in alpha or only in how they were given included), on the painting thread and on another one.
TEST(DrawUtils, KeptPensAndFontsAreTheFreshOnes) {
    // The colours cover these cases: one differing only in alpha; one differing in one blue step;
    // the same green given as HSV and as RGB; an invalid colour, which PlainPen must turn into
    // black; and a named colour.
    const QColor colors[] = {QColor(10, 20, 30),
                             QColor(10, 20, 30, 128),
                             QColor(10, 20, 31),
                             QColor::fromHsv(120, 255, 255),
                             QColor(0, 255, 0),
                             QColor(),
                             QColor(Qt::yellow)};
    auto check = [&] {
        // The second round finds the pens and fonts the first round kept.
        for (int round = 0; round < 2; ++round)
            for (const QColor& c : colors) {
                const std::string name = c.name(QColor::HexArgb).toStdString();
                EXPECT_EQ(PlainPen(c), QPen(c.isValid() ? c : QColor(Qt::black))) << name;
                QPen cosmetic(c, 1);
                cosmetic.setCosmetic(true);
                EXPECT_EQ(CosmeticPen(c), cosmetic) << name;
            }
        for (int size : {7, 8, 9})
            for (bool underline : {false, true}) {
                QFont fresh(QStringLiteral("Verdana"));
                // Font sizes are points turned into pixels at 96 dpi and rounded: 7, 8 and 9
                // become 9, 11 and 12.
                fresh.setPixelSize(static_cast<int>(std::lround(size * 96.0 / 72.0)));
                fresh.setUnderline(underline);
                EXPECT_EQ(ClassicFont(QStringLiteral("Verdana"), size, underline), fresh) << size;
            }
    };
    check();
    // The same checks run on a second thread, which must get the same pens and fonts.
    std::thread other(check);
    other.join();
}

TEST(DrawUtils, ClassicFontsResolveToInstalledFaces) {
    // The requested families resolve to the faces installed on the test machine, and the CJK face
    // stands in for 宋体.
    EXPECT_EQ(QFontInfo(ClassicFont(QStringLiteral("Verdana"), 9)).family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(QFontInfo(ClassicFont(QStringLiteral("Arial"), 18)).family(),
              QStringLiteral("Liberation Sans"));
    EXPECT_TRUE(QFontInfo(ClassicFont(QStringLiteral("宋体"), 11)).family().contains(QStringLiteral("CJK")));
    // 11 points at 96 dpi is 14.67 px, rounded to 15.
    EXPECT_EQ(ClassicFont(QStringLiteral("宋体"), 11).pixelSize(), 15);
}

// At fractional and double scales a one-pixel line stays one device pixel wide, in its exact colour.
TEST(DrawUtils, LinesStayCrispAtHighDpi) {
    for (double ratio : {1.25, 1.5, 2.0}) {
        QImage image(static_cast<int>(100 * ratio), static_cast<int>(100 * ratio), QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            DrawHLine(p, 10, 40, 90, Qt::black);
            DrawDotVLine(p, 50, 10, 90, Qt::black, 4);
        }
        // Logical x 30 is crossed only by the horizontal line at y 40; the dotted vertical line at
        // x 50 stays clear of it.
        const int column = static_cast<int>(30 * ratio);
        int inked = 0;
        for (int y = 0; y < image.height(); ++y) {
            QRgb pixel = image.pixel(column, y);
            // Any pixel other than pure black or white would be a blended edge, meaning the line
            // was drawn between device pixels.
            EXPECT_TRUE(pixel == qRgb(0, 0, 0) || pixel == qRgb(255, 255, 255)) << ratio << " y " << y;
            inked += pixel == qRgb(0, 0, 0);
        }
        EXPECT_EQ(inked, 1) << ratio;
    }
}

} // namespace
} // namespace sorvik
