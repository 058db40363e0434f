/*
 * Pixel-level tests for the history graph. Each test puts a stock or index series into the
 * fixture's data source, builds a graph with MakeGraph and sets its modes (average group, bar
 * kind, period, indicator, overlay, chips). It then paints into the fixture image and reads the
 * geometry in View. Pixels are compared against palette slots at rows and columns from BarX,
 * PriceY, VolumeY and TechY. Other tests read the computed series in KLine, or count indicator
 * engine runs through engine_->runs, to show which change recomputes what. Geometry and pixels are
 * only valid after Paint, and changes to the source are seen at the next Paint.
 */
#include "HistoryFixture.h"

#include <QRegularExpression>

namespace sorvik {
namespace {

using namespace charttest;

// Five kCandles bars fit the window at the default zoom, so bars 0 to 4 are all visible with
// seven-pixel bodies. Each case probes the wicks, body edges, fill and volume bar of one bar, in
// the colour its direction picks.
TEST_F(HistoryGraphTest, CandleBodiesWicksAndVolumeBars) {
    source_.stocks[600000] = Stock(kCandles);
    auto graph = MakeGraph();
    // Group 0 sets every price average period to 0, so no average curve crosses the candle pixels
    // being probed.
    graph->SetMAGroup(0);
    Paint(*graph);
    const TKLineGeometry& v = graph->View;
    ASSERT_EQ(v.FirstVisible, 0);
    ASSERT_EQ(v.LastVisible, 4);
    // A width of 7 puts the body on columns BarX-3 through BarX+3, which the edge probes below
    // rely on.
    ASSERT_EQ(v.BarWidth, 7);
    const QRgb up = Slot(CandleUp), down = Slot(CandleDown);
    struct Case {
        int bar;
        bool rising;
    };
    // Each rising flag must match that kCandles bar's close against its open; a wrong flag makes
    // every colour probe of that bar expect the other slot.
    for (const Case c : {Case{0, true}, Case{1, false}, Case{2, false}, Case{3, true}, Case{4, true}}) {
        const TBar& b = kCandles[static_cast<std::size_t>(c.bar)];
        const int x = v.BarX(c.bar);
        const int yh = v.PriceY(b.High), yl = v.PriceY(b.Low);
        // Higher prices map to smaller rows, so top is the row of the larger of open and close and
        // bottom the row of the smaller; when open equals close both are the same row.
        const int top = v.PriceY(std::max(b.Open, b.Close)), bottom = v.PriceY(std::min(b.Open, b.Close));
        const QRgb color = c.rising ? up : down;
        SCOPED_TRACE(c.bar);
        // The row halfway between the high and the body top lies on the upper wick; if the high
        // equals the body top, the midpoint is the body edge, which carries the same colour.
        EXPECT_EQ(At(x, (yh + top) / 2), color) << "upper wick";
        EXPECT_EQ(At(x, (bottom + yl) / 2), color) << "lower wick";
        EXPECT_EQ(At(x - 3, top), color) << "body left edge";
        EXPECT_EQ(At(x + 3, bottom), color) << "body right edge";
        // One column beyond each edge, at x-4 and x+4, must not carry the colour, which pins the
        // body to exactly seven pixels.
        EXPECT_NE(At(x - 4, top), color) << "body is seven pixels wide";
        EXPECT_NE(At(x + 4, bottom), color);
        // With open equal to close there is no interior row, so the hollow or filled check is
        // skipped.
        if (top != bottom) {
            const QRgb inside = At(x - 1, (top + bottom) / 2);
            if (c.rising)
                EXPECT_NE(inside, up) << "rising bodies are hollow";
            else
                EXPECT_EQ(inside, down) << "falling bodies are filled";
        }
        // VolumeY gives the top row of the bar's volume bar, which is expected to run down to
        // Volume.Bottom with the same edge columns as the body.
        const int vy = v.VolumeY(b.Volume);
        EXPECT_EQ(At(x - 3, vy), color) << "volume bar top";
        EXPECT_EQ(At(x + 3, v.Volume.Bottom), color) << "volume bar reaches the pane bottom";
        // Only a volume bar taller than two rows has an interior between its outline rows to test
        // for hollow or filled.
        if (v.Volume.Bottom - vy > 2) {
            if (c.rising)
                EXPECT_NE(At(x, (vy + v.Volume.Bottom) / 2), up);
            else
                EXPECT_EQ(At(x, (vy + v.Volume.Bottom) / 2), down);
        }
    }
}

// Draws kCandles as American bars, then narrows the pitch until each bar is a single column, then
// switches back to candles at that pitch.
TEST_F(HistoryGraphTest, AmericanBarsAndThinBars) {
    source_.stocks[600000] = Stock(kCandles);
    auto graph = MakeGraph();
    graph->SetMAGroup(0);
    graph->SetBarKind(THistoryGraph::kAmerican);
    Paint(*graph);
    const TKLineGeometry& v = graph->View;
    const QRgb ohlc = Slot(OhlcBar);
    int x = v.BarX(1);
    // Bar 1's vertical line covers price 10.7; its close tick sits three columns right of the
    // line, and at 10.5 there is nothing two columns to its left.
    EXPECT_EQ(At(x, v.PriceY(10.7)), ohlc);
    EXPECT_EQ(At(x + 3, v.PriceY(10)), ohlc) << "close tick to the right";
    EXPECT_NE(At(x - 2, v.PriceY(10.5)), ohlc) << "no open tick";

    graph->ZoomLevel = 7; // pitch 8/8: one line per bar in a fixed colour
    Paint(*graph);
    x = graph->View.BarX(1);
    // At this pitch the American bar is a single line in a fixed colour instead of the OhlcBar
    // slot.
    EXPECT_EQ(At(x, graph->View.PriceY(10.7)), qRgb(0, 176, 176));

    graph->SetBarKind(THistoryGraph::kCandles);
    Paint(*graph);
    const int x0 = graph->View.BarX(0), x1 = graph->View.BarX(1);
    // Neighbouring bars one column apart mean each candle occupies exactly one column at zoom 7.
    ASSERT_EQ(x1, x0 + 1);
    // The rising bar's body row holds one pixel of CandleUp; the neighbour is the falling bar.
    EXPECT_EQ(At(x0, graph->View.PriceY(10.25)), Slot(CandleUp));
    EXPECT_EQ(At(x1, graph->View.PriceY(10.25)), Slot(CandleDown));
    // The column left of bar 0 lacks CandleUp, so the rising bar does not spill into a second
    // column.
    EXPECT_NE(At(x0 - 1, graph->View.PriceY(10.25)), Slot(CandleUp));
}

// In close-line mode only a line through the closes is drawn: it passes bar 3's close at 10.6 in
// PriceLine, and no falling-candle pixel appears in the first 60 columns of the main pane.
TEST_F(HistoryGraphTest, CloseLineFollowsTheCloses) {
    source_.stocks[600000] = Stock(kCandles);
    auto graph = MakeGraph();
    graph->SetMAGroup(0);
    graph->SetBarKind(THistoryGraph::kCloseLine);
    Paint(*graph);
    const TKLineGeometry& v = graph->View;
    EXPECT_EQ(At(v.BarX(3), v.PriceY(10.6f)), Slot(PriceLine));
    EXPECT_FALSE(AnyPixel(QRect(v.PaneLeft, v.Main.Top, 60, v.Main.Height()), Slot(CandleDown)));
}

// Each group sets the bar period of the graph and its series, and the price average periods of
// both KLine and MarketKLine. Switching back to group 0 zeroes every period but keeps the bar
// period the earlier group chose.
TEST_F(HistoryGraphTest, MAGroupChoosesPeriodAndAverages) {
    struct Case {
        int group;
        uint8_t period;
        int32_t first, sixth;
    };
    const Case cases[] = {
        {1, TBaseKLine::kDay, 5, 120}, {4, TBaseKLine::kWeek, 5, 0}, {5, TBaseKLine::kMonth, 3, 0}};
    for (const Case& c : cases) {
        auto graph = MakeGraph();
        graph->SetMAGroup(c.group);
        EXPECT_EQ(graph->PeriodKind, c.period) << c.group;
        EXPECT_EQ(graph->KLine.PeriodKind, c.period);
        EXPECT_EQ(graph->KLine.PriceMAs[0].Period, c.first);
        EXPECT_EQ(graph->MarketKLine.PriceMAs[5].Period, c.sixth);
        graph->SetMAGroup(0);
        for (const TPMA& ma : graph->KLine.PriceMAs) EXPECT_EQ(ma.Period, 0);
        EXPECT_EQ(graph->PeriodKind, c.period) << "group 0 keeps the period";
    }
}

// 300 weekday bars regroup into 60 full weeks, or 61 or 62 when the first and last weeks are
// partial. The group's first average keeps its period but is recomputed on the weekly closes.
TEST_F(HistoryGraphTest, WeekKeepsTheGroupAndRecomputesOnWeeklyBars) {
    source_.stocks[600000] = Stock(Wave(300));
    auto graph = MakeGraph();
    graph->SetMAGroup(2);
    Paint(*graph);
    ASSERT_EQ(graph->KLine.Count(), 300u);
    const int32_t period = graph->KLine.PriceMAs[0].Period;
    // Changing the period rebuilds KLine at the next paint, so the counts below are read only
    // after it.
    graph->SetPeriod(TBaseKLine::kWeek);
    Paint(*graph);
    const std::size_t weeks = graph->KLine.Count();
    EXPECT_GE(weeks, 60u);
    EXPECT_LE(weeks, 62u);
    EXPECT_EQ(graph->KLine.PriceMAs[0].Period, period);
    ASSERT_EQ(graph->KLine.PriceMAs[0].Values.size(), weeks);
    const THistoryData& w = graph->KLine.Shown;
    double sum = 0;
    // Group 2's first period is 3, so the loop sums Close[weeks-3] through Close[weeks-1], and
    // Values[weeks-1] must equal that sum over 3.
    for (std::size_t i = weeks - static_cast<std::size_t>(period); i < weeks; ++i) sum += w.Close[i];
    EXPECT_NEAR(graph->KLine.PriceMAs[0].Values[weeks - 1], sum / period, 1e-4);
    // The range text now ends in the weekly unit in place of the daily one.
    EXPECT_TRUE(graph->RangeText().endsWith(QStringLiteral("周)")));
}

// With the fixture's default group and indicator, the first price average, the indicator's first
// line and its bar line are all drawn; each is probed at a bar three in from the right edge.
TEST_F(HistoryGraphTest, AveragesAndIndicatorPaneDrawn) {
    source_.stocks[600000] = Stock(Wave(300));
    auto graph = MakeGraph();
    Paint(*graph);
    const TKLineGeometry& v = graph->View;
    ASSERT_TRUE(v.WindowValid());
    // Three bars in from the right keeps both i and i-1 inside the visible window.
    const int64_t i = v.LastVisible - 3;
    const float ma5 = graph->KLine.PriceMAs[0].Values[static_cast<std::size_t>(i)];
    EXPECT_EQ(At(v.BarX(i), v.PriceY(ma5)), Slot(MainCurve1));
    const PFloatArray& dif = (*graph->KLine.IndicatorLines())[0];
    const int y = v.TechY(dif[static_cast<std::size_t>(i)]);
    // A one-column, three-row strip around TechY tolerates the line landing one row off after
    // rounding.
    EXPECT_TRUE(AnyPixel(QRect(v.BarX(i), y - 1, 1, 3), Slot(TechCurve1)));
    const PFloatArray& bars = (*graph->KLine.IndicatorLines())[2];
    const float b = bars[static_cast<std::size_t>(i - 1)];
    // The bar line is probed halfway between zero and its value, which is inside the bar whatever
    // its sign; the colour is RiseColor above zero and FallColor otherwise.
    const int yb = v.TechY(b / 2);
    EXPECT_EQ(At(v.BarX(i - 1), yb), Slot(b > 0 ? RiseColor : FallColor)) << "MACD bar";
}

// The title is drawn right-aligned at PaneRight with its text top twelve rows above Tech.Top. The
// first inked row depends on the font, so the test renders the same title at row 0 on a scratch
// image to measure that offset.
TEST_F(HistoryGraphTest, IndicatorTitleTwelvePixelsAboveThePane) {
    source_.stocks[600000] = Stock(Wave(300));
    auto graph = MakeGraph();
    Paint(*graph);
    const TKLineGeometry& v = graph->View;
    const QRgb ink = Slot(LabelText);
    // The first row of ink of the title when written at row 0: its offset below the text's top.
    QImage probe(800, 40, QImage::Format_RGB32);
    probe.fill(Slot(Background));
    int width = 0;
    {
        QPainter p(&probe);
        p.setFont(ClassicFont(QStringLiteral("宋体"), 9));
        p.setPen(QColor(ink));
        const TTechParamData* record = store_->FindParam("MACD");
        QStringList values;
        for (const auto& param : record->ParamSet) values << QString::number(param.Value);
        // The title is the record's FullName, then " :: (", then the parameter values joined by
        // commas, then ")"; it must match what the graph writes or the measured offset is
        // meaningless.
        const QString title =
            QString::fromStdString(record->FullName) + QStringLiteral(" :: (") + values.join(QLatin1Char(',')) + QLatin1Char(')');
        width = p.fontMetrics().horizontalAdvance(title);
        TextOutRight(p, v.PaneRight, 0, title);
    }
    // Scans rows from..to across the title's horizontal extent, PaneRight-width to PaneRight, and
    // returns the first row holding the ink colour, or -1 when none does.
    auto firstInk = [&](const QImage& image, int from, int to) {
        for (int y = from; y <= to; ++y)
            for (int x = v.PaneRight - width; x <= v.PaneRight; ++x)
                if (image.pixel(x, y) == ink) return y;
        return -1;
    };
    const int offset = firstInk(probe, 0, 39);
    ASSERT_GE(offset, 0);
    // Searching the 20 rows above the tech pane, the first inked row must be exactly Tech.Top-12
    // plus the measured offset.
    EXPECT_EQ(firstInk(image_, v.Tech.Top - 20, v.Tech.Top), v.Tech.Top - 12 + offset);
}

// Each indicator's coordinate attribute picks its scale. WR is fixed at 0..100 and mirrored so 0
// is at the top, KDJ is 0..100 unmirrored, and MACD takes its maximum from the computed series.
TEST_F(HistoryGraphTest, IndicatorScaleByCoordinateAttribute) {
    source_.stocks[600000] = Stock(Wave(300));
    struct Case {
        const char* name;
        bool mirrored, percent;
    };
    for (const Case c : {Case{"WR", true, true}, Case{"KDJ", false, true}, Case{"MACD", false, false}}) {
        auto graph = MakeGraph();
        graph->SetIndicator(c.name);
        Paint(*graph);
        const TKLineGeometry& v = graph->View;
        EXPECT_EQ(v.TechMirrored, c.mirrored) << c.name;
        if (c.percent) {
            EXPECT_EQ(v.TechMax, 100);
            EXPECT_EQ(v.TechMin, 0);
            EXPECT_EQ(v.TechY(0), c.mirrored ? v.Tech.Top : v.Tech.Bottom) << "WR draws 0 at the top";
        } else {
            // For a free scale the view's maximum equals KLine.TechMax and maps to the pane's top
            // row.
            EXPECT_FLOAT_EQ(static_cast<float>(v.TechMax), graph->KLine.TechMax) << c.name;
            EXPECT_EQ(v.TechY(v.TechMax), v.Tech.Top);
        }
    }
}

// Counts indicator engine runs. A scroll and a zoom only move the window, while a new indicator or
// changed source data runs the engine again at the next paint.
TEST_F(HistoryGraphTest, ScrollingDoesNotRecomputeTheSeries) {
    source_.stocks[600000] = Stock(Wave(300));
    auto graph = MakeGraph();
    Paint(*graph);
    const int runs = engine_->runs;
    graph->ScrollOffset = -20;
    graph->ZoomLevel = 18;
    Paint(*graph);
    EXPECT_EQ(engine_->runs, runs);
    EXPECT_EQ(graph->ScrollOffset, -20);
    graph->SetIndicator("KDJ");
    Paint(*graph);
    EXPECT_GT(engine_->runs, runs);
    const int afterIndicator = engine_->runs;
    // Changing one close in the source, with no call on the graph, is enough for the next paint to
    // see new data.
    source_.stocks[600000].History.Close[299] += 0.5f;
    Paint(*graph);
    EXPECT_GT(engine_->runs, afterIndicator) << "new data is recomputed";
}

// A previewed parameter change runs the shown indicator once and nothing else; the paint after it reuses
// the series, the averages and the lines.
TEST_F(HistoryGraphTest, AParameterChangeRecomputesOnlyWhatTheRecordDrives) {
    source_.stocks[600000] = Stock(Wave(300));
    auto graph = MakeGraph();
    Paint(*graph);
    // Copies of the indicator lines and the first price average are kept, to show afterwards which
    // of them changed.
    const TTechValue before = *graph->KLine.IndicatorLines();
    const PFloatArray ma5 = graph->KLine.PriceMA(0)->Values;
    TTechParamData macd = store_->GetParam("MACD");
    macd.ParamSet[0].Value = 6;
    store_->SetParam("MACD", macd);
    const int runs = engine_->runs;
    // ParamChanged runs the engine at once, exactly one time, without waiting for a paint.
    graph->ParamChanged("MACD");
    EXPECT_EQ(engine_->runs, runs + 1);
    Paint(*graph);
    EXPECT_EQ(engine_->runs, runs + 1) << "the paint reuses the series";
    EXPECT_NE(*graph->KLine.IndicatorLines(), before);
    EXPECT_EQ(graph->KLine.PriceMA(0)->Values, ma5);

    // A change to an indicator that is not shown runs nothing.
    graph->ParamChanged("KDJ");
    EXPECT_EQ(engine_->runs, runs + 1) << "an indicator not shown";
    TTechParamData vma = store_->GetParam("VMA");
    vma.ParamSet[1].Value = 4;
    store_->SetParam("VMA", vma);
    // The volume-average record sets the second volume average's period to 4, and it is recomputed
    // without the engine; its last value is the mean of volumes 296 to 299.
    graph->ParamChanged("VMA");
    EXPECT_EQ(engine_->runs, runs + 1);
    EXPECT_EQ(graph->KLine.VolumeMA(1)->Period, 4);
    EXPECT_FLOAT_EQ(graph->KLine.VolumeMA(1)->GetValue(299),
                    (graph->KLine.Shown.Volume[296] + graph->KLine.Shown.Volume[297] +
                     graph->KLine.Shown.Volume[298] + graph->KLine.Shown.Volume[299]) /
                        4);
}

// Another group of the same bar period recomputes the price averages alone; one of another period
// rebuilds the series at the next paint.
TEST_F(HistoryGraphTest, AGroupChangeRecomputesOnlyThePriceAveragesUnlessThePeriodChanges) {
    // The default group and group 2 are both daily, so moving to group 2 recomputes only the price
    // averages; group 5 is monthly and rebuilds the series.
    source_.stocks[600000] = Stock(Wave(300));
    auto graph = MakeGraph();
    Paint(*graph);
    const int runs = engine_->runs;
    const PFloatArray volumes = graph->KLine.VolumeMA(0)->Values;
    graph->SetMAGroup(2);
    Paint(*graph);
    EXPECT_EQ(engine_->runs, runs) << "the indicator is kept";
    const THistoryData& shown = graph->KLine.Shown;
    // Group 2's first price average has period 3, so its value at bar 299 is the mean of closes
    // 297 to 299.
    ASSERT_EQ(graph->KLine.PriceMA(0)->Period, 3);
    EXPECT_NEAR(graph->KLine.PriceMA(0)->GetValue(299),
                (shown.Close[297] + shown.Close[298] + shown.Close[299]) / 3, 1e-4);
    EXPECT_EQ(graph->KLine.VolumeMA(0)->Values, volumes);
    graph->SetMAGroup(0);
    // Group 0 empties the price averages at once, before any paint.
    EXPECT_TRUE(graph->KLine.PriceMA(0)->Values.empty());
    graph->SetMAGroup(5);
    Paint(*graph);
    EXPECT_GT(engine_->runs, runs) << "monthly bars are a new series";
    // 300 daily bars make fewer monthly bars, and the averages are resized to the new bar count.
    EXPECT_LT(graph->KLine.Count(), 300u);
    EXPECT_EQ(graph->KLine.PriceMA(0)->Values.size(), graph->KLine.Count());
}

// The index shares the stock's dates, so every visible bar finds an index close and the overlay
// holds one close per visible bar. A single changed date breaks that, and the overlay is neither
// valid nor drawn.
TEST_F(HistoryGraphTest, MarketOverlayNeedsEveryVisibleDate) {
    source_.stocks[600000] = Stock(Wave(100));
    TIndexData index;
    index.Code = 999901;
    Fill(index.History, Wave(100));
    // Index closes are scaled by 100 so they differ from the stock's.
    for (float& c : index.History.Close) c *= 100;
    source_.indices[999901] = index;
    auto graph = MakeGraph();
    graph->SetMarketOverlay(true);
    Paint(*graph);
    EXPECT_TRUE(graph->OverlayValid);
    EXPECT_EQ(graph->OverlayCloses.size(), static_cast<std::size_t>(graph->View.VisibleCount));
    EXPECT_TRUE(AnyPixel(QRect(graph->View.PaneLeft, graph->View.Main.Top, 700, graph->View.Main.Height()),
                         Slot(MarketOverlayLine)));

    TIndexData gap = index;
    // At the default zoom 92 of the 100 bars are visible, bars 8 to 99, so bar 50 is inside the
    // window.
    gap.History.Dates[50] += 1; // a visible day the index lacks
    source_.indices[999901] = gap;
    Paint(*graph);
    EXPECT_FALSE(graph->OverlayValid);
    EXPECT_FALSE(AnyPixel(QRect(graph->View.PaneLeft, graph->View.Main.Top, 700, graph->View.Main.Height()),
                          Slot(MarketOverlayLine)));
}

// Sets an ex-rights item at bar 2's date and a marked date at bar 3. Unapplied, the marker sits at
// the top of the main pane right of bar 2 and the marked bar gets a coloured bottom row; auto
// adjustment turns the marker pixel to CandleUp.
TEST_F(HistoryGraphTest, ExRightsAndMarkedDate) {
    TStockData s = Stock(kCandles);
    s.Quans.push_back(TQuanItem{static_cast<int32_t>(DayDate(2)), 0, 10, 0, 0, 0, 0});
    source_.stocks[600000] = s;
    source_.marked = static_cast<int32_t>(DayDate(3));
    auto graph = MakeGraph();
    graph->SetMAGroup(0);
    Paint(*graph);
    const TKLineGeometry& v = graph->View;
    // In mode 0 the marker points right, so it covers BarX(2)+2 but not BarX(2)-2.
    EXPECT_EQ(At(v.BarX(2) + 2, v.Main.Top + 1), Slot(ExRightsMark)) << "not applied";
    EXPECT_NE(At(v.BarX(2) - 2, v.Main.Top + 1), Slot(ExRightsMark)) << "points right in mode 0";
    EXPECT_EQ(At(v.BarX(3), v.Main.Bottom - 1), qRgb(255, 255, 0)) << "marked date";
    EXPECT_NE(At(v.BarX(1), v.Main.Bottom - 1), qRgb(255, 255, 0));

    graph->SetAutoAdjust(true);
    Paint(*graph);
    EXPECT_EQ(At(graph->View.BarX(2) + 2, graph->View.Main.Top + 1), Slot(CandleUp)) << "applied forward";
}

// The range text gives the first and last dates and the bar count; an emptied series makes the
// window invalid, so only the frame is painted.
TEST_F(HistoryGraphTest, CaptionAndRange) {
    source_.stocks[600000] = Stock(kCandles);
    auto graph = MakeGraph();
    Paint(*graph);
    EXPECT_EQ(graph->CaptionText(), QStringLiteral("浦发银行[600000]∶日K线"));
    EXPECT_EQ(graph->RangeText(), QStringLiteral("2024.01.02～2024.01.08(5日)"));
    source_.stocks[600000].History.Clear();
    Paint(*graph);
    EXPECT_FALSE(graph->View.WindowValid()) << "an empty series paints the frame only";
}

// At zoom 2 with 780 bars each mark carries a year in two digits, a dot and a month; at zoom 20
// with 60 bars it carries the month alone.
TEST_F(HistoryGraphTest, DateAxisLabelsMonthsOrYears) {
    struct Case {
        int zoom;
        int bars;
        bool years;
        const char* pattern;
    };
    const Case cases[] = {{2, 780, true, "^0[123]\\.[0-9]{1,2}$"}, {20, 60, false, "^[0-9]{1,2}$"}};
    for (const Case& c : cases) {
        TStockData s = Stock(Wave(c.bars));
        Fill(s.History, Wave(c.bars), DayDate2001);
        source_.stocks[600000] = s;
        auto graph = MakeGraph();
        graph->ZoomLevel = c.zoom;
        Paint(*graph);
        ASSERT_GE(graph->DateMarks.size(), 2u) << c.zoom;
        EXPECT_EQ(graph->DateMarksWithYear, c.years) << c.zoom;
        // Marks run from newest to oldest: starting from a far-right sentinel, each must lie more
        // than 60 columns left of the one before.
        int previousX = 1 << 30;
        for (const TDateMark& m : graph->DateMarks) {
            EXPECT_TRUE(QRegularExpression(QString::fromLatin1(c.pattern)).match(m.Label).hasMatch())
                << m.Label.toStdString();
            // Dividing a date by 100 drops its day, so a mark's bar must start a new month
            // compared with the bar before it.
            const uint32_t d = graph->KLine.Shown.Dates[static_cast<std::size_t>(m.Bar)];
            EXPECT_NE(d / 100, graph->KLine.Shown.Dates[static_cast<std::size_t>(m.Bar - 1)] / 100)
                << "first bar of its month";
            EXPECT_GT(previousX - graph->View.BarX(m.Bar), 60);
            previousX = graph->View.BarX(m.Bar);
        }
    }
}

// With chips shown and no cursor, the chip distribution appears in the right half of the main pane
// and nowhere left of the middle.
TEST_F(HistoryGraphTest, ChipDistributionAtTheRightOfItsSpan) {
    source_.stocks[600000] = Stock(Wave(300));
    auto graph = MakeGraph();
    graph->SetMAGroup(0);
    graph->SetShowChips(true);
    Paint(*graph);
    const TKLineGeometry& v = graph->View;
    const int middle = (v.PaneLeft + v.PaneRight) / 2;
    const QRect main(v.PaneLeft, v.Main.Top, v.PaneRight - v.PaneLeft, v.Main.Height());
    EXPECT_TRUE(AnyPixel(main.adjusted(middle - v.PaneLeft, 0, 0, 0), Slot(ChipFill)));
    // The left rectangle ends at column middle-2, so chip pixels at middle-1 and middle are
    // allowed.
    EXPECT_FALSE(AnyPixel(main.adjusted(0, 0, -(v.PaneRight - middle) - 1, 0), Slot(ChipFill)))
        << "at most half the span";

    // The cross cursor sits ten bars left of the last visible bar at a price of 10. The chips then
    // split into fills above and below that price, spanning only bars up to the cursor.
    graph->CursorOn = true;
    graph->CrossCursor = true;
    graph->CursorIndex = v.LastVisible - 10;
    graph->CrossPrice = 10.0f;
    Paint(*graph);
    EXPECT_GT(graph->ChipAbove, 0);
    EXPECT_GT(graph->ChipBelow, 0);
    const int right = graph->View.BarX(graph->CursorIndex);
    const QRect span(graph->View.PaneLeft, v.Main.Top, right - graph->View.PaneLeft + 1, v.Main.Height());
    EXPECT_TRUE(AnyPixel(span, Slot(ChipAboveFill)));
    EXPECT_TRUE(AnyPixel(span, Slot(ChipBelowFill)));
    // Columns two to five right of the cursor bar hold no above-price fill.
    EXPECT_FALSE(AnyPixel(QRect(right + 2, v.Main.Top, 4, v.Main.Height()), Slot(ChipAboveFill)))
        << "the span ends at the cursor bar";
}

} // namespace
} // namespace sorvik
