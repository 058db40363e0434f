// The remembered session through the main window: closing writes where the user was, and showing that
// session again puts the security, its K-line period, indicator, display mode and zoom, the grid's tab and
// sort, and the colour theme back.
#include "charts/GraphHolder.h"
#include "charts/HistoryGraph.h"
#include "shell/GridModel.h"
#include "shell/fmGrid.h"
#include "support/MainStand.h"

#include <gtest/gtest.h>

#include <QTableView>

#include <filesystem>

namespace sorvik::test {
namespace {

TEST(Session, RestartComesBackWhereTheUserLeft) {
    QuotedProcess q(MainMarketArgs());
    MainStand s(&q);
    s.LoginAs("demo", "demo");
    ASSERT_TRUE(s.config->LoggedIn());
    TControlCenter& c = s.Cc();

    c.ShowGridTab(2, true);
    s.grid->dxGrid->sortByColumn(TGridModel::kCodeColumn, Qt::DescendingOrder);
    c.SetColorTheme(2);
    c.StockChosen(600000); // as the keyboard wizard opens a stock
    c.SetPeriod(2);
    c.SelectIndicator("KDJ");
    c.SetDisplayMode(3);
    c.ZoomIn();
    c.ZoomIn();
    Pump();
    const int zoom = s.graph->Holder->HistoryGraph->ZoomLevel;
    ASSERT_EQ(zoom, TGraphHolder::kDefaultZoom + 2);

    // Closing writes the session beside config.xml.
    const std::string file = s.main->SessionFile();
    std::filesystem::remove(file);
    s.main->OnConfirmExit = [] { return true; };
    EXPECT_TRUE(s.main->close());
    const TSessionState saved = TSessionFile::Read(file);
    EXPECT_EQ(saved.Code, 600000);
    EXPECT_EQ(saved.FrontWindow, static_cast<int>(TChildWindowType::cwtGraph));

    // Another start on the same data root: everything moved elsewhere first, then the session shown.
    c.SetColorTheme(0);
    c.ShowIndex(kShanghaiIndex, 0);
    c.ShowGridTab(0, false);
    c.ShowChildWindow(TChildWindowType::cwtGrid);
    s.graph->Holder->HistoryGraph->ZoomLevel = TGraphHolder::kDefaultZoom;
    s.main->ShowSession(TSessionFile::Read(file));
    Pump();

    EXPECT_EQ(c.CurrentWindow, TChildWindowType::cwtGraph);
    EXPECT_EQ(s.center->CurrentCode(), 600000);
    EXPECT_EQ(s.graph->Holder->Code, 600000);
    EXPECT_EQ(s.graph->Holder->ChartKind, 1);
    EXPECT_EQ(s.graph->Holder->Period, 2);
    EXPECT_EQ(s.graph->Holder->Indicator(), "KDJ");
    EXPECT_EQ(s.graph->Holder->Layout(), 3);
    EXPECT_EQ(s.graph->Holder->HistoryGraph->ZoomLevel, zoom);
    EXPECT_EQ(c.ColorTheme->ThemeIndex(), 2);
    EXPECT_EQ(s.grid->CurrentTab(), 2);
    const auto* model = dynamic_cast<const TGridModel*>(s.grid->dxGrid->model());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->SortColumn(), TGridModel::kCodeColumn);
    EXPECT_EQ(model->SortOrder(), Qt::DescendingOrder);
}

TEST(Session, StaleValuesAreSkipped) {
    MainStand s(nullptr);
    TSessionState stale;
    stale.Code = 600999;        // not in this data root's code table
    stale.Indicator = "NOSUCH"; // no such indicator
    stale.FrontWindow = static_cast<int>(TChildWindowType::cwtAccount);
    stale.ChartKind = 0;
    const int32_t before = s.center->CurrentCode();
    const std::string indicator = s.graph->Holder->Indicator();
    s.main->ShowSession(stale);
    Pump();
    EXPECT_EQ(s.center->CurrentCode(), before);
    EXPECT_EQ(s.graph->Holder->Indicator(), indicator);
    EXPECT_EQ(s.Cc().CurrentWindow, TChildWindowType::cwtGraph);
}

} // namespace
} // namespace sorvik::test
