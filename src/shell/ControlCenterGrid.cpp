// The control center's operations on the quote grid and the windows opened from it.
#include "datacenter/DataCenter.h"
#include "shell/ControlCenter.h"
#include "shell/fmComments.h"
#include "shell/fmGrid.h"

namespace sorvik {

TfrmGrid* TControlCenter::Grid() const {
    return qobject_cast<TfrmGrid*>(Window(TChildWindowType::cwtGrid));
}

void TControlCenter::ShowMarketTab(int tab) {
    if (TfrmGrid* grid = Grid()) {
        // A negative tab re-sorts the tab shown now by code.
        grid->ShowTabSortedByCode(tab < 0 ? grid->CurrentTab() : tab);
        grid->ReloadData();
    }
    ShowChildWindow(TChildWindowType::cwtGrid);
}

void TControlCenter::ShowGridTab(int tab, bool sortByChange) {
    if (TfrmGrid* grid = Grid()) {
        // A negative tab keeps the current tab and ignores sortByChange, so that tab is only
        // selected.
        if (tab < 0) {
            tab = grid->CurrentTab();
            sortByChange = false;
        }
        if (sortByChange)
            grid->ShowTabSortedByChange(tab);
        else
            grid->SelectTab(tab);
        grid->ReloadData();
    }
    ShowChildWindow(TChildWindowType::cwtGrid);
}

void TControlCenter::ShowGroup(const std::string& name) {
    // Unlike ShowGroupTab, this also brings the grid window forward.
    if (TfrmGrid* grid = Grid()) grid->ShowGroupTab(name);
    ShowChildWindow(TChildWindowType::cwtGrid);
}

void TControlCenter::ShowGroupTab(const std::string& name) {
    if (TfrmGrid* grid = Grid()) grid->ShowGroupTab(name);
}

bool TControlCenter::GridShowsGroup() const {
    const TfrmGrid* grid = Grid();
    // Tabs from kFirstGroupTab upward hold groups.
    return grid && grid->CurrentTab() >= kFirstGroupTab;
}

void TControlCenter::EnterGroupEditMode() {
    TfrmGrid* grid = Grid();
    // A second call while already editing is ignored.
    if (GroupEditMode || !grid) return;
    TfrmComments* hint = grid->Comments();
    hint->SetComment("请输入代码或拼音加入当前板块\n按Delete删除，按ESC退出");
    if (MainForm) {
        // The hint is centred on the main window's frame. For example, a frame at left 100 and
        // 1000 wide with a 200-wide hint puts the hint at x 500.
        const QRect main = MainForm->frameGeometry();
        hint->move(main.left() + (main.width() - hint->width()) / 2,
                   main.top() + (main.height() - hint->height()) / 2);
    }
    // Both the control center's flag and the grid's flag are set, and LeaveGroupEditMode clears
    // both.
    GroupEditMode = true;
    grid->GroupEditFlag = true;
    RefreshWindow(TChildWindowType::cwtGrid);
}

void TControlCenter::LeaveGroupEditMode() {
    GroupEditMode = false;
    if (TfrmGrid* grid = Grid()) grid->GroupEditFlag = false;
    RefreshWindow(TChildWindowType::cwtGrid);
}

void TControlCenter::AddToShownGroup(int32_t code) {
    // Only a group tab takes codes.
    if (!GridShowsGroup()) return;
    Grid()->AddToShownGroup(code);
    RefreshWindow(TChildWindowType::cwtGrid);
}

void TControlCenter::RemoveFromShownGroup() {
    if (GridShowsGroup()) Grid()->RemoveSelectedFromGroup();
}

bool TControlCenter::NavListFromGrid() {
    TfrmGrid* grid = Grid();
    if (!grid || !DataCenter) return false;
    // The grid's selected code becomes current within its list. The result is false without a grid
    // or data center, or when SetNavList returns 0.
    return DataCenter->SetNavList(grid->GetCodeList(), grid->GetSelectedCode()) != 0;
}

} // namespace sorvik
