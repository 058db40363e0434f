// The control center's chart operations: which child window is in front, what the chart window shows and
// how the main window's bars follow it.
#include "chartmath/FigureStore.h"
#include "charts/GraphHolder.h"
#include "charts/HistoryGraph.h"
#include "charts/fmGraph.h"
#include "charts/fmMultiGraph.h"
#include "comm/Config.h"
#include "datacenter/DataCenter.h"
#include "shell/ControlCenter.h"
#include "shell/fmGrid.h"
#include "tables/fmDayLine.h"
#include "ui/fmBaseMDI.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolBar>

#include <array>

namespace sorvik {
namespace {

// Code the multi-chart window is moved to when the current security is an index and the window is
// opened from outside the grid (see ShowMultiGraph).
constexpr int32_t kFirstShanghaiAShare = 600000;

// These are the K-line-only toolbar items, which SetKLineToolsEnabled enables and disables
// together. The periods, indicator and display-mode items stand as combo boxes, which EnableItem
// switches as well.
const TMainItem kKLineTools[] = {
    TMainItem::btnPeriods,      TMainItem::btnTechs,       TMainItem::btnKLineDisplayMode, TMainItem::btnChips,
    TMainItem::btnDrawSelect,   TMainItem::btnDrawLine,    TMainItem::btnDrawPLine,        TMainItem::btnDrawGoldLine,
    TMainItem::btnDrawGanLine,  TMainItem::btnDrawText,    TMainItem::btnQuanDirection,    TMainItem::btnResetKLine,
    TMainItem::btnAutoQuan,     TMainItem::btnCrossCursor, TMainItem::btnFullOccupy,
};

// Draw buttons of tools 1..6.
const std::array<TMainItem, 6> kDrawButtons = {TMainItem::btnDrawSelect,   TMainItem::btnDrawLine,
                                               TMainItem::btnDrawGoldLine, TMainItem::btnDrawPLine,
                                               TMainItem::btnDrawGanLine,  TMainItem::btnDrawText};

// Menu items and combo rows of the display modes 0..4.
const std::array<TMainItem, 5> kDisplayModeItems = {
    TMainItem::mnuHistory_DisplayMode_KVT, TMainItem::mnuHistory_DisplayMode_KV,
    TMainItem::mnuHistory_DisplayMode_K, TMainItem::mnuHistory_DisplayMode_KT,
    TMainItem::mnuHistory_DisplayMode_T};
// Maps a display mode to its row in the combo, which lists the modes in another order. Mode 0
// (KVT) sits at row 1 and mode 1 (KV) at row 0, while modes 2 to 4 keep their own number as row.
const std::array<int, 5> kDisplayModeRows = {1, 0, 2, 3, 4};

// Menu items of the bar styles 0..2, indexed by the style SetKLineStyle receives.
const std::array<TMainItem, 3> kKLineStyleItems = {TMainItem::mnuHistory_KLineCandle,
                                                   TMainItem::mnuHistory_KLineAmerican,
                                                   TMainItem::mnuHistory_KLineSingleLine};

// Captions of the adjustment-direction button for direction 0 and direction 1. ToggleQuanDirection
// reads the caption back to learn the direction, so the text set and the text compared must be
// these same constants.
const QString kQuanUp = QStringLiteral("向上复权");
const QString kQuanDown = QStringLiteral("向下复权");

// Holds the main window's repaints for a batch of changes; restores the state it found, so batches nest.
class UpdatesLock {
public:
    // A null window records false and does nothing, so a lock can be taken before the main window
    // exists.
    explicit UpdatesLock(QWidget* window) : window_(window), was_(window && window->updatesEnabled()) {
        if (window_) window_->setUpdatesEnabled(false);
    }
    // Restores the state seen at construction rather than forcing true. An inner lock taken while
    // an outer one holds repaints off, such as SelectDrawTool inside ShowChildWindow, therefore
    // leaves them off until the outer one ends.
    ~UpdatesLock() {
        if (window_) window_->setUpdatesEnabled(was_);
    }
    // Not copyable, so each lock restores exactly once.
    UpdatesLock(const UpdatesLock&) = delete;
    UpdatesLock& operator=(const UpdatesLock&) = delete;

private:
    QWidget* window_;
    bool was_;
};

// The box standing at a toolbar item's place, if any.
QComboBox* ComboOfItem(const TControlCenter& cc, TMainItem item) {
    // Only the periods, indicator and display-mode items have a combo. Every other item gives
    // null, and EnableItem then switches the action alone.
    switch (item) {
    case TMainItem::btnPeriods:
        return cc.Combo(TMainCombo::btnPeriods);
    case TMainItem::btnTechs:
        return cc.Combo(TMainCombo::btnTechs);
    case TMainItem::btnKLineDisplayMode:
        return cc.Combo(TMainCombo::btnKLineDisplayMode);
    default:
        return nullptr;
    }
}

// A bar item is an action or, for the combos, the combo itself.
void EnableItem(const TControlCenter& cc, TMainItem item, bool on) {
    cc.SetItemEnabled(item, on);
    if (QComboBox* combo = ComboOfItem(cc, item)) combo->setEnabled(on);
}

// Selects a combo row without running the combo's own command again.
void SelectComboRow(const TControlCenter& cc, TMainCombo which, int row) {
    if (QComboBox* combo = cc.Combo(which)) {
        // The blocker silences the combo's signals until the end of this scope, so the row shows
        // state without being fed back as a user choice.
        const QSignalBlocker block(combo);
        combo->setCurrentIndex(row);
    }
}

// Bar 1 the system toolbar, 2 the technical-analysis toolbar.
void ShowToolbar(const TControlCenter& cc, int bar, bool shown) {
    // A missing toolbar is skipped.
    if (QWidget* toolbar = cc.Bar(bar)) toolbar->setVisible(shown);
}

bool CurrentIsIndex(const TControlCenter& cc) {
    // False without a data center, so the index-only limits are not applied then.
    return cc.DataCenter && TDataCenter::IsIndex(cc.DataCenter->CurrentCode());
}

int32_t CurrentCodeOf(const TControlCenter& cc) {
    // Without a data center, the Shanghai index stands in as the current code.
    return cc.DataCenter ? cc.DataCenter->CurrentCode() : kShanghaiIndex;
}

} // namespace

TGraphHolder* TControlCenter::GraphHolder() const {
    // Null when the chart window is missing or is not a TfrmGraph. The operations below check this
    // before touching the holder.
    auto* chart = qobject_cast<TfrmGraph*>(Window(TChildWindowType::cwtGraph));
    return chart ? chart->Holder.get() : nullptr;
}

TfrmMultiGraph* TControlCenter::MultiGraph() const {
    return qobject_cast<TfrmMultiGraph*>(Window(TChildWindowType::cwtMultiGraph));
}

TfrmDayLine* TControlCenter::DayLine() const {
    return qobject_cast<TfrmDayLine*>(Window(TChildWindowType::cwtDayLine));
}

void TControlCenter::ResumeAndRequest() {
    // Resumes the data center's worker first, then asks the chart for data. The chart window is
    // repainted even when no holder exists.
    if (DataCenter) DataCenter->ResumeWorker();
    if (GraphHolder()) GraphHolder()->RequestData();
    RefreshWindow(TChildWindowType::cwtGraph);
}

// ---- window switching ----

void TControlCenter::ShowChildWindow(TChildWindowType type) {
    // Any drawing tool is dropped on every call, also when the same window is shown again.
    SelectDrawTool(0);
    constexpr int systemBar = 1, techBar = 2;
    // The account window hides both toolbars. AccountToolbarsHidden limits the hiding and the
    // restoring to once each, so switching between two other windows leaves the bars alone.
    if (type == TChildWindowType::cwtAccount && !AccountToolbarsHidden) {
        AccountToolbarsHidden = true;
        UpdatesLock batch(MainForm);
        ShowToolbar(*this, systemBar, false);
        ShowToolbar(*this, techBar, false);
    } else if (type != TChildWindowType::cwtAccount && AccountToolbarsHidden) {
        AccountToolbarsHidden = false;
        UpdatesLock batch(MainForm);
        ShowToolbar(*this, techBar, true);
        ShowToolbar(*this, systemBar, true);
    }
    // The previous window and the change flag are taken before CurrentWindow is overwritten,
    // because the old window is deactivated below.
    const TChildWindowType previous = CurrentWindow;
    const bool changed = type != CurrentWindow;
    CurrentWindow = type;
    // Pushed even when unchanged, so the window shown is always the last entry (GoBack relies on it).
    PushHistory(type);
    // Menus follow the data center's current code. UpdateWindowButtons then sets the K-line tools
    // and checks the button of the new window.
    UpdateMenusForCode(CurrentIsIndex(*this));
    UpdateWindowButtons();

    // Held to the end of the method, so the raise, focus and refresh below repaint once. Locks
    // taken by nested calls restore to disabled.
    UpdatesLock lock(MainForm);
    TfrmBaseMDI* window = Window(type);
    // Only a real switch stops the old window's timer; showing the same window again leaves it
    // running.
    if (changed)
        if (TfrmBaseMDI* old = Window(previous)) old->SetActive(false);
    if (window) {
        // The window in front is the one whose timer runs, also for the first window at start.
        if (!window->Active()) window->SetActive(true);
        // The stack page, raise and focus change only on a switch, so showing the same window
        // again keeps the keyboard focus where it is.
        if (changed) {
            if (QStackedWidget* stack = Main ? Main->ChildStack() : nullptr) stack->setCurrentWidget(window);
            window->raise();
            window->setFocus();
        }
    }
    // cwtChart and cwtDeal reload their window's data before repainting, and cwtDeal also resumes
    // the data center's worker first. The four other listed types only repaint, and any other type
    // gets no repaint here.
    switch (type) {
    case TChildWindowType::cwtGraph:
        if (changed) SelectDrawTool(0);
        RefreshWindow(type);
        break;
    case TChildWindowType::cwtChart:
        if (window) window->RefreshData();
        RefreshWindow(type);
        break;
    case TChildWindowType::cwtDeal:
        if (DataCenter) DataCenter->ResumeWorker();
        if (window) window->RefreshData();
        RefreshWindow(type);
        break;
    case TChildWindowType::cwtGrid:
    case TChildWindowType::cwtMultiGraph:
    case TChildWindowType::cwtIndexDeal:
    case TChildWindowType::cwtF10Info:
        RefreshWindow(type);
        break;
    default:
        break;
    }
}

// ---- main-window state ----

void TControlCenter::SetKLineToolsEnabled(bool on) {
    // An unchanged flag returns at once, so items switched elsewhere keep their state.
    // UpdateMenusForCode re-enables two of them itself for that reason.
    if (KLineToolsEnabled == on) return;
    UpdatesLock batch(MainForm);
    // All items change inside one repaint batch, and the flag is stored only after they have
    // changed.
    for (TMainItem item : kKLineTools) EnableItem(*this, item, on);
    KLineToolsEnabled = on;
}

void TControlCenter::UpdateWindowButtons() {
    // ChartKind 1 is taken as the K-line chart and any other kind as the minute chart. Outside the
    // chart window the K-line tools are turned off.
    const bool kline =
        CurrentWindow == TChildWindowType::cwtGraph && GraphHolder() && GraphHolder()->ChartKind == 1;
    SetKLineToolsEnabled(kline);
    // The boxes are updated first, then only the button matching the current window is checked.
    // Window types not listed check none.
    ShowChartStateInBoxes();
    switch (CurrentWindow) {
    case TChildWindowType::cwtGrid:
        SetItemChecked(TMainItem::btnGrid, true);
        break;
    case TChildWindowType::cwtGraph:
        SetItemChecked(kline ? TMainItem::btnKLine : TMainItem::btnMinute, true);
        break;
    case TChildWindowType::cwtMultiGraph:
        SetItemChecked(TMainItem::btnMultiGraph, true);
        break;
    case TChildWindowType::cwtChart:
        SetItemChecked(TMainItem::btnCharts, true);
        break;
    case TChildWindowType::cwtDeal:
    case TChildWindowType::cwtIndexDeal:
        SetItemChecked(TMainItem::btnDeal, true);
        break;
    case TChildWindowType::cwtF10Info:
        SetItemChecked(TMainItem::btnF10Info, true);
        break;
    default:
        break;
    }
}

void TControlCenter::ShowChartStateInBoxes() {
    const TGraphHolder* holder = GraphHolder();
    if (!holder) return;
    if (QComboBox* techs = Combo(TMainCombo::btnTechs)) {
        const QSignalBlocker block(techs);
        // findText gives -1 for an indicator the combo lacks, and row -1 leaves the combo with no
        // selection.
        techs->setCurrentIndex(techs->findText(QString::fromStdString(holder->Indicator())));
    }
    // A layout outside 0..4 leaves the display-mode combo as it was.
    const int mode = holder->Layout();
    if (mode >= 0 && mode < static_cast<int>(kDisplayModeRows.size()))
        SelectComboRow(*this, TMainCombo::btnKLineDisplayMode, kDisplayModeRows[static_cast<std::size_t>(mode)]);
}

void TControlCenter::UpdateMenusForCode(bool isIndex) {
    // Both menu items start disabled, and only the chart window re-enables one of them below.
    // Every other window therefore ends with both off.
    SetItemEnabled(TMainItem::mnuHistory_DayLine, false);
    SetItemEnabled(TMainItem::mnuRealTime_Stock, false);
    // For an index, the chips and adjustment menus and their buttons go off, and the K-line tools
    // are left as they are.
    if (isIndex) {
        SetItemEnabled(TMainItem::mnuHistory_Chips, false);
        SetItemEnabled(TMainItem::mnuHistory_Quans, false);
        SetItemEnabled(TMainItem::btnChips, false);
        SetItemEnabled(TMainItem::btnAutoQuan, false);
        return;
    }
    SetItemEnabled(TMainItem::mnuHistory_Chips, true);
    SetItemEnabled(TMainItem::mnuHistory_Quans, true);
    // Outside the chart window, or without a holder, only the chips and adjustment menus are
    // enabled.
    if (CurrentWindow != TChildWindowType::cwtGraph || !GraphHolder()) return;
    // Kind 0 enables the day-line menu and turns the K-line tools off. Any other kind enables the
    // real-time menu and turns the tools on.
    if (GraphHolder()->ChartKind == 0) {
        SetItemEnabled(TMainItem::mnuHistory_DayLine, true);
        SetKLineToolsEnabled(false);
    } else {
        SetItemEnabled(TMainItem::mnuRealTime_Stock, true);
        SetKLineToolsEnabled(true);
        // An index shown before disabled these two; the tool switch above does not touch them when the
        // tools were already on.
        SetItemEnabled(TMainItem::btnChips, true);
        // Auto adjustment stays off for periods past kMonth.
        SetItemEnabled(TMainItem::btnAutoQuan, GraphHolder()->Period <= TBaseKLine::kMonth);
    }
}

// ---- security and chart selection ----

void TControlCenter::ShowMinuteChart(int32_t code) {
    // The code reaches the holder before the holder is set to minute mode. The tools and the
    // minute button are set here, and ShowChildWindow sets them again through UpdateWindowButtons.
    if (GraphHolder()) GraphHolder()->ShowCode(code);
    SetKLineToolsEnabled(false);
    SetItemChecked(TMainItem::btnMinute, true);
    if (GraphHolder()) GraphHolder()->SetChartKind(0);
    ResumeAndRequest();
    ShowChildWindow(TChildWindowType::cwtGraph);
}

void TControlCenter::ShowKLineChart(int32_t code) {
    // Without a holder, only the worker is resumed and the chart window is brought forward.
    if (GraphHolder()) {
        GraphHolder()->ShowCode(code);
        GraphHolder()->SetChartKind(1);
    }
    ResumeAndRequest();
    ShowChildWindow(TChildWindowType::cwtGraph);
}

void TControlCenter::ToggleChartKind() {
    SelectDrawTool(0);
    if (!GraphHolder()) return;
    // Takes the data center's current code, not the holder's, and shows it as the other kind. For
    // example, a minute chart (kind 0) becomes the K-line chart of that code.
    const int32_t code = CurrentCodeOf(*this);
    if (GraphHolder()->ChartKind == 0)
        ShowKLineChart(code);
    else
        ShowMinuteChart(code);
}

void TControlCenter::ShowChartKind(int kind) {
    SelectDrawTool(0);
    if (!GraphHolder()) return;
    // Keeps the code the holder already shows and changes only its kind. The kind is set before
    // the code is shown again.
    const int32_t code = GraphHolder()->Code;
    GraphHolder()->SetChartKind(static_cast<uint8_t>(kind));
    GraphHolder()->ShowCode(code);
    ResumeAndRequest();
    ShowChildWindow(TChildWindowType::cwtGraph);
}

void TControlCenter::ShowIndex(int32_t code, int kind) {
    SelectDrawTool(0);
    // ResetChartState goes through SetPeriod, which already shows the K-line chart of the old
    // current code. The new code is made current and shown after that.
    ResetChartState();
    if (DataCenter) DataCenter->SetCurrent(code);
    if (GraphHolder()) {
        GraphHolder()->ShowCode(code);
        // A kind other than 0 or 1 keeps the K-line kind that the reset left.
        if (kind == 0 || kind == 1) GraphHolder()->SetChartKind(static_cast<uint8_t>(kind));
    }
    ResumeAndRequest();
    ShowChildWindow(TChildWindowType::cwtGraph);
}

void TControlCenter::ShowMarketIndexMinute(const std::string& which) {
    // "03" gives the Shanghai index, "04" the Shenzhen index, and any other string 0.
    const int32_t code = which == "03" ? kShanghaiIndex : which == "04" ? kShenzhenIndex : 0;
    // Only the two market indices have a command; anything else names no security.
    if (code == 0) return;
    // The holder is set to minute mode and the worker resumed here. ShowMinuteChart then shows the
    // same code again and repeats the request.
    if (DataCenter) DataCenter->SetCurrent(code);
    if (GraphHolder()) {
        GraphHolder()->SetChartKind(0);
        GraphHolder()->ShowCode(code);
    }
    ResumeAndRequest();
    ShowMinuteChart(code);
}

void TControlCenter::NextStock() {
    SelectDrawTool(0);
    if (!DataCenter) return;
    // Only the chart window shows the code returned by Next. The multi-chart window turns a page
    // instead and ignores the code, and other windows are not refreshed.
    const int32_t code = DataCenter->Next();
    if (CurrentWindow == TChildWindowType::cwtGraph && GraphHolder()) {
        GraphHolder()->ShowCode(code);
        ResumeAndRequest();
    } else if (CurrentWindow == TChildWindowType::cwtMultiGraph) {
        if (TfrmMultiGraph* multi = MultiGraph()) {
            multi->NextPage();
            multi->RefreshData();
        }
        RefreshWindow(TChildWindowType::cwtMultiGraph);
    }
}

void TControlCenter::PrevStock() {
    SelectDrawTool(0);
    if (!DataCenter) return;
    // As NextStock, in the other direction.
    const int32_t code = DataCenter->Prev();
    if (CurrentWindow == TChildWindowType::cwtGraph && GraphHolder()) {
        GraphHolder()->ShowCode(code);
        ResumeAndRequest();
    } else if (CurrentWindow == TChildWindowType::cwtMultiGraph) {
        if (TfrmMultiGraph* multi = MultiGraph()) {
            multi->PrevPage();
            multi->RefreshData();
        }
        RefreshWindow(TChildWindowType::cwtMultiGraph);
    }
}

void TControlCenter::MarkDate(int32_t yyyymmdd) {
    // Only the chart window is repainted for the mark.
    if (DataCenter) DataCenter->SetMarkedDate(yyyymmdd);
    RefreshWindow(TChildWindowType::cwtGraph);
}

// ---- other windows ----

void TControlCenter::ShowMultiGraph() {
    int32_t code = 0;
    // From the grid, the grid's list becomes the navigation list. Grid tab 0, an empty list or a
    // SetNavList result of 0 returns without showing the window.
    if (CurrentWindow == TChildWindowType::cwtGrid) {
        // The grid's list in its order, first entry current; the page is the one of the selected row.
        TfrmGrid* grid = Grid();
        if (!grid || !DataCenter || grid->CurrentTab() == 0) return;
        const std::vector<int32_t> codes = grid->GetCodeList();
        if (codes.empty() || DataCenter->SetNavList(codes, codes.front()) == 0) return;
        code = grid->GetSelectedCode();
    } else {
        // From any other window, an index as current is replaced by kFirstShanghaiAShare, and the
        // page shown is the one holding that code.
        if (CurrentIsIndex(*this)) DataCenter->SetCurrent(kFirstShanghaiAShare);
        code = CurrentCodeOf(*this);
    }
    if (TfrmMultiGraph* multi = MultiGraph()) {
        multi->ShowPageOf(code);
        multi->RefreshData();
    }
    ShowChildWindow(TChildWindowType::cwtMultiGraph);
}

// ---- K-line chart settings ----

void TControlCenter::SetPeriod(int kind) {
    // Switches to the K-line chart of the current code first. The boxes, the auto-adjust button
    // and the holder's period follow, then one more repaint.
    SelectDrawTool(0);
    ShowKLineChart(CurrentCodeOf(*this));
    ShowPeriodInBoxes(kind);
    // Minute bars have no ex-rights adjustment; day bars of a stock get the button back.
    SetItemEnabled(TMainItem::btnAutoQuan, kind <= TBaseKLine::kMonth && !CurrentIsIndex(*this));
    // The auto-adjust state set just above overrides the state UpdateMenusForCode chose during the
    // switch.
    if (GraphHolder()) GraphHolder()->SetPeriod(static_cast<uint8_t>(kind));
    RefreshWindow(TChildWindowType::cwtGraph);
}

void TControlCenter::CyclePeriod() {
    int current;
    // Only a K-line chart or the day-line window takes part. The period read from either one is
    // passed to SetPeriod, which acts on the chart.
    if (CurrentWindow == TChildWindowType::cwtGraph && GraphHolder() && GraphHolder()->ChartKind == 1)
        current = GraphHolder()->Period;
    else if (CurrentWindow == TChildWindowType::cwtDayLine && DayLine())
        current = DayLine()->Period;
    else
        return;
    // Day, week, month and around; a minute period past the last one goes back to day bars.
    const int next = current == TBaseKLine::kMonth || current >= TBaseKLine::kSixtyMinutes ? 1 : current + 1;
    // For example, a value just below kMonth steps up by one, while kMonth itself or kSixtyMinutes
    // comes back as 1.
    SetPeriod(next);
}

void TControlCenter::ShowPeriodInBoxes(int kind) {
    // Kinds count from 1, while rows and menu entries count from 0. Kind 3 therefore selects combo
    // row 2 and kPeriodItems[2], the month entry.
    SelectComboRow(*this, TMainCombo::btnPeriods, kind - 1);
    static constexpr TMainItem kPeriodItems[] = {
        TMainItem::mnuHistory_Period_Day,   TMainItem::mnuHistory_Period_Week,  TMainItem::mnuHistory_Period_Month,
        TMainItem::mnuHistory_Period_Min5,  TMainItem::mnuHistory_Period_Min15, TMainItem::mnuHistory_Period_Min30,
        TMainItem::mnuHistory_Period_Min60};
    // A kind outside kDay..kSixtyMinutes checks no menu entry, though the combo row above is still
    // set to kind - 1.
    if (kind >= TBaseKLine::kDay && kind <= TBaseKLine::kSixtyMinutes) SetItemChecked(kPeriodItems[kind - 1], true);
}

void TControlCenter::SetMAMode(int mode) {
    SelectDrawTool(0);
    if (TGraphHolder* holder = GraphHolder()) {
        // After the MA group changes, the holder's period is shown in the boxes again.
        holder->SetMAGroup(mode);
        ShowPeriodInBoxes(holder->Period);
    }
    RefreshWindow(TChildWindowType::cwtGraph);
}

void TControlCenter::RefreshIndicator(const std::string& name) {
    // FormulasChanged passes an empty name here.
    if (GraphHolder()) GraphHolder()->ParamChanged(name);
    RefreshWindow(TChildWindowType::cwtGraph);
}

void TControlCenter::SelectIndicator(const std::string& name) {
    // Outside the chart window, or without a holder, nothing changes, not even the draw tool.
    if (CurrentWindow != TChildWindowType::cwtGraph || !GraphHolder()) return;
    SelectDrawTool(0);
    if (QComboBox* combo = Combo(TMainCombo::btnTechs)) {
        const QSignalBlocker block(combo);
        combo->setCurrentIndex(combo->findText(QString::fromStdString(name)));
    }
    GraphHolder()->SetIndicator(name);
    // In the KV or K layout the holder is moved to KVT; other layouts are kept.
    if (GraphHolder()->Layout() == THistoryGraph::kKV || GraphHolder()->Layout() == THistoryGraph::kK)
        GraphHolder()->SetLayout(THistoryGraph::kKVT);
    ResumeAndRequest();
    ShowChildWindow(TChildWindowType::cwtGraph);
}

void TControlCenter::SetDisplayMode(int mode) {
    SelectDrawTool(0);
    // Modes outside 0..4 are ignored after the draw tool is cleared. For example, mode 1 checks
    // the KV menu item and selects combo row 0.
    if (mode < 0 || mode >= static_cast<int>(kDisplayModeItems.size())) return;
    if (GraphHolder()) GraphHolder()->SetLayout(mode);
    SetItemChecked(kDisplayModeItems[static_cast<std::size_t>(mode)], true);
    SelectComboRow(*this, TMainCombo::btnKLineDisplayMode, kDisplayModeRows[static_cast<std::size_t>(mode)]);
    RefreshWindow(TChildWindowType::cwtGraph);
}

void TControlCenter::SetKLineStyle(int style) {
    SelectDrawTool(0);
    // Styles outside 0..2 are ignored; style n checks kKLineStyleItems[n].
    if (style < 0 || style >= static_cast<int>(kKLineStyleItems.size())) return;
    if (GraphHolder()) GraphHolder()->SetBarKind(style);
    SetItemChecked(kKLineStyleItems[static_cast<std::size_t>(style)], true);
    RefreshWindow(TChildWindowType::cwtGraph);
}

void TControlCenter::ToggleChips() {
    if (!GraphHolder()) return;
    // The new state is the opposite of the holder's, and both the button and the menu item are
    // checked to match it.
    const bool on = !GraphHolder()->ShowChips;
    GraphHolder()->SetShowChips(on);
    SetItemChecked(TMainItem::btnChips, on);
    SetItemChecked(TMainItem::mnuHistory_Chips, on);
    RefreshWindow(TChildWindowType::cwtGraph);
}

void TControlCenter::SetCrossCursor(bool on) {
    SelectDrawTool(0);
    if (GraphHolder()) GraphHolder()->SetCrossCursor(on);
    // The button is checked even without a holder.
    SetItemChecked(TMainItem::btnCrossCursor, on);
    RefreshWindow(TChildWindowType::cwtGraph);
}

void TControlCenter::SetQuanDirection(int direction) {
    SelectDrawTool(0);
    // Only directions 0 and 1 are taken. Direction 0 gets the kQuanUp caption and 1 gets
    // kQuanDown, and the tooltip copies the caption.
    if (direction != 0 && direction != 1) return;
    if (QAction* button = Item(TMainItem::btnQuanDirection)) {
        button->setText(direction == 0 ? kQuanUp : kQuanDown);
        button->setToolTip(button->text());
    }
    if (GraphHolder()) {
        GraphHolder()->SetAdjustMode(static_cast<uint8_t>(direction));
        // A new direction resets any partial adjustment date to 0.
        GraphHolder()->SetPartialAdjustDate(0);
    }
    RefreshWindow(TChildWindowType::cwtGraph);
}

void TControlCenter::ToggleQuanDirection() {
    // The button's caption tells the direction; without a main window the chart's own mode does.
    bool up = GraphHolder() && GraphHolder()->HistoryGraph && GraphHolder()->HistoryGraph->AdjustMode == 0;
    // When the button exists, its caption overrides the chart's mode. kQuanUp on the button means
    // direction 0, so the toggle sets 1, and any other caption sets 0.
    if (QAction* button = Item(TMainItem::btnQuanDirection)) up = button->text() == kQuanUp;
    SetQuanDirection(up ? 1 : 0);
}

void TControlCenter::SetAutoQuan(bool on) {
    SetItemChecked(TMainItem::btnAutoQuan, on);
    if (GraphHolder()) GraphHolder()->SetAutoAdjust(on);
    RefreshWindow(TChildWindowType::cwtGraph);
}

void TControlCenter::SelectDrawTool(int tool) {
    // Tools run from 1 to 6, and any value outside 0..6 becomes 0, which unchecks every draw
    // button. For example, tool 3 checks kDrawButtons[2], the gold-line button, and unchecks the
    // other five.
    if (tool < 0 || tool > static_cast<int>(kDrawButtons.size())) tool = 0;
    {
        UpdatesLock batch(MainForm);
        for (std::size_t i = 0; i < kDrawButtons.size(); ++i)
            SetItemChecked(kDrawButtons[i], static_cast<int>(i) + 1 == tool);
    }
    // The holder gets the tool after the buttons, outside the batch.
    if (GraphHolder()) GraphHolder()->SetDrawTool(tool);
}

void TControlCenter::ResetChartState() {
    if (GraphHolder()) {
        // Restores DefaultMAMode and turns the market overlay off. It then re-applies the holder's
        // period (kDay without a holder) through SetPeriod, which also shows the K-line chart.
        GraphHolder()->SetMAGroup(DefaultMAMode);
        GraphHolder()->SetMarketOverlay(false);
    }
    SetPeriod(GraphHolder() ? GraphHolder()->Period : int{TBaseKLine::kDay});
    SelectDrawTool(0);
}

void TControlCenter::ResetKLine() {
    // Remembered figures are erased only when the user agrees; the rest of the chart is reset anyway.
    const bool keepDrawings = FigureStore && FigureStore->HasFigures() &&
                              !Confirm(QStringLiteral("复位将清除所有保存的画线，确定要清除吗？"));
    // keepDrawings is false when there is no store or no figures. It reaches ResetModes after the
    // view has been reset.
    if (GraphHolder()) {
        GraphHolder()->ResetView();
        GraphHolder()->ResetModes(keepDrawings);
    }
    ResetChartState();
    // Auto adjustment and the cross cursor are turned off after the reset, and their buttons are
    // unchecked too.
    SetAutoQuan(false);
    SelectDrawTool(0);
    SetCrossCursor(false);
}

void TControlCenter::SetSaveDrawings(bool on) {
    if (Config) {
        Config->SaveDrawings = on;
        // A failed save is reported, but the setting is still applied.
        if (!Config->Save()) Message(QStringLiteral("设置无法保存到配置文件。"), true);
    }
    ApplySaveDrawings();
}

void TControlCenter::ApplySaveDrawings() {
    // Drawings are saved only with a config whose flag is set and a data center, which supplies
    // the store's directory.
    const bool on = Config && Config->SaveDrawings && DataCenter;
    SetItemChecked(TMainItem::mnuSaveDrawings, on);
    if (!on) {
        // The holder lets go of the store before the store is destroyed, so the holder never
        // points at a freed store.
        if (GraphHolder()) GraphHolder()->SetFigureStore(nullptr);
        FigureStore.reset();
        return;
    }
    // The store is opened once and then reused while the setting stays on.
    if (!FigureStore) {
        FigureStore = std::make_unique<TFigureStore>(DataCenter->AppDir() + "data/sys/" + TFigureStore::kFileName);
        // An open message is shown whether or not the store opened.
        if (!FigureStore->OpenMessage().empty()) Message(QString::fromStdString(FigureStore->OpenMessage()), true);
        // A store that fails to open is dropped, so the holder below receives null.
        if (!FigureStore->Ok()) {
            Message(QStringLiteral("画线数据库无法打开，画线将不会保存。"), true);
            FigureStore.reset();
        }
    }
    if (GraphHolder()) GraphHolder()->SetFigureStore(FigureStore.get());
}

void TControlCenter::SaveChartPicture() {
    auto* graph = qobject_cast<TfrmGraph*>(Window(TChildWindowType::cwtGraph));
    if (!graph) return;
    // OnChoosePictureFile, when set, replaces the save dialog. The dialog suggests chart.png as a
    // PNG file.
    const QString path = OnChoosePictureFile
                             ? OnChoosePictureFile()
                             : QFileDialog::getSaveFileName(MainForm, QStringLiteral("图片另存为"),
                                                            QStringLiteral("chart.png"),
                                                            QStringLiteral("PNG 图片 (*.png)"));
    // An empty path, as from a cancelled dialog, saves nothing.
    if (path.isEmpty()) return;
    if (!graph->SavePicture(path)) Message(QStringLiteral("图片无法保存到 %1。").arg(path), true);
}

void TControlCenter::ZoomIn() {
    if (GraphHolder()) GraphHolder()->ZoomIn();
    RefreshWindow(TChildWindowType::cwtGraph);
}

void TControlCenter::ZoomOut() {
    if (GraphHolder()) GraphHolder()->ZoomOut();
    RefreshWindow(TChildWindowType::cwtGraph);
}

} // namespace sorvik
