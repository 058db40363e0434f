// The main window and the control center together: bars at start, login and logout against the local
// quote service, the close sequence, the morning check, the new-report label, the ticker strip's clicks,
// commands and keys.
#include "analysis/TechParam.h"
#include "charts/GraphHolder.h"
#include "charts/HistoryGraph.h"
#include "charts/fmGraph.h"
#include "charts/fmMultiGraph.h"
#include "comm/Config.h"
#include "commui/fmLogin.h"
#include "datacenter/DataCenter.h"
#include "market/DataConvert.h"
#include "screeningui/fmFall.h"
#include "screeningui/fmFindStock.h"
#include "screeningui/fmFormulaScreen.h"
#include "screeningui/fmLong.h"
#include "screeningui/fmWeak.h"
#include "shell/ControlCenter.h"
#include "shell/KeyCenter.h"
#include "shell/GridModel.h"
#include "shell/fmGrid.h"
#include "shell/fmMain.h"
#include "support/MainStand.h"
#include "ui/DrawUtils.h"
#include "ui/MsgDefs.h"

#include <httplib.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QImage>
#include <QToolButton>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QThread>
#include <QToolBar>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

namespace sorvik {
namespace {

namespace fs = std::filesystem;
using enum TChildWindowType;
using test::MainStand;
using test::Pump;

TEST(MainWindow, BarsAtStart) {
    MainStand s(nullptr);
    EXPECT_EQ(s.main->windowTitle(), QStringLiteral("证券分析系统Tarvo版XP"));
    QStringList menus;
    for (QAction* action : s.main->menuBar()->actions()) menus << action->text();
    EXPECT_EQ(menus, QString::fromUtf8(
                         "系统(&S) 报价分析(&L) 即时分析(&R) 技术分析(&H) 选股(&X) 基本面分析(&I) Tarvo专家(&E) "
                         "工具(&T) 帮助(&A) Marvex资讯(&J)")
                         .split(QLatin1Char(' ')));
    EXPECT_TRUE(s.Item(TMainItem::btnLogin)->isEnabled());
    EXPECT_FALSE(s.Item(TMainItem::btnLogout)->isEnabled());
    EXPECT_TRUE(s.Item(TMainItem::btnChips)->isChecked());
    EXPECT_TRUE(s.Item(TMainItem::btnMinute)->isChecked());
    // The K-line tools wait for the K-line chart.
    for (TMainItem item : {TMainItem::btnPeriods, TMainItem::btnTechs, TMainItem::btnChips,
                           TMainItem::btnDrawLine, TMainItem::btnCrossCursor})
        EXPECT_FALSE(s.Item(item)->isEnabled()) << NameOf(item);
    // The indicator box lists the indicators only (no average sets) and shows the chart's indicator;
    // the display-mode box shows the chart's mode 0, K线+量+指标.
    const std::vector<std::string> indicators = TTechParamFactory::GetTechParam().IndicatorNames();
    auto* techs = s.main->findChild<QComboBox*>(QStringLiteral("btnTechs"));
    ASSERT_EQ(techs->count(), static_cast<int>(indicators.size()));
    EXPECT_GT(techs->count(), 20);
    EXPECT_EQ(techs->findText(QStringLiteral("MA1")), -1);
    EXPECT_EQ(techs->findText(QStringLiteral("VMA")), -1);
    EXPECT_EQ(techs->currentText().toStdString(), s.graph->Holder->Indicator());
    EXPECT_EQ(techs->currentText(), QStringLiteral("MACD"));
    auto* modes = s.main->Combo(TMainCombo::btnKLineDisplayMode);
    EXPECT_EQ(s.graph->Holder->Layout(), 0);
    EXPECT_EQ(modes->currentText(), QStringLiteral("Ｋ线+量+指标"));
    // The 分析指标 submenu offers the same names.
    QMenu* techMenu = nullptr;
    for (QMenu* menu : s.main->findChildren<QMenu*>())
        if (menu->title() == QStringLiteral("指标")) techMenu = menu;
    ASSERT_NE(techMenu, nullptr);
    emit techMenu->aboutToShow();
    QStringList offered;
    for (QAction* action : techMenu->actions()) offered << action->text();
    QStringList expected;
    for (const std::string& name : indicators) expected << QString::fromStdString(name);
    EXPECT_EQ(offered, expected);
    // The chart window is in front, the strip is 36 pixels along the bottom.
    EXPECT_EQ(s.main->ChildStack()->currentWidget(), s.graph);
    EXPECT_EQ(s.main->StatusStrip()->height(), 36);
    EXPECT_EQ(s.main->StatusStrip()->mapTo(s.main.get(), QPoint(0, 36)).y(), s.main->height());
    EXPECT_FALSE(s.main->tmrSystemCheck.isActive());
}

// Every item the control center reaches exists from the start, under its name, and every box too.
// Every button of the main toolbar shows a picture from the resources above its caption, drawn at the
// screen's pixel ratio and at twice it.
TEST(MainWindow, MainToolbarButtonsShowPicturesAndCaptions) {
    MainStand s(nullptr);
    auto* bar = s.main->findChild<QToolBar*>(QStringLiteral("SystemToolBar"));
    ASSERT_NE(bar, nullptr);
    int buttons = 0;
    for (QAction* action : bar->actions()) {
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
        if (action->isSeparator() || !button || button->objectName() == QLatin1String("lblNewReport")) continue;
        ++buttons;
        const std::string name = action->objectName().toStdString();
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon) << name;
        EXPECT_FALSE(action->text().isEmpty()) << name;
        ASSERT_FALSE(action->icon().isNull()) << name;
        for (const qreal ratio : {1.0, 2.0}) {
            const QImage image = action->icon().pixmap(QSize(24, 24), ratio).toImage();
            EXPECT_EQ(image.width(), static_cast<int>(24 * ratio)) << name << " at " << ratio;
            int inked = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) inked += qAlpha(image.pixel(x, y)) > 128;
            EXPECT_GT(inked, 20 * ratio * ratio) << name << " at " << ratio;
        }
    }
    EXPECT_EQ(buttons, 21);
}

TEST(MainWindow, EveryNamedItemExistsAtStart) {
    MainStand s(nullptr);
    for (std::size_t i = 0; i < kMainItemCount; ++i) {
        const auto item = static_cast<TMainItem>(i);
        QAction* action = s.main->Item(item);
        ASSERT_NE(action, nullptr) << NameOf(item);
        EXPECT_EQ(action->objectName(), QLatin1String(NameOf(item)));
        EXPECT_EQ(s.Cc().Item(item), action) << NameOf(item);
    }
    for (TMainCombo combo : {TMainCombo::btnPeriods, TMainCombo::btnTechs, TMainCombo::btnKLineDisplayMode,
                             TMainCombo::mnuGroupList})
        EXPECT_NE(s.main->Combo(combo), nullptr) << static_cast<int>(combo);
    // The boxes tell what they choose as their tooltips.
    EXPECT_EQ(s.main->Combo(TMainCombo::btnPeriods)->toolTip(), QStringLiteral("周期"));
    EXPECT_EQ(s.main->Combo(TMainCombo::btnTechs)->toolTip(), QStringLiteral("指标"));
    EXPECT_EQ(s.main->Combo(TMainCombo::btnKLineDisplayMode)->toolTip(), QStringLiteral("显示"));
    // The 复权除权 submenu is an item too: its action is the menu's.
    auto* quans = s.main->Item(TMainItem::mnuHistory_Quans)->menu();
    ASSERT_NE(quans, nullptr);
    EXPECT_EQ(quans->title(), QStringLiteral("复权除权"));
}

TEST(MainWindow, ScreeningWindowsOpenFromTheMenuAndTheCommandTable) {
    MainStand s(nullptr);
    const std::pair<TMainItem, QWidget*> items[] = {{TMainItem::mnuSelect_Fall, s.Cc().FallWindow},
                                                    {TMainItem::mnuSelect_Weak, s.Cc().WeakWindow},
                                                    {TMainItem::mnuSelect_Long, s.Cc().LongWindow},
                                                    {TMainItem::mnuInfo_FindStock, s.Cc().FindStockWindow},
                                                    {TMainItem::mnuSelect_Formula, s.Cc().FormulaScreenWindow}};
    for (const auto& [item, window] : items) {
        ASSERT_NE(window, nullptr) << NameOf(item);
        EXPECT_FALSE(window->isVisible());
        s.Item(item)->trigger();
        EXPECT_TRUE(window->isVisible()) << NameOf(item);
        window->close(); // closing only hides: the window lives on
        EXPECT_FALSE(window->isVisible());
    }
    const std::pair<const char*, QWidget*> commands[] = {
        {"CDFT", s.Cc().FallWindow}, {"RSXG", s.Cc().WeakWindow}, {"QSXG", s.Cc().LongWindow}};
    for (const auto& [key, window] : commands) {
        s.center->CmdTable().Execute(key);
        EXPECT_TRUE(window->isVisible()) << key;
        window->hide();
    }
}

// The ranking items and the 排行榜 button bring the board to front on their market block, the button cycling
// through the four; 个股资料 and 公司资料 bring the company information of the current stock.
TEST(MainWindow, RankingAndCompanyInformationItemsReachTheirWindows) {
    MainStand s(nullptr);
    using enum TChildWindowType;
    const std::pair<TMainItem, const char*> rankings[] = {{TMainItem::mnuListPriceCharts_SHA, "81"},
                                                          {TMainItem::dxBarButton1, "82"},
                                                          {TMainItem::mnuListPriceCharts_SZA, "83"},
                                                          {TMainItem::mnuListPriceCharts_SZB, "84"}};
    for (const auto& [item, key] : rankings) {
        s.Cc().ShowGridTab(0, false);
        ASSERT_TRUE(s.Item(item)->isEnabled()) << NameOf(item);
        s.Item(item)->trigger();
        EXPECT_EQ(s.Cc().CurrentWindow, cwtChart) << NameOf(item);
        EXPECT_EQ(s.ranking->RankingKey, key) << NameOf(item);
    }
    for (const char* key : {"81", "82", "83", "84", "81"}) {
        s.Item(TMainItem::btnCharts)->trigger();
        EXPECT_EQ(s.ranking->RankingKey, key);
    }
    // From the chart window: an index has no company information, a stock brings it.
    for (TMainItem item : {TMainItem::mnuInfo_StockInfo, TMainItem::btnF10Info}) {
        s.Cc().ShowChildWindow(cwtGraph);
        ASSERT_TRUE(s.Item(item)->isEnabled()) << NameOf(item);
        s.center->SetCurrent(999901);
        s.Item(item)->trigger();
        EXPECT_EQ(s.Cc().CurrentWindow, cwtGraph) << NameOf(item);
        s.center->SetCurrent(600000);
        s.Item(item)->trigger();
        EXPECT_EQ(s.Cc().CurrentWindow, cwtF10Info) << NameOf(item);
    }
}

// The chart has no drawing tools yet: the draw buttons stay disabled on the K-line chart, so no tool can
// take the chart's keys or clicks.
TEST(MainWindow, DrawButtonsChooseTheKLineChartsTool) {
    MainStand s(nullptr);
    const std::pair<TMainItem, int> buttons[] = {
        {TMainItem::btnDrawSelect, 1},  {TMainItem::btnDrawLine, 2},    {TMainItem::btnDrawGoldLine, 3},
        {TMainItem::btnDrawPLine, 4},   {TMainItem::btnDrawGanLine, 5}, {TMainItem::btnDrawText, 6}};
    s.Cc().ShowMinuteChart(999901);
    for (auto [item, tool] : buttons) EXPECT_FALSE(s.Item(item)->isEnabled()) << NameOf(item);
    s.Cc().ShowKLineChart(999901);
    ASSERT_TRUE(s.Cc().KLineToolsEnabled);
    for (auto [item, tool] : buttons) {
        ASSERT_TRUE(s.Item(item)->isEnabled()) << NameOf(item);
        s.Item(item)->trigger();
        EXPECT_EQ(s.graph->Holder->DrawTool(), tool) << NameOf(item);
        for (auto [other, otherTool] : buttons)
            EXPECT_EQ(s.Item(other)->isChecked(), other == item) << NameOf(item) << " " << NameOf(other);
    }
    // Releasing the pressed button ends drawing; 复位 does too.
    s.Item(TMainItem::btnDrawText)->trigger();
    EXPECT_EQ(s.graph->Holder->DrawTool(), 0);
    s.Item(TMainItem::btnDrawLine)->trigger();
    s.Item(TMainItem::btnResetKLine)->trigger();
    EXPECT_EQ(s.graph->Holder->DrawTool(), 0);
    EXPECT_FALSE(s.Item(TMainItem::btnDrawLine)->isChecked());
}

TEST(MainWindow, SaveDrawingsIsASettingThatOpensTheFigureStore) {
    MainStand s(nullptr);
    QAction* item = s.Item(TMainItem::mnuSaveDrawings);
    EXPECT_FALSE(item->isChecked()) << "off by default";
    EXPECT_FALSE(s.Cc().FigureStore);
    item->trigger();
    EXPECT_TRUE(s.config->SaveDrawings);
    ASSERT_TRUE(s.Cc().FigureStore);
    EXPECT_TRUE(std::filesystem::exists(s.dir.File("data/sys/figures.db")));
    TConfig reread(s.dir.File("data/sys/config.xml"), s.dir.File("secret.key"));
    EXPECT_TRUE(reread.SaveDrawings) << "kept in config.xml";
    // Without remembered figures 复位 has nothing to ask.
    s.Cc().ResetKLine();
    EXPECT_TRUE(s.questions.empty());
    item->trigger();
    EXPECT_FALSE(s.config->SaveDrawings);
    EXPECT_FALSE(s.Cc().FigureStore);
}

TEST(MainWindow, SaveChartPictureWritesThePngTheUserNames) {
    MainStand s(nullptr);
    QString chosen = QString::fromStdString(s.dir.File("chart.png"));
    s.Cc().OnChoosePictureFile = [&] { return chosen; };
    s.Item(TMainItem::mnuSaveChartPicture)->trigger();
    const QImage saved(chosen);
    EXPECT_EQ(saved.size(), s.graph->size() * s.graph->devicePixelRatioF());
    EXPECT_TRUE(s.messages.empty());
    chosen = QString::fromStdString(s.dir.File("no-such-folder/chart.png"));
    s.Item(TMainItem::mnuSaveChartPicture)->trigger();
    ASSERT_EQ(s.messages.size(), 1u);
    EXPECT_TRUE(s.messages[0].startsWith(QStringLiteral("图片无法保存")));
    s.Cc().OnChoosePictureFile = nullptr;
}

TEST(MainWindow, LoginAndLogoutFollowTheSession) {
    test::QuotedProcess q(test::MainMarketArgs());
    ASSERT_TRUE(q.Running());
    MainStand s(&q);
    s.Cc().ShowMarketTab(1);
    s.LoginAs("demo", "demo");
    ASSERT_TRUE(s.config->LoggedIn());
    EXPECT_FALSE(s.Item(TMainItem::btnLogin)->isEnabled());
    EXPECT_TRUE(s.Item(TMainItem::btnLogout)->isEnabled());
    EXPECT_TRUE(s.main->tmrSystemCheck.isActive());
    EXPECT_TRUE(s.center->Online());
    // The session starts on the Shanghai composite's minute chart with a fresh history.
    EXPECT_EQ(s.Cc().CurrentWindow, cwtGraph);
    EXPECT_EQ(s.Cc().WindowHistory, std::vector{cwtGraph});
    EXPECT_EQ(s.graph->Holder->Code, 999901);
    EXPECT_EQ(s.graph->Holder->ChartKind, 0);
    EXPECT_EQ(s.center->CurrentCode(), 999901);
    // The screening windows start from the session's trade date.
    ASSERT_GT(s.center->TradeDate(), 0);
    EXPECT_EQ(s.Cc().FallWindow->AnalysisDate, s.center->TradeDate());
    EXPECT_EQ(s.Cc().WeakWindow->AnalysisDate, s.center->TradeDate());
    EXPECT_EQ(s.Cc().LongWindow->AnalysisDate, s.center->TradeDate());

    // A web page item: the page is handed to the browser, or the user learns that none could start.
    s.Item(TMainItem::mmuQMV)->trigger();
    ASSERT_EQ(s.opened.size(), 1u);
    EXPECT_TRUE(s.messages.empty());
    s.browserStarts = false;
    s.Item(TMainItem::mmuQMV)->trigger();
    ASSERT_EQ(s.messages.size(), 1u);
    EXPECT_TRUE(s.messages[0].startsWith(QStringLiteral("无法启动浏览器"))) << s.messages[0].toStdString();
    EXPECT_TRUE(s.messages[0].contains(s.opened.back()));

    QElapsedTimer clock;
    clock.start();
    s.Cc().Logout();
    EXPECT_LT(clock.elapsed(), 5500);
    EXPECT_FALSE(s.config->LoggedIn());
    EXPECT_FALSE(s.center->Online());
    EXPECT_TRUE(s.Item(TMainItem::btnLogin)->isEnabled());
    EXPECT_FALSE(s.Item(TMainItem::btnLogout)->isEnabled());
    EXPECT_FALSE(s.main->tmrSystemCheck.isActive());
}

// Without 记住密码 the dialog clears the stored name and password; the session reset still names the
// session's user, so logging in again at once is granted instead of refused as a repeated login.
TEST(MainWindow, LoginAgainAfterLogoutWithoutRememberedPassword) {
    test::QuotedProcess q(test::MainMarketArgs());
    ASSERT_TRUE(q.Running());
    MainStand s(&q);
    s.config->RememberPassword = false;
    s.LoginAs("demo", "demo");
    ASSERT_TRUE(s.config->LoggedIn());
    EXPECT_EQ(s.config->UserName(), "");
    s.Cc().Logout();
    ASSERT_FALSE(s.config->LoggedIn());
    s.LoginAs("demo", "demo");
    EXPECT_TRUE(s.config->LoggedIn());
    // Nothing of the session reached the file.
    TConfig reread(s.config->FilePath(), s.dir.File("secret.key"));
    EXPECT_EQ(reread.UserName(), "");
    EXPECT_EQ(reread.Password(), "");
}

// The service sends every index in the index grid: each row of the 指数 tab shows the quote the service
// gives for that row's index, not only the two composites (which every stock page's header carries).
TEST(MainWindow, IndexTabShowsEveryIndexOfTheService) {
    test::QuotedProcess q(test::MainMarketArgs());
    ASSERT_TRUE(q.Running());
    MainStand s(&q);
    // The tab was in front before the login: its refreshes walked on through the stock pages.
    s.Cc().ShowMarketTab(TfrmGrid::kIndexTab);
    s.grid->RefreshData();
    s.LoginAs("demo", "demo");
    ASSERT_TRUE(s.config->LoggedIn());
    s.Cc().ShowGridTab(-1, false); // the 报价表 button
    const TGridModel& model = *s.grid->Model;
    auto priced = [&] {
        int n = 0;
        for (int i = 0; i < model.rowCount(); ++i) n += model.Row(i)->Value(5) > 0;
        return n;
    };
    // At the next refreshes, not after a whole walk through the stock pages (four ticks here).
    EXPECT_TRUE(test::PumpUntil([&] { return model.rowCount() == 39 && priced() == 39; },
                                2 * TfrmGrid::kRefreshInterval))
        << priced() << " of " << model.rowCount() << " rows priced";

    httplib::Client client("127.0.0.1", q.Port());
    for (int i = 0; i < model.rowCount(); ++i) {
        const TGridRow& row = *model.Row(i);
        const std::string code(row.CodeText());
        const httplib::Result answer = client.Get("/webdata3/now/" + code + ".dat");
        ASSERT_TRUE(answer && answer->status == 200) << code;
        TIndexNowRecord now{};
        ASSERT_TRUE(TDataConvert::DecodeIndexSnapshot(
            TBytes(reinterpret_cast<const uint8_t*>(answer->body.data()), answer->body.size()), now));
        EXPECT_NEAR(row.Value(3), now.PrevClose, 0.006) << code;
        EXPECT_NEAR(row.Value(5), now.Last, 0.006) << code;
    }
}

TEST(MainWindow, RefusedLoginLeavesTheClientLoggedOut) {
    test::QuotedProcess q(test::MainMarketArgs());
    MainStand s(&q);
    s.LoginAs("demo", "wrong");
    EXPECT_FALSE(s.config->LoggedIn());
    EXPECT_FALSE(s.center->Online());
    EXPECT_TRUE(s.Item(TMainItem::btnLogin)->isEnabled());
    EXPECT_FALSE(s.Item(TMainItem::btnLogout)->isEnabled());
}

TEST(MainWindow, CloseSequence) {
    test::QuotedProcess q(test::MainMarketArgs());
    MainStand s(&q);
    // 返回 keeps the program running.
    s.main->OnConfirmExit = [] { return false; };
    EXPECT_FALSE(s.main->close());
    EXPECT_TRUE(s.main->isVisible());
    // Logged out: closes at once.
    s.main->OnConfirmExit = [] { return true; };
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(s.main->close());
    EXPECT_LT(clock.elapsed(), 1000);
    // Logged in: the session is reset before the window goes.
    s.main->show();
    s.LoginAs("demo", "demo");
    ASSERT_TRUE(s.config->LoggedIn());
    EXPECT_TRUE(s.main->close());
    EXPECT_FALSE(s.config->LoggedIn());
    EXPECT_FALSE(s.center->Online());
}

TEST(MainWindow, MorningCheckReconnectsOnlyInItsWindow) {
    MainStand s(nullptr);
    int logins = 0;
    s.Cc().OnShowLogin = [&] { ++logins; };
    struct Case {
        const char* when;
        bool acts;
    } cases[] = {
        {"2026-12-14T09:25:00", true},  // Monday, stale trade date
        {"2026-12-14T09:20:00", false}, // not after 09:20:00
        {"2026-12-14T09:20:01", true},  {"2026-12-14T09:34:59", true},
        {"2026-12-14T09:35:00", false}, // not before 09:35:00
        {"2026-12-19T09:25:00", false}, // Saturday
        {"2026-12-20T09:25:00", false}, // Sunday
    };
    for (const Case& c : cases) {
        logins = 0;
        s.messages.clear();
        const bool acted = s.main->SystemCheck(QDateTime::fromString(QString::fromUtf8(c.when), Qt::ISODate));
        EXPECT_EQ(acted, c.acts) << c.when;
        EXPECT_EQ(logins, c.acts ? 1 : 0) << c.when;
        if (c.acts) {
            EXPECT_EQ(s.messages, std::vector<QString>{QStringLiteral("请重新连接服务器初始化数据。")})
                << c.when;
        }
    }
}

TEST(MainWindow, NewReportLabelBlinksSixtyTimes) {
    MainStand s(nullptr);
    QAction* label = s.Item(TMainItem::btnNewReport);
    EXPECT_FALSE(label->isVisible());
    s.main->NewReportArrived();
    EXPECT_TRUE(s.main->tmrNewReport.isActive());
    s.main->NewReportTick();
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(s.main->BlinkCount, 1);
    for (int tick = 2; tick < TfrmMain::kNewReportBlinks; ++tick) s.main->NewReportTick();
    EXPECT_TRUE(label->isVisible());
    s.main->NewReportTick();
    EXPECT_FALSE(label->isVisible());
    EXPECT_EQ(s.main->BlinkCount, 0);
    EXPECT_FALSE(s.main->tmrNewReport.isActive());
}

TEST(MainWindow, StripClicksOpenTheIndexOrThePortal) {
    MainStand s(nullptr);
    QWidget* strip = s.main->StatusStrip();
    auto click = [&](int x) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(x, 10), strip->mapToGlobal(QPointF(x, 10)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(strip, &press);
        Pump();
    };
    s.Cc().ShowMarketTab(1);
    click(10);
    EXPECT_EQ(s.Cc().CurrentWindow, cwtGraph);
    EXPECT_EQ(s.graph->Holder->Code, 999901);
    EXPECT_EQ(s.graph->Holder->ChartKind, 1); // kind 4: the K-line chart
    click(s.main->TickerBar->Middle() + 10);
    EXPECT_EQ(s.graph->Holder->Code, 1399001);
    // The title box at the right end opens the portal, which needs a login.
    click(strip->width() - 5);
    EXPECT_EQ(s.messages, std::vector<QString>{QStringLiteral("请先登录服务器。")});
    EXPECT_TRUE(s.opened.empty());
}

TEST(MainWindow, UnhandledErrorEndsTheProgramAfterTheCleanUp) {
    MainStand s(nullptr);
    s.dir.Write("data/sys/Grid.cfg", "layout");
    bool terminated = false;
    s.main->OnTerminate = [&] { terminated = true; };
    s.main->HandleException(QStringLiteral("boom"));
    EXPECT_EQ(s.messages, std::vector<QString>{QStringLiteral("错误: boom")});
    EXPECT_FALSE(fs::exists(s.dir.Path() / "data/sys/Grid.cfg"));
    EXPECT_TRUE(fs::exists(s.dir.Path() / "data/sys/config.xml"));
    EXPECT_TRUE(terminated);
    EXPECT_FALSE(s.center->Online());
}

TEST(MainWindow, ConvertStartsFromBesideTheClient) {
    MainStand s(nullptr);
    // Missing: nothing starts.
    EXPECT_FALSE(s.main->StartConvert());
    // Present: it runs in its own folder, detached from the client.
    s.dir.Write("data/utils/convert", "#!/bin/sh\ntouch started\n");
    fs::permissions(s.dir.Path() / "data/utils/convert", fs::perms::owner_all);
    EXPECT_TRUE(s.main->StartConvert());
    EXPECT_TRUE(test::PumpUntil([&] { return fs::exists(s.dir.Path() / "data/utils/started"); }, 5000));
}

// Counts the ticker strip's repaint requests posted to the main window.
class StatusRepaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (IsMessage(event, WM_STATUS_REPAINT)) ++count;
        return false;
    }
    int count = 0;
};

TEST(MainWindow, StripRepaintsOnThemeAndLoginChanges) {
    MainStand s(nullptr);
    StatusRepaintCounter counter;
    s.main->installEventFilter(&counter);
    s.Cc().SetColorTheme(2);
    Pump(30);
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(s.main->TickerBar->Theme->ThemeIndex(), 2);
    s.Cc().SetLoginState(false);
    Pump(30);
    EXPECT_EQ(counter.count, 2);
    s.Cc().SetColorTheme(0);
}

TEST(ControlCenter, CommandsOfTheCommandTable) {
    MainStand s(nullptr);
    TCmdTable& table = s.center->CmdTable();
    TControlCenter& cc = s.Cc();
    table.Execute("C2");
    EXPECT_EQ(cc.ColorTheme->ThemeIndex(), 1);
    EXPECT_TRUE(s.Item(TMainItem::mnuColor_Yellow)->isChecked());
    // Above 3: no theme and no menu item change.
    cc.SetColorTheme(5);
    EXPECT_EQ(cc.ColorTheme->ThemeIndex(), 1);
    EXPECT_TRUE(s.Item(TMainItem::mnuColor_Yellow)->isChecked());
    table.Execute("C1");
    EXPECT_TRUE(s.Item(TMainItem::mnuColor_Black)->isChecked());

    // 05 toggles the chart kind of the current code.
    cc.ShowMinuteChart(600000);
    table.Execute("05");
    EXPECT_EQ(s.graph->Holder->ChartKind, 1);
    EXPECT_EQ(s.graph->Holder->Period, 1);
    // K0 is display mode 1, the combo's first row.
    table.Execute("K0");
    EXPECT_EQ(s.main->findChild<QComboBox*>(QStringLiteral("btnKLineDisplayMode"))->currentIndex(), 0);
    // An indicator name selects it only while the chart window is in front.
    table.Execute("KDJ");
    EXPECT_EQ(s.main->findChild<QComboBox*>(QStringLiteral("btnTechs"))->currentText(),
              QStringLiteral("KDJ"));
    cc.ShowMarketTab(1);
    table.Execute("RSI");
    EXPECT_EQ(s.main->findChild<QComboBox*>(QStringLiteral("btnTechs"))->currentText(),
              QStringLiteral("KDJ"));
    EXPECT_EQ(cc.CurrentWindow, cwtGrid);
    // 61 is Shanghai A sorted by change.
    cc.ShowMinuteChart(600000);
    table.Execute("61");
    EXPECT_EQ(cc.CurrentWindow, cwtGrid);
    EXPECT_EQ(s.grid->CurrentTab(), 1);
}

TEST(ControlCenter, KeysByWindow) {
    test::QuotedProcess q(test::MainMarketArgs());
    MainStand s(&q);
    s.LoginAs("demo", "demo");
    ASSERT_TRUE(s.config->LoggedIn());
    TControlCenter& cc = s.Cc();
    cc.ShowMinuteChart(600000);
    // F5 in the chart window toggles the chart kind of the current code.
    s.Key(Qt::Key_F5);
    EXPECT_EQ(s.graph->Holder->ChartKind, 1);
    s.Key(Qt::Key_F5);
    EXPECT_EQ(s.graph->Holder->ChartKind, 0);
    // F8 on the minute chart does nothing; on the K-line chart it moves to the next period.
    s.Key(Qt::Key_F8);
    EXPECT_EQ(s.graph->Holder->Period, 1);
    cc.ShowKLineChart(600000);
    s.Key(Qt::Key_F8);
    EXPECT_EQ(s.graph->Holder->Period, 2);
    // Up zooms the K-line chart; Left shows its cursor, Escape hides it and stays.
    THistoryGraph& kline = *s.graph->Holder->HistoryGraph;
    ASSERT_TRUE(test::PumpUntil([&] {
        s.graph->repaint();
        return kline.KLine.Count() > 20;
    }));
    const int zoom = kline.ZoomLevel;
    s.Key(Qt::Key_Up);
    EXPECT_NE(kline.ZoomLevel, zoom);
    s.Key(Qt::Key_Left);
    EXPECT_TRUE(kline.CursorOn);
    s.Key(Qt::Key_Escape);
    EXPECT_FALSE(kline.CursorOn);
    EXPECT_EQ(cc.CurrentWindow, cwtGraph);
    // F5 in the grid opens the multi-chart window; Escape goes back.
    cc.ShowMarketTab(1);
    s.Key(Qt::Key_F5);
    EXPECT_EQ(cc.CurrentWindow, cwtMultiGraph);
    s.Key(Qt::Key_Escape);
    EXPECT_EQ(cc.CurrentWindow, cwtGrid);
    s.Key(Qt::Key_Escape);
    EXPECT_EQ(cc.CurrentWindow, cwtGraph);
    // PageDown in the grid changes only the current code.
    cc.ShowMarketTab(1);
    s.center->SetCurrent(600000);
    const int32_t before = s.center->CurrentCode();
    s.Key(Qt::Key_PageDown);
    EXPECT_NE(s.center->CurrentCode(), before);
    EXPECT_EQ(cc.CurrentWindow, cwtGrid);
}

TEST(ControlCenter, TypingACodeOrPinyinJumpsToTheSecurity) {
    test::QuotedProcess q(test::MainMarketArgs());
    MainStand s(&q);
    s.LoginAs("demo", "demo");
    ASSERT_TRUE(s.config->LoggedIn());
    auto type = [&](const char* text) {
        for (const char* c = text; *c; ++c)
            s.Key(*c >= 'a' && *c <= 'z' ? Qt::Key_A + (*c - 'a') : Qt::Key_0 + (*c - '0'));
        s.Key(Qt::Key_Return);
    };
    s.Cc().ShowMarketTab(1);
    type("600000");
    EXPECT_EQ(s.Cc().CurrentWindow, cwtGraph);
    EXPECT_EQ(s.graph->Holder->Code, 600000);
    EXPECT_EQ(s.center->CurrentCode(), 600000);
    EXPECT_FALSE(s.wizard->isVisible());
    // Pinyin initials of the first Shenzhen stock's name.
    const TCodeEntry entry = s.center->CodeTable().EntryOf(1000001);
    ASSERT_EQ(entry.Code, 1000001);
    std::string pinyin(entry.Pinyin, strnlen(entry.Pinyin, sizeof entry.Pinyin));
    ASSERT_FALSE(pinyin.empty());
    for (char& c : pinyin) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    type(pinyin.c_str());
    EXPECT_EQ(s.graph->Holder->Code, s.center->CurrentCode());
    EXPECT_NE(s.graph->Holder->Code, 600000);
    EXPECT_FALSE(TDataCenter::IsIndex(s.graph->Holder->Code));
}

TEST(ControlCenter, GroupEditModeAddsWhatTheWizardChooses) {
    test::QuotedProcess q(test::MainMarketArgs());
    MainStand s(&q);
    s.LoginAs("demo", "demo");
    ASSERT_TRUE(s.config->LoggedIn());
    TControlCenter& cc = s.Cc();
    // On a market tab Insert enters the mode, but a chosen stock is not added anywhere.
    cc.ShowMarketTab(1);
    s.Key(Qt::Key_Insert);
    EXPECT_TRUE(cc.GroupEditMode);
    EXPECT_TRUE(s.grid->GroupEditFlag);
    cc.StockChosen(600000);
    EXPECT_EQ(cc.CurrentWindow, cwtGrid);
    s.Key(Qt::Key_Escape);
    EXPECT_FALSE(cc.GroupEditMode);
    EXPECT_FALSE(s.grid->GroupEditFlag);
    EXPECT_EQ(cc.CurrentWindow, cwtGrid);
    // On 自选股 the stock joins the group; an index is ignored; Escape ends the mode.
    cc.ShowGridTab(TControlCenter::kFirstGroupTab, false);
    s.Key(Qt::Key_Insert);
    ASSERT_TRUE(cc.GroupEditMode);
    cc.StockChosen(600000);
    cc.IndexChosen(999901);
    EXPECT_EQ(cc.CurrentWindow, cwtGrid);
    EXPECT_EQ(s.center->LoadGroup("自选股"), std::vector<int32_t>{600000});
    s.Key(Qt::Key_Escape);
    EXPECT_FALSE(cc.GroupEditMode);
    // Out of the mode, a chosen stock opens its chart.
    cc.StockChosen(600000);
    EXPECT_EQ(cc.CurrentWindow, cwtGraph);
    EXPECT_EQ(s.graph->Holder->Code, 600000);
}

TEST(ControlCenter, FullScreenTwiceRestoresTheBars) {
    MainStand s(nullptr);
    TControlCenter& cc = s.Cc();
    cc.ToggleFullScreen();
    EXPECT_FALSE(s.main->menuBar()->isVisible());
    EXPECT_FALSE(s.main->SystemToolBar()->isVisible());
    EXPECT_FALSE(s.main->TechToolBar()->isVisible());
    cc.ToggleFullScreen();
    EXPECT_TRUE(s.main->menuBar()->isVisible());
    EXPECT_TRUE(s.main->SystemToolBar()->isVisible());
    EXPECT_TRUE(s.main->TechToolBar()->isVisible());
    EXPECT_FALSE(s.main->isMaximized());
    EXPECT_FALSE(cc.FullScreen);
}

// Leaving full screen puts the window back as it was before: maximized as at start, or at its normal place.
TEST(ControlCenter, FullScreenTwiceRestoresTheWindowState) {
    MainStand s(nullptr);
    TControlCenter& cc = s.Cc();
    for (const bool maximized : {true, false}) {
        if (maximized) {
            s.main->showMaximized();
        } else {
            s.main->showNormal();
            s.main->setGeometry(40, 60, 1000, 700);
        }
        Pump();
        const QRect before = s.main->geometry();
        cc.ToggleFullScreen();
        Pump();
        EXPECT_TRUE(s.main->isFullScreen()) << maximized;
        cc.ToggleFullScreen();
        Pump();
        EXPECT_FALSE(s.main->isFullScreen()) << maximized;
        EXPECT_EQ(s.main->isMaximized(), maximized);
        EXPECT_EQ(s.main->geometry(), before) << maximized;
    }
}

TEST(ControlCenter, RankingButtonCyclesItsKeys) {
    MainStand s(nullptr);
    std::vector<int> seen;
    for (int press = 0; press < 5; ++press) {
        seen.push_back(s.Cc().RankingIndex);
        s.Cc().CycleRanking();
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 0}));
}

// Counts the repaint requests each watched window receives (the ticker's for the main window).
class RepaintCounter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (IsMessage(event, WM_CHILD_REPAINT) || IsMessage(event, WM_STATUS_REPAINT)) ++counts[watched];
        return false;
    }
    std::map<QObject*, int> counts;
};

TEST(ControlCenter, DataNoticesRepaintOnlyTheWindowInFront) {
    MainStand s(nullptr);
    s.Cc().ShowMarketTab(1);
    Pump(50);
    RepaintCounter counter;
    for (QObject* window :
         {static_cast<QObject*>(s.grid), static_cast<QObject*>(s.graph), static_cast<QObject*>(s.multi)})
        window->installEventFilter(&counter);
    // From another thread, as the worker raises them.
    std::thread worker([&] {
        s.Cc().DataArrived(600000, 6); // grid data
        s.Cc().DataArrived(600000, 2); // minute data
        s.Cc().DataArrived(600000, 4); // history
    });
    worker.join();
    Pump(50);
    EXPECT_EQ(counter.counts[s.grid], 1);
    EXPECT_EQ(counter.counts[s.graph], 0);
    EXPECT_EQ(counter.counts[s.multi], 0);
}

TEST(MainWindow, DecimalPointIsASettingEveryOpenWindowRepaintsFor) {
    MainStand s(nullptr);
    QAction* item = s.Item(TMainItem::mnuDecimalPoint);
    EXPECT_FALSE(item->isChecked()) << "off by default";
    EXPECT_FALSE(DecimalPointShown());
    const std::vector<QObject*> windows = {s.grid,     s.multi,   s.graph, s.deal,   s.indexDeal,
                                           s.dayLine, s.ranking, s.f10,   s.account};
    RepaintCounter counter;
    for (QObject* window : windows) {
        ASSERT_NE(window, nullptr);
        window->installEventFilter(&counter);
    }
    s.main->installEventFilter(&counter);
    for (bool on : {true, false}) {
        counter.counts.clear();
        item->trigger();
        Pump();
        EXPECT_EQ(item->isChecked(), on);
        EXPECT_EQ(DecimalPointShown(), on);
        EXPECT_EQ(s.config->DecimalPoint, on);
        TConfig reread(s.dir.File("data/sys/config.xml"), s.dir.File("secret.key"));
        EXPECT_EQ(reread.DecimalPoint, on) << "kept in config.xml";
        for (QObject* window : windows)
            EXPECT_GE(counter.counts[window], 1) << window->metaObject()->className() << " on " << on;
        EXPECT_GE(counter.counts[s.main.get()], 1) << "the ticker, on " << on;
    }
}

// Start-up applies what config.xml holds: the item checked and the numbers drawn with points.
TEST(MainWindow, DecimalPointFromConfigIsAppliedAtStart) {
    MainStand s(nullptr);
    for (bool on : {true, false}) {
        s.config->DecimalPoint = on;
        s.Cc().ApplyDecimalPoint();
        EXPECT_EQ(s.Item(TMainItem::mnuDecimalPoint)->isChecked(), on);
        EXPECT_EQ(DecimalPointShown(), on);
    }
}

// The minute periods from the wizard, the K线周期 menu and the period box; each shows in the other two,
// and F8 goes on to the next period, from 60 minutes back to day bars.
TEST(ControlCenter, MinutePeriodsFromEveryPlace) {
    MainStand s(nullptr);
    TControlCenter& cc = s.Cc();
    TCmdTable& table = s.center->CmdTable();
    QComboBox* periods = s.main->Combo(TMainCombo::btnPeriods);
    struct Case {
        const char* command;
        TMainItem item;
        int period;
    };
    const Case cases[] = {{"5MIN", TMainItem::mnuHistory_Period_Min5, TBaseKLine::kFiveMinutes},
                          {"15MIN", TMainItem::mnuHistory_Period_Min15, TBaseKLine::kFifteenMinutes},
                          {"30MIN", TMainItem::mnuHistory_Period_Min30, TBaseKLine::kThirtyMinutes},
                          {"60MIN", TMainItem::mnuHistory_Period_Min60, TBaseKLine::kSixtyMinutes}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        cc.ShowMinuteChart(kShanghaiIndex);
        table.Execute(c.command);
        EXPECT_EQ(cc.CurrentWindow, cwtGraph);
        EXPECT_EQ(s.graph->Holder->ChartKind, 1);
        EXPECT_EQ(s.graph->Holder->Period, c.period);
        EXPECT_EQ(s.graph->Holder->HistoryGraph->PeriodKind, c.period);
        EXPECT_TRUE(s.Item(c.item)->isChecked());
        EXPECT_EQ(periods->currentIndex(), c.period - 1);

        cc.SetPeriod(TBaseKLine::kDay);
        s.Item(c.item)->trigger();
        EXPECT_EQ(s.graph->Holder->Period, c.period);

        cc.SetPeriod(TBaseKLine::kDay);
        periods->setCurrentIndex(c.period - 1);
        emit periods->activated(c.period - 1);
        EXPECT_EQ(s.graph->Holder->Period, c.period);
        EXPECT_TRUE(s.Item(c.item)->isChecked());

        s.Key(Qt::Key_F8);
        const int next = c.period == TBaseKLine::kSixtyMinutes ? TBaseKLine::kDay : c.period + 1;
        EXPECT_EQ(s.graph->Holder->Period, next);
        EXPECT_EQ(periods->currentIndex(), next - 1);
    }
}

} // namespace
} // namespace sorvik
