/*
 * Tests for the price panel beside the minute chart, fed by a fake market that holds two stocks
 * and two indices. The fixture builds each panel on that source with theme 0, places it at x 608,
 * 192 pixels wide, and paints it into a white image through a QPainter that the panel holds only
 * for the duration of Paint. The tests then either read the panel's public fields after a paint or
 * a load, or count pixels in fixed boxes: tab and double-click hit areas, page cycling, which
 * index goes with a stock, when deals are wanted, where deals land, how out-of-range volumes show,
 * the small chart's scale and the selected tab's colour.
 */
#include "charts/PricePanelGraph.h"
#include "platform/GbkText.h"

#include "support/FakeMarket.h"

#include <QImage>

#include <gtest/gtest.h>

#include <map>

namespace sorvik {
namespace {

// An unmoved stock: every price is 10, there are `deals` trades at 10 from time 93000 on, and
// minutes 0 to 30 sit at 10 with the second field rising by 1000 a minute.
TStockData Stock(int32_t code, int32_t kind, int deals) {
    TStockData s;
    s.Code = code;
    s.Kind = kind;
    SetField(s.Name, sizeof s.Name, Utf8ToGbk("测试股份"));
    s.LastTime = 100000;
    s.Now.PrevClose = 10.0f;
    s.Now.Open = 10.0f;
    s.Now.Last = 10.0f;
    s.Now.High = 10.0f;
    s.Now.Low = 10.0f;
    s.Now.OuterVolume = 300000;
    s.Now.InnerVolume = 200000;
    for (int i = 0; i < deals; ++i) s.Deals.push_back({93000 + i, 10.0f, 1000});
    // Minute 30 is the last one filled, so the small chart test expects a chart count of 30.
    for (int i = 0; i <= 30; ++i) s.Minutes[i] = {10.0f, 1000.0f * (i + 1), {10.0f}};
    return s;
}

// An index that has not moved: every price is 1000, and minutes 0 to 30 sit at 1000.
TIndexData Index(int32_t code) {
    TIndexData x;
    x.Code = code;
    x.LastTime = 100000;
    x.Now.PrevClose = x.Now.Open = x.Now.Last = x.Now.High = x.Now.Low = 1000;
    for (int i = 0; i <= 30; ++i) x.Minutes[i] = {1000.0f, 100.0f * i, {0}};
    return x;
}

class PricePanelTest : public testing::Test {
protected:
    // Stock 600000 is of kind 10 with 3 deals and stock 1000001 is of kind 0 with 20 deals; the
    // tests expect 999901 to go with the first and 1399001 with the second.
    PricePanelTest() {
        TColorTheme::Acquire()->SetTheme(0);
        source_.stocks[600000] = Stock(600000, 10, 3);
        source_.stocks[1000001] = Stock(1000001, 0, 20);
        source_.indices[999901] = Index(999901);
        source_.indices[1399001] = Index(1399001);
    }
    // The bottom edge sets how many deal rows fit, which DealsAreBottomAligned depends on.
    std::unique_ptr<TPricePanelGraph> Panel(int32_t code, int bottom = 505) {
        auto panel = std::make_unique<TPricePanelGraph>(nullptr, code);
        panel->DataCenter = &source_;
        panel->Colors = TColorTheme::Acquire()->Colors();
        panel->SetBounds(QRect(608, 0, 192, bottom));
        return panel;
    }
    QImage Paint(TPricePanelGraph& panel) {
        // The image is 4 rows taller than the panel, so anything drawn up to its bottom edge still
        // lands in the picture.
        QImage image(800, panel.Bottom + 4, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        panel.Canvas = &painter;
        panel.Paint();
        // Canvas is cleared here because the painter is destroyed when Paint returns.
        panel.Canvas = nullptr;
        return image;
    }
    // Counts the pixels that differ from the background, with both the right and the bottom edge
    // of the area included.
    static int Ink(const QImage& image, const QRect& area, QRgb background) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) n += image.pixel(x, y) != background;
        return n;
    }
    QRgb Slot(int slot) const { return TColorTheme::Acquire()->Colors()[slot].rgb(); }

    test::FakeMarket source_;
};

// Tabs answer only for y between 316 and 332, both excluded, and for x from left + 1 to left +
// 115; a point on a tab's edge is still a hit and reports tab 0.
TEST_F(PricePanelTest, TabsAndPages) {
    auto panel = Panel(600000);
    const int left = 608;
    struct Case {
        int x, y;
        bool hit;
        int tab;
    } cases[] = {
        {left + 10, 320, true, 0},   {left + 40, 320, true, 1},    {left + 80, 320, true, 2},
        {left + 113, 320, true, 0},  {left + 37, 320, true, 0}, // on a tab's edge: no tab, "明细"
        {left + 10, 316, false, -1}, {left + 116, 320, false, -1}, {left, 320, false, -1},
        {left + 10, 332, false, -1},
    };
    for (const Case& c : cases) {
        int tab = -1;
        EXPECT_EQ(panel->TabHit(c.x, c.y, tab), c.hit) << c.x << "," << c.y;
        if (c.hit) {
            EXPECT_EQ(tab, c.tab) << c.x;
        }
    }
    int page = -1;
    panel->Page = 2;
    // A double click in the list reports the page that is current, not a tab under the cursor.
    EXPECT_TRUE(panel->DblClickHit(left + 100, 400, page));
    EXPECT_EQ(page, 2);
    EXPECT_FALSE(panel->DblClickHit(left + 100, 340, page));
    EXPECT_FALSE(panel->DblClickHit(left + 184, 400, page));
    EXPECT_FALSE(panel->DblClickHit(left + 100, 505 - 9, page));

    // There are three pages: NextPage wraps from 2 to 0 and PrevPage wraps from 0 back to 2.
    panel->NextPage();
    EXPECT_EQ(panel->Page, 0);
    panel->NextPage();
    EXPECT_EQ(panel->Page, 1);
    panel->Page = 0;
    panel->PrevPage();
    EXPECT_EQ(panel->Page, 2);
}

TEST_F(PricePanelTest, MarketIndexOfTheStockAndDealWish) {
    auto shanghai = Panel(600000);
    shanghai->LoadData();
    EXPECT_EQ(shanghai->IndexRec.Code, 999901);
    EXPECT_TRUE(shanghai->WantsDeals()); // 3 deals < 13
    auto shenzhen = Panel(1000001);
    shenzhen->LoadData();
    EXPECT_EQ(shenzhen->IndexRec.Code, 1399001);
    EXPECT_FALSE(shenzhen->WantsDeals()); // 20 deals
    auto index = Panel(1399001);
    index->LoadData();
    EXPECT_FALSE(index->WantsDeals());
}

TEST_F(PricePanelTest, DealsAreBottomAligned) {
    // Bottom 505: room for (505 - 316) / 18 = 10 rows; three deals land in rows 6, 7 and 8.
    auto panel = Panel(600000, 505);
    QImage image = Paint(*panel);
    const QRgb background = Slot(Background);
    // Row 9 (y = 498) lies beyond Bottom - 14 and is never drawn.
    for (int r = 0; r < 9; ++r) {
        // Row r starts at y = 336 + 18r; the box skips its top 2 pixels and spans x 613 to 672.
        // For example, row 6 is checked from y 446 to 457.
        const int y = 336 + 18 * r;
        const bool filled = r >= 6 && r <= 8;
        EXPECT_EQ(Ink(image, QRect(613, y + 2, 60, 12), background) > 0, filled) << "row " << r;
    }
}

TEST_F(PricePanelTest, OuterInnerVolumesOutOfRangeShowZero) {
    // Zero volumes on both sides give the reference row. The row is expected to look the same for
    // -5 and 1e9, and to look different for the fixture's 300000 and 200000.
    TStockData zero = Stock(600000, 10, 0);
    zero.Now.OuterVolume = zero.Now.InnerVolume = 0;
    source_.stocks[600000] = zero;
    auto a = Panel(600000);
    QImage reference = Paint(*a);
    TStockData odd = Stock(600000, 10, 0);
    odd.Now.OuterVolume = -5;
    odd.Now.InnerVolume = 1e9f;
    source_.stocks[600000] = odd;
    auto b = Panel(600000);
    QImage shown = Paint(*b);
    // Row 15 spans y 296 to 311, the row where the outer and inner volumes are expected to show.
    const QRect row15(608 + 2, 26 + 18 * 15, 188, 16);
    EXPECT_EQ(reference.copy(row15), shown.copy(row15));
    source_.stocks[600000] = Stock(600000, 10, 0); // 3000 and 2000 lots
    auto c = Panel(600000);
    EXPECT_NE(Paint(*c).copy(row15), reference.copy(row15));
}

// Page 1 charts the stock itself, and page 2 charts its market index.
TEST_F(PricePanelTest, SmallChartScaleAndSources) {
    auto panel = Panel(600000);
    panel->Page = 1;
    Paint(*panel);
    // An unmoved stock: P ± 3 ticks.
    EXPECT_NEAR(panel->ScaleTop, 10.03f, 1e-5);
    EXPECT_NEAR(panel->ScaleBottom, 9.97f, 1e-5);
    // The chart starts 43 pixels into the panel for a stock and 56 pixels in for an index.
    EXPECT_EQ(panel->ChartLeft, 608 + 43);
    EXPECT_EQ(panel->ChartCount, 30);
    // Minute 5 reads 1000, the fixture's step between neighbouring minutes.
    EXPECT_FLOAT_EQ(panel->ChartVolumes[5], 1000);

    panel->Page = 2; // the Shanghai composite under a Shanghai stock
    Paint(*panel);
    EXPECT_EQ(panel->ChartLeft, 608 + 56);
    EXPECT_FLOAT_EQ(panel->ChartPrevClose, 1000);
    EXPECT_FLOAT_EQ(panel->ScaleTop, 1000); // index with high = low = P: no tick rule, no curves

    TIndexData moving = Index(1399001);
    moving.Now.High = 1010;
    moving.Now.Low = 995;
    source_.indices[1399001] = moving;
    auto index = Panel(1399001);
    // High 1010 and low 995 around 1000 give a scale of 1000 ± 10, the larger of the two moves.
    // Both pages of an index panel are expected to show this same scale.
    for (int page : {1, 2}) {
        index->Page = static_cast<uint8_t>(page);
        Paint(*index);
        EXPECT_FLOAT_EQ(index->ScaleTop, 1010) << page;
        EXPECT_FLOAT_EQ(index->ScaleBottom, 990) << page;
    }
}

TEST_F(PricePanelTest, SelectedTabIsRed) {
    auto panel = Panel(600000);
    // Page 1 selects the second tab, whose box the loop below scans: x 650 to 681, y 317 to 332.
    panel->Page = 1;
    QImage image = Paint(*panel);
    int red = 0;
    for (int y = 317; y < 333; ++y)
        for (int x = 608 + 42; x < 608 + 74; ++x) red += image.pixel(x, y) == Slot(RiseColor);
    EXPECT_GT(red, 10);
}

} // namespace
} // namespace sorvik
