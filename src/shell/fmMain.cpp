/*
 * The application's main window: it creates every menu and toolbar action under a TMainItem id in
 * items_ (the toolbar boxes also in combos_), each wired to a TControlCenter call, then lays the
 * same actions out in the menu bar and two toolbars. Child windows go into a stacked widget above
 * a ticker strip that paints and takes clicks through TStatusBar. The constructor must create the
 * items before the menus and toolbars, which look them up with Item, and it attaches the data
 * center and key center callbacks before the first Reload. The shared Ready flag keeps the group
 * and indicator boxes from acting while the group list is being refilled. Two timers do the
 * pre-open login check and blink the new-report button, and the session is restored on show and
 * written on a confirmed close.
 */
#include "shell/fmMain.h"

#include "analysis/TechParam.h"
#include "charts/fmGraph.h"
#include "comm/Config.h"
#include "datacenter/DataCenter.h"
#include "market/TimeUtils.h"
#include "platform/AppDir.h"
#include "reportsui/fmExpert.h"
#include "screeningui/fmFall.h"
#include "screeningui/fmFindStock.h"
#include "screeningui/fmFormulaScreen.h"
#include "screeningui/fmLong.h"
#include "screeningui/fmWeak.h"
#include "shell/ControlCenter.h"
#include "shell/KeyCenter.h"
#include "shell/fmAbout.h"
#include "shell/fmExit.h"
#include "shell/fmGrid.h"
#include "shell/fmSplash.h"
#include "ui/DrawUtils.h"
#include "ui/MsgDefs.h"
#include "ui/VirtualKey.h"
#include "ui/fmBaseMDI.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QStackedWidget>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace sorvik {

using enum TMainItem;

namespace {

// Every caption passes through here, so the Chinese literals are always read as UTF-8.
QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// One menu item that shows a fixed security code, used for the index tables in CreateItems.
struct TCodeItem {
    TMainItem Name;
    const char* Caption;
    int32_t Code;
};

// One place on a menu or toolbar: an item or a separator.
struct TBarEntry {
    // Not explicit on purpose: a plain TMainItem in a brace list converts to an entry, so menu and
    // toolbar lists can mix items with kSep.
    TBarEntry(TMainItem item) : Item(item) {}
    TMainItem Item;
    bool Separator = false;
};
// The separator marker; its item is never read, because both add lambdas test Separator first.
const TBarEntry kSep = [] {
    TBarEntry entry(TMainItem::btnLogin);
    entry.Separator = true;
    return entry;
}();

} // namespace

// The ticker strip: paints through TStatusBar and turns clicks into the main window's strip handler.
class TStatusStripWidget : public QWidget {
public:
    // WA_OpaquePaintEvent stops Qt from erasing the background first, so StripPaint has to cover
    // the whole strip each time.
    explicit TStatusStripWidget(TfrmMain* owner) : QWidget(owner), owner_(owner) {
        setObjectName(QStringLiteral("shapeStatusBar"));
        setFixedHeight(TStatusBar::kHeight);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    // The owner does all the drawing, so the strip holds no state of its own.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        owner_->StripPaint(painter);
    }
    // Only the left button counts, and only the x coordinate matters, since the strip's regions
    // are laid out side by side.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) owner_->StripClick(event->position().toPoint().x());
    }
    // StatusRect and the ticker's bounds follow the new width before the repaint, so the next Draw
    // and HitTest use the current layout.
    void resizeEvent(QResizeEvent*) override {
        owner_->StatusRect = QRect(0, 0, width(), TStatusBar::kHeight);
        owner_->TickerBar->SetBounds(owner_->StatusRect);
        update();
    }

private:
    // The main window is also the Qt parent, so it always outlives this widget.
    TfrmMain* owner_;
};

// A null data center or config falls back to the factory's shared instance, so only tests need to
// pass their own.
TfrmMain::TfrmMain(TDataCenter* dataCenter, TConfig* config)
    : CtrlCenter(&TControlCenterFactory::GetControlCenter()),
      Config(config ? config : &TConfigFactory::GetConfig()),
      DataCenter(dataCenter ? dataCenter : &TDataFactory::GetDataCenter()) {
    setWindowTitle(QStringLiteral("证券分析系统Tarvo版XP"));
    setMinimumSize(620, 468);
    setFont(ClassicFont(QStringLiteral("宋体"), 9));

    TickerBar = std::make_unique<TStatusBar>(nullptr);
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stack takes all the spare height (stretch 1), and the strip sits below it at its fixed
    // height.
    stack_ = new QStackedWidget(central);
    stack_->setObjectName(QStringLiteral("ChildStack"));
    strip_ = new TStatusStripWidget(this);
    layout->addWidget(stack_, 1);
    layout->addWidget(strip_);
    setCentralWidget(central);

    // The screening tool windows, created once and shown from the 选股 menu; their dates start from the
    // code table's trade date (today without one) until a login hands in the server's.
    CtrlCenter->FallWindow = new TfrmFall(this, DataCenter);
    CtrlCenter->WeakWindow = new TfrmWeak(this, DataCenter);
    CtrlCenter->LongWindow = new TfrmLong(this, DataCenter);
    CtrlCenter->FindStockWindow = new TfrmFindStock(this, DataCenter);
    CtrlCenter->FormulaScreenWindow = new TfrmFormulaScreen(this, DataCenter);
    const int32_t tradeDate = DataCenter->TradeDate();
    CtrlCenter->SetScreeningDate(tradeDate > 0 ? tradeDate : TTimeUtil::DateToInt(TTimeUtil::Now()));
    // The report window lives as long as the main window and polls the report host while logged in.
    CtrlCenter->ExpertWindow = new TfrmExpert(this, DataCenter, Config);
    // The order matters: menus and toolbars fetch the actions through Item, and CreateToolBars
    // makes tbTech_ and the indicator box that the next lines and FillIndicators use.
    CreateItems();
    CreateMenus();
    CreateToolBars();
    // The technical-analysis tools wait for the K-line chart; the control center enables them there.
    for (QAction* action : tbTech_->actions()) action->setEnabled(false);
    // This stays off until the control center enables it together with the K-line tools.
    Item(btnFullOccupy)->setEnabled(false);
    Item(mnuInfo_StockInfo)->setShortcut(QKeySequence(Qt::Key_F10));

    // Ready stays false until GroupListFilled runs; the group box and the indicator box ignore
    // choices until then.
    Ready = false;
    BlinkCount = 0;
    // Both timers are only connected here; SetSystemCheckRunning and NewReportArrived start them.
    tmrSystemCheck.setInterval(kSystemCheckInterval);
    connect(&tmrSystemCheck, &QTimer::timeout, this, &TfrmMain::SystemCheckTick);
    tmrNewReport.setInterval(kNewReportInterval);
    connect(&tmrNewReport, &QTimer::timeout, this, &TfrmMain::NewReportTick);
    // The default end of HandleException: leave the event loop with exit code 1. A test can
    // replace it.
    OnTerminate = [] { QApplication::exit(1); };

    // The user's formulas join the indicator lists before the first list is filled.
    CtrlCenter->LoadFormulas();
    FillIndicators();
    // The key center resolves typed codes against these tables, which the data center owns.
    TKeyCenter& keys = GetKeyCenter();
    keys.SetCmdTable(&DataCenter->CmdTable());
    keys.SetCodeTable(&DataCenter->CodeTable());
    keys.SetIndexTable(&DataCenter->IndexTable());
    keys.MainWindow = this;
    TControlCenter& center = *CtrlCenter;
    center.MainForm = this;
    center.Main = this;
    center.DataCenter = DataCenter;
    center.Config = Config;
    // The control center gets its window, data and config pointers before RegisterCommands and
    // FillGroupList, which work through them.
    center.ApplyDecimalPoint();
    center.KeyCenter = &keys;
    center.RegisterCommands();
    center.SetKLineToolsEnabled(false);
    center.FillGroupList();
    // These lambdas capture the control center or this window, which is why the destructor clears
    // them.
    DataCenter->OnDataArrived = [&center](int32_t code, int32_t kind) { center.DataArrived(code, kind); };
    DataCenter->OnLoginReset = [&center] { center.LoginReset(); };
    // A change of groups drops Ready first, so choices made while the list is being refilled are
    // ignored until GroupListFilled runs again.
    DataCenter->OnGroupsChanged = [this] {
        Ready = false;
        CtrlCenter->FillGroupList();
    };
    AttachKeyHandlers(keys, center);
    // Reload comes last, so any data it reports already finds the callbacks attached.
    DataCenter->Reload();
}

// Routes key center events to control center members; keys and center must outlive the window,
// since both are captured by reference.
void TfrmMain::AttachKeyHandlers(TKeyCenter& keys, TControlCenter& center) {
    // The control center's own key events go back through the key center, with no sender widget.
    center.OnKeyDown = [&keys](uint16_t& key, TShiftState shift) { keys.HandleKeyDown(nullptr, key, shift); };
    keys.OnStockChosen = [&center](TKeyCenter&, const TStockData& stock) { center.StockChosen(stock.Code); };
    keys.OnIndexChosen = [&center](TKeyCenter&, const TIndexData& index) { center.IndexChosen(index.Code); };
    using Handler = void (TControlCenter::*)(uint16_t&, TShiftState);
    // Wraps a pointer to a control center member in the key center's handler signature and drops
    // the TKeyCenter argument; key is passed by reference, so the member can change or consume it.
    auto attach = [&center](TKeyCenter::TKeyHandler& slot, Handler handler) {
        slot = [&center, handler](TKeyCenter&, uint16_t& key, TShiftState shift) {
            (center.*handler)(key, shift);
        };
    };
    attach(keys.OnNavigationKey, &TControlCenter::NavigationKey);
    attach(keys.OnFunctionKey, &TControlCenter::FunctionKey);
    attach(keys.OnEscapeKey, &TControlCenter::EscapeKey);
    attach(keys.OnEnterKey, &TControlCenter::EnterKey);
    attach(keys.OnTabKey, &TControlCenter::TabKey);
    attach(keys.OnInsertKey, &TControlCenter::InsertKey);
    attach(keys.OnDeleteKey, &TControlCenter::DeleteKey);
}

// The data center's callbacks are cleared so that it never calls into a destroyed window.
TfrmMain::~TfrmMain() {
    DataCenter->OnDataArrived = nullptr;
    DataCenter->OnGroupsChanged = nullptr;
    DataCenter->OnLoginReset = nullptr;
    TKeyCenter& keys = GetKeyCenter();
    // The key center and control center pointers are reset only while they still point here, so
    // the wiring of any other main window survives.
    if (keys.MainWindow == this) keys.MainWindow = nullptr;
    // The five screening windows are Qt children of this window and are deleted with it;
    // FallWindow's parent stands for all five, since the constructor creates them together.
    if (CtrlCenter->FallWindow && CtrlCenter->FallWindow->parent() == this) {
        CtrlCenter->FallWindow = nullptr;
        CtrlCenter->WeakWindow = nullptr;
        CtrlCenter->LongWindow = nullptr;
        CtrlCenter->FindStockWindow = nullptr;
        CtrlCenter->FormulaScreenWindow = nullptr;
    }
    if (CtrlCenter->ExpertWindow && CtrlCenter->ExpertWindow->parent() == this)
        CtrlCenter->ExpertWindow = nullptr;
    if (CtrlCenter->MainForm == this) {
        CtrlCenter->UnloadFormulas();
        CtrlCenter->MainForm = nullptr;
        CtrlCenter->Main = nullptr;
        CtrlCenter->OnKeyDown = nullptr;
    }
}

// The object name comes from the item's enum name, so tests and style sheets can find each action.
void TfrmMain::SetItem(TMainItem item, QAction* action) {
    action->setObjectName(QLatin1String(NameOf(item)));
    items_[static_cast<std::size_t>(item)] = action;
}

// The caption doubles as the tooltip, which is all a toolbar button shows when it has an icon but
// no room for text.
QAction* TfrmMain::AddItem(TMainItem item, const QString& caption, std::function<void()> run) {
    auto* action = new QAction(caption, this);
    action->setToolTip(caption);
    connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    SetItem(item, action);
    return action;
}

// The callback gets the new check state that QAction::triggered reports after the toggle.
QAction* TfrmMain::AddCheckItem(TMainItem item, const QString& caption, std::function<void(bool)> run) {
    auto* action = new QAction(caption, this);
    action->setToolTip(caption);
    action->setCheckable(true);
    connect(action, &QAction::triggered, this, [run = std::move(run)](bool checked) { run(checked); });
    SetItem(item, action);
    return action;
}

// The box is stored in combos_ only; the caller registers the widget action it gets from addWidget
// under item.
QComboBox* TfrmMain::AddCombo(TMainCombo which, TMainItem item, const QString& caption,
                              const QStringList& entries, int width) {
    auto* combo = new QComboBox(this);
    combo->setObjectName(QLatin1String(NameOf(item)));
    // A box shows its entry, not its caption: the caption tells what it chooses as its tooltip.
    combo->setToolTip(caption);
    combo->addItems(entries);
    combo->setMinimumWidth(width);
    // With NoFocus a click on the box does not take the keyboard focus away, so keys keep reaching
    // their usual handler.
    combo->setFocusPolicy(Qt::NoFocus);
    combos_[static_cast<std::size_t>(which)] = combo;
    return combo;
}

QAction* TfrmMain::Item(TMainItem item) const {
    return items_[static_cast<std::size_t>(item)];
}

QComboBox* TfrmMain::Combo(TMainCombo combo) const {
    return combos_[static_cast<std::size_t>(combo)];
}

// Starts or stops the pre-open login check that SystemCheckTick runs.
void TfrmMain::SetSystemCheckRunning(bool on) {
    if (on)
        tmrSystemCheck.start();
    else
        tmrSystemCheck.stop();
}

// The end of a group list fill: from now on, the group and indicator boxes act on choices.
void TfrmMain::GroupListFilled() {
    Ready = true;
}

// 0 is the menu bar, 1 the system toolbar and 2 the technical toolbar; any other index gives
// nullptr.
QWidget* TfrmMain::Bar(int index) const {
    switch (index) {
    case 0:
        return menuBar();
    case 1:
        return tbSystem_;
    case 2:
        return tbTech_;
    default:
        return nullptr;
    }
}

// Each lambda holds the control center by reference, and some also hold this to read the current
// code when clicked.
void TfrmMain::CreateItems() {
    TControlCenter& c = *CtrlCenter;
    AddItem(btnLogin, Text("登录(&L)"), [&c] { c.Login(); });
    AddItem(btnLogout, Text("登出"), [&c] { c.Logout(); })->setEnabled(false);
    AddCheckItem(mnuSaveDrawings, Text("保存画线"), [&c](bool on) { c.SetSaveDrawings(on); });
    AddItem(mnuExit, Text("退出"), [this] { close(); });

    static const std::array<TMainItem, 7> marketItems = {
        mnuListPrice_Index, mnuListPrice_SHA, mnuListPrice_SHB, mnuListPrice_SHC,
        mnuListPrice_SZA,   mnuListPrice_SZB, mnuListPrice_SZC};
    static const std::array<const char*, 7> marketCaptions = {"指数报价", "上证Ａ股", "上证Ｂ股", "上证基金",
                                                              "深证Ａ股", "深证Ｂ股", "深证基金"};
    // Tab numbers follow the caption order: 指数报价 is tab 0 and 深证基金 is tab 6.
    for (int tab = 0; tab < 7; ++tab)
        AddItem(marketItems[tab], Text(marketCaptions[tab]), [&c, tab] { c.ShowMarketTab(tab); });
    // Tab 7 is the same number as TfrmGrid::kUserGroupTab, the 自选股 tab.
    AddItem(mnuListPrice_Custom, Text("自选股"), [&c] { c.ShowGridTab(7, false); });

    static const std::array<TMainItem, 6> changeItems = {mnuListPriceChart_SHA, mnuListPriceChart_SHB,
                                                         mnuListPriceChart_SHC, mnuListPriceChart_SZA,
                                                         mnuListPriceChart_SZB, mnuListPriceChart_SZC};
    static const std::array<const char*, 6> changeCaptions = {
        "上Ａ涨跌排名", "上Ｂ涨跌排名", "上基金涨跌排名", "深Ａ涨跌排名", "深Ｂ涨跌排名", "深基金涨跌排名"};
    // i + 1 skips the index tab 0, so 上Ａ涨跌排名 opens tab 1 and 深基金涨跌排名 opens tab 6, with true as the
    // second argument.
    for (int i = 0; i < 6; ++i)
        AddItem(changeItems[i], Text(changeCaptions[i]), [&c, i] { c.ShowGridTab(i + 1, true); });

    static const std::array<TMainItem, 4> rankingItems = {mnuListPriceCharts_SHA, dxBarButton1,
                                                          mnuListPriceCharts_SZA, mnuListPriceCharts_SZB};
    static const std::array<const char*, 4> rankingCaptions = {"上Ａ综合排名", "上Ｂ综合排名", "深Ａ综合排名",
                                                               "深Ｂ综合排名"};
    // The ranking keys are "81" to "84" in array order: 上Ａ gets "81", dxBarButton1 (上Ｂ) "82", 深Ａ
    // "83" and 深Ｂ "84".
    for (int i = 0; i < 4; ++i) {
        const std::string key = std::to_string(81 + i);
        AddItem(rankingItems[i], Text(rankingCaptions[i]), [&c, key] { c.ShowRanking(key); });
    }

    static const TCodeItem minuteIndices[] = {
        {mnuRealTimeIndex_Sh, "上证指数", kShanghaiIndex},
        {mnuRealTimeIndexOthers_SHA, "上证Ａ股", 999902},
        {mnuRealTimeIndexOthers_SHB, "上证Ｂ股", 999903},
        {mnuRealTimeIndexOthers_SHC, "上证基金", 999910},
        {mnuRealTimeIndexOthers_Sh30, "上证３０", 999909},
        {mnuRealTimeIndex_Sz, "深证指数", kShenzhenIndex},
        {mnuRealTimeIndexOthers_SZA, "深证Ａ股", 1399002},
        {mnuRealTimeIndexOthers_SZB, "深证Ｂ股", 1399003},
        {mnuRealTimeIndexOthers_SZC, "深证基金", 1399305},
        {mnuRealTimeIndexOthers_SzComposite, "深证综合", 1399006},
    };
    for (const TCodeItem& item : minuteIndices) {
        const int32_t code = item.Code;
        // Each index item passes its code with 0 as the second argument; the day list below passes
        // 1 for the same kind of codes.
        AddItem(item.Name, Text(item.Caption), [&c, code] { c.ShowIndex(code, 0); });
    }
    static const TCodeItem dayIndices[] = {
        {mnuHistory_IndexSH, "上证指数", kShanghaiIndex}, {mnuHistory_IndexSHA, "上证Ａ股", 999902},
        {mnuHistory_IndexSHB, "上证Ｂ股", 999903},        {mnuHistory_IndexSZ, "深证成指", kShenzhenIndex},
        {mnuHistory_IndexSZA, "深证Ａ股", 1399002},       {mnuHistory_IndexSZB, "深证Ｂ股", 1399003},
    };
    for (const TCodeItem& item : dayIndices) {
        const int32_t code = item.Code;
        AddItem(item.Name, Text(item.Caption), [&c, code] { c.ShowIndex(code, 1); });
    }
    AddItem(mnuRealTime_Stock, Text("个股走势"), [&c] { c.ShowChartKind(0); })->setEnabled(false);
    AddItem(mnuHistory_DayLine, Text("个股日Ｋ线"), [&c] { c.ShowChartKind(1); })->setEnabled(false);

    // The window buttons form one radio group: the one of the window in front is pressed.
    auto* windowGroup = new QActionGroup(this);
    windowGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    // Each window button is checkable and joins the optional-exclusive group, so at most one is
    // pressed and none need be.
    auto windowButton = [&](TMainItem name, const char* caption, std::function<void()> run) {
        QAction* action = AddItem(name, Text(caption), std::move(run));
        action->setCheckable(true);
        windowGroup->addAction(action);
        return action;
    };
    windowButton(btnGrid, "报价表", [&c] { c.ShowGridTab(-1, false); });
    // The code is read when clicked, not when built, so the button always follows the current
    // security. 走势图 starts pressed.
    windowButton(btnMinute, "走势图", [this, &c] {
        c.ShowMinuteChart(DataCenter->CurrentCode());
    })->setChecked(true);
    windowButton(btnKLine, "K线图", [this, &c] { c.ShowKLineChart(DataCenter->CurrentCode()); });
    windowButton(btnDeal, "成交明细", [&c] { c.ShowDeals(); });
    windowButton(btnF10Info, "公司资料", [&c] { c.ShowF10(); });
    windowButton(btnMultiGraph, "多股同列", [&c] { c.ShowMultiGraph(); });
    windowButton(btnCharts, "排行榜", [&c] { c.CycleRanking(); });
    AddItem(mnuInfo_StockInfo, Text("个股资料"), [&c] { c.ShowF10(); });

    AddItem(btnPageUp, Text("向前翻页"), [&c] { c.PrevStock(); });
    AddItem(btnPageDown, Text("向后翻页"), [&c] { c.NextStock(); });
    AddItem(btnZoomIn, Text("放大显示"), [&c] { c.ZoomIn(); });
    AddItem(btnZoomOut, Text("缩小显示"), [&c] { c.ZoomOut(); });

    // Makes the named actions checkable and mutually exclusive, then checks the first name given.
    // The actions must already exist, since this reads items_.
    auto radio = [this](std::initializer_list<TMainItem> names) {
        auto* group = new QActionGroup(this);
        for (TMainItem name : names) {
            QAction* action = Item(name);
            action->setCheckable(true);
            group->addAction(action);
        }
        Item(*names.begin())->setChecked(true);
    };
    // Periods 1 to 7 in this order; the period box maps row r to period r + 1 to match.
    AddItem(mnuHistory_Period_Day, Text("日线"), [&c] { c.SetPeriod(1); });
    AddItem(mnuHistory_Period_Week, Text("周线"), [&c] { c.SetPeriod(2); });
    AddItem(mnuHistory_Period_Month, Text("月线"), [&c] { c.SetPeriod(3); });
    AddItem(mnuHistory_Period_Min5, Text("5分钟线"), [&c] { c.SetPeriod(4); });
    AddItem(mnuHistory_Period_Min15, Text("15分钟线"), [&c] { c.SetPeriod(5); });
    AddItem(mnuHistory_Period_Min30, Text("30分钟线"), [&c] { c.SetPeriod(6); });
    AddItem(mnuHistory_Period_Min60, Text("60分钟线"), [&c] { c.SetPeriod(7); });
    radio({mnuHistory_Period_Day, mnuHistory_Period_Week, mnuHistory_Period_Month, mnuHistory_Period_Min5,
           mnuHistory_Period_Min15, mnuHistory_Period_Min30, mnuHistory_Period_Min60});

    AddItem(mnuHistory_DisplayMode_KVT, Text("Ｋ线 + 量 + 指标"), [&c] { c.SetDisplayMode(0); });
    AddItem(mnuHistory_DisplayMode_KV, Text("Ｋ线 + 量"), [&c] { c.SetDisplayMode(1); });
    AddItem(mnuHistory_DisplayMode_K, Text("Ｋ线"), [&c] { c.SetDisplayMode(2); });
    AddItem(mnuHistory_DisplayMode_KT, Text("Ｋ线 + 指标"), [&c] { c.SetDisplayMode(3); });
    AddItem(mnuHistory_DisplayMode_T, Text("指标"), [&c] { c.SetDisplayMode(4); });
    // The first name given, 'Ｋ线 + 量 + 指标' (mode 0), starts checked, even though the menu lists 'Ｋ线
    // + 量' first.
    radio({mnuHistory_DisplayMode_KVT, mnuHistory_DisplayMode_KV, mnuHistory_DisplayMode_K,
           mnuHistory_DisplayMode_KT, mnuHistory_DisplayMode_T});

    AddItem(mnuHistory_KLineCandle, Text("蜡烛图"), [&c] { c.SetKLineStyle(0); });
    AddItem(mnuHistory_KLineAmerican, Text("美国线"), [&c] { c.SetKLineStyle(1); });
    AddItem(mnuHistory_KLineSingleLine, Text("走势线"), [&c] { c.SetKLineStyle(2); });
    radio({mnuHistory_KLineCandle, mnuHistory_KLineAmerican, mnuHistory_KLineSingleLine});

    AddItem(mnuHistory_MAConfig, Text("均线设置"), [&c] { c.ConfigureIndicator("MA1"); });
    AddItem(mnuSaveChartPicture, Text("图片另存为…"), [&c] { c.SaveChartPicture(); });
    AddItem(mnuTech_ParamConfig, Text("修改参数"), [&c] { c.ConfigureIndicator("MACD"); });
    AddItem(btnParamConfig, Text("参数设置"), [&c] { c.ConfigureIndicator("MACD"); });
    AddItem(mnuTech_Custom, Text("自定义指标"), [] {})->setEnabled(false);
    AddItem(mnuTech_FormulaManager, Text("公式管理"), [&c] { c.ShowFormulaManager(); });

    // Both chip items start checked and ignore their own state when toggled, so each keeps its own
    // check mark.
    AddCheckItem(mnuHistory_Chips, Text("筹码分布"), [&c](bool) { c.ToggleChips(); })->setChecked(true);
    AddCheckItem(btnChips, Text("筹码"), [&c](bool) { c.ToggleChips(); })->setChecked(true);
    AddItem(btnQuanDirection, Text("向上复权"), [&c] { c.ToggleQuanDirection(); });
    AddCheckItem(btnAutoQuan, Text("自动复权"), [&c](bool on) { c.SetAutoQuan(on); });
    AddCheckItem(btnCrossCursor, Text("十字光标"), [&c](bool on) { c.SetCrossCursor(on); });
    AddItem(btnResetKLine, Text("复位"), [&c] { c.ResetKLine(); });
    // Acts like Enter: it sends VK_RETURN with no shift to the control center's Enter handler; key
    // is a local because EnterKey takes it by reference.
    AddItem(btnFullOccupy, Text("放大选中区域"), [&c] {
        uint16_t key = VK_RETURN;
        c.EnterKey(key, 0);
    });

    // Optional exclusion lets the tool in use be unchecked, so a click on it again sends tool 0. A
    // click on another tool unchecks the old one without triggering it, and only the new number is
    // sent.
    auto* drawGroup = new QActionGroup(this);
    drawGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    struct TDrawItem {
        TMainItem Name;
        const char* Caption;
        int Tool;
    };
    // The tool numbers are sent as written, not in array order: 平行线 is 4 and 黄金分割线 is 3.
    static const TDrawItem drawItems[] = {{btnDrawSelect, "选择", 1},    {btnDrawLine, "直线", 2},
                                          {btnDrawPLine, "平行线", 4},   {btnDrawGoldLine, "黄金分割线", 3},
                                          {btnDrawGanLine, "甘氏线", 5}, {btnDrawText, "写字", 6}};
    for (const TDrawItem& item : drawItems) {
        const int tool = item.Tool;
        drawGroup->addAction(AddCheckItem(item.Name, Text(item.Caption),
                                          [&c, tool](bool on) { c.SelectDrawTool(on ? tool : 0); }));
    }

    static const std::array<TMainItem, 4> themeItems = {mnuColor_Black, mnuColor_Yellow, mnuColor_White,
                                                        mnuColor_BW};
    static const std::array<const char*, 4> themeCaptions = {"黑底经典", "黄色舒服", "白色淡雅", "黑白分明"};
    // Themes 0 to 3 in caption order; the radio call then checks 黑底经典.
    for (int theme = 0; theme < 4; ++theme)
        AddItem(themeItems[theme], Text(themeCaptions[theme]), [&c, theme] { c.SetColorTheme(theme); });
    radio({mnuColor_Black, mnuColor_Yellow, mnuColor_White, mnuColor_BW});
    AddCheckItem(mnuDecimalPoint, Text("小数点显示"), [&c](bool on) { c.SetDecimalPoint(on); });

    // The action's own checked value is ignored: the bar's visibility is flipped, and the check
    // mark is then set from the real state, so the two cannot drift apart.
    AddCheckItem(btnSystemToolBar, Text("系统工具条"), [this, &c](bool) {
        tbSystem_->setVisible(!tbSystem_->isVisible());
        Item(btnSystemToolBar)->setChecked(tbSystem_->isVisible());
        c.RefreshCurrent();
    })->setChecked(true);
    AddCheckItem(btnTechAnalysisToolBar, Text("技术分析工具条"), [this, &c](bool) {
        tbTech_->setVisible(!tbTech_->isVisible());
        Item(btnTechAnalysisToolBar)->setChecked(tbTech_->isVisible());
        c.RefreshCurrent();
    })->setChecked(true);

    // The screening numbers 0 to 4 run in this item order, from 超跌反弹选股 to 条件选股.
    AddItem(mnuSelect_Fall, Text("超跌反弹选股"), [&c] { c.ShowScreening(0); });
    AddItem(mnuSelect_Weak, Text("弱势选股"), [&c] { c.ShowScreening(1); });
    AddItem(mnuSelect_Long, Text("强势选股器"), [&c] { c.ShowScreening(2); });
    AddItem(mnuInfo_FindStock, Text("基本面选股"), [&c] { c.ShowScreening(3); });
    AddItem(mnuSelect_Formula, Text("条件选股"), [&c] { c.ShowScreening(4); });
    AddItem(btnDataMan, Text("数据管理"), [&c] { c.ShowDataMan(); });
    AddItem(btnAccountMan, Text("权益管理"), [&c] {
        c.ShowChildWindow(TChildWindowType::cwtAccount);
    });
    // The report window opens while logged in.
    AddItem(mnuExperts_Report, Text("Tarvo专家报告"), [&c] { c.ShowExpert(); })->setEnabled(false);

    // An index opens the general commentary page; a stock opens its own page, with its display
    // code appended to the query.
    AddItem(mnuInfo_StockComments, Text("个股点评"), [this, &c] {
        const int32_t code = DataCenter->CurrentCode();
        if (TDataCenter::IsIndex(code))
            c.OpenUrl(c.PortalUrl("/forsoftware/show0.asp?type=4"), true);
        else
            c.OpenUrl(
                c.PortalUrl("/fsweb/ForSoftware/show.asp?type=1&code=" + TDataCenter::DisplayCodeOf(code)),
                true);
    });
    struct TPortalItem {
        TMainItem Name;
        const char* Caption;
        int Type;
    };
    static const TPortalItem reportItems[] = {{btnRealTimeComments, "即时解盘", 1},
                                              {mnuInfo_MarketReport, "大盘综述", 2},
                                              {mnuInfo_Gossips, "市场传闻", 3},
                                              {mnuInfo_Blackhorses, "黑马推荐", 4},
                                              {mnuInfo_ExpertsOnline, "专家在线", 5}};
    // Each report item opens the same portal page, with its Type number as the type parameter:
    // 即时解盘 is type=1 and 专家在线 type=5.
    for (const TPortalItem& item : reportItems) {
        const std::string path = "/fsweb/ForSoftware/show0.asp?type=" + std::to_string(item.Type);
        AddItem(item.Name, Text(item.Caption), [&c, path] { c.OpenUrl(c.PortalUrl(path), true); });
    }
    // Nothing happens for an index; only stocks have a report page.
    AddItem(mnuInfo_FinanceReport, Text("财务报表"), [this, &c] {
        const int32_t code = DataCenter->CurrentCode();
        if (!TDataCenter::IsIndex(code))
            c.OpenUrl(c.PortalUrl("/forsoftware/show.asp?type=2&code=" + TDataCenter::DisplayCodeOf(code)),
                      true);
    });
    AddItem(mnuSoftwareUpgrade, Text("软件升级"),
            [&c] { c.OpenUrl(c.PortalUrl("/forsoftware/download.asp"), true); });
    AddItem(mmuQMV, Text("Marvex资讯(&J)"), [&c] { c.OpenUrl(QString(), true); });
    AddItem(mnuTools_Convert, Text("代码转换"), [this] { StartConvert(); });

    AddItem(mnuHelp_UserGuide, Text("操作说明"), [&c] { c.ShowHelpTopic("menu.htm"); });
    AddItem(mnuHelp_KeysList, Text("快捷键列表"), [&c] { c.ShowHelpTopic("shortcutkey.htm#singleKey"); });
    AddItem(mnuHelp_Techs, Text("指标说明"), [&c] { c.ShowHelpTopic("guide.htm"); });
    AddItem(btnSystemHelp, Text("系统帮助"), [&c] { c.ShowHelpTopic("cover.htm"); });
    AddItem(mnuHelp_Manual, Text("用户手册"), [&c] { c.ShowUserGuide(); });
    // A modal dialog on the stack; exec blocks until it closes.
    AddItem(mnuHelp_About, Text("关于"), [this] {
        TfrmAbout about(this);
        about.exec();
    });
}

void TfrmMain::CreateMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenuBar"));
    // Walks a list of items and separators into a menu, in order.
    auto add = [this](QMenu* menu, std::initializer_list<TBarEntry> entries) {
        for (const TBarEntry& entry : entries) {
            if (entry.Separator)
                menu->addSeparator();
            else
                menu->addAction(Item(entry.Item));
        }
    };
    QMenu* system = bar->addMenu(Text("系统(&S)"));
    add(system, {btnLogin, btnLogout, kSep, mnuSaveDrawings, kSep, mnuExit});

    QMenu* quotes = bar->addMenu(Text("报价分析(&L)"));
    add(quotes, {mnuListPrice_Index, kSep, mnuListPrice_SHA, mnuListPrice_SHB, mnuListPrice_SHC});
    QMenu* shRanks = quotes->addMenu(Text("上证排行榜"));
    add(shRanks, {mnuListPriceChart_SHA, mnuListPriceChart_SHB, mnuListPriceChart_SHC, kSep,
                  mnuListPriceCharts_SHA, dxBarButton1});
    quotes->addSeparator();
    add(quotes, {mnuListPrice_SZA, mnuListPrice_SZB, mnuListPrice_SZC});
    QMenu* szRanks = quotes->addMenu(Text("深证排行榜"));
    add(szRanks, {mnuListPriceChart_SZA, mnuListPriceChart_SZB, mnuListPriceChart_SZC, kSep,
                  mnuListPriceCharts_SZA, mnuListPriceCharts_SZB});
    quotes->addSeparator();
    add(quotes, {mnuListPrice_Custom});
    // The group combo of the toolbar, as a submenu of the group names.
    QMenu* groups = quotes->addMenu(Text("板块"));
    // Rebuilt on each opening, so the submenu always lists the data center's current groups; each
    // action holds its group name by value.
    connect(groups, &QMenu::aboutToShow, this, [this, groups] {
        groups->clear();
        for (const std::string& name : DataCenter->GroupNames()) {
            const QString text = QString::fromStdString(name);
            groups->addAction(text, this, [this, name] { CtrlCenter->ShowGroup(name); });
        }
    });

    QMenu* realtime = bar->addMenu(Text("即时分析(&R)"));
    add(realtime, {mnuRealTimeIndex_Sh});
    add(realtime->addMenu(Text("上证分类")), {mnuRealTimeIndexOthers_SHA, mnuRealTimeIndexOthers_SHB,
                                              mnuRealTimeIndexOthers_SHC, mnuRealTimeIndexOthers_Sh30});
    realtime->addSeparator();
    add(realtime, {mnuRealTimeIndex_Sz});
    add(realtime->addMenu(Text("深证分类")),
        {mnuRealTimeIndexOthers_SZA, mnuRealTimeIndexOthers_SZB, mnuRealTimeIndexOthers_SZC,
         mnuRealTimeIndexOthers_SzComposite});
    realtime->addSeparator();
    add(realtime, {mnuRealTime_Stock, btnDeal, kSep, btnMultiGraph});

    QMenu* history = bar->addMenu(Text("技术分析(&H)"));
    add(history->addMenu(Text("指数日Ｋ线")),
        {mnuHistory_IndexSH, mnuHistory_IndexSHA, mnuHistory_IndexSHB, kSep, mnuHistory_IndexSZ,
         mnuHistory_IndexSZA, mnuHistory_IndexSZB});
    add(history, {mnuHistory_DayLine, kSep});
    add(history->addMenu(Text("Ｋ线周期")),
        {mnuHistory_Period_Day, mnuHistory_Period_Week, mnuHistory_Period_Month, kSep, mnuHistory_Period_Min5,
         mnuHistory_Period_Min15, mnuHistory_Period_Min30, mnuHistory_Period_Min60});
    add(history->addMenu(Text("均线系统")), {mnuHistory_MAConfig});
    add(history, {mnuSaveChartPicture});
    // The indicator combo of the toolbar, as a submenu of the indicator names.
    QMenu* techs = history->addMenu(Text("分析指标"));
    QMenu* techNames = techs->addMenu(Text("指标"));
    // Rebuilt on each opening, and it skips blank names the same way FillIndicators does, so the
    // menu and the box list the same indicators.
    connect(techNames, &QMenu::aboutToShow, this, [this, techNames] {
        techNames->clear();
        for (const std::string& name : TTechParamFactory::GetTechParam().IndicatorNames()) {
            if (!QString::fromStdString(name).trimmed().isEmpty())
                techNames->addAction(QString::fromStdString(name), this,
                                     [this, name] { CtrlCenter->SelectIndicator(name); });
        }
    });
    add(techs, {kSep, mnuTech_ParamConfig, kSep, mnuTech_Custom, mnuTech_FormulaManager});
    add(history, {mnuHistory_Chips});
    QMenu* quans = history->addMenu(Text("复权除权"));
    // The submenu's own action is registered as an item, so the whole 复权除权 menu can be enabled or
    // disabled through Item.
    SetItem(mnuHistory_Quans, quans->menuAction());
    add(quans, {btnQuanDirection, kSep, btnAutoQuan});
    add(history->addMenu(Text("显示模式")),
        {mnuHistory_DisplayMode_KV, mnuHistory_DisplayMode_KVT, mnuHistory_DisplayMode_K,
         mnuHistory_DisplayMode_KT, mnuHistory_DisplayMode_T});
    add(history->addMenu(Text("主图类型")),
        {mnuHistory_KLineCandle, mnuHistory_KLineAmerican, mnuHistory_KLineSingleLine});

    add(bar->addMenu(Text("选股(&X)")), {mnuSelect_Fall, mnuSelect_Weak, kSep, mnuSelect_Long, kSep, mnuSelect_Formula});

    QMenu* info = bar->addMenu(Text("基本面分析(&I)"));
    add(info, {mnuInfo_StockInfo, mnuInfo_FinanceReport, mnuInfo_FindStock, mnuInfo_StockComments, kSep,
               mnuInfo_MarketReport, btnRealTimeComments, mnuInfo_Gossips, mnuInfo_Blackhorses, kSep,
               mnuInfo_ExpertsOnline});

    add(bar->addMenu(Text("Tarvo专家(&E)")), {mnuExperts_Report});

    QMenu* tools = bar->addMenu(Text("工具(&T)"));
    add(tools, {btnDataMan, btnAccountMan, kSep});
    add(tools->addMenu(Text("颜色配置")), {mnuColor_Black, mnuColor_Yellow, mnuColor_White, mnuColor_BW});
    add(tools, {mnuDecimalPoint});
    tools->addSeparator();
    add(tools->addMenu(Text("显示工具条")), {btnSystemToolBar, btnTechAnalysisToolBar});
    add(tools, {kSep, mnuSoftwareUpgrade, mnuTools_Convert});

    add(bar->addMenu(Text("帮助(&A)")),
        {mnuHelp_UserGuide, mnuHelp_KeysList, mnuHelp_Techs, mnuHelp_Manual, kSep, mnuHelp_About});
    // 资讯 stands on the menu bar as a plain clickable entry, not as a menu.
    bar->addAction(Item(mmuQMV));
}

void TfrmMain::CreateToolBars() {
    tbSystem_ = addToolBar(Text("系统工具条"));
    tbSystem_->setObjectName(QStringLiteral("SystemToolBar"));
    tbSystem_->setMovable(false);
    tbSystem_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tbSystem_->setIconSize(QSize(kToolIconSize, kToolIconSize));
    // The toolbar twin of CreateMenus' add lambda.
    auto add = [this](QToolBar* bar, std::initializer_list<TBarEntry> entries) {
        for (const TBarEntry& entry : entries) {
            if (entry.Separator)
                bar->addSeparator();
            else
                bar->addAction(Item(entry.Item));
        }
    };
    add(tbSystem_, {btnLogin, btnLogout, kSep, btnGrid});
    // The quote-table button drops down the market tabs, 自选股 and the groups.
    auto* pmuGroupList = new QMenu(this);
    pmuGroupList->setObjectName(QStringLiteral("pmuGroupList"));
    for (TMainItem name : {mnuListPrice_Index, mnuListPrice_SHA, mnuListPrice_SHB, mnuListPrice_SHC,
                           mnuListPrice_SZA, mnuListPrice_SZB, mnuListPrice_SZC, mnuListPrice_Custom})
        pmuGroupList->addAction(Item(name));
    QMenu* groups = pmuGroupList->addMenu(Text("板块"));
    connect(groups, &QMenu::aboutToShow, this, [this, groups] {
        groups->clear();
        for (const std::string& name : DataCenter->GroupNames())
            groups->addAction(QString::fromStdString(name), this,
                              [this, name] { CtrlCenter->ShowGroup(name); });
    });
    // The button's main part runs the action, and its arrow drops this menu. widgetForAction works
    // only because btnGrid was added to the bar above.
    Item(btnGrid)->setMenu(pmuGroupList);
    if (auto* button = qobject_cast<QToolButton*>(tbSystem_->widgetForAction(Item(btnGrid))))
        button->setPopupMode(QToolButton::MenuButtonPopup);
    add(tbSystem_, {btnMinute,
                    btnKLine,
                    btnDeal,
                    btnF10Info,
                    btnMultiGraph,
                    btnCharts,
                    kSep,
                    btnPageUp,
                    btnPageDown,
                    btnZoomIn,
                    btnZoomOut,
                    kSep,
                    mnuExperts_Report,
                    mnuInfo_Blackhorses,
                    btnDataMan,
                    btnAccountMan,
                    mnuHistory_MAConfig,
                    btnParamConfig,
                    mnuSoftwareUpgrade,
                    kSep,
                    btnSystemHelp,
                    kSep});
    // Starts empty; the control center's group list fill supplies the names. Choices go to
    // GroupChosen.
    QComboBox* groupList = AddCombo(TMainCombo::mnuGroupList, mnuGroupList, Text("自选股"), {}, 108);
    groupList->setMaxVisibleItems(12);
    connect(groupList, &QComboBox::activated, this, &TfrmMain::GroupChosen);
    // The QWidgetAction from addWidget is registered under the box's item, so Item can hide or
    // disable the box as a whole.
    SetItem(mnuGroupList, tbSystem_->addWidget(groupList));
    // Runs after all the actions that have icons are on the system bar.
    SetToolIcons();
    // The new-report button stays hidden until the first NewReportTick; a click stops the blinking
    // and opens the report window.
    lblNewReport = new QToolButton(this);
    lblNewReport->setText(Text(" 新报告 "));
    lblNewReport->setObjectName(QStringLiteral("lblNewReport"));
    lblNewReport->setAutoRaise(true);
    connect(lblNewReport, &QToolButton::clicked, this, [this] {
        StopNewReportBlink();
        CtrlCenter->ShowExpert();
    });
    QAction* newReport = tbSystem_->addWidget(lblNewReport);
    SetItem(btnNewReport, newReport);
    newReport->setVisible(false);

    tbTech_ = addToolBar(Text("技术分析工具条"));
    tbTech_->setObjectName(QStringLiteral("TechToolBar"));
    tbTech_->setMovable(false);
    tbTech_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Rows in period order, so row + 1 is the period.
    QComboBox* periods = AddCombo(TMainCombo::btnPeriods, btnPeriods, Text("周期"),
                                  {Text("日线"), Text("周线"), Text("月线"), Text("5分钟"), Text("15分钟"),
                                   Text("30分钟"), Text("60分钟")},
                                  72);
    connect(periods, &QComboBox::activated, this, [this](int index) { CtrlCenter->SetPeriod(index + 1); });
    QComboBox* techs = AddCombo(TMainCombo::btnTechs, btnTechs, Text("指标"), {}, 80);
    techs->setMaxVisibleItems(36);
    // The box's text, not its row, names the indicator, and the choice is dropped until Ready.
    connect(techs, &QComboBox::activated, this, [this, techs](int) {
        if (Ready) CtrlCenter->SelectIndicator(techs->currentText().toStdString());
    });
    QComboBox* modes =
        AddCombo(TMainCombo::btnKLineDisplayMode, btnKLineDisplayMode, Text("显示"),
                 {Text("Ｋ线+量"), Text("Ｋ线+量+指标"), Text("Ｋ线"), Text("Ｋ线+指标"), Text("指标")}, 100);
    // Box rows list 'Ｋ线+量' first, so modeOfItem maps row 0 to mode 1 and row 1 to mode 0; rows 2
    // to 4 keep their own numbers.
    connect(modes, &QComboBox::activated, this, [this](int index) {
        static const int modeOfItem[] = {1, 0, 2, 3, 4};
        if (index >= 0 && index < 5) CtrlCenter->SetDisplayMode(modeOfItem[index]);
    });
    // Registers each box's widget action under its item, the same way as the group box.
    for (auto [combo, item] :
         {std::pair{periods, btnPeriods}, std::pair{techs, btnTechs}, std::pair{modes, btnKLineDisplayMode}})
        SetItem(item, tbTech_->addWidget(combo));
    add(tbTech_, {btnQuanDirection, kSep, btnChips, btnCrossCursor, btnResetKLine, kSep, btnDrawSelect,
                  btnDrawLine, btnDrawPLine, btnDrawGoldLine, btnDrawGanLine, btnDrawText});
}

// Icons are loaded from the :/toolbar resource folder by name, as in :/toolbar/grid.svg for
// btnGrid.
void TfrmMain::SetToolIcons() {
    static constexpr std::pair<TMainItem, const char*> kIcons[] = {
        {btnLogin, "login"},
        {btnLogout, "logout"},
        {btnGrid, "grid"},
        {btnMinute, "minute"},
        {btnKLine, "kline"},
        {btnDeal, "deal"},
        {btnF10Info, "f10"},
        {btnMultiGraph, "multi"},
        {btnCharts, "ranking"},
        {btnPageUp, "pageup"},
        {btnPageDown, "pagedown"},
        {btnZoomIn, "zoomin"},
        {btnZoomOut, "zoomout"},
        {mnuExperts_Report, "report"},
        {mnuInfo_Blackhorses, "blackhorse"},
        {btnDataMan, "data"},
        {btnAccountMan, "account"},
        {mnuHistory_MAConfig, "average"},
        {btnParamConfig, "params"},
        {mnuSoftwareUpgrade, "upgrade"},
        {btnSystemHelp, "help"},
    };
    for (const auto& [item, name] : kIcons) {
        QAction* action = Item(item);
        action->setIcon(QIcon(QStringLiteral(":/toolbar/%1.svg").arg(QLatin1String(name))));
        // The same items stand in the menus, which stay text only.
        action->setIconVisibleInMenu(false);
    }
}

// Painting of the bar is paused while the box is cleared and refilled, then turned back on.
void TfrmMain::FillIndicators() {
    QComboBox* techs = Combo(TMainCombo::btnTechs);
    tbTech_->setUpdatesEnabled(false);
    // A refill after the formulas changed keeps the indicator shown.
    const QString current = techs->currentText();
    techs->clear();
    for (const std::string& name : TTechParamFactory::GetTechParam().IndicatorNames())
        if (!QString::fromStdString(name).trimmed().isEmpty()) techs->addItem(QString::fromStdString(name));
    // findText gives -1 when the old name is gone, and std::max turns that into row 0, the first
    // indicator.
    techs->setCurrentIndex(std::max(0, techs->findText(current)));
    tbTech_->setUpdatesEnabled(true);
}

// Adds the window to the stack and brings it to the front.
void TfrmMain::AddChildWindow(TfrmBaseMDI* window) {
    stack_->addWidget(window);
    stack_->setCurrentWidget(window);
    // The grid opens a chart through the control center; its list is already the navigation list.
    if (auto* grid = qobject_cast<TfrmGrid*>(window))
        grid->OnShowMinuteChart = [this](int32_t code) { CtrlCenter->ShowMinuteChart(code); };
    // The toolbar boxes start on what the new chart draws.
    if (qobject_cast<TfrmGraph*>(window)) {
        CtrlCenter->ShowChartStateInBoxes();
        CtrlCenter->ApplySaveDrawings();
    }
}

// Ignores choices made before Ready, a negative index and an empty box, and opens the group only
// if its file still exists on disk.
void TfrmMain::GroupChosen(int index) {
    QComboBox* groups = Combo(TMainCombo::mnuGroupList);
    if (!Ready || index < 0 || groups->count() == 0) return;
    const std::string name = groups->itemText(index).toStdString();
    if (QFileInfo::exists(QString::fromStdString(DataCenter->GroupFile(name)))) CtrlCenter->ShowGroup(name);
}

// Canvas points at the painter only while Draw runs and is cleared afterwards, so the ticker never
// keeps a painter that ends with paintEvent.
void TfrmMain::StripPaint(QPainter& painter) {
    // Only the two snapshots: a paint reads no file and copies no series.
    TickerBar->Canvas = &painter;
    TickerBar->ShanghaiNow = DataCenter->IndexSnapshot(kShanghaiIndex);
    TickerBar->ShenzhenNow = DataCenter->IndexSnapshot(kShenzhenIndex);
    TickerBar->Draw(Config->LoggedIn());
    TickerBar->Canvas = nullptr;
}

// Each index region opens its index with 4 as the second argument; a click anywhere else on the
// strip opens the portal link.
void TfrmMain::StripClick(int x) {
    switch (TickerBar->HitTest(x)) {
    case TStatusBar::kShanghai:
        CtrlCenter->ShowIndex(kShanghaiIndex, 4);
        break;
    case TStatusBar::kShenzhen:
        CtrlCenter->ShowIndex(kShenzhenIndex, 4);
        break;
    default:
        CtrlCenter->OpenUrl(QString(), true);
        break;
    }
}

// Two posted window messages are handled here and marked as done; all other events go to
// QMainWindow.
bool TfrmMain::event(QEvent* event) {
    if (IsMessage(event, WM_STATUS_REPAINT)) {
        strip_->update();
        return true;
    }
    if (IsMessage(event, WM_SPLASH_DONE)) {
        // The pointer is nulled after the delete, so a second WM_SPLASH_DONE deletes nullptr and
        // does nothing.
        delete splash_;
        splash_ = nullptr;
        return true;
    }
    return QMainWindow::event(event);
}

// Keys that map to no virtual key (0) are dropped, and the base handler is not called for any key.
void TfrmMain::keyPressEvent(QKeyEvent* event) {
    uint16_t key = VirtualKeyOf(*event);
    if (key != 0) CtrlCenter->KeyDown(key, ShiftStateOf(event->modifiers()));
}

// The timer is stopped while the check runs, since a relogin can take time and sleeps; it restarts
// only if the session is still logged in.
void TfrmMain::SystemCheckTick() {
    if (!Config->LoggedIn()) return;
    tmrSystemCheck.stop();
    SystemCheck(QDateTime::currentDateTime());
    if (Config->LoggedIn()) tmrSystemCheck.start();
}

// Returns true only after a relogin. Weekends (dayOfWeek 6 and 7) never match. The time must fall
// strictly between 92000 and 93500: 9:25:00 gives 92500 and matches, but 9:35:00 gives 93500 and
// does not. The stored trade date must also be older than today's yyyymmdd.
bool TfrmMain::SystemCheck(const QDateTime& now) {
    const int weekday = now.date().dayOfWeek();
    if (weekday > 5) return false;
    const int today = now.date().year() * 10000 + now.date().month() * 100 + now.date().day();
    const QTime time = now.time();
    const int hhmmss = time.hour() * 10000 + time.minute() * 100 + time.second();
    if (DataCenter->TradeDate() >= today || hhmmss <= 92000 || hhmmss >= 93500) return false;
    CtrlCenter->Message(QStringLiteral("请重新连接服务器初始化数据。"));
    CtrlCenter->Logout();
    // A short pause between logging out and logging back in.
    QThread::msleep(500);
    CtrlCenter->Login();
    return true;
}

// Starts, or restarts, the blinking; each tick adds one blink.
void TfrmMain::NewReportArrived() {
    tmrNewReport.start();
}

// Odd ticks show red on silver and even ticks navy on white; after kNewReportBlinks ticks the
// blinking stops and the button hides again.
void TfrmMain::NewReportTick() {
    Item(btnNewReport)->setVisible(true);
    ++BlinkCount;
    const bool odd = BlinkCount % 2 == 1;
    lblNewReport->setStyleSheet(odd ? QStringLiteral("color: red; background: silver;")
                                    : QStringLiteral("color: navy; background: white;"));
    if (BlinkCount >= kNewReportBlinks) StopNewReportBlink();
}

// Also resets the count, so the next report blinks the full number of times.
void TfrmMain::StopNewReportBlink() {
    tmrNewReport.stop();
    BlinkCount = 0;
    Item(btnNewReport)->setVisible(false);
}

// The session file lives in data/sys under the data root, next to the grid's Tabs.cfg and
// Grid.cfg.
std::string TfrmMain::SessionFile() const {
    return DataCenter->AppDir() + "data/sys/" + TSessionFile::kFileName;
}

void TfrmMain::ShowSession(const TSessionState& session) {
    CtrlCenter->RestoreSession(session);
    // A positive Width means a saved geometry; a window that was not maximized gets it back
    // exactly.
    if (session.Width > 0 && !session.Maximized) {
        setGeometry(session.Left, session.Top, session.Width, session.Height);
        show();
    } else {
        // Some window managers ignore the first maximize request: the window starts on the whole available
        // area and asks again once it is shown.
        if (session.Width > 0) setGeometry(session.Left, session.Top, session.Width, session.Height);
        else if (QScreen* where = screen()) setGeometry(where->availableGeometry());
        showMaximized();
        QTimer::singleShot(0, this, [this] {
            if (!isFullScreen()) setWindowState(windowState() | Qt::WindowMaximized);
        });
    }
    // Toggled only when not full screen already, since ToggleFullScreen flips the state.
    if (session.FullScreen && !CtrlCenter->FullScreen) CtrlCenter->ToggleFullScreen();
}

// Returns false when neither candidate is executable; otherwise it returns whether the detached
// start worked, with the program's own folder as the working directory.
bool TfrmMain::StartConvert() {
    // The data root's own converter first, else the one an installed package ships.
    QString program = QString::fromStdString(DataCenter->AppDir() + "data/utils/convert");
    if (!QFileInfo(program).isExecutable()) program = QString::fromStdString(ShippedPath("convert"));
    if (program.isEmpty() || !QFileInfo(program).isExecutable()) return false;
    return QProcess::startDetached(program, {}, QFileInfo(program).absolutePath());
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    // OnConfirmExit, when set, replaces the exit dialog; a refusal ignores the event and leaves
    // the window open.
    const bool confirmed = OnConfirmExit ? OnConfirmExit() : TfrmExit(this).exec() == QDialog::Accepted;
    if (!confirmed) {
        event->ignore();
        return;
    }
    // Where the user was, for the next start; a session that cannot be written only costs that.
    TSessionFile::Write(SessionFile(), CtrlCenter->CaptureSession());
    // A logged-in session is reset, the close waits up to 5 in WaitForLogout's units, and the
    // login state is then set to false.
    if (Config->LoggedIn()) {
        DataCenter->ResetLogin();
        CtrlCenter->WaitForLogout(5);
        CtrlCenter->SetLoginState(false);
    }
    event->accept();
    // The working directory goes back to the data root when the window closes.
    QDir::setCurrent(QString::fromStdString(DataCenter->AppDir()));
}

// Each cleanup step has its own try, so a throwing logout cannot skip the message or the local
// cleanup; whatever those steps throw is dropped, and OnTerminate still runs last.
void TfrmMain::HandleException(const QString& message) {
    try {
        CtrlCenter->Logout();
    } catch (...) {
    }
    CtrlCenter->Message(QStringLiteral("错误: ") + message, true);
    try {
        DataCenter->ClearLocalNow();
        DataCenter->DeleteSettingsCache();
    } catch (...) {
    }
    if (OnTerminate) OnTerminate();
}

} // namespace sorvik
