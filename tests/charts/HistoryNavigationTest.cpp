// Navigation of the K-line chart: zoom, keys, the mouse (cursor, chart drag, dividers, data box, ex-rights
// markers), the cross cursor, the data box's numbers and the request for older history.
#include "HistoryFixture.h"

namespace sorvik {
namespace {

using namespace charttest;

// Weekday dates 100 weekdays after 2001-01-01: a series that older bars can be put in front of.
uint32_t Later2001(int i) {
    // Offsetting by 100 makes this series the last 300 bars of a 400-bar DayDate2001 series, which
    // the cursor-date test later puts in front of it.
    return DayDate2001(i + 100);
}

// Adds a helper that paints a fresh graph over a Wave series, and mouse helpers that send the left
// button with no modifiers and a null first argument.
class HistoryNavigationTest : public HistoryGraphTest {
protected:
    // 300 bars at zoom 20 in 800 x 600: bars 208 .. 299 visible (92), eight pixels apart.
    std::unique_ptr<THistoryGraph> Painted(int bars = 300) {
        source_.stocks[600000] = Stock(Wave(bars));
        auto graph = MakeGraph();
        Paint(*graph);
        return graph;
    }
    static void Down(THistoryGraph& g, int x, int y) { g.MouseDown(nullptr, Qt::LeftButton, {}, x, y); }
    static void Move(THistoryGraph& g, int x, int y) { g.MouseMove(nullptr, {}, x, y); }
    static void Up(THistoryGraph& g, int x, int y) { g.MouseUp(nullptr, Qt::LeftButton, {}, x, y); }
};

// The cases share one graph, so presses accumulate. One press in reaches 21 and 30 more stop at
// 26; one press out gives 25, 24 more stop at 1, and 5 more stop at 0, where all 3000 bars are
// shown.
TEST_F(HistoryNavigationTest, ZoomStopsAtBothEndsAndRecomputesTheWindow) {
    auto graph = Painted(3000);
    struct Case {
        bool in;
        int presses;
        int level;
        int64_t visible; // pane 2 .. 740: 737 * 8 / pitch, at most the bar count
    };
    // The visible count is 5896 eighths divided by the pitch in eighths: 80 gives 73, 440 gives
    // 13, 280 gives 21 and 2 gives 2948.
    const Case cases[] = {
        {true, 1, 21, 737 * 8 / 80}, {true, 30, 26, 737 * 8 / 440}, {false, 1, 25, 737 * 8 / 280},
        {false, 24, 1, 737 * 8 / 2}, {false, 5, 0, 3000},
    };
    for (const Case& c : cases) {
        for (int k = 0; k < c.presses; ++k) c.in ? graph->ZoomIn() : graph->ZoomOut();
        EXPECT_EQ(graph->ZoomLevel, c.level);
        EXPECT_EQ(graph->View.VisibleCount, c.visible) << c.level;
        // Each level change recomputes the window from its right end, so the newest bar stays
        // last.
        EXPECT_EQ(graph->View.LastVisible, 2999) << "zooming keeps the newest bar in view";
    }
}

// The wheel zooms around the pointed bar: it stays under the pointer, in and out, where the series leaves
// room; at the newest end the window cannot pass the last bar.
TEST_F(HistoryNavigationTest, WheelZoomKeepsThePointedBarUnderThePointer) {
    auto graph = Painted(3000);
    THistoryGraph& g = *graph;
    // In the middle of the series, so the window has room on both sides at every level below.
    g.ScrollOffset = -1500;
    // A zero-step ZoomAt with the pointer outside the plot brings View up to date with the new
    // ScrollOffset before x is read.
    g.ZoomAt(-5, 0);
    const int x = g.View.BarX(g.View.FirstVisible + 40);
    const int64_t pointed = g.View.BarAt(x);
    struct Case {
        int steps;
        int level;
    };
    // Steps accumulate on one graph: 20 plus 1 is 21, then 24, 22, 12 and 8, and 30 more steps in
    // stop at the top level, 26.
    for (const Case c : {Case{1, 21}, Case{3, 24}, Case{-2, 22}, Case{-10, 12}, Case{-4, 8}, Case{30, 26}}) {
        g.ZoomAt(x, c.steps);
        EXPECT_EQ(g.ZoomLevel, c.level);
        EXPECT_EQ(g.View.BarAt(x), pointed) << "level " << c.level;
        // BarPitch is in eighths of a pixel, so the bar may drift by at most one pitch in pixels
        // plus one column.
        EXPECT_LE(std::abs(g.View.BarX(pointed) - x), g.View.BarPitch / 8 + 1) << "level " << c.level;
    }
    // At the newest bar the window keeps its right end.
    g.ScrollOffset = 0;
    g.ZoomAt(-5, 0);
    ASSERT_EQ(g.View.LastVisible, 2999);
    // Zooming in ten steps at the newest bar still ends the window at bar 2999.
    g.ZoomAt(g.View.BarX(2999), 10);
    EXPECT_EQ(g.View.LastVisible, 2999);
    // Outside the plot the wheel zooms like the keys.
    auto keys = Painted(3000);
    keys->ZoomIn();
    g.ZoomLevel = 20;
    g.ScrollOffset = 0;
    g.ZoomAt(-5, 1);
    // One wheel step outside the plot gives the same window as one ZoomIn on a fresh graph.
    EXPECT_EQ(g.View.FirstVisible, keys->View.FirstVisible);
    EXPECT_EQ(g.View.LastVisible, keys->View.LastVisible);
}

TEST_F(HistoryNavigationTest, ShiftWheelScrollsByATenthOfTheWindow) {
    // ScrollBy moves by a tenth of the 92 visible bars plus one, so 10 bars per step; positive
    // steps go older.
    auto graph = Painted();
    THistoryGraph& g = *graph;
    ASSERT_EQ(g.View.FirstVisible, 208);
    g.ScrollBy(1); // 92 / 10 + 1 older
    EXPECT_EQ(g.View.FirstVisible, 198);
    g.ScrollBy(-3);
    // Three steps newer would be 30 bars, clamped at the newest window.
    EXPECT_EQ(g.View.FirstVisible, 208) << "never past the newest bar";
    g.ScrollBy(100);
    // 100 steps is 1000 bars older, clamped at bar 0.
    EXPECT_EQ(g.View.FirstVisible, 0);
}

TEST_F(HistoryNavigationTest, CursorStepsAcrossTheVisibleEdges) {
    // With bars 208 to 299 visible, Left and Right move the cursor and scroll one bar at the
    // window's edges, Ctrl moves ten bars, and the scroll offset follows each shift of the window.
    auto graph = Painted();
    THistoryGraph& g = *graph;
    ASSERT_EQ(g.View.FirstVisible, 208);
    ASSERT_EQ(g.View.LastVisible, 299);

    g.StepLeft(0);
    EXPECT_TRUE(g.CursorOn) << "the first Left shows the cursor";
    EXPECT_EQ(g.CursorIndex, 299);
    g.StepLeft(0);
    EXPECT_EQ(g.CursorIndex, 298);
    EXPECT_EQ(g.CursorDate, static_cast<int32_t>(DayDate(298)));

    g.KeyHome();
    EXPECT_EQ(g.CursorIndex, 208);
    g.StepLeft(0);
    EXPECT_EQ(g.View.FirstVisible, 207) << "Left on the first visible bar scrolls back one bar";
    EXPECT_EQ(g.CursorIndex, 207);
    // Scrolling one bar older makes the offset -1.
    EXPECT_EQ(g.ScrollOffset, -1);

    g.StepLeft(ssCtrl); // 92 / 10 + 1
    EXPECT_EQ(g.View.FirstVisible, 197);
    EXPECT_EQ(g.CursorIndex, 197);
    for (int k = 0; k < 300; ++k) g.StepLeft(ssCtrl);
    EXPECT_EQ(g.View.FirstVisible, 0);
    EXPECT_EQ(g.CursorIndex, 0) << "at the oldest bar it stays";
    // The oldest window is bars 0 to 91, 208 bars older than the newest, so the offset is -208.
    EXPECT_EQ(g.ScrollOffset, -208);
    EXPECT_EQ(g.CursorDate, static_cast<int32_t>(DayDate(0)));

    g.KeyEnd();
    // End puts the cursor on the last visible bar, 91.
    EXPECT_EQ(g.CursorIndex, 91);
    g.StepRight(0);
    // Right on the last visible bar scrolls one bar newer.
    EXPECT_EQ(g.View.LastVisible, 92);
    EXPECT_EQ(g.CursorIndex, 92);
    for (int k = 0; k < 40; ++k) g.StepRight(ssCtrl);
    // 40 Ctrl steps would move 400 bars, but they stop with the newest bar last and the offset
    // back at 0.
    EXPECT_EQ(g.View.LastVisible, 299) << "never past the newest bar";
    EXPECT_EQ(g.CursorIndex, 299);
    EXPECT_EQ(g.ScrollOffset, 0);

    g.HideCursor();
    g.StepRight(0);
    EXPECT_TRUE(g.CursorOn);
    EXPECT_EQ(g.CursorIndex, 208) << "Right with the cursor hidden shows it on the first visible bar";
}

TEST_F(HistoryNavigationTest, CtrlStepIsATenthOfTheVisibleBarsPlusOne) {
    source_.stocks[600000] = Stock(Wave(120));
    auto graph = MakeGraph();
    // At zoom 18 the pane fits 122 bars, so all 120 show and a Ctrl step is 120 / 10 + 1 = 13.
    graph->ZoomLevel = 18; // 122 fit: all 120 visible
    Paint(*graph);
    ASSERT_EQ(graph->View.VisibleCount, 120);
    graph->StepRight(0);
    ASSERT_EQ(graph->CursorIndex, 0);
    graph->StepRight(ssCtrl);
    EXPECT_EQ(graph->CursorIndex, 13);
    graph->StepLeft(ssCtrl | ssShift);
    // Ctrl with Shift moves left from 13 back to 0.
    EXPECT_EQ(graph->CursorIndex, 0);
}

TEST_F(HistoryNavigationTest, HomeAndEndWrapThroughTheIndicators) {
    // Without the cursor, Home and End step through the store's indicator names and wrap at both
    // ends; with the cursor shown, Home moves the cursor instead.
    auto graph = Painted();
    const std::vector<std::string> names = store_->IndicatorNames();
    ASSERT_GE(names.size(), 3u);
    ASSERT_EQ(store_->UserSet()[TTechParam::kFirstIndicator].Name, names.front());

    graph->SetIndicator(names.back());
    graph->KeyEnd();
    EXPECT_EQ(graph->TechName, names.front()) << "after the last indicator comes the first";
    EXPECT_EQ(graph->KLine.TechName, names.front());
    graph->KeyEnd();
    EXPECT_EQ(graph->TechName, names[1]);
    graph->KeyHome();
    graph->KeyHome();
    EXPECT_EQ(graph->TechName, names.back()) << "before the first indicator comes the last";
    Paint(*graph);
    // After the paint the series holds lines for the newly chosen indicator.
    ASSERT_NE(graph->KLine.IndicatorLines(), nullptr);

    graph->StepLeft(0);
    graph->KeyHome();
    EXPECT_EQ(graph->TechName, names.back()) << "with the cursor shown Home moves the cursor";
    EXPECT_EQ(graph->CursorIndex, graph->View.FirstVisible);
}

TEST_F(HistoryNavigationTest, DraggingTheChartKeepsTheGrabbedBarUnderThePointer) {
    // A press on bar 250 starts a chart drag, shows the cursor there and anchors the drag to that
    // bar. Moves then shift the window by whole bars so the anchor stays under the pointer.
    auto graph = Painted();
    THistoryGraph& g = *graph;
    const int x0 = g.View.BarX(250), y = 200;
    Down(g, x0, y);
    EXPECT_EQ(g.PointerState, THistoryGraph::kDragChart);
    EXPECT_TRUE(g.CursorOn);
    EXPECT_EQ(g.DragAnchor, 250);
    EXPECT_EQ(g.CursorIndex, 250);

    Move(g, x0 - 80, y);
    EXPECT_EQ(g.ScrollOffset, 0) << "the newest bar is already shown";
    Move(g, x0 + 80, y);
    // 80 columns right at eight pixels per bar is ten bars older: offset -10, and the first
    // visible bar is 208 - 10 = 198.
    EXPECT_EQ(g.ScrollOffset, -10);
    EXPECT_EQ(g.View.FirstVisible, 198);
    EXPECT_EQ(g.View.BarAt(x0 + 80), 250) << "the grabbed bar stays under the pointer";
    EXPECT_EQ(g.CursorIndex, 250);

    Up(g, x0 + 80, y);
    EXPECT_EQ(g.PointerState, THistoryGraph::kIdle);
    // Each drag across the pane shows about 90 older bars; the fourth runs into the oldest bar.
    for (int k = 0; k < 4; ++k) {
        Down(g, 20, y);
        Move(g, 730, y);
        Up(g, 730, y);
    }
    EXPECT_EQ(g.View.FirstVisible, 0) << "dragging beyond the oldest bar stops";
    // Clamped at the oldest window, 300 - 92 = 208 bars back.
    EXPECT_EQ(g.ScrollOffset, -208);
    Paint(g);
    // The drag set ScrollOffset, and the paint keeps the window the drag produced.
    EXPECT_EQ(g.View.FirstVisible, 0) << "the painted window is the dragged one";
}

TEST_F(HistoryNavigationTest, DraggingThePaneDividers) {
    struct Case {
        int layout;
        int divider; // 0 below the main pane, 1 below the volume pane
        int to;      // pointer row
        int mainBottom, volumeBottom;
    };
    // 800 x 600: layout 0 main 30 .. 293, volume 307 .. 425; layouts 1 and 3 main 30 .. 416.
    const Case cases[] = {
        {0, 0, 40, 70, 70 + 14 + 118}, // 10 px below the main top: 40 px high, volume keeps its height
        {0, 0, 599, 480, 600 - 38},    // lowest main bottom; the volume pane ends 38 px above the bottom
        {0, 1, 310, 293, 307 + 35},    // the volume pane keeps 35 px
        {0, 1, 599, 293, 600 - 85},    {1, 0, 599, 600 - 90, 584}, {1, 0, 0, 70, 584},
        {3, 0, 599, 600 - 40, 0},      {3, 0, 200, 200, 0},
    };
    // Each case drops a divider at a pointer row and checks where the panes then end; the tech
    // pane, when shown, always ends at row 584.
    for (const Case& c : cases) {
        auto graph = Painted();
        graph->SetLayout(c.layout);
        Paint(*graph);
        THistoryGraph& g = *graph;
        // The divider is hit two rows below the bottom of the pane above it.
        const int at = (c.divider == 0 ? g.View.Main.Bottom : g.View.Volume.Bottom) + 2;
        EXPECT_TRUE(g.HitDivider(100, at));
        Down(g, 100, at);
        ASSERT_EQ(g.PointerState, THistoryGraph::kDragDivider) << c.layout << " " << c.to;
        EXPECT_EQ(g.DividerDragged, c.divider);
        Move(g, 100, c.to);
        Up(g, 100, c.to);
        Paint(g);
        EXPECT_EQ(g.View.Main.Bottom, c.mainBottom) << c.layout << " " << c.to;
        // Layout 3 has no volume pane, which the cases mark with a zero volumeBottom.
        if (c.volumeBottom != 0) {
            EXPECT_EQ(g.View.Volume.Bottom, c.volumeBottom) << c.layout << " " << c.to;
        }
        if (g.View.Tech.Shown) {
            EXPECT_EQ(g.View.Tech.Bottom, 584);
        }
    }
    auto graph = Painted();
    // Layout kK has no pane below the main one, so there is no divider to grab.
    graph->SetLayout(THistoryGraph::kK);
    Paint(*graph);
    EXPECT_FALSE(graph->HitDivider(100, graph->View.Main.Bottom + 2)) << "nothing below to give room to";
}

TEST_F(HistoryNavigationTest, DottedLineMarksTheDividerWhileDragged) {
    auto graph = Painted();
    THistoryGraph& g = *graph;
    const QRgb line = Slot(CursorLine);
    // Counts cursor-coloured pixels across the 800 columns of the divider row: between 300 and 500
    // while dragged, a dotted line, and fewer than 10 once dropped.
    auto dots = [&](int y) {
        int n = 0;
        for (int x = 0; x < 800; ++x) n += At(x, y) == line;
        return n;
    };
    for (int divider : {0, 1}) {
        const int from = (divider == 0 ? g.View.Main.Bottom : g.View.Volume.Bottom) + 2;
        Down(g, 100, from);
        ASSERT_EQ(g.DividerDragged, divider);
        // Moving 20 rows down moves the divider, so its row is read again from View after the
        // paint.
        Move(g, 100, from + 20);
        Paint(g);
        const int y = (divider == 0 ? g.View.Main.Bottom : g.View.Volume.Bottom) + 2;
        EXPECT_GT(dots(y), 300) << "divider " << divider << " marked while dragged";
        EXPECT_LT(dots(y), 500) << "dotted";
        Up(g, 100, from + 20);
        Paint(g);
        EXPECT_LT(dots(y), 10) << "gone once dropped";
    }
}

TEST_F(HistoryNavigationTest, HitTestsOfLegendsDataBoxAndDividers) {
    auto graph = Painted();
    THistoryGraph& g = *graph;
    std::string name;
    struct Case {
        int x, y;
        const char* name; // nullptr: no legend
    };
    // Legends sit just above their panes: MA1 five rows above the main top at 30, VMA twelve above
    // the volume top at 307, MACD one above the tech top at 439 near the right. The main top row,
    // column 745 right of the pane and thirteen rows above the volume top all miss.
    const Case cases[] = {{10, 30 - 5, "MA1"}, {10, 307 - 12, "VMA"}, {700, 439 - 1, "MACD"},
                          {10, 30, nullptr},   {745, 25, nullptr},    {10, 307 - 13, nullptr}};
    for (const Case& c : cases) {
        name.clear();
        EXPECT_EQ(g.HitLegend(c.x, c.y, name), c.name != nullptr) << c.x << "," << c.y;
        if (c.name) {
            EXPECT_EQ(name, c.name);
        }
    }
    g.SetMAGroup(3);
    EXPECT_TRUE(g.HitLegend(10, 25, name));
    EXPECT_EQ(name, "MA3");

    // The box starts at the main pane's right edge and the volume pane's top, kept inside the graph.
    EXPECT_FALSE(g.HitDataBox(720, 350)) << "no box without the cursor";
    g.StepLeft(0);
    const QRect box = g.DataBoxRect();
    // The box is 105 by 160, with its left edge at 692, three columns in from the graph's
    // 800-column width, and its top at the volume pane's top row, 307.
    EXPECT_EQ(box, QRect(800 - 105 - 3, 307, 105, 160));
    EXPECT_TRUE(g.HitDataBox(box.left() + 1, box.top() + 1));
    // Points on the left edge or the bottom edge do not count.
    EXPECT_FALSE(g.HitDataBox(box.left(), box.top() + 50)) << "strictly inside";
    EXPECT_FALSE(g.HitDataBox(box.left() + 50, box.top() + 160));

    // Divider 0 answers on rows 294 to 296, the three rows below the main pane's bottom at 293;
    // divider 1 answers at row 427, two rows below the volume pane's bottom at 425.
    EXPECT_EQ(g.DividerAt(5, 294), 0);
    EXPECT_EQ(g.DividerAt(5, 296), 0);
    EXPECT_EQ(g.DividerAt(5, 297), -1);
    EXPECT_EQ(g.DividerAt(5, 293), -1);
    EXPECT_EQ(g.DividerAt(5, 427), 1);
}

TEST_F(HistoryNavigationTest, DataBoxValuesOfAChosenBar) {
    // Flat, a gap up (previous close below the low), a gap down (above the high), then kCandles' first.
    const std::vector<TBar> bars = {{10, 10.2f, 9.8f, 10, 1000},
                                    {11, 11.5f, 10.6f, 11.2f, 2000},
                                    {9, 9.5f, 8.8f, 9.2f, 500},
                                    {9.2f, 9.6f, 9, 9.2f, 20000000}};
    TStockData s = Stock(bars);
    // Tradable shares of 100000 make bar 0's volume of 1000 a turnover of 1000 / 100000 * 100 =
    // 1%.
    s.TradableShares = 100000;
    source_.stocks[600000] = s;
    auto graph = MakeGraph();
    Paint(*graph);
    struct Case {
        int bar;
        double prev, change, amplitude, turnover;
        bool rising;
        const char* date;
    };
    // By hand: change (close - prev) / prev, amplitude by where prev lies against low .. high.
    const Case cases[] = {
        {0, 10, 0, (10.2 - 9.8) / 10 * 100, 1.0, true, "2024.01.02"}, // bar 0: its own open
        {1, 10, 12, (11.5 - 10) / 10 * 100, 2.0, true, "2024.01.03"},
        {2, 11.2, (9.2 - 11.2) / 11.2 * 100, (11.2 - 8.8) / 11.2 * 100, 0.5, true, "2024.01.04"},
        {3, 9.2, 0, (9.6 - 9) / 9.2 * 100, 20000, true, "2024.01.05"}, // flat after a rising body
    };
    // Bar 1 gaps up over a previous close of 10, so amplitude runs from it to the high: (11.5 -
    // 10) / 10 = 15%. Bar 2 gaps down under 11.2, so it runs from there to the low: 2.4 / 11.2,
    // about 21.4%. Inside the range, amplitude is high minus low over the previous close.
    for (const Case& c : cases) {
        const TDataBoxValues v = graph->DataBoxValues(c.bar);
        SCOPED_TRACE(c.bar);
        EXPECT_NEAR(v.PrevClose, c.prev, 1e-5);
        EXPECT_NEAR(v.ChangePercent, c.change, 1e-4);
        EXPECT_NEAR(v.AmplitudePercent, c.amplitude, 1e-4);
        EXPECT_NEAR(v.TurnoverPercent, c.turnover, 1e-6);
        EXPECT_EQ(v.Rising, c.rising);
        EXPECT_EQ(v.DateText, QString::fromLatin1(c.date));
        EXPECT_FLOAT_EQ(v.High, bars[static_cast<std::size_t>(c.bar)].High);
        const TBar& b = bars[static_cast<std::size_t>(c.bar)];
        // The expected amount is volume times close divided by 100, checked to a relative 1e-6.
        const double amount = static_cast<double>(b.Volume) * b.Close / 100;
        EXPECT_NEAR(v.Amount, amount, amount * 1e-6);
    }
    // Bar 4 is past the end, and the returned values carry date 0.
    EXPECT_EQ(graph->DataBoxValues(4).Date, 0u) << "outside the series";

    // An index has no turnover; a five-minute bar is dated month, day and time.
    TIndexData index;
    index.Code = 999901;
    Fill(index.History, bars);
    source_.indices[999901] = index;
    // MakeGraph with an index code shows that index; its turnover is 0, while its change is
    // computed as for a stock.
    auto indexGraph = MakeGraph(999901);
    Paint(*indexGraph);
    EXPECT_EQ(indexGraph->DataBoxValues(1).TurnoverPercent, 0);
    EXPECT_NEAR(indexGraph->DataBoxValues(1).ChangePercent, 12, 1e-4);

    source_.stocks[600000].History.Dates = {3151035, 3151040, 3151045, 3151050};
    // Switching to five-minute bars reads the replaced dates at the next paint. The same volume of
    // 2000 then gives a turnover of 2000 / 100 / 100000 * 100 = 0.02%, a hundredth of the daily
    // figure.
    graph->SetPeriod(TBaseKLine::kFiveMinutes);
    Paint(*graph);
    EXPECT_EQ(graph->DataBoxValues(1).DateText, QStringLiteral("3月15日 10:40"));
    EXPECT_NEAR(graph->DataBoxValues(1).TurnoverPercent, 2000.0 / 100 / 100000 * 100, 1e-6);
}

TEST_F(HistoryNavigationTest, NeedHistoryAtTheOldestBarAndOnAGap) {
    // NeedHistory rises when the window reaches within two bars of the oldest bar, when a weekday
    // is missing between the last bar and the trade date, or for minute bars.
    struct Case {
        const char* what;
        int bars;
        int64_t scroll;
        uint8_t period;
        int tradeBar; // trade date = the date of this bar index, -1 none
        bool need;
    };
    const Case cases[] = {
        {"newest bars, no gap", 300, 0, TBaseKLine::kDay, 299, false},
        {"scrolled to the oldest bar", 300, -1000, TBaseKLine::kDay, 299, true},
        {"two bars from the oldest", 300, -206, TBaseKLine::kDay, 299, true},
        {"three bars from the oldest", 300, -205, TBaseKLine::kDay, 299, false},
        {"a weekday missing before the trade date", 300, 0, TBaseKLine::kDay, 300, true},
        {"every bar fits", 50, 0, TBaseKLine::kDay, 49, true},
        {"minute bars always ask", 300, 0, TBaseKLine::kFiveMinutes, -1, true},
    };
    // At offset -206 the first visible bar is 2 and at -205 it is 3; -1000 clamps to bar 0, as
    // does a 50-bar series that fits whole.
    for (const Case& c : cases) {
        source_.stocks[600000] = Stock(Wave(c.bars));
        // Bar 300's date is one weekday past the last bar, which leaves a gap; 0 means no trade
        // date.
        source_.trade = c.tradeBar >= 0 ? static_cast<int32_t>(DayDate(c.tradeBar)) : 0;
        auto graph = MakeGraph();
        graph->SetPeriod(c.period);
        graph->ScrollOffset = c.scroll;
        Paint(*graph);
        Paint(*graph); // the first paint of a graph always asks: it has no previous window
        EXPECT_EQ(graph->NeedHistory, c.need) << c.what;
    }
    // Stepping into the oldest bars raises the flag at once, for the holder to read after the key.
    source_.trade = static_cast<int32_t>(DayDate(299));
    source_.stocks[600000] = Stock(Wave(300));
    auto graph = MakeGraph();
    graph->ScrollOffset = -205;
    Paint(*graph);
    Paint(*graph);
    ASSERT_FALSE(graph->NeedHistory);
    graph->StepRight(0); // the cursor on the first visible bar, 3
    graph->StepLeft(0);
    graph->StepLeft(0);
    // Each Left on the first visible bar scrolls one bar older, from 3 to 2 to 1, and NeedHistory
    // rises at once, without a paint.
    EXPECT_EQ(graph->View.FirstVisible, 1);
    EXPECT_TRUE(graph->NeedHistory);
}

TEST_F(HistoryNavigationTest, CursorKeepsItsDateWhenOlderBarsArrive) {
    // The cursor is tracked by date, so when older bars are put in front its index shifts by their
    // count.
    TStockData s = Stock(Wave(300));
    Fill(s.History, Wave(300), Later2001);
    source_.stocks[600000] = s;
    auto graph = MakeGraph();
    Paint(*graph);
    // The first Left shows the cursor at 299, and five more take it to 294.
    graph->StepLeft(0);
    for (int k = 0; k < 5; ++k) graph->StepLeft(0);
    ASSERT_EQ(graph->CursorIndex, 294);
    const int32_t date = graph->CursorDate;

    Fill(source_.stocks[600000].History, Wave(400), DayDate2001); // 100 older bars in front
    Paint(*graph);
    // 100 bars in front move the same date from index 294 to 394.
    EXPECT_EQ(graph->CursorIndex, 394);
    EXPECT_EQ(graph->CursorDate, date);
    EXPECT_EQ(static_cast<int32_t>(graph->KLine.Shown.Dates[394]), date);
}

TEST_F(HistoryNavigationTest, ClickingAMarkerTwiceReturnsToUnadjusted) {
    // A click on an ex-rights marker toggles partial adjustment at that event: the first click
    // adjusts forward from it, and the second returns the raw closes.
    TStockData s = Stock(kCandles);
    s.Quans.push_back(TQuanItem{static_cast<int32_t>(DayDate(2)), 0, 10, 0, 0, 0, 0});
    source_.stocks[600000] = s;
    auto graph = MakeGraph();
    Paint(*graph);
    THistoryGraph& g = *graph;
    const float raw = g.KLine.Shown.Close[4];
    // The marker lies right of bar 2 near the main pane's top, so the hit point is three columns
    // right of the bar and two rows down.
    const int x = g.View.BarX(2) + 3, y = g.View.Main.Top + 2;
    int event = -1;
    EXPECT_FALSE(g.HitMarker(g.View.BarX(0), y, event)) << "no event near bar 0";
    EXPECT_FALSE(g.HitMarker(x, g.View.Main.Top + 12, event)) << "below the markers";
    ASSERT_TRUE(g.HitMarker(x, y, event));
    EXPECT_EQ(event, 0);

    Down(g, x, y);
    // The marker click starts no drag and places no cursor; it only records the event's date and
    // the stock's code.
    EXPECT_EQ(g.PointerState, THistoryGraph::kIdle);
    EXPECT_FALSE(g.CursorOn) << "a marker click does not place the cursor";
    EXPECT_EQ(g.PartialAdjustDate, static_cast<int32_t>(DayDate(2)));
    EXPECT_EQ(g.PartialAdjustCode, 600000);
    Up(g, x, y);
    Paint(g);
    // The paint applies the recorded date to the series.
    EXPECT_EQ(g.KLine.AdjustDate, static_cast<int32_t>(DayDate(2)));
    EXPECT_NE(g.KLine.Shown.Close[4], raw) << "forward adjustment lifts the bars from the event on";

    Down(g, x, y);
    Up(g, x, y);
    Paint(g);
    EXPECT_EQ(g.PartialAdjustDate, 0);
    EXPECT_EQ(g.KLine.AdjustDate, 0);
    EXPECT_EQ(g.KLine.Shown.Close[4], raw);
}

TEST_F(HistoryNavigationTest, CrossCursorFollowsThePointer) {
    // With the cross cursor on, a move puts the cursor on the bar under the pointer. CrossPrice
    // maps the pointer row linearly over the main pane: rows up from Main.Bottom, times the price
    // range, over Main.Height().
    auto graph = Painted();
    THistoryGraph& g = *graph;
    Move(g, g.View.BarX(250), 150);
    EXPECT_FALSE(g.NeedsRepaint) << "an idle move without the cross cursor changes nothing";
    g.SetCrossCursor(true);
    Move(g, g.View.BarX(250), 150);
    EXPECT_TRUE(g.NeedsRepaint);
    EXPECT_EQ(g.CursorIndex, 250);
    EXPECT_EQ(g.CursorDate, static_cast<int32_t>(DayDate(250)));
    EXPECT_NEAR(g.CrossPrice,
                g.View.PriceMin +
                    (g.View.Main.Bottom - 150) * (g.View.PriceMax - g.View.PriceMin) / g.View.Main.Height(),
                1e-4);
    // On Main.Bottom the pointer is outside the interior, so the cursor still follows the bar but
    // CrossPrice is 0.
    Move(g, g.View.BarX(260), g.View.Main.Bottom);
    EXPECT_EQ(g.CursorIndex, 260);
    EXPECT_EQ(g.CrossPrice, 0) << "outside the main pane's interior";
    // ResetModes turns off the cross cursor and hides the cursor.
    g.ResetModes();
    EXPECT_FALSE(g.CrossCursor);
    EXPECT_FALSE(g.CursorOn);
}

TEST_F(HistoryNavigationTest, MovingTheCursorDoesNotRecomputeTheSeries) {
    // Cursor steps, some with Ctrl, and a zoom out only move the window, so the engine run count
    // is the same after all 21 paints.
    auto graph = Painted();
    const int runs = engine_->runs;
    for (int k = 0; k < 20; ++k) {
        graph->StepLeft(k % 3 == 0 ? ssCtrl : 0);
        Paint(*graph);
    }
    graph->ZoomOut();
    Paint(*graph);
    EXPECT_EQ(engine_->runs, runs);
}

// ---- painted ----

TEST_F(HistoryNavigationTest, CursorLinesPriceBoxAndChipRatio) {
    // Probes the column of bar 240. Without the cross cursor, fewer than half the main pane's rows
    // carry the cursor colour. With it, the line is solid in the main pane and dotted in the
    // volume and tech panes, with a horizontal line, a price box and a chip ratio box at the
    // pointer row.
    auto graph = Painted();
    THistoryGraph& g = *graph;
    g.SetShowChips(true);
    const QRgb line = Slot(CursorLine);
    const int x = g.View.BarX(240);
    Paint(g);
    auto column = [&](int from, int to) {
        int n = 0;
        for (int y = from; y <= to; ++y) n += At(x, y) == line;
        return n;
    };
    EXPECT_LT(column(g.View.Main.Top, g.View.Main.Bottom), g.View.Main.Height() / 2);

    g.SetCrossCursor(true);
    Move(g, x, 150);
    Paint(g);
    // Solid means every row from Main.Top to Main.Bottom inclusive, Height() + 1 of them.
    EXPECT_EQ(column(g.View.Main.Top, g.View.Main.Bottom), g.View.Main.Height() + 1)
        << "solid in the main pane";
    const int dotted = column(g.View.Volume.Top, g.View.Volume.Bottom);
    EXPECT_GT(dotted, g.View.Volume.Height() / 3) << "dotted in the volume pane";
    EXPECT_LT(dotted, g.View.Volume.Height());
    EXPECT_GT(column(g.View.Tech.Top, g.View.Tech.Bottom), g.View.Tech.Height() / 3);
    EXPECT_TRUE(AnyPixel(QRect(g.View.PaneLeft, 150, 8, 1), line)) << "the horizontal line at the pointer";
    EXPECT_EQ(At(g.View.PaneRight + 1, 150), Slot(InfoBoxFrame)) << "the price box at the right of the pane";
    ASSERT_GT(g.ChipAbove + g.ChipBelow, 0);
    // The chip ratio box is drawn just right of the cursor column, with its edge 13 rows above the
    // pointer.
    EXPECT_TRUE(AnyPixel(QRect(x + 1, 150 - 13, 2, 1), line)) << "the chip ratio box right of the cursor";
}

TEST_F(HistoryNavigationTest, DataBoxPaintedAndDraggedAsAnOutline) {
    // The painted box has a title fill, a frame with an inner line, and a shadow one column past
    // its 105-column width and one row past its 160-row height. A press inside starts a drag that
    // shows only a grey outline until release.
    auto graph = Painted();
    THistoryGraph& g = *graph;
    g.StepLeft(0);
    Paint(g);
    QRect r = g.DataBoxRect();
    EXPECT_EQ(At(r.left() + 2, r.top() + 5), Slot(InfoBoxTitleFill));
    EXPECT_EQ(At(r.left(), r.top() + 50), Slot(InfoBoxFrame));
    EXPECT_EQ(At(r.left() + 50, r.top() + 3), Slot(InfoBoxFrame)) << "inner line 3 px below the top";
    EXPECT_EQ(At(r.left() + 106, r.top() + 50), Slot(InfoBoxShadow));
    EXPECT_EQ(At(r.left() + 50, r.top() + 161), Slot(InfoBoxShadow));
    // Either colour is accepted, since the open price's colour depends on the bar.
    EXPECT_TRUE(AnyPixel(QRect(r.left() + 44, r.top() + 21, 56, 14), Slot(RiseColor)) ||
                AnyPixel(QRect(r.left() + 44, r.top() + 21, 56, 14), Slot(FallColor)))
        << "the open price in the bar's colour";

    // The press is 80 rows below the box top, under the title.
    Down(g, r.left() + 50, r.top() + 80);
    EXPECT_EQ(g.PointerState, THistoryGraph::kDragDataBox);
    Move(g, 300, 100);
    // The box's top-left goes to the pointer itself, not offset by where the box was grabbed.
    EXPECT_EQ(g.DataBoxPos, QPoint(300, 100));
    Paint(g);
    EXPECT_EQ(At(300, 150), qRgb(192, 192, 192)) << "only the outline while dragging";
    EXPECT_NE(At(302, 105), Slot(InfoBoxTitleFill));
    Up(g, 300, 100);
    Paint(g);
    r = g.DataBoxRect();
    EXPECT_EQ(r.topLeft(), QPoint(300, 100));
    // After release the full box is painted at its new place.
    EXPECT_EQ(At(302, 105), Slot(InfoBoxTitleFill));
}

} // namespace
} // namespace sorvik
