/*
 * Checks the coordinate mapping that figures are drawn with, on a fixed 400 by 200 px plot. It
 * covers bar index to x and back, price to y and back, the strict plot interior, clipping lines to
 * that interior, and copying layout from TKLineGeometry. It also checks that SetCode calls
 * OnCodeChange. Finally it checks that a date anchor taken with AnchorOf in one date series
 * becomes an index in another through IndexOf, by date or by an offset past either end.
 */
#include "chartmath/KLineDrawInfo.h"
#include "chartmath/KLineGeometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace sorvik {
namespace {

// Plot 10 .. 410 x 20 .. 220, bars 8 px apart from bar 100, prices 10 .. 20 (20 px per unit).
TKLineDrawInfoObj Plot() {
    // BarStep8 counts eighths of a pixel, so 64 puts bars 8 px apart starting at x = 14 for bar
    // 100, and y = 20 + 20 × (20 - price).
    TKLineDrawInfoObj info;
    info.PlotLeft = 10;
    info.PlotTop = 20;
    info.PlotRight = 410;
    info.PlotBottom = 220;
    info.BarWidth = 7;
    info.BarStep8 = 64;
    info.FirstIndex = 100;
    info.LastIndex = 149;
    info.MinPrice = 10;
    info.MaxPrice = 20;
    return info;
}

TEST(KLineDrawInfoTest, BarIndexAndXTruncateTowardZero) {
    struct Case {
        int step8;
        int32_t index;
        int x;       // IndexToX(index)
        int probeX;  // a pixel
        int32_t bar; // XToIndex(probeX)
    };
    // Bar 99 sits at 14 - 8 = 6, yet pixel 5 still reads as bar 100. At BarStep8 12, bars are 1.5
    // px apart, so bar 101 lands at 15 and bar 99 at 13.
    const Case cases[] = {
        {64, 100, 14, 14, 100}, {64, 101, 22, 22, 101},
        {64, 99, 6, 5, 100},    // (5 - 11) * 8 / 64 is -0.75: truncated to 0, not floored
        {64, 98, -2, 2, 99},    // -72 / 64 = -1
        {12, 101, 15, 12, 100}, // 1.5 px apart: 12 / 8 truncates to 1
        {12, 99, 13, 20, 106},  // -12 / 8 truncates to -1
    };
    for (const Case& c : cases) {
        TKLineDrawInfoObj info = Plot();
        info.BarStep8 = c.step8;
        EXPECT_EQ(info.IndexToX(c.index), c.x) << c.step8 << " " << c.index;
        EXPECT_EQ(info.XToIndex(c.probeX), c.bar) << c.step8 << " " << c.probeX;
    }
    TKLineDrawInfoObj info = Plot();
    info.BarStep8 = 0;
    EXPECT_EQ(info.XToIndex(300), 100) << "no bar spacing yet: the first bar";
}

TEST(KLineDrawInfoTest, PriceAndY) {
    const TKLineDrawInfoObj info = Plot();
    struct Case {
        float price;
        int y;
    };
    // Prices off the scale are not clamped: 25 maps to -80, above PlotTop, and 9 to 240, below
    // PlotBottom.
    for (const Case& c : {Case{20, 20}, {10, 220}, {17.5f, 70}, {15, 120}, {25, -80}, {9, 240}}) {
        EXPECT_EQ(info.PriceToY(c.price), c.y) << c.price;
        EXPECT_FLOAT_EQ(info.YToPrice(c.y), c.price) << c.y;
    }
    // Halves round to the even neighbour: rows 0 .. 2 over prices 0 .. 4 give 2 - p / 2.
    TKLineDrawInfoObj ties;
    ties.PlotTop = 0;
    ties.PlotBottom = 2;
    ties.MaxPrice = 4;
    // Price 1 gives row 1.5, rounded to 2, and price 3 gives 0.5, rounded to 0.
    for (const Case& c : {Case{1, 2}, {3, 0}, {2, 1}}) EXPECT_EQ(ties.PriceToY(c.price), c.y) << c.price;

    TKLineDrawInfoObj flat = Plot();
    // With no price range PriceToY falls back to PlotBottom, and with no plot height YToPrice
    // returns 0.
    flat.MaxPrice = flat.MinPrice = 12;
    EXPECT_FALSE(flat.PriceScaleValid());
    EXPECT_EQ(flat.PriceToY(12), 220);
    TKLineDrawInfoObj noHeight = Plot();
    noHeight.PlotBottom = noHeight.PlotTop;
    EXPECT_EQ(noHeight.YToPrice(20), 0.0f);
}

TEST(KLineDrawInfoTest, InPlotIsStrict) {
    const TKLineDrawInfoObj info = Plot();
    struct Case {
        int x, y;
        bool in;
    };
    // Points on the frame itself, at x 10 or 410 or at y 20 or 220, count as outside.
    for (const Case& c : {Case{11, 21, true},
                          {409, 219, true},
                          {10, 100, false},
                          {410, 100, false},
                          {100, 20, false},
                          {100, 220, false}})
        EXPECT_EQ(info.InPlot(c.x, c.y), c.in) << c.x << "," << c.y;
}

TEST(KLineDrawInfoTest, TakesTheChartsGeometry) {
    TKLineGeometry g;
    g.Layout(0, 0, 800, 600, 0, 0.49f, 0.22f, 0.7f, 0.7f);
    int64_t scroll = -20;
    g.SetWindow(500, 20, scroll);
    g.PriceMin = 10;
    g.PriceMax = 20;
    TKLineDrawInfoObj info;
    info.SetGeometry(g);
    EXPECT_EQ(info.PlotTop, g.Main.Top);
    EXPECT_EQ(info.PlotBottom, g.Main.Bottom);
    EXPECT_EQ(info.LastIndex, g.LastVisible);
    // Every seventh visible bar and a few prices must land on the same pixels as the geometry's
    // own BarX and PriceY.
    for (int64_t i = g.FirstVisible; i <= g.LastVisible; i += 7)
        EXPECT_EQ(info.IndexToX(static_cast<int32_t>(i)), g.BarX(i)) << i;
    for (const double price : {10.0, 12.5, 17.25, 20.0})
        EXPECT_EQ(info.PriceToY(static_cast<float>(price)), g.PriceY(price));
}

TEST(KLineDrawInfoTest, CodeChangeIsAnnounced) {
    TKLineDrawInfoObj info;
    int32_t seen = 0;
    info.OnCodeChange = [&] { seen = info.Code; };
    info.SetCode(600036);
    EXPECT_EQ(seen, 600036);
}

TEST(KLineDrawInfoTest, ClipLineToThePlot) {
    struct Case {
        const char* what;
        TScreenSegment in;
        bool drawn;
        TScreenSegment out;
    };
    // From (-50, 100) to (110, 200) the slope is 0.625, so at x = 10 the line is at 100 + 60 ×
    // 0.625 = 137.5, drawn as 137. The far-left case must keep y near 101 across a run of 100
    // million pixels.
    const Case cases[] = {
        {"inside", {50, 50, 100, 100}, true, {50, 50, 100, 100}},
        {"from left of the plot", {-50, 100, 110, 200}, true, {10, 137, 110, 200}},
        {"to right of the plot", {100, 100, 500, 100}, true, {100, 100, 410, 100}},
        {"first point right", {500, 100, 400, 200}, true, {410, 190, 400, 200}},
        {"below the plot", {100, 100, 110, 300}, true, {100, 100, 106, 220}},
        {"from above the plot", {100, 0, 200, 100}, true, {120, 20, 200, 100}},
        {"from far left", {-100000000, 100, 50, 101}, true, {10, 101, 50, 101}},
        {"both left", {-5, 50, 5, 60}, false, {}},
        {"both right", {420, 50, 500, 60}, false, {}},
        {"both above", {50, 0, 100, 19}, false, {}},
        {"both below", {50, 221, 100, 300}, false, {}},
    };
    const TKLineDrawInfoObj info = Plot();
    for (const Case& c : cases) {
        const auto got = info.ClipLine(c.in.X1, c.in.Y1, c.in.X2, c.in.Y2);
        ASSERT_EQ(got.has_value(), c.drawn) << c.what;
        if (!got) continue;
        EXPECT_EQ(got->X1, c.out.X1) << c.what;
        EXPECT_EQ(got->Y1, c.out.Y1) << c.what;
        EXPECT_EQ(got->X2, c.out.X2) << c.what;
        EXPECT_EQ(got->Y2, c.out.Y2) << c.what;
    }
}

TEST(KLineDrawInfoTest, AnchorFollowsTheDateIntoAnotherSeries) {
    const std::vector<uint32_t> days = {20240102, 20240103, 20240104, 20240105, 20240108,
                                        20240109, 20240110, 20240111, 20240112, 20240115};
    std::vector<uint32_t> older = {20231222, 20231225, 20231226, 20231227, 20231228, 20231229};
    older.insert(older.end(), days.begin(), days.end());
    const std::vector<uint32_t> weeks = {20240105, 20240112, 20240115};
    const std::vector<uint32_t> minutes = {12311455, 12311500, 1020935, 1020940}; // across the new year
    struct Case {
        const char* what;
        int32_t index;                       // drawn at this bar of days
        const std::vector<uint32_t>* series; // the series shown afterwards
        int32_t expected;
    };
    // The older series puts 6 days before the 10 in days, so bar 3 (20240105) becomes 9, and
    // points past either end keep their offset. Bar 12 is 3 past bar 9, giving 15 + 3 = 18, and -2
    // gives 6 - 2 = 4. In weeks a day maps to the first entry at or after it, so bar 5 (20240109)
    // maps to 20240112, index 1.
    const Case cases[] = {
        {"older history prepended", 3, &older, 9},
        {"right of the last bar", 12, &older, 18},
        {"left of the first bar", -2, &older, 4},
        {"days to weeks: the week holding the day", 5, &weeks, 1},
        {"days to weeks: a Friday", 3, &weeks, 0},
        {"a day after the whole series", 9, &weeks, 2},
        {"days to minutes: the index stays", 4, &minutes, 4},
    };
    for (const Case& c : cases) {
        TKLineDrawInfoObj info;
        info.SetDates(days);
        const TBarAnchor anchor = info.AnchorOf(c.index);
        info.SetDates(*c.series);
        EXPECT_EQ(info.IndexOf(anchor, c.index), c.expected) << c.what;
    }

    TKLineDrawInfoObj info;
    info.SetDates(weeks);
    const TBarAnchor week = info.AnchorOf(1);
    info.SetDates(days);
    // The week anchor's date, 20240112, is bar 8 of days.
    EXPECT_EQ(info.IndexOf(week, 1), 8) << "a week goes back to its last day";

    info.SetDates(minutes);
    // The minute values are out of order, yet 1020935 is still found, at index 2.
    EXPECT_EQ(info.IndexOf(TBarAnchor{1020935, 0}, 7), 2) << "an unordered series is searched for the date";
    EXPECT_EQ(info.IndexOf(TBarAnchor{1020945, 0}, 7), 7) << "a date it lacks keeps the index";
    EXPECT_EQ(info.IndexOf(TBarAnchor{}, 7), 7) << "no date: the index as drawn";
    info.SetDates({});
    EXPECT_EQ(info.AnchorOf(5).Date, 0u);
    EXPECT_EQ(info.IndexOf(TBarAnchor{20240105, 0}, 5), 5);
}

} // namespace
} // namespace sorvik
