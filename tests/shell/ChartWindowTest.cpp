// The chart and multi-chart windows with the control center, against the local quote service: what they
// show, which downloads they ask for, when they repaint, and how the control center pages and switches.
#include "charts/GraphHolder.h"
#include "charts/HistoryGraph.h"
#include "charts/MinuteGraph.h"
#include "charts/PricePanelGraph.h"
#include "charts/fmGraph.h"
#include "charts/fmMultiGraph.h"
#include "chartmath/FigureStore.h"
#include "charts/DrawCenter.h"
#include "charts/FigureDrawObject.h"
#include "comm/Config.h"
#include "shell/ControlCenter.h"
#include "support/ChartStand.h"
#include "support/Pictures.h"
#include "support/TempDir.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>

namespace sorvik {
namespace {

using namespace std::chrono_literals;

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    // The counter is not the widget's child. Qt drops the filter when the counter is destroyed, so
    // a stack-allocated counter may end first.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++Count;
        // Returning false lets the paint reach the widget, so counting changes nothing.
        return false;
    }
    int Count = 0;
};

// sendEvent delivers synchronously, so the widget has handled the move and set its cursor before
// this returns.
void MoveMouse(QWidget* widget, int x, int y) {
    QMouseEvent move(QEvent::MouseMove, QPointF(x, y), widget->mapToGlobal(QPointF(x, y)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
}

class ChartWindowTest : public test::ChartStandTest {
protected:

    // Stops early if the stand failed to build. The main chart window is shown at 800×600, while
    // the multi-chart window is sized but left hidden.
    void SetUp() override {
        ChartStandTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // The navigation and multi-chart tests need more than a handful of codes.
        ASSERT_GT(stand->center->CodeTable().Count(), 20);
        graph = std::make_unique<TfrmGraph>(nullptr, stand->center.get(), stand->params.get());
        graph->resize(800, 600);
        graph->show();
        multi = std::make_unique<TfrmMultiGraph>(nullptr, stand->center.get());
        multi->resize(800, 600);
        // The first code of kind 10 is the stock most tests open.
        stock = stand->center->CodeTable().CodesOfKind(10).front();
    }
    // The windows are destroyed before the stand whose data center and parameters they were built
    // on.
    void TearDown() override {
        multi.reset();
        graph.reset();
        stand.reset();
    }

    // The control center comes from a factory that outlives each test, so tests that set its
    // callbacks or pointers clear them again.
    TControlCenter& cc() { return TControlCenterFactory::GetControlCenter(); }
    TGraphHolder& holder() { return *graph->Holder; }
    // Waits until the data center has been quiet for a while: every download asked for has arrived.
    void Settle() {
        // At most 100 quiet checks of 300 ms each. A round in which neither arrivals nor requests
        // changed ends the wait.
        for (int i = 0; i < 100; ++i) {
            const std::size_t before = stand->Arrived().size();
            const std::size_t seen = stand->relay->Paths().size();
            test::ChartStand::PumpUntil([] { return false; }, 300ms);
            if (stand->Arrived().size() == before && stand->relay->Paths().size() == seen) return;
        }
    }

    std::unique_ptr<TfrmGraph> graph;
    std::unique_ptr<TfrmMultiGraph> multi;
    int32_t stock = 0;
};

TEST_F(ChartWindowTest, RegistersItsHolderAndStartsOnTheShanghaiIndex) {
    EXPECT_EQ(cc().GraphHolder(), &holder());
    EXPECT_EQ(cc().Window(TChildWindowType::cwtGraph), graph.get());
    EXPECT_EQ(cc().MultiGraph(), multi.get());
    EXPECT_EQ(holder().Code, kShanghaiIndex);
    EXPECT_EQ(stand->center->CurrentCode(), kShanghaiIndex);
    // The chart refreshes every 8 s and the multi-chart every 30 s.
    EXPECT_EQ(graph->tmrRefresh.interval(), 8000);
    EXPECT_EQ(multi->tmrRefresh.interval(), 30000);
    EXPECT_EQ(multi->windowTitle(), QStringLiteral("多股同列"));
    EXPECT_TRUE(stand->WaitForPath("min/999901.min"));
}

// Each case lists the files a chart must request and, where given, files it must not.
TEST_F(ChartWindowTest, ShowsMinuteAndKLineChartsOfAStockAndAnIndexFromWhatItRequested) {
    const std::string s = DisplayCode(stock);
    struct Case {
        int32_t code;
        uint8_t kind;
        std::vector<std::string> paths;
        std::vector<std::string> notPaths;
    };
    // Code 1399001 requests files named 399001, and an index minute chart also asks for the other
    // index's quote.
    const Case cases[] = {
        {stock, 0, {"min/" + s + ".min", "now/" + s + ".dat", "deal/" + s + ".dat"}, {}},
        {stock, 1, {"now/" + s + ".dat", "his/" + s + ".zip"}, {"min/" + s + ".min"}},
        {999901, 0, {"min/999901.min", "now/999901.dat", "now/399001.dat"}, {"deal/999901.dat"}},
        {999901, 1, {"now/999901.dat", "his/999901.zip"}, {"min/999901.min"}},
        {1399001, 0, {"min/399001.min", "now/399001.dat", "now/999901.dat"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " kind " << int(c.kind));
        // Settling and then clearing both records makes each case see only its own requests and
        // arrivals.
        Settle();
        stand->relay->Clear();
        stand->ClearArrived();
        if (c.kind == 0)
            cc().ShowMinuteChart(c.code);
        else
            cc().ShowKLineChart(c.code);
        EXPECT_EQ(holder().ChartKind, c.kind);
        EXPECT_EQ(holder().ShownCode(), c.code);
        for (const std::string& path : c.paths) EXPECT_TRUE(stand->WaitForPath(path)) << path;
        // The absent paths are checked only after settling, so a late request would still be
        // caught.
        Settle();
        for (const std::string& path : c.notPaths) EXPECT_FALSE(stand->relay->Saw(path)) << path;
        // What arrived was painted: the graphs copied it during the repaint it caused.
        if (c.kind == 0) {
            const TMinuteGraph& minutes = *holder().MinuteGraph;
            // An index's minute data lands in IndexRec, a stock's in StockRec.
            const float last = IsIndexCode(c.code) ? minutes.IndexRec.Now.Last : minutes.StockRec.Now.Last;
            EXPECT_GT(last, 0);
            EXPECT_TRUE(graph->windowTitle().startsWith(QStringLiteral("分时走势 :: ")));
        } else {
            // The K-line must hold more than 100 bars with more than 20 visible, proving the
            // history download was painted.
            EXPECT_GT(holder().HistoryGraph->KLine.Count(), 100);
            EXPECT_GT(holder().HistoryGraph->View.VisibleCount, 20);
            EXPECT_TRUE(graph->windowTitle().startsWith(QStringLiteral("历史Ｋ线 :: ")));
        }
        EXPECT_FALSE(holder().Name.isEmpty());
        EXPECT_TRUE(graph->windowTitle().endsWith(holder().Name));
    }
}

TEST_F(ChartWindowTest, RepaintsWhenDataArrivesAndNotOtherwise) {
    // The counter starts before the chart is opened, but it is reset below once the data has
    // settled.
    PaintCounter paints(graph.get());
    cc().ShowMinuteChart(stock);
    ASSERT_TRUE(stand->WaitArrived(stock, 2));
    Settle();
    ASSERT_GT(holder().MinuteGraph->StockRec.Now.Last, 0);

    paints.Count = 0;
    // Pumping with a predicate that is never true simply runs the event loop for the full 300 ms.
    test::ChartStand::PumpUntil([] { return false; }, 300ms);
    EXPECT_EQ(paints.Count, 0) << "nothing arrived, nothing to paint";

    // Moving over the panel changes the pointer, not the picture.
    MoveMouse(graph.get(), 609 + 10, 320);
    // Over the panel the pointer becomes a hand, and elsewhere it becomes an arrow. Neither move
    // may cause a paint.
    EXPECT_EQ(graph->cursor().shape(), Qt::PointingHandCursor);
    MoveMouse(graph.get(), 700, 100);
    EXPECT_EQ(graph->cursor().shape(), Qt::ArrowCursor);
    test::ChartStand::PumpUntil([] { return false; }, 200ms);
    EXPECT_EQ(paints.Count, 0);
    // Over the intraday chart the cursor line follows the mouse.
    MoveMouse(graph.get(), 300, 200);
    // Over the intraday plot, a move must lead to a paint within two seconds.
    EXPECT_TRUE(test::ChartStand::PumpUntil([&] { return paints.Count > 0; }, 2s));

    // The refresh timer's work: ask again; the answer repaints.
    Settle();
    paints.Count = 0;
    stand->ClearArrived();
    // RefreshData only sends requests, so the count stays 0 until the answer arrives and repaints.
    graph->RefreshData();
    EXPECT_EQ(paints.Count, 0) << "asking does not paint";
    ASSERT_TRUE(stand->WaitArrived(stock, 2));
    EXPECT_TRUE(test::ChartStand::PumpUntil([&] { return paints.Count > 0; }, 2s));
}

TEST_F(ChartWindowTest, NextAndPreviousStockFollowTheNavigationList) {
    stand->center->SetCurrent(stock);
    cc().ShowMinuteChart(stock);
    // The navigation list decides the order NextStock and PrevStock follow.
    const std::vector<int32_t> nav = stand->center->GetNavList();
    ASSERT_GT(nav.size(), 3u);
    // If stock is not in the list, pos equals its size and the next assertion fails.
    const auto pos = static_cast<std::size_t>(std::find(nav.begin(), nav.end(), stock) - nav.begin());
    ASSERT_LT(pos + 1, nav.size());

    Settle();
    stand->relay->Clear();
    cc().NextStock();
    EXPECT_EQ(holder().Code, nav[pos + 1]);
    EXPECT_EQ(stand->center->CurrentCode(), nav[pos + 1]);
    EXPECT_TRUE(stand->WaitForPath("min/" + DisplayCode(nav[pos + 1]) + ".min"));
    cc().PrevStock();
    EXPECT_EQ(holder().Code, stock);
    // Stepping back from the first entry wraps to the last.
    if (pos == 0) {
        cc().PrevStock();
        EXPECT_EQ(holder().Code, nav.back()) << "the list wraps round";
    }

    // On the K-line chart the next stock keeps the K-line chart.
    cc().ToggleChartKind();
    // Toggling from the minute chart gives kind 1, the K-line chart, which NextStock keeps.
    ASSERT_EQ(holder().ChartKind, 1);
    const int32_t before = stand->center->CurrentCode();
    cc().NextStock();
    EXPECT_EQ(holder().ChartKind, 1);
    EXPECT_NE(holder().Code, before);
    EXPECT_EQ(holder().Code, stand->center->CurrentCode());
    EXPECT_TRUE(stand->WaitForPath("now/" + DisplayCode(holder().Code) + ".dat"));

    // The indices page through the index list.
    cc().ShowIndex(999901, 0);
    // From an index, NextStock moves to another index.
    cc().NextStock();
    EXPECT_TRUE(IsIndexCode(holder().Code));
    EXPECT_NE(holder().Code, 999901);

    // Another window in front: only the data center's current code moves.
    cc().ShowChildWindow(TChildWindowType::cwtMultiGraph);
    // With the multi-chart window in front, NextStock moves only the data center's current code.
    const int32_t shown = holder().Code;
    cc().NextStock();
    EXPECT_EQ(holder().Code, shown);
    EXPECT_NE(stand->center->CurrentCode(), shown);
}

TEST_F(ChartWindowTest, MultiChartPagesThroughTheNavigationList) {
    std::vector<int32_t> codes = stand->center->CodeTable().CodesOfKind(10);
    ASSERT_GE(codes.size(), 10u);
    // Ten codes at four per page make three pages, the last holding two; from page 0, PrevPage
    // wraps to page 2.
    codes.resize(10);
    stand->center->SetNavList(codes, codes.front());
    multi->RefreshData();
    EXPECT_EQ(multi->CodeCount, 10);
    EXPECT_EQ(multi->Page, 0);
    multi->PrevPage();
    EXPECT_EQ(multi->Page, 2) << "the last page holds two charts";
    multi->NextPage();
    EXPECT_EQ(multi->Page, 0);
    multi->NextPage();
    multi->NextPage();
    EXPECT_EQ(multi->Page, 2);

    // The per-page count steps 4 → 9 → 16 and stays at 16. Sixteen cells make a 4×4 grid, each
    // 800/4 = 200 pixels wide.
    for (int32_t perPage : {9, 16, 16}) {
        multi->MoreCharts();
        EXPECT_EQ(multi->PerPage, perPage);
    }
    EXPECT_EQ(multi->Dim, 4);
    EXPECT_EQ(multi->CellWidth, 200);
    // Ten codes fit on one page of 16, so the page resets to 0.
    EXPECT_EQ(multi->Page, 0) << "16 per page leaves one page";
    for (int32_t perPage : {9, 4, 4}) {
        multi->FewerCharts();
        EXPECT_EQ(multi->PerPage, perPage);
    }
    EXPECT_EQ(multi->Dim, 2);

    // At four per page, codes[5] is on page 1, which holds indexes 4 to 7.
    multi->ShowPageOf(codes[5]);
    EXPECT_EQ(multi->Page, 1);
    multi->ShowPageOf(999901);
    EXPECT_EQ(multi->Page, 1) << "a code not in the list keeps the page";

    Settle();
    stand->relay->Clear();
    // Only the shown page's minute files are asked for (codes 4 to 7), plus the quotes of both
    // indexes; codes[3] and codes[8] are not.
    multi->RefreshData();
    for (std::size_t i = 4; i < 8; ++i)
        EXPECT_TRUE(stand->WaitForPath("min/" + DisplayCode(codes[i]) + ".min")) << i;
    EXPECT_TRUE(stand->WaitForPath("now/999901.dat"));
    EXPECT_TRUE(stand->WaitForPath("now/399001.dat"));
    Settle();
    EXPECT_FALSE(stand->relay->Saw("min/" + DisplayCode(codes[3]) + ".min"));
    EXPECT_FALSE(stand->relay->Saw("min/" + DisplayCode(codes[8]) + ".min"));

    // A list that fills its pages exactly has no blank page after them.
    codes.resize(8);
    // Eight codes make exactly two pages, so PrevPage from page 0 goes to page 1 with no empty
    // third page.
    stand->center->SetNavList(codes, codes.front());
    multi->RefreshData();
    multi->Page = 0;
    multi->PrevPage();
    EXPECT_EQ(multi->Page, 1);
    multi->NextPage();
    EXPECT_EQ(multi->Page, 0);
}

TEST_F(ChartWindowTest, DoubleClickingAMultiChartCellShowsItsMinuteChart) {
    std::vector<int32_t> codes = stand->center->CodeTable().CodesOfKind(10);
    codes.resize(6);
    // Six codes at the default four per page give a 2×2 grid of 400-pixel columns on the 800-pixel
    // window.
    stand->center->SetNavList(codes, codes.front());
    cc().ShowMultiGraph();
    ASSERT_EQ(cc().CurrentWindow, TChildWindowType::cwtMultiGraph);
    multi->RefreshData();
    // Pages fill column by column: the top cell of the second column is the third code.
    MoveMouse(multi.get(), 400 + 20, 20);
    // x = 420 is in the second column, and columns fill top to bottom, so its top cell is index 2.
    EXPECT_EQ(multi->CodeIndexAt(multi->MouseX, multi->MouseY), 2);
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(420, 20), multi->mapToGlobal(QPointF(420, 20)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The double-click switches to the chart window and opens the cell's minute chart as the data
    // center's current code.
    QCoreApplication::sendEvent(multi.get(), &click);
    EXPECT_EQ(cc().CurrentWindow, TChildWindowType::cwtGraph);
    EXPECT_EQ(holder().Code, codes[2]);
    EXPECT_EQ(holder().ChartKind, 0);
    EXPECT_EQ(stand->center->CurrentCode(), codes[2]);
    // Below the last code the click is clamped to it.
    MoveMouse(multi.get(), 420, 500);
    // y = 500 is the bottom cell of the second column, index 3.
    EXPECT_EQ(multi->CodeIndexAt(multi->MouseX, multi->MouseY), 3);
    multi->Page = 1;
    // On page 1 only codes 4 and 5 exist. The bottom-right cell would be index 7, so it is clamped
    // to 5.
    EXPECT_EQ(multi->CodeIndexAt(700, 500), 5);
}

TEST_F(ChartWindowTest, WindowHistoryKeepsEachWindowOnceAndGoesBackToTheChart) {
    cc().ShowChildWindow(TChildWindowType::cwtGraph);
    EXPECT_TRUE(graph->Active());
    cc().ShowChildWindow(TChildWindowType::cwtMultiGraph);
    // Showing the window already in front adds no second entry.
    cc().ShowChildWindow(TChildWindowType::cwtMultiGraph);
    EXPECT_EQ(cc().WindowHistory,
              (std::vector<TChildWindowType>{TChildWindowType::cwtGraph, TChildWindowType::cwtMultiGraph}));
    EXPECT_TRUE(multi->Active());
    EXPECT_FALSE(graph->Active());
    // Showing an earlier window moves it to the end instead of adding it twice.
    cc().ShowChildWindow(TChildWindowType::cwtGraph);
    EXPECT_EQ(cc().WindowHistory,
              (std::vector<TChildWindowType>{TChildWindowType::cwtMultiGraph, TChildWindowType::cwtGraph}));
    cc().GoBack();
    EXPECT_EQ(cc().CurrentWindow, TChildWindowType::cwtMultiGraph);
    EXPECT_EQ(cc().WindowHistory, std::vector<TChildWindowType>{TChildWindowType::cwtMultiGraph});
    // GoBack drops the last entry and shows the one before it. With one entry left, it stays on
    // it.
    cc().GoBack();
    EXPECT_EQ(cc().CurrentWindow, TChildWindowType::cwtGraph);
    EXPECT_EQ(cc().WindowHistory, std::vector<TChildWindowType>{TChildWindowType::cwtGraph});
    EXPECT_TRUE(graph->Active());
    EXPECT_FALSE(multi->Active());
    cc().GoBack();
    EXPECT_EQ(cc().CurrentWindow, TChildWindowType::cwtGraph);
    EXPECT_EQ(cc().WindowHistory, std::vector<TChildWindowType>{TChildWindowType::cwtGraph});
}

TEST_F(ChartWindowTest, ChartKindPeriodAndIndexCommands) {
    stand->center->SetCurrent(stock);
    cc().ShowMinuteChart(stock);
    // On the minute chart the period cycle changes neither the kind nor the period.
    cc().CyclePeriod();
    EXPECT_EQ(holder().ChartKind, 0) << "the period keys do nothing on the minute chart";
    EXPECT_EQ(holder().Period, 1);

    cc().ToggleChartKind();
    EXPECT_EQ(holder().ChartKind, 1);
    EXPECT_EQ(holder().Code, stock);
    // On the K-line chart the period cycles 1 → 2 → 3 → 1, and the history graph follows each
    // step.
    for (int expected : {2, 3, 1, 2}) {
        cc().CyclePeriod();
        EXPECT_EQ(holder().Period, expected);
        EXPECT_EQ(holder().HistoryGraph->PeriodKind, expected);
    }
    // From period 7, the next step goes back to 1.
    cc().SetPeriod(7);
    cc().CyclePeriod();
    EXPECT_EQ(holder().Period, 1) << "past the last minute period back to days";
    cc().ToggleChartKind();
    EXPECT_EQ(holder().ChartKind, 0);

    // The code shown stays when only the kind changes; the data center's current code is not touched.
    cc().ShowChartKind(1);
    EXPECT_EQ(holder().ChartKind, 1);
    EXPECT_EQ(holder().Code, stock);

    // ShowIndex with 4 opens the K-line chart and makes the index the current code, while 0 gives
    // the minute chart.
    cc().ShowIndex(999901, 4);
    EXPECT_EQ(holder().ChartKind, 1) << "the ticker's index opens as a K-line chart";
    EXPECT_EQ(holder().Code, 999901);
    EXPECT_EQ(stand->center->CurrentCode(), 999901);
    cc().ShowIndex(1399001, 0);
    EXPECT_EQ(holder().ChartKind, 0);
    // The argument "03" opens 999901's minute chart, and "99" also leaves 999901 shown.
    cc().ShowMarketIndexMinute("03");
    EXPECT_EQ(holder().Code, 999901);
    EXPECT_EQ(holder().ChartKind, 0);
    cc().ShowMarketIndexMinute("99");
    EXPECT_EQ(holder().Code, 999901);

    // The multi-chart window never opens on indices.
    cc().ShowMultiGraph();
    EXPECT_EQ(cc().CurrentWindow, TChildWindowType::cwtMultiGraph);
    // Opening the multi-chart window moves the current code off the index to 600000.
    EXPECT_EQ(stand->center->CurrentCode(), 600000);
    // With the multi-chart window in front, selecting an indicator leaves the chart's MACD.
    cc().SelectIndicator("KDJ");
    EXPECT_EQ(holder().HistoryGraph->TechName, "MACD") << "indicators only from the chart window";
}

TEST_F(ChartWindowTest, KLineSettingsReachTheChart) {
    stand->center->SetCurrent(stock);
    cc().ShowKLineChart(stock);
    cc().SetDisplayMode(1);
    EXPECT_EQ(holder().Layout(), THistoryGraph::kKV);
    // Choosing an indicator switches display mode 1 to the layout with an indicator pane.
    cc().SelectIndicator("KDJ");
    EXPECT_EQ(holder().HistoryGraph->TechName, "KDJ");
    EXPECT_EQ(holder().Layout(), THistoryGraph::kKVT) << "an indicator needs its pane";
    cc().SetKLineStyle(2);
    EXPECT_EQ(holder().HistoryGraph->BarKind, THistoryGraph::kCloseLine);
    // ToggleChips must invert whatever the holder had.
    const bool chips = holder().ShowChips;
    cc().ToggleChips();
    EXPECT_EQ(holder().HistoryGraph->ShowChips, !chips);
    cc().SetMAMode(2);
    EXPECT_EQ(holder().HistoryGraph->MAGroup, 2);
    cc().SetQuanDirection(1);
    EXPECT_EQ(holder().HistoryGraph->AdjustMode, 1);
    cc().ToggleQuanDirection();
    EXPECT_EQ(holder().HistoryGraph->AdjustMode, 0);
    cc().SetAutoQuan(true);
    EXPECT_TRUE(holder().HistoryGraph->AutoAdjust);
    cc().ZoomIn();
    EXPECT_EQ(holder().HistoryGraph->ZoomLevel, TGraphHolder::kDefaultZoom + 1);
    cc().SetCrossCursor(true);
    EXPECT_TRUE(holder().HistoryGraph->CrossCursor);
    // Tool 9 is out of range and gives 0. ResetKLine also clears a chosen tool.
    cc().SelectDrawTool(3);
    EXPECT_EQ(holder().DrawTool(), 3);
    cc().SelectDrawTool(9);
    EXPECT_EQ(holder().DrawTool(), 0) << "no such tool";
    cc().SelectDrawTool(4);
    // ResetKLine puts the cursor, automatic adjustment, zoom and moving-average group back to
    // their defaults.
    cc().ResetKLine();
    EXPECT_EQ(holder().DrawTool(), 0);
    EXPECT_FALSE(holder().HistoryGraph->CrossCursor);
    EXPECT_FALSE(holder().HistoryGraph->AutoAdjust);
    EXPECT_EQ(holder().HistoryGraph->ZoomLevel, TGraphHolder::kDefaultZoom);
    EXPECT_EQ(holder().HistoryGraph->MAGroup, 1);
    cc().MarkDate(20240301);
    EXPECT_EQ(stand->center->MarkedDate(), 20240301);

    // A right click on the chart window resets the K-line chart too.
    cc().SetCrossCursor(true);
    // A right-button release on the window resets the K-line chart just as ResetKLine does.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(100, 100), graph->mapToGlobal(QPointF(100, 100)),
                        Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(graph.get(), &release);
    EXPECT_FALSE(holder().HistoryGraph->CrossCursor);
}

TEST_F(ChartWindowTest, DrawsFiguresWithTheMouseWithoutRepaintingTheChart) {
    // Waits for more than 100 bars so the plot area in DrawInfo is laid out from real data.
    cc().ShowKLineChart(stock);
    ASSERT_TRUE(test::ChartStand::PumpUntil([&] { return holder().HistoryGraph->KLine.Count() > 100; }, 10s));
    // Every download arrived: no data notice repaints the chart during the drag below.
    Settle();
    // A synchronous paint fills DrawInfo and the frame before the drag starts.
    graph->repaint();
    const TKLineDrawInfoObj& info = holder().HistoryGraph->DrawInfo;
    const QPoint mid((info.PlotLeft + info.PlotRight) / 2, (info.PlotTop + info.PlotBottom) / 2);
    auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButton button) {
        // A release reports no buttons held; a press or move reports the button given.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent e(type, QPointF(at), graph->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(graph.get(), &e);
        // Events are processed after each step, so any repaint a step posts would run and change
        // the caption.
        test::ChartStand::PumpEvents();
    };
    TBaseDrawObject& lines = holder().HistoryGraph->DrawCenter.Object(TDrawCenter::kLine);

    // The chart before drawing, kept to count how much yellow the figure adds.
    const QImage chart = graph->Frame().copy();
    cc().SelectDrawTool(TDrawCenter::kLine);
    // A full paint sets the caption: while it stays, the drag only showed the kept picture.
    graph->setWindowTitle(QStringLiteral("unchanged"));
    // Dragging between points 80 pixels left and up and 80 right and down of the plot's centre, in
    // eight steps.
    const QPoint a = mid - QPoint(80, 30), b = mid + QPoint(80, 30);
    mouse(QEvent::MouseMove, a, Qt::NoButton);
    EXPECT_EQ(graph->cursor().shape(), Qt::CrossCursor);
    mouse(QEvent::MouseButtonPress, a, Qt::LeftButton);
    for (int k = 1; k <= 8; ++k) mouse(QEvent::MouseMove, a + (b - a) * k / 8, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, b, Qt::LeftButton);
    EXPECT_EQ(graph->windowTitle(), QStringLiteral("unchanged"));
    ASSERT_EQ(lines.ItemCount(), 1);
    // Finishing a line returns the tool to select mode.
    EXPECT_EQ(holder().DrawTool(), TDrawCenter::kSelect);
    const QImage drawn = graph->Frame().copy();
    graph->repaint();
    // After the figure is drawn, the frame must match a full repaint exactly.
    EXPECT_TRUE(drawn == graph->Frame()) << "what the drag left equals a full paint";

    // The picture export and Ctrl+C give the window's picture at its pixel ratio, figure included.
    test::TempDir out;
    const QString file = QString::fromStdString(out.File("chart.png"));
    ASSERT_TRUE(graph->SavePicture(file));
    const QImage saved(file);
    // The image is the widget size times the pixel ratio; for example, 800×600 at ratio 2 gives
    // 1600×1200.
    EXPECT_EQ(saved.size(), graph->size() * graph->devicePixelRatioF());
    EXPECT_TRUE(saved.convertToFormat(QImage::Format_RGB32) == drawn);
    const QRgb yellow = qRgb(0xFF, 0xFF, 0x00); // blue not-exclusive-or over the black chart
    // The saved picture must hold more than 100 yellow pixels beyond those the bare chart had.
    EXPECT_GT(test::CountColor(saved, yellow), test::CountColor(chart, yellow) + 100);
    QGuiApplication::clipboard()->clear();
    // Ctrl+C must put the same image on the clipboard.
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QCoreApplication::sendEvent(graph.get(), &copy);
    EXPECT_TRUE(QGuiApplication::clipboard()->image() == saved.convertToFormat(QImage::Format_RGB32));

    // The pointer over the figure, then select it and delete it with the Delete key.
    mouse(QEvent::MouseMove, mid, Qt::NoButton);
    // Over the line's middle the pointer shows a move cursor, and at its end a hand.
    EXPECT_EQ(graph->cursor().shape(), Qt::SizeAllCursor);
    mouse(QEvent::MouseMove, b, Qt::NoButton);
    EXPECT_EQ(graph->cursor().shape(), Qt::PointingHandCursor);
    mouse(QEvent::MouseButtonPress, mid, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, mid, Qt::LeftButton);
    ASSERT_EQ(lines.SelIndex, 0);
    // DeleteKey takes the key by reference, so it needs a variable.
    uint16_t del = VK_DELETE;
    cc().DeleteKey(del, TShiftState{});
    EXPECT_EQ(lines.ItemCount(), 0);

    // A right click throws every figure away and ends drawing.
    cc().SelectDrawTool(TDrawCenter::kGold);
    mouse(QEvent::MouseMove, mid, Qt::NoButton);
    mouse(QEvent::MouseButtonPress, mid, Qt::LeftButton);
    mouse(QEvent::MouseMove, mid + QPoint(0, 40), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, mid + QPoint(0, 40), Qt::LeftButton);
    ASSERT_EQ(holder().HistoryGraph->DrawCenter.Object(TDrawCenter::kGold).ItemCount(), 1);
    // A right-button release empties every stock's gold figures and drops the drawing tool.
    mouse(QEvent::MouseButtonRelease, mid, Qt::RightButton);
    EXPECT_EQ(holder().HistoryGraph->DrawCenter.Object(TDrawCenter::kGold).StockCount(), 0);
    EXPECT_EQ(holder().DrawTool(), 0);
}

TEST_F(ChartWindowTest, RememberedFiguresSurviveARestartAndResetAsksFirst) {
    std::vector<QString> messages, questions;
    bool agree = false;
    // These handlers capture locals by reference, so they are cleared before the test ends.
    cc().OnMessage = [&](const QString& text, bool) { messages.push_back(text); };
    cc().OnConfirm = [&](const QString& text) {
        questions.push_back(text);
        return agree;
    };
    // The shared control center reads SaveDrawings through this Config.
    cc().Config = stand->config.get();
    stand->config->SaveDrawings = true;
    // A damaged database is set aside with a message; the new one works.
    stand->dir.Write("data/sys/figures.db", std::string(2048, '\x33'));
    // A figure file of arbitrary bytes must be set aside with one message, leaving a working
    // store.
    cc().ApplySaveDrawings();
    ASSERT_TRUE(cc().FigureStore);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("画线数据库已损坏")));

    auto showStock = [&] {
        cc().ShowKLineChart(stock);
        // A window shown a moment ago paints once the platform has exposed it.
        ASSERT_TRUE(test::ChartStand::PumpUntil(
            [&] {
                // Asks for a paint on each poll. The wait ends only when the history is in and the
                // view reports a valid window.
                graph->update();
                return holder().HistoryGraph->KLine.Count() > 100 && holder().HistoryGraph->View.WindowValid();
            },
            10s));
    };
    showStock();
    const TKLineDrawInfoObj& info = holder().HistoryGraph->DrawInfo;
    // The drawing starts from the centre of the plot area the last paint laid out.
    const QPoint mid((info.PlotLeft + info.PlotRight) / 2, (info.PlotTop + info.PlotBottom) / 2);
    auto mouse = [&](QEvent::Type type, QPoint at) {
        QMouseEvent e(type, QPointF(at), graph->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(graph.get(), &e);
    };
    cc().SelectDrawTool(TDrawCenter::kChannel);
    mouse(QEvent::MouseButtonPress, mid);
    mouse(QEvent::MouseMove, mid + QPoint(90, -20));
    mouse(QEvent::MouseButtonRelease, mid + QPoint(90, -20));
    auto channels = [&]() -> TDrawPLineObj& {
        return static_cast<TDrawPLineObj&>(holder().HistoryGraph->DrawCenter.Object(TDrawCenter::kChannel));
    };
    ASSERT_EQ(channels().ItemCount(), 1);
    // Copied by value, so it survives the window being destroyed below.
    const TChannelFigure drawn = channels().Item(0);
    // The store already has the figure, written when the drag ended.
    EXPECT_TRUE(cc().FigureStore->HasFigures()) << "written when the figure was finished";

    // A restart: a new chart window and a new store over the same file.
    graph.reset();
    // Both the window and the store are rebuilt over the same file, and ApplySaveDrawings reopens
    // it.
    cc().FigureStore.reset();
    graph = std::make_unique<TfrmGraph>(nullptr, stand->center.get(), stand->params.get());
    graph->resize(800, 600);
    graph->show();
    cc().ApplySaveDrawings();
    showStock();
    ASSERT_EQ(channels().ItemCount(), 1);
    // Older history may have arrived meanwhile: the points stand on the same days, not the same indexes.
    const TChannelFigure& back = channels().Item(0);
    // The anchors are kept by date, so after reloading each index must point at the same day as
    // before and the index span must be unchanged.
    const PLongwordArray& dates = holder().HistoryGraph->KLine.Shown.Dates;
    ASSERT_NE(drawn.Anchor1.Date, 0u);
    EXPECT_EQ(back.Anchor1.Date, drawn.Anchor1.Date);
    EXPECT_EQ(back.Anchor2.Date, drawn.Anchor2.Date);
    EXPECT_EQ(dates[static_cast<std::size_t>(back.Index1)], drawn.Anchor1.Date);
    EXPECT_EQ(dates[static_cast<std::size_t>(back.Index2)], drawn.Anchor2.Date);
    EXPECT_EQ(back.Index2 - back.Index1, drawn.Index2 - drawn.Index1);
    EXPECT_EQ(back.Price2, drawn.Price2);

    // 复位 asks before erasing remembered figures: declined, they stay; agreed, they go.
    cc().ResetKLine();
    // Declining leaves both the figure and the store untouched. Agreeing clears both, and the
    // question is asked again.
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(channels().ItemCount(), 1);
    EXPECT_TRUE(cc().FigureStore->HasFigures());
    agree = true;
    cc().ResetKLine();
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_EQ(channels().StockCount(), 0);
    EXPECT_FALSE(cc().FigureStore->HasFigures());

    // The control center outlives the test, so every pointer and handler set here is cleared.
    cc().Config = nullptr;
    cc().OnMessage = nullptr;
    cc().OnConfirm = nullptr;
    cc().FigureStore.reset();
}

TEST_F(ChartWindowTest, KeysReachTheControlCenterButNotFromAnEditBox) {
    std::vector<uint16_t> keys;
    cc().OnKeyDown = [&](uint16_t& key, TShiftState) { keys.push_back(key); };
    // Tab shows or hides the panel: it must not move the focus instead.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    // Tab sent to the window reaches OnKeyDown as VK_TAB.
    QCoreApplication::sendEvent(graph.get(), &tab);
    EXPECT_EQ(keys, std::vector<uint16_t>{VK_TAB});
    // A key the text tool's editor does not use comes up to the window, which leaves it alone.
    auto* edit = new QLineEdit(graph.get());
    edit->show();
    edit->setFocus();
    QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    // F5 sent to the focused edit box does not reach the control center.
    QCoreApplication::sendEvent(edit, &f5);
    EXPECT_EQ(keys.size(), 1u);
    // The edit is the window's child. Deleting it also removes it from the window.
    delete edit;
    QCoreApplication::sendEvent(graph.get(), &f5);
    // Sent to the window itself, F5 arrives as VK_F1 + 4.
    EXPECT_EQ(keys, (std::vector<uint16_t>{VK_TAB, uint16_t(VK_F1 + 4)}));
    cc().OnKeyDown = nullptr;
}

// The main window's bars as the control center reaches them: typed items and boxes, the toolbars and
// the stack of child windows.
class BarsStandIn : public QWidget, public IMainWindow {
public:
    // Slots left unfilled are null, because the arrays are value-initialized.
    QAction* Item(TMainItem item) const override { return items[static_cast<std::size_t>(item)]; }
    QComboBox* Combo(TMainCombo combo) const override { return combos[static_cast<std::size_t>(combo)]; }
    // Bar 1 is the system toolbar and bar 2 the technical one; any other index gives null.
    QWidget* Bar(int index) const override { return index == 1 ? system : index == 2 ? tech : nullptr; }
    QStackedWidget* ChildStack() const override { return stack; }
    void SetSystemCheckRunning(bool) override {}
    void GroupListFilled() override {}
    void NewReportArrived() override {}
    void FillIndicators() override {}

    std::array<QAction*, kMainItemCount> items{};
    std::array<QComboBox*, kMainComboCount> combos{};
    // The stack and both toolbars are children of this widget and are deleted with it.
    QStackedWidget* stack = new QStackedWidget(this);
    QToolBar* tech = new QToolBar(QStringLiteral("技术分析工具条"), this);
    QToolBar* system = new QToolBar(QStringLiteral("系统工具条"), this);
};

TEST_F(ChartWindowTest, BarItemsAndTheWindowStackFollowTheWindowInFront) {
    using enum TMainItem;
    BarsStandIn main;
    QStackedWidget* stack = main.stack;
    QToolBar* tech = main.tech;
    QToolBar* system = main.system;
    // Each item is a checkable QAction placed in its slot, so check and enable states can be read
    // back.
    auto action = [&](TMainItem name) {
        auto* a = new QAction(&main);
        a->setCheckable(true);
        main.items[static_cast<std::size_t>(name)] = a;
        return a;
    };
    // Each combo gets rows 0..rows−1, so the index the control center sets can be read directly.
    auto combo = [&](TMainCombo name, int rows) {
        auto* c = new QComboBox(tech);
        for (int i = 0; i < rows; ++i) c->addItem(QString::number(i));
        main.combos[static_cast<std::size_t>(name)] = c;
        return c;
    };
    // Only these items and btnQuanDirection are filled in; the others stay null.
    for (TMainItem name : {btnMinute, btnKLine, btnMultiGraph, btnChips, btnAutoQuan, btnCrossCursor,
                           btnDrawLine, mnuHistory_Period_Week, mnuHistory_Chips, mnuHistory_Quans,
                           mnuHistory_DayLine, mnuRealTime_Stock, mnuHistory_DisplayMode_KVT})
        action(name);
    QAction* quan = action(btnQuanDirection);
    quan->setText(QStringLiteral("向上复权"));
    QComboBox* periods = combo(TMainCombo::btnPeriods, 3);
    QComboBox* modes = combo(TMainCombo::btnKLineDisplayMode, 5);
    int periodSignals = 0;
    // Counts index-change signals, to check that the control center moves the combo without
    // emitting them.
    QObject::connect(periods, &QComboBox::currentIndexChanged, [&] { ++periodSignals; });
    // The windows move into the stack; the test still owns them.
    graph->setParent(stack);
    // The stack becomes the windows' parent, but the unique_ptrs still own them. They are detached
    // again at the end so that destroying this local main does not delete them too.
    multi->setParent(stack);
    stack->addWidget(graph.get());
    stack->addWidget(multi.get());
    main.show();
    // The control center reaches the bars through these pointers. They are cleared at the end
    // because main is a local.
    cc().MainForm = &main;
    cc().Main = &main;
    const auto item = [&](TMainItem name) { return main.Item(name); };

    stand->center->SetCurrent(stock);
    cc().ShowKLineChart(stock);
    EXPECT_TRUE(cc().KLineToolsEnabled);
    EXPECT_TRUE(item(btnKLine)->isChecked());
    EXPECT_TRUE(item(btnChips)->isEnabled());
    EXPECT_TRUE(periods->isEnabled());
    EXPECT_TRUE(item(mnuRealTime_Stock)->isEnabled());
    EXPECT_FALSE(item(mnuHistory_DayLine)->isEnabled());
    // Period 2 selects row 1 and checks the weekly menu item, with no signal counted.
    cc().SetPeriod(2);
    EXPECT_EQ(periods->currentIndex(), 1);
    EXPECT_EQ(periodSignals, 0) << "the combo follows without running its command again";
    EXPECT_TRUE(item(mnuHistory_Period_Week)->isChecked());
    // Display mode 0 selects row 1 of the mode combo.
    cc().SetDisplayMode(0);
    EXPECT_EQ(modes->currentIndex(), 1);
    EXPECT_TRUE(item(mnuHistory_DisplayMode_KVT)->isChecked());
    // Toggling the adjustment direction relabels its action.
    cc().ToggleQuanDirection();
    EXPECT_EQ(quan->text(), QStringLiteral("向下复权"));
    cc().SelectDrawTool(2);
    EXPECT_TRUE(item(btnDrawLine)->isChecked());
    cc().SelectDrawTool(0);
    EXPECT_FALSE(item(btnDrawLine)->isChecked());

    // An index's K-line chart has no chips; the next stock gets them back.
    cc().ShowIndex(999901, 1);
    // An index's K-line chart disables chips and ex-rights. Showing the stock's chart again
    // enables them.
    EXPECT_FALSE(item(btnChips)->isEnabled());
    EXPECT_FALSE(item(mnuHistory_Quans)->isEnabled()) << "an index has no ex-rights";
    cc().ShowKLineChart(stock);
    stand->center->SetCurrent(stock);
    cc().ShowChildWindow(TChildWindowType::cwtGraph);
    EXPECT_TRUE(item(btnChips)->isEnabled());
    EXPECT_TRUE(item(mnuHistory_Quans)->isEnabled());

    // On the minute chart the K-line tools and period combo are disabled, and the day-line item is
    // enabled.
    cc().ShowMinuteChart(stock);
    EXPECT_FALSE(cc().KLineToolsEnabled);
    EXPECT_FALSE(periods->isEnabled());
    EXPECT_TRUE(item(btnMinute)->isChecked());
    EXPECT_TRUE(item(mnuHistory_DayLine)->isEnabled());

    cc().ShowChildWindow(TChildWindowType::cwtMultiGraph);
    EXPECT_EQ(stack->currentWidget(), multi.get());
    EXPECT_TRUE(item(btnMultiGraph)->isChecked());
    // The account window hides both toolbars. GoBack shows them again and leaves updates enabled
    // on the main window.
    cc().ShowChildWindow(TChildWindowType::cwtAccount);
    EXPECT_TRUE(cc().AccountToolbarsHidden);
    EXPECT_FALSE(tech->isVisible());
    EXPECT_FALSE(system->isVisible());
    cc().GoBack();
    EXPECT_EQ(cc().CurrentWindow, TChildWindowType::cwtMultiGraph);
    EXPECT_TRUE(tech->isVisible());
    EXPECT_TRUE(system->isVisible());
    EXPECT_TRUE(main.updatesEnabled());

    cc().MainForm = nullptr;
    cc().Main = nullptr;
    // The windows leave the stack and lose their parent before main is destroyed, so only the
    // fixture deletes them.
    stack->removeWidget(graph.get());
    stack->removeWidget(multi.get());
    graph->setParent(nullptr);
    multi->setParent(nullptr);
}

} // namespace
} // namespace sorvik
