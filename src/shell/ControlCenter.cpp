/*
 * Routes user commands and data notices to the child windows. Child windows register in a fixed
 * array slot per type, and navigation, refresh, help, login and command binding look windows up
 * there and in the main window's bars, each step doing nothing when a window, config or data
 * center is missing. Notices from the data center's worker thread are posted to a receiver object
 * on the GUI thread, which calls RefreshForData or quits a running logout wait. Repaints are only
 * posted as WM_CHILD_REPAINT or WM_STATUS_REPAINT. The single instance is a function-local static,
 * forced into being at start-up by a namespace-scope reference.
 */
#include "shell/ControlCenter.h"

#include "analysis/TechParam.h"
#include "analysisui/fmMAConfig.h"
#include "analysisui/fmTechParam.h"
#include "chartmath/FigureStore.h"
#include "charts/GraphHolder.h"
#include "comm/Config.h"
#include "commui/fmLogin.h"
#include "datacenter/DataCenter.h"
#include "datamanager/fmDataMan.h"
#include "formula/FormulaLibrary.h"
#include "formula/FormulaStore.h"
#include "infoui/fmChart.h"
#include "infoui/fmHotInfo.h"
#include "platform/AppDir.h"
#include "platform/FileUtil.h"
#include "reportsui/fmExpert.h"
#include "screeningui/fmFall.h"
#include "screeningui/fmFindStock.h"
#include "screeningui/fmFormulaScreen.h"
#include "screeningui/fmLong.h"
#include "screeningui/fmWeak.h"
#include "shell/fmGrid.h"
#include "tables/fmDayLine.h"
#include "ui/DrawUtils.h"
#include "ui/MsgDefs.h"
#include "ui/fmBaseMDI.h"

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <algorithm>

namespace sorvik {

namespace {

// The data center's notices arrive on its worker thread; this object lives on the GUI thread and turns
// each one, posted to it, into the decision there, so the worker never reads the control center's state.
class TDataNoticeReceiver : public QObject {
public:
    // The receiver is owned by the center's notices_, so the reference never outlives the center.
    explicit TDataNoticeReceiver(TControlCenter& center) : center_(center) {}

    bool event(QEvent* event) override {
        if (IsMessage(event, WM_DATA_ARRIVED)) {
            // DataArrived posts kind as the first message parameter, read back here as WParam; the
            // code in the second parameter is not read, as only the kind decides what repaints.
            center_.RefreshForData(static_cast<int32_t>(static_cast<TMessageEvent*>(event)->WParam));
            return true;
        }
        if (IsMessage(event, WM_LOGIN_RESET)) {
            // With no logout wait running the pointer is null and the notice is simply consumed.
            if (LogoutWait) LogoutWait->quit();
            return true;
        }
        return QObject::event(event);
    }

    // The loop of a running WaitForLogout, which the session's end quits.
    QEventLoop* LogoutWait = nullptr;

private:
    TControlCenter& center_;
};

} // namespace

TControlCenter::TControlCenter()
    : ColorTheme(TColorTheme::Acquire()), notices_(std::make_unique<TDataNoticeReceiver>(*this)) {
    ColorTheme->SetTheme(0);
    // The link lets code that only knows the shared interface reach this center.
    SetControlCenterLink(this);
}

TControlCenter::~TControlCenter() {
    // Cleared only while the link still points here, so another center that took the link over
    // keeps it.
    if (ControlCenterLink() == this) SetControlCenterLink(nullptr);
}

TControlCenter& TControlCenterFactory::GetControlCenter() {
    // Built on first call with thread-safe initialization and destroyed at program end.
    static TControlCenter center;
    return center;
}

namespace {
// The control center exists from the start of the program, before any window asks for it.
[[maybe_unused]] const TControlCenter& startUp = TControlCenterFactory::GetControlCenter();
} // namespace

void TControlCenter::RegisterWindow(TChildWindowType type, TfrmBaseMDI* window) {
    // A later registration of the same type replaces the earlier one; the type's value must be
    // below kWindowCount.
    windows_[static_cast<int>(type)] = window;
}

void TControlCenter::UnregisterWindow(TChildWindowType type, TfrmBaseMDI* window) {
    auto& slot = windows_[static_cast<int>(type)];
    // Only the window still held in the slot clears it, so a window destroyed after its
    // replacement registered leaves the new one in place.
    if (slot == window) slot = nullptr;
}

void TControlCenter::RefreshWindow(TChildWindowType type) {
    if (TfrmBaseMDI* window = Window(type)) PostMessage(window, WM_CHILD_REPAINT);
}

void TControlCenter::PushHistory(TChildWindowType type) {
    // Any earlier entry for the type is removed, so each type appears once with the newest last;
    // [Graph, Grid, Deal] plus Grid gives [Graph, Deal, Grid].
    WindowHistory.erase(std::remove(WindowHistory.begin(), WindowHistory.end(), type), WindowHistory.end());
    WindowHistory.push_back(type);
}

void TControlCenter::GoBack() {
    if (!WindowHistory.empty()) WindowHistory.pop_back();
    // The current entry is dropped and the one below it shown; [Graph, Grid] shows Graph, and
    // [Graph] empties the history and still shows Graph.
    ShowChildWindow(WindowHistory.empty() ? TChildWindowType::cwtGraph : WindowHistory.back());
}

void TControlCenter::RefreshCurrent() {
    // The account window is never repainted from here.
    if (CurrentWindow != TChildWindowType::cwtAccount) RefreshWindow(CurrentWindow);
}

QAction* TControlCenter::Item(TMainItem item) const {
    return Main ? Main->Item(item) : nullptr;
}

QWidget* TControlCenter::Bar(int index) const {
    return Main ? Main->Bar(index) : nullptr;
}

QComboBox* TControlCenter::Combo(TMainCombo combo) const {
    return Main ? Main->Combo(combo) : nullptr;
}

void TControlCenter::SetItemChecked(TMainItem item, bool on) const {
    if (QAction* action = Item(item)) action->setChecked(on);
}

void TControlCenter::SetItemEnabled(TMainItem item, bool on) const {
    if (QAction* action = Item(item)) action->setEnabled(on);
}

void TControlCenter::Message(const QString& text, bool error) {
    if (OnMessage) {
        OnMessage(text, error);
        return;
    }
    if (error)
        QMessageBox::critical(MainForm, QStringLiteral("错误"), text);
    else
        QMessageBox::information(MainForm, QStringLiteral("提示"), text);
}

bool TControlCenter::Confirm(const QString& text) {
    if (OnConfirm) return OnConfirm(text);
    return QMessageBox::question(MainForm, QStringLiteral("确认"), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void TControlCenter::RefreshStatusBar() {
    if (MainForm) PostMessage(MainForm, WM_STATUS_REPAINT);
}

void TControlCenter::SetColorTheme(int theme) {
    static const TMainItem items[] = {TMainItem::mnuColor_Black, TMainItem::mnuColor_Yellow,
                                      TMainItem::mnuColor_White, TMainItem::mnuColor_BW};
    // An out-of-range theme leaves the theme and menu checks unchanged, but the window and status
    // bar are still repainted.
    if (theme >= 0 && theme < TColorTheme::kThemeCount) {
        ColorTheme->SetTheme(static_cast<uint8_t>(theme));
        // Indexes the menu items in order black, yellow, white, black-and-white.
        SetItemChecked(items[theme], true);
    }
    RefreshCurrent();
    RefreshStatusBar();
}

void TControlCenter::SetDecimalPoint(bool on) {
    if (Config) {
        Config->DecimalPoint = on;
        // A failed save is reported, yet the display still follows the new setting below.
        if (!Config->Save()) Message(QStringLiteral("设置无法保存到配置文件。"), true);
    }
    ApplyDecimalPoint();
}

void TControlCenter::ApplyDecimalPoint() {
    // Without a config the setting reads as off.
    const bool on = Config && Config->DecimalPoint;
    SetItemChecked(TMainItem::mnuDecimalPoint, on);
    // The menu check is always updated; windows repaint only when the shown state actually
    // changes.
    if (on == DecimalPointShown()) return;
    SetDecimalPointShown(on);
    // Every registered window repaints, not only the one in front, as all of them show numbers.
    for (TfrmBaseMDI* window : windows_)
        if (window) PostMessage(window, WM_CHILD_REPAINT);
    RefreshStatusBar();
}

void TControlCenter::ToggleFullScreen() {
    if (!MainForm) return;
    FullScreen = !FullScreen;
    if (FullScreen) {
        // Leaving puts the window back as it was (maximized at start), not at its last normal size.
        stateBeforeFullScreen_ = MainForm->windowState() & ~Qt::WindowFullScreen;
        for (int bar : {2, 1, 0})
            if (QWidget* widget = Bar(bar)) widget->hide();
        MainForm->showFullScreen();
    } else {
        for (int bar : {0, 1, 2})
            if (QWidget* widget = Bar(bar)) widget->show();
        // Bars are shown again before the saved state is restored.
        MainForm->setWindowState(stateBeforeFullScreen_);
        MainForm->show();
    }
}

void TControlCenter::FillGroupList() {
    QComboBox* groups = Combo(TMainCombo::mnuGroupList);
    if (!groups || !DataCenter) return;
    QWidget* bar = Bar(1);
    // Updates are paused while the list is cleared and refilled so the bar does not repaint per
    // added item.
    bar->setUpdatesEnabled(false);
    groups->clear();
    for (const std::string& name : DataCenter->GroupNames()) groups->addItem(QString::fromStdString(name));
    // With no group names the combo stays empty and keeps no current row.
    groups->setCurrentIndex(0);
    bar->setUpdatesEnabled(true);
    // The main window is told once the list holds the new names.
    Main->GroupListFilled();
}

QString TControlCenter::PortalUrl(const std::string& path) const {
    const std::string host = Config ? Config->PortalHost : std::string(TConfig::kDefaultHost);
    return QString::fromStdString("http://" + host + (path.empty() ? std::string("/") : path));
}

void TControlCenter::OpenUrl(const QString& url, bool needLogin) {
    // The online check applies only when needLogin is set.
    if (needLogin && !(DataCenter && DataCenter->Online())) {
        Message(QStringLiteral("请先登录服务器。"));
        return;
    }
    OpenExternal(QUrl(url.isEmpty() ? PortalUrl({}) : url));
}

void TControlCenter::OpenExternal(const QUrl& url) {
    // The hook replaces the desktop service entirely, and its false result is reported the same
    // way.
    const bool started = OnOpenExternal ? OnOpenExternal(url.toString()) : QDesktopServices::openUrl(url);
    if (!started)
        Message(QStringLiteral("无法启动浏览器，请检查系统的默认浏览器设置。\n地址：%1").arg(url.toString()),
                true);
}

namespace {

// The help page for a topic ("page.htm" or "page.htm#anchor") below help/ of the data root, else the one
// shipped with the programs (an installed client's data root holds no pages); an empty URL when missing.
QUrl HelpPageUrl(const std::string& root, const std::string& topic) {
    const std::size_t hash = topic.find('#');
    // For "page.htm#a" the hash is at 8, the page is "help/page.htm" and the fragment "a"; without
    // '#' substr takes the whole topic.
    const std::string page = "help/" + topic.substr(0, hash);
    // The root is prefixed as it stands, so it must already end with a path separator.
    std::string file = root + page;
    if (!QFileInfo::exists(QString::fromStdString(file))) file = ShippedPath(page);
    // An empty path from ShippedPath yields an empty URL, which callers report as a missing file.
    if (file.empty()) return {};
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(file));
    if (hash != std::string::npos) url.setFragment(QString::fromStdString(topic.substr(hash + 1)));
    return url;
}

} // namespace

void TControlCenter::ShowHelpTopic(const std::string& topic) {
    // Without a data center the root is empty, so the first lookup is of a path relative to the
    // working directory.
    const QUrl url = HelpPageUrl(DataCenter ? DataCenter->AppDir() : std::string(), topic);
    if (url.isEmpty())
        Message(QStringLiteral("未找到帮助文件，请先下载。"));
    else
        OpenExternal(url);
}

void TControlCenter::ShowUserGuide() {
    const QUrl url = HelpPageUrl(DataCenter ? DataCenter->AppDir() : std::string(), "1.htm");
    if (url.isEmpty())
        Message(QStringLiteral("未找到用户手册文件，请先下载。"));
    else
        OpenExternal(url);
}

void TControlCenter::Login() {
    if (!Config || !DataCenter) return;
    if (OnShowLogin) {
        OnShowLogin();
    } else {
        // The local-data clearing the dialog offers is done by the data center.
        TfrmLogin login(*Config, MainForm, DataCenter->AppDir());
        login.OnClearLocalNow = [this] { DataCenter->ClearLocalNow(); };
        login.exec();
    }
    // Success is read from the config after the dialog or hook returns, not from the dialog's
    // result.
    if (Config->LoggedIn()) {
        // The news file depends on the edition, for example edition 2 reads "hotinfo2.rtf".
        TfrmHotinfo news(DataCenter->AppDir(), "hotinfo" + std::to_string(Config->Edition()) + ".rtf",
                         PortalUrl({}), MainForm);
        news.OnOpenUrl = [this](const QString& url) { OpenUrl(url, false); };
        if (OnShowNews)
            OnShowNews(news);
        else
            news.exec();
        // After the news window: the data center and report window learn of the server, data
        // reloads, then the login state, screening date and grid repaint follow.
        DataCenter->ServerChanged();
        if (ExpertWindow) ExpertWindow->ServerChanged();
        DataCenter->Reload();
        SetLoginState(true);
        SetScreeningDate(DataCenter->TradeDate());
        RefreshWindow(TChildWindowType::cwtGrid);
    } else {
        SetLoginState(false);
    }
}

void TControlCenter::Logout() {
    if (!DataCenter) return;
    // The session reset is requested before saving; a save that fails is only reported and logout
    // carries on.
    DataCenter->ResetLogin();
    try {
        DataCenter->SaveNow();
    } catch (const TFileError& error) {
        Message(QString::fromStdString(error.what()), true);
    }
    // Waits up to 5 seconds, plus one of margin, for the host to answer the session's end.
    WaitForLogout(5);
    SetLoginState(false);
}

void TControlCenter::WaitForLogout(int seconds) {
    // Returns at once when no session is open.
    if (!Config || !Config->LoggedIn()) return;
    auto* notices = static_cast<TDataNoticeReceiver*>(notices_.get());
    QEventLoop loop;
    // The timer is bound to the loop, so it cannot fire after the loop is gone; 5 seconds gives
    // 6000 ms.
    QTimer::singleShot((seconds + 1) * 1000, &loop, &QEventLoop::quit);
    // Set before the recheck so a reset notice handled while the loop runs quits it.
    notices->LogoutWait = &loop;
    // The answer may have come between the request and this loop.
    if (Config->LoggedIn()) loop.exec();
    // Cleared so a notice arriving after the wait quits nothing.
    notices->LogoutWait = nullptr;
}

void TControlCenter::DataArrived(int32_t code, int32_t kind) {
    // Only posting touches this object from the worker thread; RefreshForData runs when the GUI
    // thread handles the event.
    PostMessage(notices_.get(), WM_DATA_ARRIVED, kind, code);
}

void TControlCenter::LoginReset() {
    PostMessage(notices_.get(), WM_LOGIN_RESET);
}

void TControlCenter::RefreshForData(int32_t kind) {
    using enum TChildWindowType;
    // Only the window in front repaints; kind 3 with the deal window in front repaints it, while
    // with the grid in front nothing happens.
    auto refreshIfFront = [this](std::initializer_list<TChildWindowType> types) {
        for (TChildWindowType type : types)
            if (CurrentWindow == type) RefreshWindow(type);
    };
    switch (kind) {
    case 1:
        refreshIfFront({cwtGraph, cwtAccount});
        // Kind 1 also repaints the status bar, whatever window is in front.
        RefreshStatusBar();
        break;
    case 2:
        refreshIfFront({cwtGraph, cwtMultiGraph});
        break;
    case 3:
        refreshIfFront({cwtGraph, cwtDeal});
        break;
    case 4:
        refreshIfFront({cwtGraph});
        break;
    case 5:
        refreshIfFront({cwtF10Info});
        break;
    case 6:
        refreshIfFront({cwtGrid});
        break;
    case 7:
        refreshIfFront({cwtChart});
        break;
    // Unknown kinds are ignored.
    default:
        break;
    }
}

// A window that is not registered (a stand without it) is not brought to front.
void TControlCenter::ShowDeals() {
    using enum TChildWindowType;
    if (!DataCenter) return;
    // Whether the current code is an index picks the index or the stock deal window below.
    const bool index = TDataCenter::IsIndex(DataCenter->CurrentCode());
    TChildWindowType target;
    switch (CurrentWindow) {
    case cwtGrid: {
        const TfrmGrid* grid = Grid();
        // Grid tab 0 leads to the index deal window, any other tab to the stock deal window.
        target = grid && grid->CurrentTab() == 0 ? cwtIndexDeal : cwtDeal;
        // The grid's list must become the navigation list first; an empty list stops here.
        if (!Window(target) || !NavListFromGrid()) return;
        break;
    }
    case cwtGraph:
        // A chart of kind 1 leads to the day-line table, which takes over the chart's period.
        if (GraphHolder() && GraphHolder()->ChartKind == 1) {
            target = cwtDayLine;
            if (DayLine()) DayLine()->SetPeriod(GraphHolder()->Period);
        } else {
            target = index ? cwtIndexDeal : cwtDeal;
        }
        break;
    case cwtF10Info:
        target = index ? cwtIndexDeal : cwtDeal;
        break;
    // Other windows have no deal view and do nothing.
    default:
        return;
    }
    if (Window(target)) ShowChildWindow(target);
}

void TControlCenter::ShowF10() {
    using enum TChildWindowType;
    if (!Window(cwtF10Info) || !DataCenter) return;
    switch (CurrentWindow) {
    case cwtGrid:
        // Grid tab 0 has no F10 view; other tabs need a non-empty list first.
        if (Grid() && Grid()->CurrentTab() != 0 && NavListFromGrid()) ShowChildWindow(cwtF10Info);
        break;
    case cwtMultiGraph:
    case cwtChart:
        break;
    default:
        // Indexes have no F10 view.
        if (!TDataCenter::IsIndex(DataCenter->CurrentCode())) ShowChildWindow(cwtF10Info);
        break;
    }
}

void TControlCenter::ShowRanking(const std::string& code) {
    // The cast gives null when no chart window is registered or it is not a TfrmChart.
    auto* board = qobject_cast<TfrmChart*>(Window(TChildWindowType::cwtChart));
    if (!board) return;
    board->SetRankingKey(code);
    ShowChildWindow(TChildWindowType::cwtChart);
}

void TControlCenter::ConfigureIndicator(const std::string& name) {
    // Names shorter than three characters give the whole name.
    const std::string head = name.substr(0, 3);
    // MA0, the set without averages, has nothing to configure.
    if (head == "MA0") return;
    TTechParam& store = TTechParamFactory::GetTechParam();
    // "MA3", and equally "MA12" by its first three characters, opens the moving-average dialog;
    // "MACD" has 'C' third and goes to the general dialog.
    if (head.size() == 3 && head.compare(0, 2, "MA") == 0 && head[2] >= '1' && head[2] <= '5') {
        TfrmMAConfig dialog(MainForm, store);
        dialog.Open(name);
        dialog.exec();
    } else {
        TfrmTechParam dialog(MainForm, store);
        dialog.Open(name);
        dialog.exec();
    }
}

void TControlCenter::CycleRanking() {
    static const char* const keys[] = {"81", "82", "83", "84"};
    // Shows the current key, then advances, so the first call shows "81" and the fifth returns to
    // it; RankingIndex must stay within 0 to 3.
    ShowRanking(keys[RankingIndex]);
    RankingIndex = (RankingIndex + 1) % 4;
}

void TControlCenter::ShowScreening(int which) {
    // Index 4 is the formula screen window.
    QWidget* windows[] = {FallWindow, WeakWindow, LongWindow, FindStockWindow, FormulaScreenWindow};
    if (which < 0 || which > 4 || !windows[which]) return;
    windows[which]->show();
    windows[which]->raise();
    windows[which]->activateWindow();
}

void TControlCenter::ShowExpert() {
    if (!ExpertWindow) return;
    ExpertWindow->show();
    ExpertWindow->raise();
    ExpertWindow->activateWindow();
}

void TControlCenter::ShowDataMan() {
    if (!(DataCenter && DataCenter->Online() && Config)) {
        Message(QStringLiteral("请先登录服务器。"));
        return;
    }
    // Freed by Qt when it closes; an open() dialog is window-modal over the main window.
    auto* window = new TfrmDataMan(MainForm, DataCenter, *Config);
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (OnShowDataMan)
        OnShowDataMan(*window);
    else
        window->open();
}

void TControlCenter::SetScreeningDate(int32_t yyyymmdd) {
    // Non-positive dates are ignored; the fundamental screen is not given a date.
    if (yyyymmdd <= 0) return;
    if (FallWindow) FallWindow->SetAnalysisDate(yyyymmdd);
    if (WeakWindow) WeakWindow->SetAnalysisDate(yyyymmdd);
    if (LongWindow) LongWindow->SetAnalysisDate(yyyymmdd);
    if (FormulaScreenWindow) FormulaScreenWindow->SetAnalysisDate(yyyymmdd);
}

void TControlCenter::RegisterCommands() {
    if (!DataCenter) return;
    TCmdTable& table = DataCenter->CmdTable();
    auto bind = [&table](const char* key, std::function<void()> run) {
        // Only keys already in the command table are bound, so the table decides which commands
        // exist; the handler ignores the table and its argument.
        if (table.FindRow(key) >= 0)
            table.Bind(key, [run = std::move(run)](TCmdTable&, const std::string&) { run(); });
    };
    bind("01", [this] { ShowDeals(); });
    bind("03", [this] { ShowMarketIndexMinute("03"); });
    bind("04", [this] { ShowMarketIndexMinute("04"); });
    bind("05", [this] { ToggleChartKind(); });
    bind("06", [this] { ShowMultiGraph(); });
    bind("08", [this] { CyclePeriod(); });
    // Period kinds run 1 to 7 from day to 60 minutes.
    bind("DAY", [this] { SetPeriod(1); });
    bind("WEEK", [this] { SetPeriod(2); });
    bind("MONTH", [this] { SetPeriod(3); });
    bind("5MIN", [this] { SetPeriod(4); });
    bind("15MIN", [this] { SetPeriod(5); });
    bind("30MIN", [this] { SetPeriod(6); });
    bind("60MIN", [this] { SetPeriod(7); });
    static const char* const gridKeys[] = {"61", "62", "63", "64"};
    static const char* const rankingKeys[] = {"81", "82", "83", "84"};
    static const int gridTabs[] = {1, 2, 4, 5};
    for (int i = 0; i < 4; ++i) {
        const int tab = gridTabs[i];
        // For i = 2, key "63" shows grid tab 4 sorted by change.
        bind(gridKeys[i], [this, tab] { ShowGridTab(tab, true); });
        // The key is copied into the closure as a string for each handler.
        const std::string ranking = rankingKeys[i];
        bind(rankingKeys[i], [this, ranking] { ShowRanking(ranking); });
    }
    bind("10", [this] { ShowF10(); });
    bind("QMV", [this] { OpenUrl(QString(), true); });
    bind("CDFT", [this] { ShowScreening(0); });
    bind("RSXG", [this] { ShowScreening(1); });
    bind("QSXG", [this] { ShowScreening(2); });
    // K0..K4 follow the display combo's rows.
    static const char* const displayKeys[] = {"K0", "K1", "K2", "K3", "K4"};
    // K0 sets mode 1 and K1 mode 0; K2 to K4 keep their digit.
    static const int displayModes[] = {1, 0, 2, 3, 4};
    for (int i = 0; i < 5; ++i) {
        const int mode = displayModes[i];
        bind(displayKeys[i], [this, mode] { SetDisplayMode(mode); });
    }
    static const char* const themeKeys[] = {"C1", "C2", "C3", "C4"};
    // C1 to C4 select themes 0 to 3.
    for (int theme = 0; theme < 4; ++theme) bind(themeKeys[theme], [this, theme] { SetColorTheme(theme); });
    RegisterFormulaCommands();
    std::vector<std::string> names = TTechParamFactory::GetTechParam().Names();
    // Added after the parameter store's names so MA0 gets a handler too.
    names.emplace_back("MA0"); // the moving-average set without averages
    for (const std::string& name : names) {
        // An empty name cannot be a command key.
        if (name.empty()) continue;
        bind(name.c_str(), [this, name] {
            // Indicator commands act only while the chart window is in front.
            if (CurrentWindow != TChildWindowType::cwtGraph) return;
            // MA0 .. MA5 are the average sets; a formula may be called MAD.
            if (name.size() == 3 && name.compare(0, 2, "MA") == 0 && name[2] >= '0' && name[2] <= '5')
                SetMAMode(name[2] - '0');
            else
                SelectIndicator(name);
        });
    }
}

} // namespace sorvik
