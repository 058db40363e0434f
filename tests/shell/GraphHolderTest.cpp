// The graph holder without a server: layout of the panel and the charts, what a mouse event or key does
// to the chart shown, and which events ask for a repaint.
#include "charts/GraphHolder.h"
#include "charts/HistoryGraph.h"
#include "charts/MinuteGraph.h"
#include "charts/PricePanelGraph.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace sorvik {
namespace {

// Each test gets its own TTechParam, read from a copy of the source tree's techparam.xml; when
// SORVIK_SOURCE_DIR is unset, the current folder is used.
class GraphHolderTest : public testing::Test {
protected:
    GraphHolderTest() {
        const char* source = std::getenv("SORVIK_SOURCE_DIR");
        std::filesystem::copy_file(std::string(source ? source : ".") + "/data/sys/techparam.xml",
                                   dir_.Path() / "techparam.xml");
        params_ = std::make_unique<TTechParam>(dir_.Path().string() + "/");
        holder = std::make_unique<TGraphHolder>(nullptr, params_.get());
        holder->Init(kShanghaiIndex);
        // The 800 by 600 bounds are what the layout numbers in the tests below are derived from.
        holder->SetBounds(QRect(0, 0, 800, 600));
    }

    // The declaration order matters: members are destroyed in reverse, so holder goes first, while
    // params_, whose raw pointer it holds, is still alive, and dir_ is removed last.
    test::TempDir dir_;
    std::unique_ptr<TTechParam> params_;

protected:
    std::unique_ptr<TGraphHolder> holder;
};

TEST_F(GraphHolderTest, StartsAsIntradayChartOfTheShanghaiIndexWithMacdAndChips) {
    EXPECT_EQ(holder->ChartKind, 0);
    EXPECT_EQ(holder->Period, 1);
    EXPECT_TRUE(holder->PanelShown);
    EXPECT_TRUE(holder->ShowChips);
    EXPECT_TRUE(holder->HistoryGraph->ShowChips);
    EXPECT_EQ(holder->HistoryGraph->TechName, "MACD");
    EXPECT_EQ(holder->DrawTool(), 0);
    EXPECT_EQ(holder->ShownCode(), kShanghaiIndex);
}

TEST_F(GraphHolderTest, PanelTakesTheRightColumnAndHidingItWidensTheCharts) {
    const TPricePanelGraph& panel = *holder->PricePanel;
    // Within 800 pixels, the panel spans 609 to 800 and the charts end at 608, one pixel left of
    // it.
    EXPECT_EQ(panel.Left, 609);
    EXPECT_EQ(panel.Right, 800);
    EXPECT_EQ(panel.Top, 0);
    EXPECT_EQ(panel.Bottom, 599);
    for (const TBaseGraph* chart : {static_cast<const TBaseGraph*>(holder->MinuteGraph.get()),
                                    static_cast<const TBaseGraph*>(holder->HistoryGraph.get())}) {
        EXPECT_EQ(chart->Left, 0);
        EXPECT_EQ(chart->Right, 608);
        EXPECT_EQ(chart->Bottom, 600);
    }
    // With the panel hidden, both charts take the full width of 800; showing it again brings them
    // back to 608.
    holder->SetPanelShown(false);
    EXPECT_EQ(holder->MinuteGraph->Right, 800);
    EXPECT_EQ(holder->HistoryGraph->Right, 800);
    holder->SetPanelShown(true);
    EXPECT_EQ(holder->HistoryGraph->Right, 608);
}

TEST_F(GraphHolderTest, ShowingTheCodeAlreadyShownKeepsTheChartState) {
    holder->MinuteGraph->CursorOn = true;
    holder->MinuteGraph->CursorIndex = 57;
    // Showing the same code again is a no-op for the cursor; a new code sets Code on all three
    // graphs and records the old one as PreviousCode.
    holder->ShowCode(kShanghaiIndex);
    EXPECT_TRUE(holder->MinuteGraph->CursorOn);
    EXPECT_EQ(holder->MinuteGraph->CursorIndex, 57);

    holder->ShowCode(1000001);
    EXPECT_EQ(holder->Code, 1000001);
    for (const TBaseGraph* graph : {static_cast<const TBaseGraph*>(holder->PricePanel.get()),
                                    static_cast<const TBaseGraph*>(holder->MinuteGraph.get()),
                                    static_cast<const TBaseGraph*>(holder->HistoryGraph.get())}) {
        EXPECT_EQ(graph->Code, 1000001);
        EXPECT_EQ(graph->PreviousCode, kShanghaiIndex);
    }
}

TEST_F(GraphHolderTest, PeriodChangesOnlyOnTheKLineChart) {
    // On the intraday chart (ChartKind 0) a period change is ignored; SetIndicator switches to the
    // K-line chart, where it applies.
    holder->SetPeriod(2);
    EXPECT_EQ(holder->Period, 1);
    EXPECT_EQ(holder->HistoryGraph->PeriodKind, 1);
    holder->SetIndicator("KDJ");
    EXPECT_EQ(holder->ChartKind, 1);
    EXPECT_EQ(holder->HistoryGraph->TechName, "KDJ");
    holder->SetPeriod(2);
    EXPECT_EQ(holder->Period, 2);
    EXPECT_EQ(holder->HistoryGraph->PeriodKind, 2);
    EXPECT_EQ(holder->ShownCode(), holder->HistoryGraph->Code);
}

TEST_F(GraphHolderTest, EscapeHidesTheIntradayCursorOnceThenCancelsNothing) {
    // With no cursor, a step left turns it on at index 241. CancelTransient returns false while it
    // still had something to cancel, and true once nothing is left.
    holder->StepLeft(0);
    EXPECT_TRUE(holder->MinuteGraph->CursorOn);
    EXPECT_EQ(holder->MinuteGraph->CursorIndex, 241);
    EXPECT_FALSE(holder->CancelTransient());
    EXPECT_FALSE(holder->MinuteGraph->CursorOn);
    EXPECT_TRUE(holder->CancelTransient());
}

TEST_F(GraphHolderTest, EscapeOnTheKLineChartDropsTheDrawingToolAndTheCursor) {
    // On the K-line chart, one cancel clears both the drawing tool and the cursor together.
    holder->SetChartKind(1);
    holder->SetDrawTool(2);
    holder->HistoryGraph->CursorOn = true;
    EXPECT_FALSE(holder->CancelTransient());
    EXPECT_EQ(holder->DrawTool(), 0);
    EXPECT_FALSE(holder->HistoryGraph->CursorOn);
    EXPECT_TRUE(holder->CancelTransient());
}

TEST_F(GraphHolderTest, IntradayKeysMoveTheCursor) {
    holder->KeyHome();
    EXPECT_TRUE(holder->MinuteGraph->CursorOn);
    EXPECT_EQ(holder->MinuteGraph->CursorIndex, 0);
    holder->StepRight(0);
    EXPECT_EQ(holder->MinuteGraph->CursorIndex, 1);
    // The Ctrl step moves from 1 back to 0.
    holder->StepLeft(ssCtrl);
    EXPECT_EQ(holder->MinuteGraph->CursorIndex, 0);
    // Zooming is a K-line matter.
    const int zoom = holder->HistoryGraph->ZoomLevel;
    // Zoom is ignored on the intraday chart; on the K-line chart each step moves the level by one,
    // so two outs from zoom+1 land on zoom-1, and ResetView restores the starting level.
    holder->ZoomIn();
    EXPECT_EQ(holder->HistoryGraph->ZoomLevel, zoom);
    holder->SetChartKind(1);
    holder->ZoomIn();
    EXPECT_EQ(holder->HistoryGraph->ZoomLevel, zoom + 1);
    holder->ZoomOut();
    holder->ZoomOut();
    EXPECT_EQ(holder->HistoryGraph->ZoomLevel, zoom - 1);
    holder->ResetView();
    EXPECT_EQ(holder->HistoryGraph->ZoomLevel, zoom);
}

TEST_F(GraphHolderTest, ClickingAPanelTabTurnsThePageAndAsksForARepaint) {
    // The tabs sit at rows 317..331, 37 pixels each from the panel's left edge.
    holder->MouseDown(nullptr, Qt::LeftButton, Qt::NoModifier, 609 + 50, 320);
    EXPECT_EQ(holder->PricePanel->Page, 1);
    EXPECT_TRUE(holder->NeedsRepaint);
    // The press position is recorded as DownX.
    EXPECT_EQ(holder->DownX, 659);
    holder->MouseDown(nullptr, Qt::LeftButton, Qt::NoModifier, 609 + 90, 320);
    EXPECT_EQ(holder->PricePanel->Page, 2);
    // Insert and Delete page through the panel, both ways round.
    holder->KeyInsert();
    EXPECT_EQ(holder->PricePanel->Page, 0);
    holder->KeyDelete();
    EXPECT_EQ(holder->PricePanel->Page, 2);
    holder->SetPanelShown(false);
    holder->KeyInsert();
    EXPECT_EQ(holder->PricePanel->Page, 2);
}

TEST_F(GraphHolderTest, PointerAndRepaintFollowWhatIsUnderTheMouse) {
    struct Case {
        const char* what;
        uint8_t kind;
        int x, y;
        int16_t pointer;
        bool repaint;
    };
    const Case cases[] = {
        {"panel tab", 0, 609 + 10, 320, psHandPoint, false},
        {"panel rows", 0, 700, 100, psDefault, false},
        {"intraday chart", 0, 300, 200, psDefault, true},
        {"idle K-line chart without cross cursor", 1, 300, 200, psDefault, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        holder->SetChartKind(c.kind);
        // Both outputs are reset before each move, so what is checked comes from this move alone;
        // MoveX is recorded on every move.
        holder->PointerShape = psVSplit;
        holder->NeedsRepaint = false;
        holder->MouseMove(nullptr, Qt::NoModifier, c.x, c.y);
        EXPECT_EQ(holder->PointerShape, c.pointer);
        EXPECT_EQ(holder->NeedsRepaint, c.repaint);
        EXPECT_EQ(holder->MoveX, c.x);
    }
    // Over the intraday chart's value box the pointer offers to drag it.
    holder->SetChartKind(0);
    // With the value box placed at 100,100, the point 120,150 falls over it.
    holder->MinuteGraph->BoxX = 100;
    holder->MinuteGraph->BoxY = 100;
    holder->MouseMove(nullptr, Qt::NoModifier, 120, 150);
    EXPECT_EQ(holder->PointerShape, psHandPoint);
    // With the cross cursor every move over the K-line chart repaints.
    holder->SetChartKind(1);
    // Unlike the idle case above, turning on the cross cursor makes every move repaint.
    holder->SetCrossCursor(true);
    holder->NeedsRepaint = false;
    holder->MouseMove(nullptr, Qt::NoModifier, 300, 200);
    EXPECT_TRUE(holder->NeedsRepaint);
}

TEST_F(GraphHolderTest, PointerIdsMapToQtShapes) {
    EXPECT_EQ(CursorShapeOf(psDefault), Qt::ArrowCursor);
    EXPECT_EQ(CursorShapeOf(psHandPoint), Qt::PointingHandCursor);
    EXPECT_EQ(CursorShapeOf(psVSplit), Qt::SplitVCursor);
    EXPECT_EQ(CursorShapeOf(psSizeAll), Qt::SizeAllCursor);
    EXPECT_EQ(CursorShapeOf(psCross), Qt::CrossCursor);
    // An unknown id falls back to the arrow.
    EXPECT_EQ(CursorShapeOf(-7), Qt::ArrowCursor);
}

TEST_F(GraphHolderTest, DoubleClickOnThePanelPages) {
    struct Case {
        uint8_t page;
        int32_t code;
        bool deals;
        int32_t shown;
    };
    // The market page of a Shenzhen stock switches to the Shenzhen index; of a Shanghai one to Shanghai.
    const Case cases[] = {{0, 1000001, true, 1000001},
                          {1, 1000001, false, 1000001},
                          {2, 1000001, false, kShenzhenIndex},
                          {2, 600000, false, kShanghaiIndex}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << int(c.page) << " code " << c.code);
        holder->ShowCode(c.code);
        holder->SetChartKind(1);
        holder->PricePanel->Page = c.page;
        // Page 0 opens the deals and stays on the K-line chart without a repaint. Pages 1 and 2
        // switch to the intraday chart and repaint, and page 2 also replaces the code with its
        // market's index. Every case clears MarkerIndex to -1.
        holder->DblClick(nullptr, 700, 400);
        EXPECT_EQ(holder->OpenDeals, c.deals);
        EXPECT_EQ(holder->NeedsRepaint, !c.deals);
        EXPECT_EQ(holder->ChartKind, c.deals ? 1 : 0);
        EXPECT_EQ(holder->Code, c.shown);
        EXPECT_EQ(holder->MarkerIndex, -1);
    }
    // Outside the panel the intraday chart has nothing to open.
    holder->SetChartKind(0);
    holder->DblClick(nullptr, 300, 200);
    // None of the four outcome flags may be set.
    EXPECT_FALSE(holder->OpenDeals || holder->NeedsRepaint || holder->MarkerHit || holder->LegendHit);
}

TEST_F(GraphHolderTest, MouseUpAlwaysAsksForARepaint) {
    holder->MinuteGraph->Dragging = true;
    // Releasing the button ends the drag and always asks for a repaint.
    holder->MouseUp(nullptr, Qt::LeftButton, Qt::NoModifier, 10, 10);
    EXPECT_FALSE(holder->MinuteGraph->Dragging);
    EXPECT_TRUE(holder->NeedsRepaint);
}

} // namespace
} // namespace sorvik
