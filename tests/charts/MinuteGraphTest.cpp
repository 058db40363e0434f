/*
 * Checks the intraday minute chart against a fake market: the price scale chosen for stocks and
 * indices, per-minute volumes derived from cumulative totals, the mapping of minutes and prices to
 * pixels, and what gets painted. It also covers the limit-price rule by name, the cursor with its
 * info box, and an index's strength bars. The fixture stores a record in the fake market and
 * builds a graph bound to it, with the current theme's colors and an 800 by 500 area. It paints
 * into a white image so tests can look for pixels by color slot.
 */
#include "charts/MinuteGraph.h"
#include "platform/GbkText.h"
#include "ui/DrawUtils.h"

#include "support/FakeMarket.h"

#include <QImage>

#include <gtest/gtest.h>

#include <map>

namespace sorvik {
namespace {

// A stock that opened at its previous close of 10.00 and climbed 0.01 a minute until 10:30 (minute 60).
TStockData RisingStock(const char* name = "浦发银行") {
    TStockData s;
    s.Code = 600000;
    s.Kind = 10;
    SetField(s.Name, sizeof s.Name, Utf8ToGbk(name));
    s.LastTime = 103000;
    s.Now.PrevClose = 10.0f;
    s.Now.Open = 10.0f;
    for (int i = 0; i <= 60; ++i) {
        s.Minutes[i].Price = 10.0f + 0.01f * i;
        s.Minutes[i].AvgPrice = 10.0f + 0.005f * i;
        s.Minutes[i].Volume = 1000.0f * (i + 1) * (i + 2) / 2; // minute i trades 1000 * (i + 1)
    }
    s.Minutes[30].Price = 0; // no trade that minute
    s.Now.Last = s.Minutes[60].Price;
    s.Now.High = s.Now.Last;
    s.Now.Low = 10.0f;
    return s;
}

class MinuteGraphTest : public testing::Test {
protected:
    // Theme 0 is chosen before any graph copies its colors, so Slot and the painted pixels use the
    // same palette.
    MinuteGraphTest() : image_(800, 500, QImage::Format_RGB32) {
        TColorTheme::Acquire()->SetTheme(0);
        source_.stocks[600000] = RisingStock();
    }

    std::unique_ptr<TMinuteGraph> MakeGraph(int32_t code) {
        // Built without a canvas; Paint lends one only for the duration of a paint.
        auto graph = std::make_unique<TMinuteGraph>(nullptr, code);
        graph->DataCenter = &source_;
        graph->Colors = TColorTheme::Acquire()->Colors();
        graph->SetBounds(QRect(0, 0, 800, 500));
        return graph;
    }

    void Paint(TMinuteGraph& graph) {
        // White fill clears the previous paint, so pixels found belong to this one.
        image_.fill(Qt::white);
        QPainter painter(&image_);
        graph.Canvas = &painter;
        graph.Paint();
        graph.Canvas = nullptr;
    }

    QRgb Slot(int slot) const { return TColorTheme::Acquire()->Colors()[slot].rgb(); }
    // QRect's right() and bottom() are inclusive, so a width of 1 scans exactly one column.
    bool AnyPixel(const QRect& area, QRgb color) const {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (image_.pixel(x, y) == color) return true;
        return false;
    }

    test::FakeMarket source_;
    QImage image_;
};

TEST_F(MinuteGraphTest, StockScaleRules) {
    struct Case {
        const char* what;
        float prev, high, low;
        bool three;
        float top;
    } cases[] = {
        {"unchanged: three ticks", 10.0f, 10.0f, 10.0f, false, 10.03f},
        {"unchanged B share: three small ticks", 1.0f, 1.0f, 1.0f, true, 1.003f},
        {"within 0.2 % of 50: one percent", 50.0f, 50.1f, 49.95f, false, 50.5f},
        {"larger side wins", 10.0f, 10.3f, 9.5f, false, 10.5f},
    };
    // Each case rebuilds the stock with the last price at the high. In "larger side wins", the
    // high is 0.3 above the 10.00 previous close and the low 0.5 below, so the top is 10.5.
    for (const Case& c : cases) {
        TStockData s = RisingStock();
        s.Now.PrevClose = c.prev;
        s.Now.High = c.high;
        s.Now.Low = c.low;
        s.Now.Last = c.high;
        s.ThreeDecimals = c.three;
        source_.stocks[600000] = s;
        auto graph = MakeGraph(600000);
        graph->LoadData();
        EXPECT_NEAR(graph->TopPrice, c.top, 1e-4) << c.what;
    }
    // Before the first trade the pane keeps the high and has no volume.
    TStockData idle = RisingStock();
    // A last price of 0 means nothing has traded, even though the minutes carry volumes.
    idle.Now.Last = 0;
    source_.stocks[600000] = idle;
    auto graph = MakeGraph(600000);
    graph->LoadData();
    EXPECT_EQ(graph->MaxVolume, 0);
}

TEST_F(MinuteGraphTest, IndexScaleAndVolumes) {
    TIndexData index;
    index.Code = 999901;
    index.LastTime = 93200;
    index.Now = {};
    index.Now.PrevClose = 300;
    index.Now.Last = 302;
    index.Now.Open = 300;
    index.Now.High = 303;
    index.Now.Low = 295;
    index.Minutes[0] = {300, 5000, {0}};
    index.Minutes[1] = {301, 4000, {0}}; // a falling cumulative volume counts as 0
    index.Minutes[2] = {302, 9000, {0}};
    source_.indices[999901] = index;
    auto graph = MakeGraph(999901);
    graph->LoadData();
    EXPECT_FLOAT_EQ(graph->TopPrice, 305); // the larger side: 5 below
    // LastTime 9:32:00 is two minutes after the 9:30 open.
    EXPECT_EQ(graph->Elapsed, 2);
    EXPECT_FLOAT_EQ(graph->Volumes[0], 5000);
    EXPECT_FLOAT_EQ(graph->Volumes[1], 0);
    // 9000 minus the previous total of 4000.
    EXPECT_FLOAT_EQ(graph->Volumes[2], 5000);
    // 5500 is the largest minute, 5000, with a tenth of headroom.
    EXPECT_FLOAT_EQ(graph->MaxVolume, 5500);
}

TEST_F(MinuteGraphTest, GeometryOfMinutesAndPrices) {
    auto graph = MakeGraph(600000);
    graph->LoadData();
    // The plot is 678 wide and the grid 465 high; a third of the grid is 155.
    const int W = 800 - 122, g = 500 - 35, h3 = g / 3;
    EXPECT_EQ(graph->MinuteX(0), 62);
    EXPECT_EQ(graph->MinuteX(121), 62 + 339); // 678 * 121 / 242 = 339
    EXPECT_LT(graph->MinuteX(241), 800 - 60);
    // The previous close sits one grid third below the top line at 20: 20 + 155 = 175.
    EXPECT_EQ(graph->PriceY(10.0f), 20 + h3);
    EXPECT_EQ(graph->PriceY(graph->TopPrice), 21); // the top edge, clamped inside the frame
    EXPECT_EQ(graph->PriceY(100.0f), 21);
    // 484 - 155 = 329, the price pane's bottom, with the volume third below it.
    EXPECT_EQ(graph->PriceY(0.0f), 500 - 16 - h3);
    EXPECT_EQ(W, graph->PlotWidth());
}

TEST_F(MinuteGraphTest, PaintsCurvesAndVolumeBars) {
    auto graph = MakeGraph(600000);
    Paint(*graph);
    // 465 / 75 = 6, so six divisions, with three as the floor for short panes.
    EXPECT_EQ(graph->Divisions, std::max(3, (500 - 35) / 75));
    EXPECT_EQ(image_.pixel(0, 250), Slot(FrameLine));
    EXPECT_EQ(image_.pixel(400, 100), Slot(Background));
    // The price curve passes through minute 45's point; minute 30 (no trade) repeats minute 29's price.
    EXPECT_TRUE(AnyPixel(QRect(graph->MinuteX(45), graph->PriceY(10.45f) - 1, 1, 3), Slot(PriceLine)));
    EXPECT_TRUE(AnyPixel(QRect(graph->MinuteX(30), graph->PriceY(10.29f) - 1, 1, 3), Slot(PriceLine)));
    EXPECT_TRUE(AnyPixel(QRect(graph->MinuteX(50), graph->PriceY(10.25f) - 1, 1, 3), Slot(AverageLine)));
    // Nothing after the last minute.
    EXPECT_FALSE(AnyPixel(QRect(graph->MinuteX(70), 21, 1, 300), Slot(PriceLine)));
    // Volume of minute 60 is the tallest bar and reaches 1/1.1 of the pane.
    const int yb = 500 - 16, h3 = (500 - 35) / 3;
    // 155 / 1.1 = 140.9 rounds to 141, so the tallest bar's top is at 484 - 141 = 343.
    int top = yb - static_cast<int>(std::nearbyint(h3 / 1.1));
    EXPECT_EQ(image_.pixel(graph->MinuteX(60), top + 1), Slot(VolumeBar));
    EXPECT_NE(image_.pixel(graph->MinuteX(60), top - 2), Slot(VolumeBar));
}

TEST_F(MinuteGraphTest, BeforeTheFirstTradeNoCurvesNoVolumes) {
    TStockData s = RisingStock();
    s.Now.Last = 0;
    source_.stocks[600000] = s;
    auto graph = MakeGraph(600000);
    Paint(*graph);
    // These areas stay one pixel inside the frame, so frame lines never count.
    EXPECT_FALSE(AnyPixel(QRect(63, 21, 800 - 125, 500 - 40), Slot(PriceLine)));
    EXPECT_FALSE(AnyPixel(QRect(63, 21, 800 - 125, 500 - 40), Slot(VolumeBar)));
    EXPECT_TRUE(AnyPixel(QRect(0, 20 + (500 - 35) / 3, 60, 20), Slot(FlatColor))); // previous-close label
}

TEST_F(MinuteGraphTest, LimitPricesByName) {
    struct Case {
        const char* name;
        double ratio;
    } cases[] = {{"浦发银行", 0.1}, {"ST东电", 0.05}, {"PT水仙", 0}, {"N中石", 0}, {"Ｎ工行", 0}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(TMinuteGraph::LimitRatio(QString::fromUtf8(c.name)), c.ratio) << c.name;
        source_.stocks[600000] = RisingStock(c.name);
        auto graph = MakeGraph(600000);
        Paint(*graph);
        // The limit prices are looked for in RiseColor in the header strip at the right.
        bool limitsShown = AnyPixel(QRect(800 - 200, 4, 140, 16), Slot(RiseColor));
        EXPECT_EQ(limitsShown, c.ratio > 0) << c.name;
    }
}

TEST_F(MinuteGraphTest, CursorAndInfoBox) {
    auto graph = MakeGraph(600000);
    graph->LoadData();
    // A click in the plot turns the cursor on; a click inside the box starts a drag instead.
    EXPECT_FALSE(graph->MouseDown(nullptr, Qt::LeftButton, {}, 0, 100)); // on the edge: outside
    EXPECT_TRUE(graph->MouseDown(nullptr, Qt::LeftButton, {}, 300, 200));
    EXPECT_TRUE(graph->CursorOn);
    EXPECT_TRUE(graph->NeedsRepaint);
    // x = 62 + 339 = 401 is minute 121, matching MinuteX above.
    graph->MouseMove(nullptr, {}, 62 + 678 / 2, 200);
    EXPECT_EQ(graph->CursorIndex, 121);
    Paint(*graph); // places the box at the top of the plot
    EXPECT_EQ(graph->BoxX, 800 - 60);
    EXPECT_EQ(graph->BoxY, 20);
    graph->BoxX = 100;
    // After the box is moved to x 100, the click at 130 lands inside it and starts a drag without
    // switching the cursor off.
    EXPECT_TRUE(graph->MouseDown(nullptr, Qt::LeftButton, {}, 130, 60));
    EXPECT_TRUE(graph->Dragging);
    EXPECT_TRUE(graph->CursorOn);
    graph->MouseMove(nullptr, {}, 200, 150);
    EXPECT_EQ(graph->BoxX, 200);
    graph->MouseUp(nullptr, Qt::LeftButton, {}, 200, 150);
    EXPECT_FALSE(graph->Dragging);
    EXPECT_FALSE(graph->MouseDown(nullptr, Qt::LeftButton, {}, 400, 400)); // toggles off
    EXPECT_FALSE(graph->CursorOn);

    // Keys: Left from off jumps to the last minute; Right at 241 stays.
    graph->CursorLeft();
    EXPECT_TRUE(graph->CursorOn);
    EXPECT_EQ(graph->CursorIndex, 241);
    graph->CursorRight();
    EXPECT_EQ(graph->CursorIndex, 241);
    graph->CursorToFirst();
    graph->CursorLeft();
    EXPECT_EQ(graph->CursorIndex, 0);
    EXPECT_EQ(graph->CursorX, 62);
    // CursorToLast stops at minute 60, the last traded one.
    graph->CursorToLast();
    EXPECT_EQ(graph->CursorIndex, 60);
    // 678 * 60 / 241 = 168 in integer division, so x = 230.
    EXPECT_EQ(graph->CursorX, 62 + 678 * 60 / 241);

    // The box shows minute 60: price, average, change and that minute's volume.
    Paint(*graph);
    EXPECT_EQ(graph->FlyData.TimeText, QStringLiteral("10:30"));
    EXPECT_FLOAT_EQ(graph->FlyData.Price, 10.6f);
    EXPECT_FLOAT_EQ(graph->FlyData.AvgPrice, 10.3f);
    EXPECT_NEAR(graph->FlyData.Change, 0.6f, 1e-5);
    // Minute 60's own volume: 1000 * 61, not the cumulative total.
    EXPECT_FLOAT_EQ(graph->FlyData.Volume, 61000);
    // The cursor line is dotted with a step of 3.
    const int x = graph->CursorX;
    // With a step of 3, rows 51 and 54 are drawn and row 52 is skipped.
    EXPECT_EQ(image_.pixel(x, 21 + 30), Slot(CursorLine));
    EXPECT_NE(image_.pixel(x, 21 + 31), Slot(CursorLine));
    EXPECT_EQ(image_.pixel(x, 21 + 33), Slot(CursorLine));
}

TEST_F(MinuteGraphTest, IndexStrengthBars) {
    TIndexData index;
    index.Code = 999901;
    SetField(index.Name, sizeof index.Name, Utf8ToGbk("上证指数"));
    index.LastTime = 100000; // minute 30
    index.Now.PrevClose = 1000;
    index.Now.Open = 1000;
    // The index rises 1 a minute to 1014 at minute 14, then falls 2 a minute to 982 at minute 30.
    for (int i = 0; i <= 30; ++i) index.Minutes[i] = {i < 15 ? 1000.0f + i : 1014.0f - 2 * (i - 14), 0, {0}};
    index.Now.Last = index.Minutes[30].Price;
    index.Now.High = 1014;
    index.Now.Low = index.Now.Last;
    source_.indices[999901] = index;
    auto graph = MakeGraph(999901);
    Paint(*graph);
    // The previous-close line, a grid third below the top.
    const int base = 20 + (500 - 35) / 3;
    // Rising minutes stand above the previous-close line in red, falling ones hang below it in green.
    EXPECT_TRUE(AnyPixel(QRect(graph->MinuteX(5), base - 30, 3, 29), Slot(RiseColor)));
    EXPECT_TRUE(AnyPixel(QRect(graph->MinuteX(25), base + 2, 3, 40), Slot(FallColor)));
    EXPECT_FALSE(AnyPixel(QRect(graph->MinuteX(25), base - 40, 3, 38), Slot(RiseColor)));
    EXPECT_FALSE(AnyPixel(QRect(63, 21, 800 - 125, 500 - 40), Slot(AverageLine))); // no average for indices
}

} // namespace
} // namespace sorvik
