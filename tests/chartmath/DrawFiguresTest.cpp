/*
 * Checks how chart figures are made, drawn, hit and edited on one fixed plot held in the fixture's
 * Info. Lines, channels, Gann fans, golden sections and texts are started with New*, take a second
 * point from Drag, and only then are turned into screen segments and handles. HitTest, MoveBy and
 * MoveHandle work on those segments and handles, and each of these calls uses the Info as the test
 * last set it. Later tests scroll the plot, flatten the price scale or swap in new dates, and
 * check that figures keep their bars and prices.
 */
#include "chartmath/DrawFigures.h"

#include <gtest/gtest.h>

#include <vector>

namespace sorvik {
namespace {

// Plot 10 .. 410 x 20 .. 220; bar i at x = 14 + 8 (i - 100); price p at y = 20 + 20 (20 - p).
class DrawFiguresTest : public ::testing::Test {
protected:
    // Bar 100 sits at x = 14, BarStep8 64 gives 8 px per bar, and prices 10 .. 20 over 200 rows
    // give 20 px per unit, so (54, 60) is bar 105 at price 18, where most tests start.
    DrawFiguresTest() {
        Info.PlotLeft = 10;
        Info.PlotTop = 20;
        Info.PlotRight = 410;
        Info.PlotBottom = 220;
        Info.BarWidth = 7;
        Info.BarStep8 = 64;
        Info.FirstIndex = 100;
        Info.LastIndex = 149;
        Info.MinPrice = 10;
        Info.MaxPrice = 20;
    }

    // A line or fan drawn with the mouse from (x1, y1) to (x2, y2).
    template <class Figure> Figure Drawn(Figure f, int x2, int y2) {
        // A refused drag fails the test but the figure is still returned, so the later checks fail
        // against its unchanged second point.
        EXPECT_TRUE(Drag(Info, f, x2, y2));
        return f;
    }
    template <class Figure> std::vector<TFigureSegment> Segments(const Figure& f) {
        std::vector<TFigureSegment> out;
        // Segments reflect Info as it is at the call, so a scroll or scale change made earlier in
        // a test shows up here.
        AppendSegments(Info, f, out);
        return out;
    }

    TKLineDrawInfoObj Info;
};

// Only the two endpoints are compared; stroke and label are checked on their own where a test
// needs them.
void ExpectSegment(const TFigureSegment& s, TScreenSegment want, const char* what) {
    EXPECT_EQ(s.Line.X1, want.X1) << what;
    EXPECT_EQ(s.Line.Y1, want.Y1) << what;
    EXPECT_EQ(s.Line.X2, want.X2) << what;
    EXPECT_EQ(s.Line.Y2, want.Y2) << what;
}

TEST_F(DrawFiguresTest, ClickWithoutMovementLeavesNoFigure) {
    const TLineFigure line = NewLine(Info, 54, 60);
    const TChannelFigure channel = NewChannel(Info, 54, 60);
    const TGanFigure fan = NewGan(Info, 54, 60);
    const TGoldFigure gold = NewGold(Info, 60);
    struct Case {
        int x, y;
        bool dropped;     // line, channel and fan: same bar and price
        bool goldDropped; // golden section: same price
    };
    // Seen from (54, 60), x = 57 still truncates to bar 105 and x = 62 is bar 106. y = 61 is price
    // 17.95, so only the golden section, which keeps no bar, is dropped at (62, 60).
    const Case cases[] = {
        {54, 60, true, true},
        {57, 60, true, true},  // a few pixels within the same bar
        {62, 60, false, true}, // the next bar at the same price
        {54, 61, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClickOnly(Info, line, c.x, c.y), c.dropped) << c.x << "," << c.y;
        EXPECT_EQ(ClickOnly(Info, channel, c.x, c.y), c.dropped) << c.x << "," << c.y;
        EXPECT_EQ(ClickOnly(Info, fan, c.x, c.y), c.dropped) << c.x << "," << c.y;
        EXPECT_EQ(ClickOnly(Info, gold, c.y), c.goldDropped) << c.y;
    }
}

TEST_F(DrawFiguresTest, LineFromLeftOfThePlotStartsAtItsEdge) {
    TLineFigure line = NewLine(Info, 54, 100);
    line.Index1 = 93; // x = -42, left of the plot after a scroll
    // (110, 200) is bar 112 at price 11, and the first point stays seven bars left of FirstIndex.
    line = Drawn(line, 110, 200);
    const auto segments = Segments(line);
    ASSERT_EQ(segments.size(), 1u);
    // k = 100 / 152.01 from (-42, 100): at x = 10 the line is at 100 + 52 k = 134.2.
    ExpectSegment(segments[0], {10, 134, 110, 200}, "clipped at the left edge");

    // An offset of -50000100 bars times BarStep8 64 is about -3.2e9 eighths of a pixel.
    line.Index1 = -50000000; // scrolled out by far more pixels than an int holds
    const auto far = Segments(line);
    ASSERT_EQ(far.size(), 1u);
    ExpectSegment(far[0], {10, 200, 110, 200}, "nearly flat from far away");
    // (60, 200) lies on the clipped, nearly flat part, so the distant first point does not stop
    // the line being hit.
    EXPECT_EQ(HitTest(Info, line, 60, 200), TDrawHit::Move);
}

TEST_F(DrawFiguresTest, DragOutsideThePlotKeepsTheFigure) {
    TLineFigure line = NewLine(Info, 54, 60);
    // x = 420 is past PlotRight and y = 220 is the bottom row, which InPlot excludes. Both
    // refusals leave the second point on the clicked bar and price.
    EXPECT_FALSE(Drag(Info, line, 420, 100));
    EXPECT_FALSE(Drag(Info, line, 100, 220));
    EXPECT_EQ(line.Index2, 105);
    EXPECT_FLOAT_EQ(line.Price2, 18);
    TGoldFigure gold = NewGold(Info, 60);
    // The golden section keeps only prices, so an x outside the plot still moves its end to y =
    // 100, price 16. The later refusal leaves that price.
    EXPECT_TRUE(Drag(Info, gold, 500, 100)) << "the golden section ignores x";
    EXPECT_FALSE(Drag(Info, gold, 100, 220));
    EXPECT_FLOAT_EQ(gold.EndPrice, 16);
}

TEST_F(DrawFiguresTest, LineHitTest) {
    // (54, 60) to (134, 160): steep, tested along x; and a flat line at y = 120.
    const TLineFigure steep = Drawn(NewLine(Info, 54, 60), 134, 160);
    const TLineFigure flat = Drawn(NewLine(Info, 54, 120), 134, 120);
    struct Case {
        const TLineFigure* line;
        int x, y;
        TDrawHit hit;
    };
    // The steep line has slope 1.25, so at y = 110 it passes x = 94: two pixels either side still
    // hit but three do not. Handles take 4 px off in each axis ((58, 64), (130, 157)) but not 5
    // ((59, 60)).
    const Case cases[] = {
        {&steep, 54, 60, TDrawHit::Start},
        {&steep, 58, 64, TDrawHit::Start},
        {&steep, 134, 160, TDrawHit::End},
        {&steep, 130, 157, TDrawHit::End},
        {&steep, 94, 110, TDrawHit::Move},
        {&steep, 96, 110, TDrawHit::Move},
        {&steep, 97, 110, TDrawHit::None},
        {&steep, 59, 60, TDrawHit::None},
        {&steep, 140, 170, TDrawHit::None}, // on the line's extension, past its end
        // A flat line's box is its own row: the rows beside it are outside.
        {&flat, 80, 120, TDrawHit::Move},
        {&flat, 80, 121, TDrawHit::None},
        {&flat, 150, 120, TDrawHit::None},
    };
    for (const Case& c : cases) EXPECT_EQ(HitTest(Info, *c.line, c.x, c.y), c.hit) << c.x << "," << c.y;
    // Equal MaxPrice and MinPrice leave no price scale.
    TKLineDrawInfoObj flatScale = Info;
    flatScale.MaxPrice = flatScale.MinPrice;
    EXPECT_EQ(HitTest(flatScale, steep, 54, 60), TDrawHit::None)
        << "no price scale: nothing shown, nothing hit";
    EXPECT_TRUE([&] {
        std::vector<TFigureSegment> out;
        AppendSegments(flatScale, steep, out);
        return out.empty();
    }());
}

TEST_F(DrawFiguresTest, MoveAndReshapeALine) {
    TLineFigure line = Drawn(NewLine(Info, 54, 60), 134, 160);
    // Moves go by whole bars and prices: 8 px is one bar and 20 px down is one unit lower, from
    // bars 105 .. 115 at prices 18 .. 13.
    MoveBy(Info, line, 8, 20);
    EXPECT_EQ(line.Index1, 106);
    EXPECT_EQ(line.Index2, 116);
    EXPECT_FLOAT_EQ(line.Price1, 17);
    EXPECT_FLOAT_EQ(line.Price2, 12);

    // (30, 40) is bar 102 at price 19. Later, (200, 200) truncates (200 - 14) / 8 = 23.25 to bar
    // 123 at price 11.
    MoveHandle(Info, line, TDrawHit::Start, 30, 40);
    EXPECT_EQ(line.Index1, 102);
    EXPECT_FLOAT_EQ(line.Price1, 19);
    MoveHandle(Info, line, TDrawHit::End, 500, 40);
    EXPECT_EQ(line.Index2, 116) << "a point is not moved outside the plot";
    MoveHandle(Info, line, TDrawHit::End, 200, 200);
    EXPECT_EQ(line.Index2, 123);
    EXPECT_FLOAT_EQ(line.Price2, 11);

    // X1 = 14 + 8 × (102 - 110) = -50, left of the plot, and it is kept rather than clamped.
    Info.FirstIndex = 110; // scrolled: the cached x follows the bar
    SyncX(Info, line);
    EXPECT_EQ(line.X1, Info.IndexToX(102));
    EXPECT_EQ(line.X1, -50);
}

TEST_F(DrawFiguresTest, GannFanRays) {
    // The origin at bar 100, price 18: (14, 60) at any bar spacing.
    struct Case {
        const char* what;
        int step8;
        int32_t index2;
        float price2;
        std::size_t segments;
    };
    // Bar 110 is 80 px right of the origin and price 13 is 100 px down. At BarStep8 24, bar 101 is
    // 3 px away, and at 32 it is 4. Price 17.85 is row 63 and 17.8 is row 64, so rays appear only
    // once both extents reach 4 px.
    const Case cases[] = {
        {"a full fan", 64, 110, 13, 7},          {"3 px wide: the base line only", 24, 101, 13, 1},
        {"4 px wide: a fan", 32, 101, 13, 7},    {"3 px high: the base line only", 64, 110, 17.85f, 1},
        {"4 px high: a fan", 64, 110, 17.8f, 7}, {"vertical: the base line only", 64, 100, 13, 1},
    };
    for (const Case& c : cases) {
        Info.BarStep8 = c.step8;
        TGanFigure fan = NewGan(Info, 14, 60);
        fan.Index2 = c.index2;
        fan.Price2 = c.price2;
        EXPECT_EQ(Segments(fan).size(), c.segments) << c.what;
    }
    Info.BarStep8 = 64;

    // From (54, 60) to (134, 160): fx = 20, fy = 25.
    const TGanFigure fan = Drawn(NewGan(Info, 54, 60), 134, 160);
    // The 80 by 100 px box gives fx and fy a quarter of each. The slope 4fy / fx = 5 ray meets the
    // bottom at 54 + 160 / 5 = 86, and the fy / 4fx ray meets x = 410 at 60 + 356 × 0.3125 =
    // 171.25.
    const auto rays = Segments(fan);
    ASSERT_EQ(rays.size(), 7u);
    ExpectSegment(rays[0], {54, 60, 134, 160}, "base line");
    ExpectSegment(rays[1], {54, 60, 86, 220}, "slope 5 runs down to the bottom");
    ExpectSegment(rays[2], {54, 60, 410, 171}, "slope 0.3125 runs right to the edge");
    // Drawn the other way round the rays run left to x = 0 and are clipped at the plot's left edge.
    TGanFigure back = NewGan(Info, 134, 160);
    ASSERT_TRUE(Drag(Info, back, 54, 60));
    ExpectSegment(Segments(back)[2], {134, 160, 10, 121}, "leftward ray clipped");
}

TEST_F(DrawFiguresTest, GannFanHitTest) {
    const TGanFigure fan = Drawn(NewGan(Info, 54, 60), 134, 160);
    struct Case {
        int x, y;
        TDrawHit hit;
    };
    // (214, 110) is 160 px right of the origin and 50 down, on the shallow ray, and three rows
    // lower misses.
    const Case cases[] = {
        {54, 60, TDrawHit::Start},  {134, 160, TDrawHit::End},
        {214, 110, TDrawHit::Move}, // on the ray of slope fy / 4fx, far past the second point
        {214, 113, TDrawHit::None}, {94, 110, TDrawHit::Move}, // the base line
        {40, 50, TDrawHit::None},                              // behind the origin
        {30, 30, TDrawHit::None},
    };
    for (const Case& c : cases) EXPECT_EQ(HitTest(Info, fan, c.x, c.y), c.hit) << c.x << "," << c.y;
}

TEST_F(DrawFiguresTest, GoldenSectionLevels) {
    struct Case {
        int endY;
        std::size_t segments; // rows inside the plot, none when 0.236 and 0.381 share a row
    };
    // From y = 120, d = 1 or -1 puts 0.236 and 0.381 on one row. d = 2 keeps all nine levels
    // inside the plot, and d = 50 pushes the three levels beyond 1.618 below the bottom row.
    for (const Case& c : {Case{121, 0}, {122, 9}, {170, 6}, {119, 0}}) {
        TGoldFigure gold = NewGold(Info, 120);
        ASSERT_TRUE(Drag(Info, gold, 100, c.endY));
        EXPECT_EQ(Segments(gold).size(), c.segments) << c.endY;
    }

    TGoldFigure gold = NewGold(Info, 120);
    ASSERT_TRUE(Drag(Info, gold, 100, 170)); // d = 50
    const auto rows = Segments(gold);
    ASSERT_EQ(rows.size(), 6u);
    struct Row {
        int y;
        TStroke stroke;
        std::string_view label;
    };
    // Start and end rows come first, then the ratios in ascending order. Each is start + ratio × d
    // rounded: 0.236 × 50 = 11.8 gives 132 and 1.618 × 50 = 80.9 gives 201.
    const Row want[] = {{120, TStroke::Solid, ""},       {170, TStroke::Solid, ""},
                        {132, TStroke::Dashed, "0.236"}, {139, TStroke::Dashed, "0.381"},
                        {151, TStroke::Dashed, "0.618"}, {201, TStroke::Solid, "1.618"}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ExpectSegment(rows[i], {10, want[i].y, 410, want[i].y}, "level row");
        EXPECT_EQ(rows[i].Stroke, want[i].stroke) << i;
        EXPECT_EQ(rows[i].Label, want[i].label) << i;
    }

    struct Hit {
        int x, y;
        TDrawHit hit;
    };
    // Any level row hits as Move across the plot's width. The two handles sit at x = 200 on the
    // start and end rows and take 4 px but not 5.
    for (const Hit& h : {Hit{300, 151, TDrawHit::Move},
                         {30, 120, TDrawHit::Move},
                         {200, 123, TDrawHit::Start},
                         {196, 174, TDrawHit::End},
                         {205, 123, TDrawHit::None},
                         {100, 125, TDrawHit::None}})
        EXPECT_EQ(HitTest(Info, gold, h.x, h.y), h.hit) << h.x << "," << h.y;

    std::vector<TScreenPoint> handles;
    AppendHandles(Info, gold, handles);
    ASSERT_EQ(handles.size(), 2u);
    EXPECT_EQ(handles[0].X, 200);
    EXPECT_EQ(handles[1].Y, 170);
}

TEST_F(DrawFiguresTest, GoldenSectionEdits) {
    TGoldFigure gold = NewGold(Info, 120);
    ASSERT_TRUE(Drag(Info, gold, 0, 170));
    // With the end kept, 0.618 × 70 = 43.26 puts that level at row 143.
    MoveHandle(Info, gold, TDrawHit::Start, 100); // d = 170 - 100 = 70
    EXPECT_FLOAT_EQ(gold.StartPrice, 16);
    EXPECT_FLOAT_EQ(gold.EndPrice, 12.5f);
    EXPECT_EQ(Info.PriceToY(gold.Level0618), 143);
    // Row 220 is the plot's bottom edge, outside InPlot, so the end stays at 12.5.
    MoveHandle(Info, gold, TDrawHit::End, 220);
    EXPECT_FLOAT_EQ(gold.EndPrice, 12.5f) << "not onto the plot's bottom row";
    MoveHandle(Info, gold, TDrawHit::End, 200); // d = 100 from the new start
    // Levels are kept as prices and may lie off the plot: 100 + 161.8 rounds to row 262, below
    // PlotBottom.
    EXPECT_EQ(Info.PriceToY(gold.Level1618), 262);
    // Only the vertical part counts: 10 px up is 0.5 higher, and each level follows by the same 10
    // rows.
    MoveBy(Info, gold, 50, -10);
    EXPECT_FLOAT_EQ(gold.StartPrice, 16.5f);
    EXPECT_EQ(Info.PriceToY(gold.Level1618), 252);
}

TEST_F(DrawFiguresTest, ParallelChannel) {
    TChannelFigure channel = NewChannel(Info, 54, 60);
    EXPECT_EQ(channel.Index3, 107) << "the third point starts 20 px right and down";
    EXPECT_FLOAT_EQ(channel.Price3, 17);
    channel = Drawn(channel, 134, 60);
    // The third point places the parallel through (94, 140). The inner lines split its 40 by 80 px
    // offset into quarters, giving five lines in all.
    MoveHandle(Info, channel, TDrawHit::Resize, 94, 140); // dx = 10, dy = 20
    const auto lines = Segments(channel);
    ASSERT_EQ(lines.size(), 5u);
    ExpectSegment(lines[0], {54, 60, 134, 60}, "base line");
    ExpectSegment(lines[1], {94, 140, 174, 140}, "its parallel");
    ExpectSegment(lines[2], {64, 80, 144, 80}, "first inner line");
    EXPECT_EQ(lines[1].Stroke, TStroke::Solid);
    EXPECT_EQ(lines[2].Stroke, TStroke::Olive);

    struct Case {
        int x, y;
        TDrawHit hit;
    };
    // Only the lines hit: (100, 100) is on the second inner line and (100, 140) on the parallel,
    // while (100, 90) lies between lines. (200, 60) is past the base line's end.
    for (const Case& c : {Case{54, 60, TDrawHit::Start},
                          {134, 60, TDrawHit::End},
                          {96, 141, TDrawHit::Resize},
                          {100, 100, TDrawHit::Move},
                          {100, 140, TDrawHit::Move},
                          {100, 90, TDrawHit::None},
                          {200, 60, TDrawHit::None}})
        EXPECT_EQ(HitTest(Info, channel, c.x, c.y), c.hit) << c.x << "," << c.y;

    // -8 px is one bar left and 20 px down is one unit lower. The third point, bar 110 at price 14
    // after the resize, moves with the rest.
    MoveBy(Info, channel, -8, 20);
    EXPECT_EQ(channel.Index1, 104);
    EXPECT_EQ(channel.Index3, 109);
    EXPECT_FLOAT_EQ(channel.Price3, 13);
    std::vector<TScreenPoint> handles;
    AppendHandles(Info, channel, handles);
    EXPECT_EQ(handles.size(), 3u);
}

TEST_F(DrawFiguresTest, Text) {
    TTextFigure text = NewText(Info, 54, 60, "突破");
    EXPECT_EQ(text.Index, 105);
    EXPECT_FLOAT_EQ(text.Price, 18);
    text.Width = 30;
    text.Height = 20;
    struct Case {
        int x, y;
        TDrawHit hit;
    };
    // The box spans x 54 .. 84 and y 60 .. 80 with its edges excluded, so only points strictly
    // inside hit.
    for (const Case& c : {Case{55, 61, TDrawHit::Move},
                          {83, 79, TDrawHit::Move},
                          {54, 70, TDrawHit::None},
                          {84, 70, TDrawHit::None},
                          {70, 80, TDrawHit::None}})
        EXPECT_EQ(HitTest(Info, text, c.x, c.y), c.hit) << c.x << "," << c.y;
    TScreenPoint corner;
    EXPECT_TRUE(TextShown(Info, text, corner));
    EXPECT_EQ(corner.X, 54);
    // 360 px is 45 bars, to bar 150, past LastIndex 149.
    MoveBy(Info, text, 360, 0);
    EXPECT_EQ(text.Index, 150);
    EXPECT_FALSE(TextShown(Info, text, corner)) << "its right edge leaves the plot";

    const std::string longText = "a" + [] {
        std::string s;
        for (int i = 0; i < 100; ++i) s += "汉";
        return s;
    }();
    // Each 汉 takes three bytes here, so "a" plus 100 of them is 301 bytes. A 255-byte cut would
    // split the 85th character, so the text ends at 1 + 84 × 3 = 253, while without the "a"
    // exactly 85 characters fit.
    EXPECT_EQ(NewText(Info, 54, 60, longText).Text.size(), 253u) << "cut before a split character";
    EXPECT_EQ(NewText(Info, 54, 60, longText.substr(1)).Text.size(), 255u);
}

TEST_F(DrawFiguresTest, FiguresKeepTheirDaysWhenOlderHistoryArrives) {
    std::vector<uint32_t> dates;
    for (uint32_t d = 0; d < 150; ++d) dates.push_back(20200000 + d); // ordered stand-ins for days
    Info.SetDates(dates);
    TLineFigure line = Drawn(NewLine(Info, 54, 60), 134, 160);
    TChannelFigure channel = Drawn(NewChannel(Info, 54, 60), 134, 60);
    TTextFigure text = NewText(Info, 54, 60, "顶");
    // Bar 160 is 11 past the newest bar 149, so its anchor records an offset past the last date.
    line.Index2 = 160; // right of the newest bar
    line.Anchor2 = Info.AnchorOf(160);

    std::vector<uint32_t> longer(250, 0);
    for (uint32_t d = 0; d < 250; ++d) longer[d] = 20199900 + d; // 100 older bars first
    ASSERT_EQ(longer[100], dates[0]);
    Info.SetDates(longer);
    // Each anchor is looked up in the new dates, and every stored day moved 100 bars right: 105,
    // 115 and 107 become 205, 215 and 207. The point past the end keeps its 11-bar offset from the
    // new last bar: 249 + 11 = 260.
    FollowDates(Info, line);
    FollowDates(Info, channel);
    FollowDates(Info, text);
    EXPECT_EQ(line.Index1, 205);
    EXPECT_EQ(line.Index2, 260);
    EXPECT_EQ(channel.Index1, 205);
    EXPECT_EQ(channel.Index2, 215);
    EXPECT_EQ(channel.Index3, 207);
    EXPECT_EQ(text.Index, 205);
    EXPECT_EQ(longer[static_cast<std::size_t>(line.Index1)], dates[105]) << "on the same day";
}

} // namespace
} // namespace sorvik
