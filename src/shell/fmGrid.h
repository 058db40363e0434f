#pragma once
// The quote table: one row per security of a market list or of a user group, sortable by any column,
// refreshed every 3 seconds while in front, with a strip of tabs at the bottom that picks the list
// (eight fixed tabs, then the user's group tabs). Also where groups are managed: add the selected stock
// to 自选股 or another group, create, rename, hide and delete groups, and, in the control center's
// group-edit mode, add typed stocks and remove the selected one.
//
// Files: data/sys/Tabs.cfg (the group tabs shown, one name a line, read at creation, written when the
// window goes away) and data/sys/Grid.cfg (the column layout, QHeaderView::saveState).
#include "market/GridData.h"
#include "ui/fmBaseMDI.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QLineEdit;
class QMenu;
class QScrollBar;
class QTabBar;
class QTableView;

namespace sorvik {

class TBandStrip;
class TfrmComments;
class TGridDelegate;
class TGridModel;
class TTableView;

class TfrmGrid : public TfrmBaseMDI {
    Q_OBJECT
public:
    static constexpr int kFixedTabs = 8;
    static constexpr int kIndexTab = 0;
    static constexpr int kUserGroupTab = 7; // 自选股
    static constexpr int kRefreshInterval = 3000;
    static constexpr int kBottomHeight = 22;
    static constexpr int kScrollWidth = 120;
    static constexpr int kGroupNameLength = 20;
    static constexpr const char* kUserGroup = "自选股";
    static constexpr const char* kTabsFile = "data/sys/Tabs.cfg";
    static constexpr const char* kLayoutFile = "data/sys/Grid.cfg";

    explicit TfrmGrid(QWidget* parent = nullptr, TDataCenter* dataCenter = nullptr);
    // Writes Tabs.cfg and the column layout.
    ~TfrmGrid() override;

    // --- operations of the control center ---
    // tab < 0: the current tab. Loads the tab sorted by 代码 ascending, first row at the top.
    void ShowTabSortedByCode(int tab);
    // The same sorted by 涨跌幅 descending.
    void ShowTabSortedByChange(int tab);
    // Selects the tab (loading its list when it is another tab); the sort stays.
    void SelectTab(int tab);
    int CurrentTab() const;
    // Fills the rows from the data center now, keeping the selected security and its height on screen.
    void ReloadData();
    // Selects a fixed tab of that caption, or brings the group's tab to position 8 and selects it.
    void ShowGroupTab(const std::string& name);
    // Group-edit mode, group tabs only: appends code to the group shown and reloads the tab.
    void AddToShownGroup(int32_t code);
    // Group tabs only: removes the selected stock from the group shown and reloads the tab.
    void RemoveSelectedFromGroup();
    std::vector<int32_t> GetCodeList() const;
    int32_t GetSelectedCode() const;
    // Resumes the data center's worker and asks for the next grid download.
    void RefreshData() override;
    // The hint window shown while GroupEditFlag is set; the control center sets its text and place.
    TfrmComments* Comments() const { return comments_.get(); }

    // Set and cleared by the control center; the next fill shows or hides the hint window.
    bool GroupEditFlag = false;

    // --- slots the control center attaches ---
    // Double click or Enter on a row: the grid's list is already the navigation list with code current.
    std::function<void(int32_t code)> OnShowMinuteChart;
    // Failure messages of the group commands and of the export; unset: a warning box.
    std::function<void(const QString& text)> OnMessage;
    // Asks for the file of a CSV export; unset: a save dialog. An empty answer cancels.
    std::function<QString(const QString& defaultName)> OnChooseCsvFile;

    // --- handlers, public for the menus and for tests ---
    void tabListChange(int tab);
    void dxGridDblClick();
    void PopupMenuGridPopup();
    void PopupMenuTabListPopup(int tab);
    void btnAddtoUserSelectClick();
    void btnAddToGroupClick(const std::string& group);
    void btnCreateNewGroupClick();
    void btnModifyGroupClick();
    void btnHideGroupClick();
    void btnDelGroupClick();
    // The tab's rows as shown (visible columns in their order, after a header row) to a UTF-8 CSV file.
    void btnExportCsvClick();
    std::string CsvText() const;
    // Enter in the rename editor: renames the current tab's group to the editor's trimmed text.
    void edtGroupNameCommit();
    // Escape or focus lost: the editor closes without renaming.
    void edtGroupNameExit();

    // --- controls and state ---
    QTableView* dxGrid;
    // "固定列" over code and name, "可移动列" over the rest, above the column heads.
    TBandStrip* Bands;
    TGridModel* Model;
    TGridDelegate* Delegate;
    QWidget* pnlBottom;
    QTabBar* tabList;
    QScrollBar* barScroll;
    QLineEdit* edtGroupName;
    QMenu* PopupMenuGrid;
    QMenu* PopupMenuTabList;
    QAction* btnAddtoUserSelect;
    QMenu* mnuAddToGroup;
    QAction* btnCreateNewGroup;
    QAction* btnModifyGroup;
    QAction* btnHideGroup;
    QAction* btnDelGroup;
    QAction* btnExportCsv;
    QMenu* mnuAddOtherGroup;

    bool IsIndexTab = true;
    bool ThreeDecimals = false;
    int32_t MenuTab = -1;
    bool MouseHeld = false;
    bool PaintPending = false;
    int32_t HeldOffset = 0;
    bool ResetPosition = false;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void BuildMenus();
    void ReadTabs();
    void WriteTabs() const;
    void RestoreLayout();
    void SaveLayout() const;
    // Selects tab t without a second load, then loads it.
    void ChangeTab(int tab);
    void LoadTab(int tab);
    void ApplyColumns();
    void ApplyColors();
    void ShowComments();
    void FillRows();
    int SelectedRow() const;
    void SelectRow(int row);
    int TopRow() const;
    void SetTopRow(int row);
    void MousePressed();
    void MouseReleased();
    std::string GroupOfTab(int tab) const;
    std::string TabCaption(int tab) const;
    int FindTab(const std::string& caption) const;
    // The internal code of the selected row for the group commands, 0 when there is none.
    int32_t SelectedStockForGroup() const;
    void FillGroupMenus();
    void OpenRenameEditor();
    void Message(const QString& text);

    TTableView* view_;
    std::unique_ptr<TfrmComments> comments_;
    TGridRows scratch_;     // the rows of the last fill, reused by the next
    TColorArray applied_{}; // the colours the controls were last given
    bool renaming_ = false;
};

} // namespace sorvik
