// The control center's key handlers, wizard choices and login state.
#include "charts/GraphHolder.h"
#include "charts/fmMultiGraph.h"
#include "comm/Config.h"
#include "datacenter/DataCenter.h"
#include "reportsui/fmExpert.h"
#include "shell/ControlCenter.h"
#include "ui/fmBaseMDI.h"

namespace sorvik {

namespace {

// Draw-tool number of the text tool, the sixth of the draw buttons.
constexpr int kTextTool = 6;

} // namespace

void TControlCenter::KeyDown(uint16_t& key, TShiftState shift) {
    // While the text tool writes on the K-line chart its keys belong to the chart.
    if (GraphHolder() && GraphHolder()->DrawTool() == kTextTool) return;
    // Keys reach OnKeyDown only when it is set.
    if (OnKeyDown) OnKeyDown(key, shift);
}

void TControlCenter::FunctionKey(uint16_t& key, TShiftState shift) {
    // VK_F1 + n is the key n places after F1, so the cases are F1, F3, F4, F5, F6, F8 and F11.
    switch (key) {
    case VK_F1:
        ShowDeals();
        break;
    case VK_F1 + 2:
        ShowMarketIndexMinute("03");
        break;
    case VK_F1 + 3:
        // Alt+F4 is left alone here.
        if (!(shift & ssAlt)) ShowMarketIndexMinute("04");
        break;
    case VK_F1 + 4:
        // In the grid, F5 opens the multi-chart window; elsewhere it switches the chart between
        // minute and K-line.
        if (CurrentWindow == TChildWindowType::cwtGrid)
            ShowMultiGraph();
        else
            ToggleChartKind();
        break;
    case VK_F1 + 5:
        ShowMultiGraph();
        break;
    case VK_F1 + 7:
        CyclePeriod();
        break;
    case VK_F1 + 10:
        ToggleFullScreen();
        break;
    default:
        break;
    }
}

void TControlCenter::NavigationKey(uint16_t& key, TShiftState shift) {
    using enum TChildWindowType;
    // Home, End, Left, Right and Up/Down act on the chart only when it is in front with a holder.
    // Page Up and Page Down work in any window through PrevStock and NextStock.
    const bool chart = CurrentWindow == cwtGraph && GraphHolder();
    switch (key) {
    case VK_PRIOR:
        PrevStock();
        break;
    case VK_NEXT:
        NextStock();
        break;
    case VK_END:
    case VK_HOME:
        if (!chart) break;
        if (key == VK_END)
            GraphHolder()->KeyEnd();
        else
            GraphHolder()->KeyHome();
        RefreshWindow(cwtGraph);
        break;
    case VK_LEFT:
    case VK_RIGHT:
        if (!chart) break;
        if (key == VK_LEFT)
            GraphHolder()->StepLeft(shift);
        else
            GraphHolder()->StepRight(shift);
        RefreshWindow(cwtGraph);
        break;
    case VK_UP:
    case VK_DOWN:
        if (chart) {
            if (key == VK_UP)
                ZoomIn();
            else
                ZoomOut();
        } else if (CurrentWindow == cwtMultiGraph && MultiGraph()) {
            // Up shows fewer charts per page and Down shows more, followed by a reload and
            // repaint.
            if (key == VK_UP)
                MultiGraph()->FewerCharts();
            else
                MultiGraph()->MoreCharts();
            MultiGraph()->RefreshData();
            RefreshWindow(cwtMultiGraph);
        }
        break;
    default:
        break;
    }
}

void TControlCenter::EnterKey(uint16_t&, TShiftState) {
    // Enter only repaints, and only in the chart window.
    if (CurrentWindow == TChildWindowType::cwtGraph) RefreshWindow(TChildWindowType::cwtGraph);
}

void TControlCenter::TabKey(uint16_t&, TShiftState) {
    if (CurrentWindow != TChildWindowType::cwtGraph || !GraphHolder()) return;
    GraphHolder()->SetPanelShown(!GraphHolder()->PanelShown);
    RefreshWindow(TChildWindowType::cwtGraph);
}

void TControlCenter::EscapeKey(uint16_t&, TShiftState) {
    using enum TChildWindowType;
    switch (CurrentWindow) {
    case cwtGrid:
        // Escape first leaves group edit mode; only a second Escape goes back.
        if (GroupEditMode)
            LeaveGroupEditMode();
        else
            GoBack();
        break;
    case cwtGraph:
        if (!GraphHolder()) {
            GoBack();
        } else if (GraphHolder()->DrawTool() != 0) {
            SelectDrawTool(0);
            RefreshWindow(cwtGraph);
        } else if (GraphHolder()->CancelTransient()) {
            GoBack();
        } else {
            RefreshWindow(cwtGraph);
        }
        break;
    // Escape does nothing in the account window.
    case cwtAccount:
        break;
    default:
        GoBack();
        break;
    }
}

void TControlCenter::InsertKey(uint16_t&, TShiftState) {
    using enum TChildWindowType;
    if (CurrentWindow == cwtGrid) {
        EnterGroupEditMode();
    } else if (CurrentWindow == cwtGraph && GraphHolder()) {
        // The panel's data is requested after the insert, and then the chart is repainted.
        GraphHolder()->KeyInsert();
        GraphHolder()->RequestPanelData();
        RefreshWindow(cwtGraph);
    }
}

void TControlCenter::DeleteKey(uint16_t&, TShiftState) {
    using enum TChildWindowType;
    if (CurrentWindow == cwtGrid) {
        RemoveFromShownGroup();
    } else if (CurrentWindow == cwtGraph && GraphHolder()) {
        GraphHolder()->KeyDelete();
        GraphHolder()->RequestPanelData();
        RefreshWindow(cwtGraph);
    }
}

void TControlCenter::StockChosen(int32_t code) {
    // In group edit mode, the chosen stock joins the shown group instead of being displayed.
    UpdateMenusForCode(false);
    if (GroupEditMode)
        AddToShownGroup(code);
    else
        ShowChosen(code);
}

void TControlCenter::IndexChosen(int32_t code) {
    // Indexes are ignored in group edit mode. Otherwise the market overlay is turned off before
    // the index is shown.
    if (GroupEditMode) return;
    UpdateMenusForCode(true);
    if (GraphHolder()) GraphHolder()->SetMarketOverlay(false);
    ShowChosen(code);
}

void TControlCenter::ShowChosen(int32_t code) {
    // The code becomes current before the holder shows it, so ShowChildWindow updates the menus
    // from that code.
    DataCenter->SetCurrent(code);
    if (GraphHolder()) {
        GraphHolder()->ShowCode(code);
        ResumeAndRequest();
    }
    ShowChildWindow(TChildWindowType::cwtGraph);
}

void TControlCenter::SetLoginState(bool on) {
    if (on) {
        if (Main) Main->SetSystemCheckRunning(true);
        // Logging in enables logout and disables login; logging out swaps them back.
        SetItemEnabled(TMainItem::btnLogin, false);
        SetItemEnabled(TMainItem::btnLogout, true);
        if (DataCenter) {
            // The base URL comes from the config, or is empty when there is no config.
            DataCenter->SetBaseUrl(Config ? Config->ServerUrl() : std::string());
            DataCenter->SetOnline(true);
        }
        SetItemEnabled(TMainItem::mnuExperts_Report, true);
        // New reports are passed to the main window while logged in, and logging out clears the
        // handler.
        if (ExpertWindow) {
            ExpertWindow->OnNewReport = [this] {
                if (Main) Main->NewReportArrived();
            };
            ExpertWindow->SetOnline(true);
        }
        // Clearing the history means GoBack cannot return to windows shown before login. The
        // Shanghai index is then shown as a minute chart.
        WindowHistory.clear();
        if (DataCenter) DataCenter->SetCurrent(kShanghaiIndex);
        if (GraphHolder()) {
            GraphHolder()->ShowCode(kShanghaiIndex);
            GraphHolder()->SetChartKind(0);
            GraphHolder()->RequestData();
        }
        ShowChildWindow(TChildWindowType::cwtGraph);
    } else {
        if (Main) Main->SetSystemCheckRunning(false);
        if (Config) Config->SetLoginResult(-3);
        if (DataCenter) DataCenter->SetOnline(false);
        if (ExpertWindow) {
            ExpertWindow->SetOnline(false);
            ExpertWindow->OnNewReport = nullptr;
        }
        SetItemEnabled(TMainItem::mnuExperts_Report, false);
        SetItemEnabled(TMainItem::btnLogin, true);
        SetItemEnabled(TMainItem::btnLogout, false);
    }
    // The status bar is refreshed on both login and logout.
    RefreshStatusBar();
}

} // namespace sorvik
