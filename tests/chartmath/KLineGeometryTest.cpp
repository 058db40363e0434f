/*
 * Checks TKLineGeometry through its public results. Layout splits an 800 by 600 rectangle into
 * main, volume and tech panes for each layout code and sets the pane's left and right edges.
 * SetWindow then turns a bar count, zoom and scroll into the visible bar range and the bar width
 * and pitch that BarX and BarAt use. The price, volume and tech mappings work from the max and min
 * the test sets. Layout runs first in every test, since windows and scales are measured against
 * the panes it sets.
 */
#include "chartmath/KLineGeometry.h"

#include <gtest/gtest.h>

namespace sorvik {
namespace {

TEST(KLineGeometryTest, PanesOfEachLayout) {
    struct Case {
        int layout;
        TPane main, volume, tech;
    };
    // 800 x 600 at the origin: H = 537 (layout 0) or 551 (layouts 1 and 3).
    const Case cases[] = {
        {0, {true, 30, 293}, {true, 307, 425}, {true, 439, 584}},
        {1, {true, 30, 416}, {true, 430, 584}, {}},
        {2, {true, 30, 584}, {}, {}},
        {3, {true, 30, 416}, {}, {true, 430, 584}},
        {4, {}, {}, {true, 30, 584}},
    };
    for (const Case& c : cases) {
        TKLineGeometry g;
        // The four fractions stay the same in every case, so only the layout code changes the
        // panes. An empty TPane in the table is a hidden pane, and its Top and Bottom are not
        // compared.
        g.Layout(0, 0, 800, 600, c.layout, 0.49f, 0.22f, 0.7f, 0.7f);
        for (auto [got, want] : {std::pair{g.Main, c.main}, {g.Volume, c.volume}, {g.Tech, c.tech}}) {
            EXPECT_EQ(got.Shown, want.Shown) << c.layout;
            if (want.Shown) {
                EXPECT_EQ(got.Top, want.Top) << c.layout;
                EXPECT_EQ(got.Bottom, want.Bottom) << c.layout;
            }
        }
        EXPECT_EQ(g.PaneLeft, 2);
        EXPECT_EQ(g.PaneRight, 740);
    }
    TKLineGeometry g;
    // At 200 px the chart is too short for the usual volume share. The grid also drops from the 5
    // lines of the 600 px chart to 4.
    g.Layout(0, 0, 800, 200, 0, 0.49f, 0.22f, 0.7f, 0.7f);
    EXPECT_EQ(g.Volume.Height(), 35) << "the volume pane keeps 35 px";
    EXPECT_EQ(g.GridCount, 4);
}

TEST(KLineGeometryTest, WindowAndBarPositions) {
    struct Case {
        int zoom;
        int64_t count, scroll;
        int64_t first, last, visible, scrollAfter;
        int width, pitch;
        int x1; // centre of the second visible bar
    };
    // Pane 2 .. 740: fit = 737 * 8 / pitch.
    const Case cases[] = {
        {20, 500, 0, 408, 499, 92, 0, 7, 64, 2 + 3 + 8 + 1},
        {20, 500, -50, 358, 449, 92, -50, 7, 64, 14},
        {20, 500, -900, 0, 91, 92, -408, 7, 64, 14},
        {20, 50, -10, 0, 49, 50, 0, 7, 64, 14},
        {26, 500, 0, 487, 499, 13, 0, 40, 440, 2 + 20 + 55 + 1},
        {0, 10000, 0, 4104, 9999, 5896, 0, 1, 1, 3},
        {9, 500, 0, 0, 499, 500, 0, 2, 10, 2 + 1 + 1 + 1},
        {12, 500, 0, 132, 499, 368, 0, 2, 16, 2 + 1 + 2 + 1},
    };
    // Worked example from the first row: pitch 64 gives 737 * 8 / 64 = 92 bars, so 500 bars show
    // 408..499. A scroll of -50 shifts that to 358..449. A scroll of -900 is clamped back to -408,
    // the start of the series. With 50 bars, fewer than fit, all show and the scroll returns to 0.
    for (const Case& c : cases) {
        TKLineGeometry g;
        g.Layout(0, 0, 800, 600, 0, 0.49f, 0.22f, 0.7f, 0.7f);
        // SetWindow takes the scroll by reference and writes back the clamped value, so a copy is
        // passed and checked afterwards.
        int64_t scroll = c.scroll;
        g.SetWindow(c.count, c.zoom, scroll);
        EXPECT_EQ(g.FirstVisible, c.first) << c.zoom << " " << c.scroll;
        EXPECT_EQ(g.LastVisible, c.last) << c.zoom << " " << c.scroll;
        EXPECT_EQ(g.VisibleCount, c.visible) << c.zoom;
        EXPECT_EQ(scroll, c.scrollAfter) << c.zoom << " " << c.scroll;
        EXPECT_EQ(g.BarWidth, c.width);
        EXPECT_EQ(g.BarPitch, c.pitch);
        // The second bar's centre is the pane's left 2, plus half the width, plus one pitch in
        // eighths of a pixel (64 / 8 = 8), plus 1.
        EXPECT_EQ(g.BarX(c.first + 1), c.x1) << c.zoom;
        EXPECT_EQ(g.BarX(c.first), 2 + c.width / 2 + 1);
        // Below a pitch of 8, several bars share a pixel column, so an x cannot be mapped back to
        // one bar.
        if (c.pitch >= 8) {
            EXPECT_EQ(g.BarAt(g.BarX(c.first + 1)), c.first + 1) << c.zoom;
        }
        // An x outside the pane clamps to the first or last visible bar.
        EXPECT_EQ(g.BarAt(-100), c.first);
        EXPECT_EQ(g.BarAt(5000), c.last);
    }
}

TEST(KLineGeometryTest, ValueScales) {
    TKLineGeometry g;
    g.Layout(0, 0, 800, 600, 0, 0.49f, 0.22f, 0.7f, 0.7f); // main 30..293, volume 307..425, tech 439..584
    g.PriceMax = 12;
    g.PriceMin = 10;
    EXPECT_EQ(g.PriceY(12), 30);
    EXPECT_EQ(g.PriceY(10), 293);
    EXPECT_EQ(g.PriceY(11), 30 + 132); // 131.5 rounds to the even 132
    EXPECT_DOUBLE_EQ(g.PriceAt(293), 10);
    // Volume gets 5% headroom: a maximum of 1000 becomes 1050, which maps to the volume pane's
    // top.
    g.FinishVolumeScale(1000);
    EXPECT_DOUBLE_EQ(g.VolumeMax, 1050);
    EXPECT_EQ(g.VolumeY(1050), 307);
    EXPECT_EQ(g.VolumeY(0), 425);
    g.TechMax = 100;
    g.TechMin = 0;
    EXPECT_EQ(g.TechY(100), 439);
    // The tech pane is 145 rows tall. 20 on a 0..100 scale is 80% of the way down, and 0.8 * 145 =
    // 116.
    EXPECT_EQ(g.TechY(20), 439 + 116);
    g.TechMirrored = true;
    EXPECT_EQ(g.TechY(0), 439) << "a mirrored pane puts 0 at the top";
    EXPECT_EQ(g.TechY(20), 584 - 116);

    struct Case {
        double max, min;
        bool three;
        double wantMax, wantMin;
    };
    const Case cases[] = {
        {12, 10, false, 12.07, 9.93},
        {10, 10, false, 10, 10 - 5 * 0.01}, // flat window: GridCount (5) ticks below the maximum
        {10, 10, true, 10, 10 - 5 * 0.001},
    };
    // FinishPriceScale widens a range of 2 by 0.07 at each end. A flat range instead drops the
    // minimum by the grid count times 0.01, or times 0.001 with three decimals.
    for (const Case& c : cases) {
        g.PriceMax = c.max;
        g.PriceMin = c.min;
        g.FinishPriceScale(c.three);
        EXPECT_NEAR(g.PriceMax, c.wantMax, 1e-9);
        EXPECT_NEAR(g.PriceMin, c.wantMin, 1e-9);
    }
}

TEST(KLineGeometryTest, PriceAxisSteps) {
    struct Case {
        double min, max;
        int grid;
        double step, unit;
    };
    const Case cases[] = {
        {10, 12, 5, 0.2, 1}, // step0 0.4 -> 0.5 leaves 3 lines (10.5, 11, 11.5): one step finer
        {10, 10.05, 5, 0.01, 0.1}, {100, 200, 5, 20, 100},
        {10, 10.4, 5, 0.05, 0.1}, // 0.08 -> 0.1 leaves 3 lines
        {10, 10.3, 4, 0.05, 0.1}, // 0.075 -> 0.1 leaves 2 lines (10.1, 10.2): one step finer
        {10, 10.1, 5, 0.02, 0.1},
    };
    for (const Case& c : cases) {
        // The last two arguments are the main pane's top and bottom rows from the 800 by 600
        // layout 0.
        const TAxisStep s = PriceAxisStep(c.min, c.max, c.grid, 30, 293);
        EXPECT_DOUBLE_EQ(s.Step, c.step) << c.min << " " << c.max;
        EXPECT_DOUBLE_EQ(s.Unit, c.unit) << c.min << " " << c.max;
    }
}

} // namespace
} // namespace sorvik
