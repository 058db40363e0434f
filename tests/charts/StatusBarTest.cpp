/*
 * Tests for the ticker strip: a Shanghai half on the left, a Shenzhen half starting at Middle(),
 * and a 128-pixel title box on the right. The fixture draws a bar of a given width with two index
 * snapshots into a white image, then counts the pixels of one theme colour in a chosen box. Index
 * builds snapshots with a fixed amount and the given rise, flat and fall counts. The tests cover
 * hit testing, the lengths and colours of the breadth bars, the login lamp, labels staying inside
 * the strip, what hides on a narrow strip, empty snapshots, and the frame at several widths.
 */
#include "charts/StatusBar.h"
#include "ui/DrawUtils.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace sorvik {
namespace {

class StatusBarTest : public testing::Test {
protected:
    StatusBarTest() { TColorTheme::Acquire()->SetTheme(0); }

    // Each call gets its own painter and bar, so nothing drawn earlier carries over between
    // pictures.
    QImage Draw(int width, const TIndexNowRecord& sh, const TIndexNowRecord& sz, bool loggedIn) {
        QImage image(width, TStatusBar::kHeight, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        TStatusBar bar(&painter);
        bar.SetBounds(QRect(0, 0, width, TStatusBar::kHeight));
        bar.ShanghaiNow = sh;
        bar.ShenzhenNow = sz;
        bar.Draw(loggedIn);
        return image;
    }

    static TIndexNowRecord Index(float last, float prev, uint16_t rising, uint16_t flat, uint16_t falling) {
        TIndexNowRecord n{};
        n.Last = last;
        n.PrevClose = prev;
        n.Amount = 1.23e10f;
        n.RisingCount = rising;
        n.FlatCount = flat;
        n.FallingCount = falling;
        return n;
    }

    QRgb Slot(int slot) const { return TColorTheme::Acquire()->Colors()[slot].rgb(); }
    // Counts the pixels that equal the colour exactly, with both the right and the bottom edge of
    // the area included.
    static int Count(const QImage& image, const QRect& area, QRgb color) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) n += image.pixel(x, y) == color;
        return n;
    }
};

TEST_F(StatusBarTest, HitTestEdges) {
    TStatusBar bar(nullptr);
    // The bar spans x 10 to 1009, and its title box starts at 1010 - 128 = 882.
    bar.SetBounds(QRect(10, 500, 1000, 36)); // m = 10 + (1000 - 128) / 2 = 446
    ASSERT_EQ(bar.Middle(), 446);
    struct Case {
        int x, hit;
    } cases[] = {{12, -1}, {13, 1},  {440, 1},  {441, -1}, {449, -1},
                 {450, 0}, {878, 0}, {879, -1}, {5, -1},   {2000, -1}};
    for (const Case& c : cases) EXPECT_EQ(bar.HitTest(c.x), c.hit) << c.x;
}

TEST_F(StatusBarTest, BreadthBarsAndColours) {
    // Shanghai: 10 rising only -> one red bar 75 pixels wide; Shenzhen: 1 rising, 99 falling -> no red part.
    QImage image = Draw(1000, Index(1510, 1500, 10, 0, 0), Index(3900, 4000, 1, 0, 99), false);
    const int m = (1000 - 128) / 2;
    // The breadth bar starts at x 56 and covers rows 27 to 30; row 28 is the one counted here.
    EXPECT_EQ(Count(image, QRect(56, 28, 80, 1), Slot(RiseColor)), 75);
    EXPECT_EQ(image.pixel(56, 27), Slot(RiseColor));
    EXPECT_EQ(image.pixel(56, 30), Slot(RiseColor));
    EXPECT_NE(image.pixel(56, 31), Slot(RiseColor));
    EXPECT_EQ(Count(image, QRect(m + 56, 28, 80, 1), Slot(RiseColor)), 0);
    EXPECT_EQ(Count(image, QRect(m + 56, 28, 80, 1), Slot(FallColor)),
              72); // d = 74, drawn from x1 + 2 to x1 + 74
    // The index value takes the colour of its change.
    EXPECT_GT(Count(image, QRect(20, 1, 110, 25), Slot(RiseColor)), 20);
    EXPECT_GT(Count(image, QRect(m + 20, 1, 110, 25), Slot(FallColor)), 20);
    // Lamp grey while logged out, red when logged in.
    EXPECT_EQ(image.pixel(1000 - 5, 36 - 5), qRgb(160, 160, 164));
    EXPECT_EQ(Draw(1000, {}, {}, true).pixel(1000 - 5, 36 - 5), qRgb(255, 0, 0));
}

// The 涨/跌/平 labels stand whole inside the strip: drawn on a taller canvas, no ink of theirs reaches the
// strip's bottom line or below it.
TEST_F(StatusBarTest, CountLabelsStayInsideTheStrip) {
    // The extra 20 rows below the strip catch any label ink that would spill past its bottom.
    QImage image(1000, TStatusBar::kHeight + 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        TStatusBar bar(&painter);
        bar.SetBounds(QRect(0, 0, 1000, TStatusBar::kHeight));
        bar.ShanghaiNow = Index(1510, 1500, 10, 5, 3);
        bar.Draw(false);
    }
    // Ink: neither the canvas, nor the strip's background, nor its frame and rule lines.
    auto ink = [&](const QRect& area) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb c = image.pixel(x, y);
                n += c != qRgb(255, 255, 255) && c != Slot(Background) && c != Slot(FrameLine);
            }
        return n;
    };
    // The three label columns start at x 150, 200 and 250. Each must have ink from row 19 down,
    // and none from the strip's last row onward.
    for (int x0 : {150, 200, 250}) {
        ASSERT_GT(ink(QRect(x0, 19, 14, TStatusBar::kHeight - 19)), 10) << x0;
        EXPECT_EQ(ink(QRect(x0, TStatusBar::kHeight - 1, 14, 21)), 0) << x0;
    }
}

TEST_F(StatusBarTest, NarrowStripHidesAmountsButKeepsFlatBar) {
    TIndexNowRecord sh = Index(1510, 1500, 30, 30, 15); // r = 30, f = 30, d = 15
    QImage wide = Draw(1000, sh, {}, false);
    QImage narrow = Draw(720, sh, {}, false);
    // With 30 rising, 30 flat and 15 falling, the flat part of the bar is 29 pixels at either
    // width.
    EXPECT_EQ(Count(narrow, QRect(56, 28, 80, 1), Slot(FlatColor)), 29);
    EXPECT_EQ(Count(wide, QRect(56, 28, 80, 1), Slot(FlatColor)), 29);
    // The amount sits at x0 + 295 and the flat count at x0 + 265: ink only on the wide strip.
    EXPECT_GT(Count(wide, QRect(250, 1, 60, 16), Slot(ValueText)), 0);
    EXPECT_EQ(Count(narrow, QRect(250, 1, 60, 16), Slot(ValueText)), 0);
    const QRect flatCount(265, 20, 25, 14);
    const int area = flatCount.width() * flatCount.height();
    EXPECT_LT(Count(wide, flatCount, Slot(Background)), area);
    // On the 720-pixel strip the flat count's box holds nothing but background.
    EXPECT_EQ(Count(narrow, flatCount, Slot(Background)), area);
}

TEST_F(StatusBarTest, NoSnapshotShowsZerosWithoutCountsOrBars) {
    // An all-zero snapshot and one with a previous close of 0 are both expected to draw like no
    // data at all.
    for (const TIndexNowRecord& sh : {TIndexNowRecord{}, Index(1510, 0, 10, 5, 5)}) {
        QImage image = Draw(1000, sh, {}, false);
        EXPECT_EQ(Count(image, QRect(56, 27, 80, 5), Slot(RiseColor)), 0);
        EXPECT_EQ(Count(image, QRect(150, 20, 130, 15), Slot(RiseColor)), 0); // no counts
        EXPECT_GT(Count(image, QRect(20, 1, 110, 25), Slot(FlatColor)), 0);   // "0" drawn flat
    }
}

TEST_F(StatusBarTest, FrameAndTitleBoxAtAnyWidth) {
    // 600 and 721 stand for narrow strips, 1280 and 1920 for wide ones.
    for (int width : {600, 721, 1280, 1920}) {
        QImage image = Draw(width, Index(1510, 1500, 1, 1, 1), Index(3900, 3800, 1, 1, 1), false);
        EXPECT_EQ(image.pixel(0, 10), Slot(FrameLine)) << width;
        EXPECT_EQ(image.pixel(width - 1, 10), Slot(FrameLine)) << width;
        EXPECT_EQ(image.pixel(width - 128, 10), Slot(FrameLine)) << width;
        // The line between the halves sits 4 pixels left of (width - 128) / 2; for width 1280 that
        // is x 572.
        EXPECT_EQ(image.pixel((width - 128) / 2 - 4, 10), Slot(FrameLine)) << width; // separator
        // The title box has grid-number text in its top half and rise-coloured text below it.
        EXPECT_GT(Count(image, QRect(width - 120, 5, 100, 14), Slot(GridNumberText)), 0) << width;
        EXPECT_GT(Count(image, QRect(width - 120, 19, 100, 14), Slot(RiseColor)), 0) << width;
    }
}

} // namespace
} // namespace sorvik
