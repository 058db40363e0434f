// Cell texts copied from their kept ink must come out exactly as drawing them: each case draws through a
// number painter given the cells' backdrops (the first draw keeps the ink, later ones copy it) and without
// them, and the two pictures must be equal. Also where a copy must not stand in: ink running out of its
// cell, a scaled painter, fewer bits per pixel, texts whose keys could be confused.
#include "platform/GbkText.h"
#include "ui/DrawUtils.h"
#include "ui/NumberPainter.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace sorvik {
namespace {

const QColor kBack(0, 0, 0);
const QColor kFill(40, 60, 120);
const QColor kRed(255, 80, 80), kGreen(0, 230, 0);

// Cells 80 x 22 side by side from x = 10, y = 10; cell k's rectangle.
QRect Cell(int k) {
    return QRect(10 + 82 * k, 10, 80, 22);
}

struct Canvas {
    QImage::Format Format = QImage::Format_RGB32;
    qreal Ratio = 1;
    std::function<void(QPainter&)> Setup = [](QPainter&) {};
};

class InkCacheTest : public testing::Test {
protected:
    void SetUp() override {
        RegisterFontSubstitutes();
        font_.setFamily(QStringLiteral("宋体"));
        font_.setPixelSize(15);
    }

    // Draws ops on a fresh canvas, each cell with its backdrop (or none), and fills the selected cell first.
    QImage Draw(const Canvas& canvas, const std::function<void(QPainter&, const TCellBackdrop*, int k)>& op,
                int cells, bool kept, int selected) const {
        QImage image(QSize(360, 50) * canvas.Ratio, canvas.Format);
        image.setDevicePixelRatio(canvas.Ratio);
        image.fill(kBack);
        QPainter p(&image);
        canvas.Setup(p);
        for (int k = 0; k < cells; ++k) {
            TCellBackdrop backdrop{Cell(k), kBack};
            if (k == selected) {
                p.fillRect(Cell(k), kFill);
                backdrop.Color = kFill;
            }
            op(p, kept ? &backdrop : nullptr, k);
        }
        return image;
    }

    QFont font_;
};

TEST_F(InkCacheTest, CopiesAreWhatDrawingGives) {
    using Op = std::function<void(QPainter&, const TCellBackdrop*, int)>;
    const TNumberPainter numbers(font_);
    auto right = [](int k) { return Cell(k).right() - 1; };
    const std::string name = Utf8ToGbk("浦发银行");
    struct Case {
        const char* what;
        Op op;
        Canvas canvas;
        int selected = -1;
    };
    const Canvas plain;
    Canvas translatedAndClipped;
    translatedAndClipped.Setup = [](QPainter& p) {
        p.translate(3, 5);
        p.setClipRect(QRect(0, 0, 150, 21)); // through the second cell's text
    };
    Canvas scaled;
    scaled.Ratio = 2;
    Canvas premultiplied;
    premultiplied.Format = QImage::Format_ARGB32_Premultiplied;
    Canvas sixteenBits;
    sixteenBits.Format = QImage::Format_RGB16;
    Canvas antialiased;
    antialiased.Setup = [](QPainter& p) { p.setRenderHint(QPainter::Antialiasing); };
    const Op samePrice = [&](QPainter& p, const TCellBackdrop* b, int k) {
        numbers.DrawNumber(p, right(k), Cell(k).y() + 1, 10.57, kRed, false, 76, b);
    };
    const Case cases[] = {
        {"a price, then copied to other cells", samePrice, plain},
        {"a copy onto the selected fill", samePrice, plain, 2},
        {"the same digits with two and three decimals",
         [&](QPainter& p, const TCellBackdrop* b, int k) {
             numbers.DrawNumber(p, right(k), Cell(k).y() + 1, k % 2 ? 1.057 : 10.57, kRed, k % 2 == 1, 76, b);
         },
         plain},
        {"the same text in two colours",
         [&](QPainter& p, const TCellBackdrop* b, int k) {
             numbers.DrawNumber(p, right(k), Cell(k).y() + 1, -9.9, k % 2 ? kGreen : kRed, false, 76, b);
         },
         plain},
        {"a whole number, a code and a name",
         [&](QPainter& p, const TCellBackdrop* b, int k) {
             if (k % 3 == 0) numbers.DrawWhole(p, right(k), Cell(k).y() + 2, 1234568, kGreen, b);
             if (k % 3 == 1) numbers.DrawText(p, Cell(k).x() + 2, Cell(k).y() + 2, "600000", kRed, b);
             if (k % 3 == 2) numbers.DrawGbkText(p, Cell(k).x() + 2, Cell(k).y() + 2, name, kRed, b);
         },
         plain},
        {"a number wider than its cell",
         [&](QPainter& p, const TCellBackdrop* b, int k) {
             numbers.DrawNumber(p, right(k), Cell(k).y() + 1, 1234567890.12, kRed, false, 76, b);
         },
         plain},
        {"a translated, clipped painter", samePrice, translatedAndClipped},
        {"a scaled painter", samePrice, scaled},
        {"an antialiased painter", samePrice, antialiased},
        {"a premultiplied image", samePrice, premultiplied, 1},
        {"a 16-bit image", samePrice, sixteenBits, 1},
    };
    for (const Case& c : cases) {
        const QImage drawn = Draw(c.canvas, c.op, 4, false, c.selected);
        const QImage copied = Draw(c.canvas, c.op, 4, true, c.selected);
        int differing = 0, inked = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                differing += drawn.pixel(x, y) != copied.pixel(x, y);
                inked += drawn.pixel(x, y) != kBack.rgb() && drawn.pixel(x, y) != kFill.rgb();
            }
        EXPECT_EQ(differing, 0) << c.what;
        EXPECT_GT(inked, 40) << c.what; // some ink: the case draws something
    }
}

// With the decimal point shown the form depends on the room: a number kept in one form is not copied
// where the other applies.
TEST_F(InkCacheTest, DecimalPointFormsAreKeptApart) {
    const TNumberPainter numbers(font_);
    SetDecimalPointShown(true);
    const auto op = [&](QPainter& p, const TCellBackdrop* b, int k) {
        numbers.DrawNumber(p, Cell(k).right() - 1, Cell(k).y() + 1, 12345.678, kRed, true, k % 2 ? 60 : 76,
                           b);
    };
    const QImage drawn = Draw(Canvas(), op, 4, false, -1);
    const QImage copied = Draw(Canvas(), op, 4, true, -1);
    SetDecimalPointShown(false);
    EXPECT_TRUE(drawn == copied);
}

// Past the number of kept texts the oldest go, and what is drawn stays right.
TEST_F(InkCacheTest, ManyTextsStayRight) {
    const TNumberPainter numbers(font_);
    QImage drawn(Cell(1).size(), QImage::Format_RGB32), copied(Cell(1).size(), QImage::Format_RGB32);
    const QRect area(QPoint(0, 0), Cell(1).size());
    int differing = 0;
    for (long long value = 0; value < 5000; value += 1) {
        const long long shown = value < 4500 ? value : value - 4500; // then again from the start
        drawn.fill(kBack);
        copied.fill(kBack);
        {
            QPainter p(&drawn);
            numbers.DrawWhole(p, area.right() - 1, 2, shown * 7919, kGreen);
        }
        {
            QPainter p(&copied);
            const TCellBackdrop backdrop{area, kBack};
            numbers.DrawWhole(p, area.right() - 1, 2, shown * 7919, kGreen, &backdrop);
        }
        differing += drawn != copied;
    }
    EXPECT_EQ(differing, 0);
}

} // namespace
} // namespace sorvik
