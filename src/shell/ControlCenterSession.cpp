// The control center's remembered session: what is in front and how, captured at exit and put back at
// start-up. Values that no longer fit (a security gone from the code table, an indicator renamed, a window
// kind that cannot come first) are skipped, so the start falls back to its defaults for them.
#include "analysis/TechParam.h"
#include "charts/GraphHolder.h"
#include "charts/HistoryGraph.h"
#include "datacenter/DataCenter.h"
#include "shell/ControlCenter.h"
#include "shell/GridModel.h"
#include "shell/fmGrid.h"

#include <QComboBox>
#include <QTableView>

#include <algorithm>

namespace sorvik {

namespace {

// Windows that can be put in front without a question or a download first.
bool RestorableFront(int kind) {
    using enum TChildWindowType;
    // The stored int is cast back to the enum; any other kind, including a number that matches no
    // enumerator, gives false, so RestoreSession leaves the front window as start-up chose it.
    const auto type = static_cast<TChildWindowType>(kind);
    return type == cwtGrid || type == cwtGraph || type == cwtMultiGraph || type == cwtDayLine;
}

// Index codes count as known while the data center still has a non-empty name for them; other
// codes only while the code table finds a row for them.
bool KnownCode(const TDataCenter& center, int32_t code) {
    return TDataCenter::IsIndex(code) ? !center.NameOf(code).empty() : center.CodeTable().FindRow(code) >= 0;
}

} // namespace

// Each part is read only when its object exists; fields it skips keep whatever TSessionState
// starts with.
TSessionState TControlCenter::CaptureSession() const {
    TSessionState s;
    if (ColorTheme) s.Theme = ColorTheme->ThemeIndex();
    if (MainForm) {
        // normalGeometry is the restored-size rectangle even while maximized; an empty one leaves
        // position and size unrecorded.
        const QRect normal = MainForm->normalGeometry();
        if (normal.width() > 0 && normal.height() > 0) {
            s.Left = normal.x();
            s.Top = normal.y();
            s.Width = normal.width();
            s.Height = normal.height();
        }
        // In full screen isMaximized is false, so the state saved before entering full screen
        // decides whether the window comes back maximized.
        s.Maximized = MainForm->isMaximized() || (FullScreen && stateBeforeFullScreen_ & Qt::WindowMaximized);
    }
    s.FullScreen = FullScreen;
    s.FrontWindow = static_cast<int>(CurrentWindow);
    // The data center's current code is the fallback; a chart holder with a positive code
    // overrides it.
    if (DataCenter) s.Code = DataCenter->CurrentCode();
    if (TGraphHolder* holder = GraphHolder()) {
        if (holder->Code > 0) s.Code = holder->Code;
        s.ChartKind = holder->ChartKind;
        s.Period = holder->Period;
        s.Indicator = holder->Indicator();
        s.DisplayMode = holder->Layout();
        if (holder->HistoryGraph) s.ZoomLevel = holder->HistoryGraph->ZoomLevel;
    }
    if (TfrmGrid* grid = Grid()) {
        s.GridTab = grid->CurrentTab();
        // Sort settings are read only when the view's model is a TGridModel.
        if (const auto* model = dynamic_cast<const TGridModel*>(grid->dxGrid->model())) {
            s.GridSortColumn = model->SortColumn();
            s.GridSortDescending = model->SortOrder() == Qt::DescendingOrder;
        }
    }
    return s;
}

// The front window is shown last, after the code, indicator and period it displays are in place.
void TControlCenter::RestoreSession(const TSessionState& s) {
    if (s.Theme >= 0) SetColorTheme(s.Theme);
    if (TfrmGrid* grid = Grid(); grid && s.GridTab >= 0) {
        grid->SelectTab(s.GridTab);
        // A saved column outside the model's column count is ignored and the tab keeps its current
        // sort.
        if (s.GridSortColumn >= 0 && s.GridSortColumn < grid->dxGrid->model()->columnCount())
            grid->dxGrid->sortByColumn(s.GridSortColumn, s.GridSortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
    TGraphHolder* holder = GraphHolder();
    if (holder && DataCenter && s.Code > 0 && KnownCode(*DataCenter, s.Code)) {
        DataCenter->SetCurrent(s.Code);
        // Menus are switched for an index or a stock before the holder shows the code.
        UpdateMenusForCode(TDataCenter::IsIndex(s.Code));
        holder->ShowCode(s.Code);
    }
    if (holder) {
        if (s.DisplayMode >= 0) SetDisplayMode(s.DisplayMode);
        const std::vector<std::string> names = TTechParamFactory::GetTechParam().IndicatorNames();
        // An indicator no longer among the factory's names is skipped, leaving the default
        // indicator.
        if (std::find(names.begin(), names.end(), s.Indicator) != names.end()) {
            holder->SetIndicator(s.Indicator);
            if (QComboBox* combo = Combo(TMainCombo::btnTechs)) {
                // The blocker keeps the combo's change signals from firing while it is brought in
                // line with the holder.
                const QSignalBlocker block(combo);
                combo->setCurrentIndex(combo->findText(QString::fromStdString(s.Indicator)));
            }
        }
        if (s.ZoomLevel >= 0 && holder->HistoryGraph) holder->HistoryGraph->ZoomLevel = s.ZoomLevel;
        // Only chart kind 1 brings back its saved period; any other value shows chart kind 0.
        if (s.ChartKind == 1)
            SetPeriod(s.Period);
        else
            ShowChartKind(0);
    }
    if (RestorableFront(s.FrontWindow)) ShowChildWindow(static_cast<TChildWindowType>(s.FrontWindow));
}

} // namespace sorvik
