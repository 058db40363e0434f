// The ways to the report window from a whole client against the local quote service: the menu item and
// toolbar button while logged in, the polling that follows the login, the blinking "新报告" label and its
// click; and the picture of the window with a report open.
#include "reportsui/fmExpert.h"
#include "support/DataCenterFixture.h"
#include "support/MainStand.h"
#include "support/Pictures.h"

#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace sorvik {
namespace {

using test::PumpUntil;
using enum TMainItem;

TEST(ExpertRoutes, LoginStartsThePollingAndNewReportsBlinkUntilClicked) {
    test::QuotedProcess quoted(test::MainMarketArgs());
    ASSERT_TRUE(quoted.Running());
    test::MainStand s(&quoted);
    TfrmExpert* expert = s.Cc().ExpertWindow;
    ASSERT_TRUE(expert);
    EXPECT_EQ(expert->parent(), s.main.get());
    EXPECT_FALSE(s.Item(mnuExperts_Report)->isEnabled());
    EXPECT_TRUE(s.main->SystemToolBar()->actions().contains(s.Item(mnuExperts_Report)));
    EXPECT_FALSE(expert->Online);

    s.LoginAs("demo", "demo");
    ASSERT_TRUE(s.config->LoggedIn());
    EXPECT_TRUE(s.Item(mnuExperts_Report)->isEnabled());
    EXPECT_TRUE(expert->Online);
    EXPECT_TRUE(expert->Worker->Enabled());
    ASSERT_TRUE(expert->OnNewReport);

    // The reports of the listed days arrive in the background; then the label blinks.
    ASSERT_TRUE(PumpUntil([&] { return s.Item(btnNewReport)->isVisible(); }, 40000));
    EXPECT_TRUE(s.main->tmrNewReport.isActive());
    EXPECT_FALSE(expert->Table.IsEmpty());
    EXPECT_FALSE(expert->isVisible());

    auto* label = s.main->findChild<QToolButton*>(QStringLiteral("lblNewReport"));
    ASSERT_TRUE(label);
    label->click();
    EXPECT_TRUE(expert->isVisible());
    EXPECT_FALSE(s.main->tmrNewReport.isActive());
    EXPECT_FALSE(s.Item(btnNewReport)->isVisible());
    EXPECT_GT(expert->dxDBTreeList->topLevelItemCount(), 0);

    // Closing only hides the window; the menu item shows it again.
    expert->close();
    EXPECT_FALSE(expert->isVisible());
    EXPECT_EQ(s.Cc().ExpertWindow, expert);
    s.Item(mnuExperts_Report)->trigger();
    EXPECT_TRUE(expert->isVisible());

    s.Cc().Logout();
    EXPECT_FALSE(expert->Online);
    EXPECT_FALSE(expert->Worker->Enabled());
    EXPECT_FALSE(expert->Timer_CheckUpdate.isActive());
    EXPECT_FALSE(expert->OnNewReport);
    EXPECT_FALSE(s.Item(mnuExperts_Report)->isEnabled());
}

TEST(ScreenshotsOfTheReportWindow, ReportOpen) {
    test::QuotedProcess quoted({"--date", "20240315"});
    ASSERT_TRUE(quoted.Running());
    test::DataCenterFixture fx({{600000, 10.0f}}, 20240315);
    fx.config->ReportHost = quoted.ServerAddr();
    TfrmExpert window(nullptr, fx.center.get(), fx.config.get());
    bool arrived = false;
    window.OnNewReport = [&] { arrived = true; };
    window.SetOnline(true);
    ASSERT_TRUE(PumpUntil([&] { return arrived; }, 30000));
    window.SetOnline(false);

    window.resize(1000, 640);
    window.show();
    // The activation that follows showing reads the table again; the report is chosen after it.
    test::Pump(100);
    QTreeWidgetItem* month = window.dxDBTreeList->topLevelItem(0);
    ASSERT_TRUE(month && month->childCount() > 0);
    QTreeWidgetItem* day = month->child(0);
    ASSERT_TRUE(day->childCount() > 0);
    month->setExpanded(true);
    day->setExpanded(true);
    QTreeWidgetItem* report = day->child(0);
    window.dxDBTreeList->setCurrentItem(report);
    test::Pump(50);
    ASSERT_EQ(window.dxDBTreeList->currentItem(), report);
    const QString text = window.ReportContent->toPlainText();
    EXPECT_NE(text.indexOf(report->text(TfrmExpert::kTitleColumn)), -1) << text.toStdString();

    const QImage shot = window.grab().toImage();
    ASSERT_TRUE(shot.save(test::ShotPath(QStringLiteral("expert_report.png"))));
    // The reading pane holds dark text on its white page.
    const QRect pane(window.ReportContent->mapTo(&window, QPoint(0, 0)), window.ReportContent->size());
    EXPECT_GT(test::CountColor(shot, Qt::black, pane), 50);
}

} // namespace
} // namespace sorvik
