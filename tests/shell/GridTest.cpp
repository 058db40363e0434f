// The quote table window offscreen: its tabs and their lists, sorting, the refresh that keeps the
// selected security in place, the group commands with their messages and refusals, keys and files.
#include "market/CsvText.h"
#include "shell/GridModel.h"
#include "shell/fmComments.h"
#include "support/GridFixture.h"
#include "ui/BandStrip.h"
#include "ui/MsgDefs.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QSignalSpy>
#include <QTabBar>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace sorvik {
namespace {

namespace fs = std::filesystem;
using test::GridFixture;
using test::TableStock;

// Codes above a million are Shenzhen securities shown without their leading 1: 1000002 appears as
// 000002 and 1200001 as 200001. The second field is the previous close, against which the quotes
// given to Apply are compared.
const std::vector<TableStock> kStocks = {
    {600000, 10.0f}, {600001, 10.0f}, {600002, 20.0f}, {900901, 0.5f},  {500001, 1.0f},
    {1000001, 8.0f}, {1000002, 5.0f}, {1200001, 3.0f}, {1184001, 1.0f},
};

// Makes the row's first cell current with ClearAndSelect | Rows, so that whole row and no other is
// selected.
void Select(TfrmGrid& grid, int row) {
    grid.dxGrid->selectionModel()->setCurrentIndex(
        grid.Model->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Finds the display row whose code text matches. An unknown code records a fatal failure, which
// only returns from this helper, so nothing gets selected.
void SelectCode(TfrmGrid& grid, const char* code) {
    const int row = grid.Model->FindCode(code);
    ASSERT_GE(row, 0) << code;
    Select(grid, row);
}

// Gives the first selected row, or -1 when nothing is selected.
int SelectedRow(TfrmGrid& grid) {
    const QModelIndexList rows = grid.dxGrid->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

std::vector<std::string> Captions(TfrmGrid& grid) {
    std::vector<std::string> captions;
    for (int tab = 0; tab < grid.tabList->count(); ++tab)
        captions.push_back(grid.tabList->tabText(tab).toStdString());
    return captions;
}

// Drops the kFixedTabs fixed tabs and keeps only the tabs that follow them, which are the ones
// read from the tab list.
std::vector<std::string> GroupCaptions(TfrmGrid& grid) {
    const std::vector<std::string> all = Captions(grid);
    return std::vector<std::string>(all.begin() + TfrmGrid::kFixedTabs, all.end());
}

class GridTest : public testing::Test {
protected:
    // Each test gets a fresh fixture over kStocks, so the group and configuration files one test
    // writes never reach another.
    GridFixture f{kStocks};
};

TEST_F(GridTest, TabsShowTheirListsCaptionsAndColumns) {
    // The file lists 600001 before 000002, but tab 7 below shows 1000002 first: a group tab lists
    // its codes in the order of their shown text, not in file order.
    f.data.dir.Write("data/group/自选股.lst", "600001\n000002\n");
    TfrmGrid& grid = f.MakeGrid();
    EXPECT_EQ(Captions(grid), (std::vector<std::string>{"指数", "沪Ａ", "沪Ｂ", "沪基金", "深Ａ", "深Ｂ",
                                                        "深基金", "自选股"}));
    EXPECT_EQ(grid.CurrentTab(), 0);
    // The refresh timer fires every three seconds.
    EXPECT_EQ(grid.tmrRefresh.interval(), 3000);

    struct Case {
        int tab;
        const char* title;
        bool index;
        bool three;
        std::vector<int32_t> codes;
    };
    const Case cases[] = {
        {1, "报价 :: 上证A股", false, false, {600000, 600001, 600002}},
        {2, "报价 :: 上证B股", false, true, {900901}},
        {3, "报价 :: 上证基金", false, false, {500001}},
        {4, "报价 :: 深证A股", false, false, {1000001, 1000002}},
        {5, "报价 :: 深证B股", false, true, {1200001}},
        {6, "报价 :: 深证基金", false, false, {1184001}},
        {7, "报价 :: 自选股", false, false, {1000002, 600001}},
    };
    const QHeaderView* header = grid.dxGrid->horizontalHeader();
    // Every non-index tab shows 现手 in column 9 and hides column 18; the index tab below does the
    // reverse.
    for (const Case& c : cases) {
        grid.SelectTab(c.tab);
        EXPECT_EQ(grid.windowTitle().toStdString(), c.title);
        EXPECT_EQ(grid.ThreeDecimals, c.three) << c.tab;
        EXPECT_EQ(grid.GetCodeList(), c.codes) << c.tab;
        EXPECT_EQ(SelectedRow(grid), 0) << c.tab;
        EXPECT_FALSE(header->isSectionHidden(9)); // 现手
        EXPECT_TRUE(header->isSectionHidden(18)); // the index tab's 成交额
    }

    grid.SelectTab(0);
    EXPECT_EQ(grid.windowTitle(), QStringLiteral("报价 :: 指数"));
    EXPECT_TRUE(grid.IsIndexTab);
    EXPECT_EQ(grid.Model->rowCount(), 39);
    const std::vector<int32_t> indices = grid.GetCodeList();
    ASSERT_EQ(indices.size(), 39u);
    EXPECT_EQ(indices.front(), 999901);
    EXPECT_TRUE(header->isSectionHidden(9));
    EXPECT_FALSE(header->isSectionHidden(24)); // 平盘家数
    EXPECT_EQ(f.dc.GridPage(), 0);
}

TEST_F(GridTest, SortsByChangeWithNegativeValuesAndKeepsTheSortOnTabSelection) {
    // Against previous closes of 10, 10 and 20, these last prices are +5%, -10% and -0.5%.
    f.Apply({{600000, 10.5f}, {600001, 9.0f}, {600002, 19.9f}});
    TfrmGrid& grid = f.MakeGrid();
    grid.ShowTabSortedByChange(1);
    EXPECT_EQ(grid.GetCodeList(), (std::vector<int32_t>{600000, 600002, 600001})); // +5%, -0.5%, -10%
    EXPECT_EQ(grid.GetSelectedCode(), 600000);
    // Selecting another tab keeps the change sort as the model's sort column.
    grid.SelectTab(4);
    EXPECT_EQ(grid.Model->SortColumn(), TGridModel::kChangePercentColumn);
    grid.ShowTabSortedByCode(1);
    EXPECT_EQ(grid.GetCodeList(), (std::vector<int32_t>{600000, 600001, 600002}));
    // A click on a header sorts by that column; the header shows it in the sorted colour.
    grid.dxGrid->sortByColumn(4, Qt::DescendingOrder); // 现价
    EXPECT_EQ(grid.GetCodeList(), (std::vector<int32_t>{600002, 600000, 600001}));
    // Only the sorted column returns a foreground brush, in the SortedColumnText colour; the other
    // columns return an invalid value.
    EXPECT_EQ(grid.Model->headerData(4, Qt::Horizontal, Qt::ForegroundRole).value<QBrush>().color(),
              grid.Colors[SortedColumnText]);
    EXPECT_FALSE(grid.Model->headerData(5, Qt::Horizontal, Qt::ForegroundRole).isValid());
}

// The style is asked for the arrow of each header section as it is painted: up when the smallest value is
// at the top, down when the largest is.
class HeaderArrows : public QProxyStyle {
public:
    // Records the sort indicator of each header section as it is painted, then paints normally.
    // The map is mutable because drawControl is const.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option); header && element == CE_Header)
            arrows[header->section] = header->sortIndicator;
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    mutable std::map<int, QStyleOptionHeader::SortIndicator> arrows;
};

TEST_F(GridTest, SortArrowPointsTheWayTheValuesRun) {
    f.Apply({{600000, 10.5f}, {600001, 9.0f}, {600002, 19.9f}});
    TfrmGrid& grid = f.MakeGrid();
    QHeaderView* header = grid.dxGrid->horizontalHeader();
    HeaderArrows style;
    header->setStyle(&style);
    auto arrowsPainted = [&] {
        style.arrows.clear();
        // grab() paints the header offscreen, which is what fills arrows.
        header->grab();
        return style.arrows;
    };
    grid.ShowTabSortedByCode(1);
    EXPECT_EQ(grid.GetCodeList().front(), 600000);
    auto arrows = arrowsPainted();
    // By code ascending, the smallest code is at the top, so the arrow is SortUp; by change
    // descending, the arrow is SortDown.
    EXPECT_EQ(arrows[TGridModel::kCodeColumn], QStyleOptionHeader::SortUp);
    EXPECT_EQ(arrows[TGridModel::kChangePercentColumn], QStyleOptionHeader::None);
    grid.ShowTabSortedByChange(1);
    EXPECT_EQ(grid.GetCodeList().front(), 600000); // +5% before -0.5% and -10%
    arrows = arrowsPainted();
    EXPECT_EQ(arrows[TGridModel::kChangePercentColumn], QStyleOptionHeader::SortDown);
    EXPECT_EQ(arrows[TGridModel::kCodeColumn], QStyleOptionHeader::None);
    // The header drops the style before the local style object is destroyed at the end of the
    // test.
    header->setStyle(nullptr);
}

TEST(GridRefresh, KeepsTheSelectedSecurityAtItsHeightWithoutAReset) {
    std::vector<TableStock> stocks;
    // 300 stocks, all with a previous close of 10. Without a moved stock the last price is 5 +
    // 0.02 * i, so the change grows with i and 600299 leads.
    for (int i = 0; i < 300; ++i) stocks.push_back({600000 + i, 10.0f});
    GridFixture f(stocks);
    auto quotes = [](int moved, float price) {
        std::vector<test::Quote> q;
        for (int i = 0; i < 300; ++i) q.push_back({600000 + i, i == moved ? price : 5.0f + 0.02f * i});
        return q;
    };
    f.Apply(quotes(-1, 0));
    TfrmGrid& grid = f.MakeGrid();
    grid.ShowTabSortedByChange(1);
    ASSERT_EQ(grid.Model->CodeText(0), "600299");
    Select(grid, 60);
    grid.dxGrid->verticalScrollBar()->setValue(50);
    // Row 60 counts down from 600299 to 600239, and it is ten rows below the top row 50.
    ASSERT_EQ(grid.Model->CodeText(60), "600239");

    QSignalSpy resets(grid.Model, &QAbstractItemModel::modelReset);
    // Stocks i = 101 to 299 now rank above 7.01, leaving out 600239 itself, which gives 198. The
    // scroll value of 188 keeps the selection ten rows below the top, as it was before.
    f.Apply(quotes(239, 7.01f)); // between 600100 and 600101: 198 stocks now rank above it
    // The posted message, processed here, is what runs the refresh.
    PostMessage(&grid, WM_CHILD_REPAINT);
    QCoreApplication::processEvents();
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(SelectedRow(grid), 198);
    EXPECT_EQ(grid.Model->CodeText(198), "600239");
    EXPECT_EQ(grid.dxGrid->verticalScrollBar()->value(), 188);
    EXPECT_EQ(grid.GetSelectedCode(), 600239);

    // While the left button is held the fill waits for its release.
    const QRect cell = grid.dxGrid->visualRect(grid.Model->index(195, 2));
    QTest::mousePress(grid.dxGrid->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_TRUE(grid.MouseHeld);
    ASSERT_EQ(SelectedRow(grid), 195);
    f.Apply(quotes(239, 30.0f));
    // While the button is held the reload only marks PaintPending, and the rows keep their order.
    grid.ReloadData();
    EXPECT_TRUE(grid.PaintPending);
    EXPECT_EQ(grid.Model->CodeText(198), "600239");
    // The release applies the held refresh. At 30, 600239 rises 200% to the top, and 600103 moves
    // from 195 to 196. Scrolling from 188 to 189 keeps it seven rows below the top.
    QTest::mouseRelease(grid.dxGrid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_FALSE(grid.MouseHeld);
    EXPECT_FALSE(grid.PaintPending);
    EXPECT_EQ(grid.Model->CodeText(0), "600239");
    // The clicked 600103 stays selected, one row lower now, at the height it had when pressed.
    EXPECT_EQ(SelectedRow(grid), 196);
    EXPECT_EQ(grid.Model->CodeText(196), "600103");
    EXPECT_EQ(grid.dxGrid->verticalScrollBar()->value(), 189);
    EXPECT_EQ(resets.count(), 0);
}

TEST_F(GridTest, AddsTheSelectedStockToGroupsButNeverAnIndex) {
    TfrmGrid& grid = f.MakeGrid();
    // The index tab is current, and its selected 999901 is an index, so no group file is written.
    grid.btnAddtoUserSelectClick(); // index tab: 999901 is an index
    EXPECT_FALSE(fs::exists(f.GroupFile("自选股")));
    SelectCode(grid, "399001");
    grid.btnAddToGroupClick("指");
    EXPECT_FALSE(fs::exists(f.GroupFile("指")));

    grid.ShowTabSortedByCode(4);
    SelectCode(grid, "000002");
    grid.btnAddtoUserSelectClick();
    // A second add of the same code leaves one line in the file.
    grid.btnAddtoUserSelectClick();
    EXPECT_EQ(f.ReadFile("data/group/自选股.lst"), "000002\n");
    grid.btnAddToGroupClick("组A");
    grid.SelectTab(1);
    SelectCode(grid, "600001");
    grid.btnAddToGroupClick("组A");
    // Group files keep the order in which codes were added, in their shown six-digit form.
    EXPECT_EQ(f.ReadFile("data/group/组A.lst"), "000002\n600001\n");
    EXPECT_EQ(grid.CurrentTab(), 1); // the table shown is not reloaded
}

TEST_F(GridTest, MenusEnableByTabAndRows) {
    f.data.dir.Write("data/group/自选股.lst", "600001\n");
    f.data.dir.Write("data/group/组A.lst", "600002\n");
    f.data.dir.Write("data/group/组B.lst", "");
    f.data.dir.Write("data/sys/Tabs.cfg", "组A\n");
    TfrmGrid& grid = f.MakeGrid();
    struct Case {
        int tab;
        bool add;
        bool groupItems;
    };
    for (const Case& c :
         {Case{0, false, false}, Case{1, true, false}, Case{7, false, false}, Case{8, true, true}}) {
        grid.SelectTab(c.tab);
        grid.PopupMenuGridPopup();
        EXPECT_EQ(grid.MenuTab, c.tab);
        EXPECT_EQ(grid.btnAddtoUserSelect->isEnabled(), c.add) << c.tab;
        EXPECT_EQ(grid.mnuAddToGroup->menuAction()->isEnabled(), c.add) << c.tab;
        EXPECT_EQ(grid.btnModifyGroup->isEnabled(), c.groupItems) << c.tab;
        EXPECT_EQ(grid.btnDelGroup->isEnabled(), c.groupItems) << c.tab;
    }
    EXPECT_EQ(grid.mnuAddToGroup->actions().size(), 3);
    // This submenu lists only the group files that have no tab.
    ASSERT_EQ(grid.mnuAddOtherGroup->actions().size(), 1); // 组B is the only group without a tab
    EXPECT_EQ(grid.mnuAddOtherGroup->actions().front()->text(), QStringLiteral("组B"));
    grid.PopupMenuTabListPopup(3);
    EXPECT_FALSE(grid.btnHideGroup->isEnabled());
    grid.PopupMenuTabListPopup(8);
    EXPECT_TRUE(grid.btnHideGroup->isEnabled());
    // Opening 组B adds it as tab 8 and makes it current. No untabbed group is left, so the submenu
    // is disabled, and the empty group has no row to add.
    grid.mnuAddOtherGroup->actions().front()->trigger();
    EXPECT_EQ(Captions(grid).at(8), "组B");
    EXPECT_EQ(grid.CurrentTab(), 8);
    grid.PopupMenuGridPopup();
    EXPECT_FALSE(grid.mnuAddOtherGroup->menuAction()->isEnabled());
    // An empty group tab has no row to add.
    EXPECT_FALSE(grid.btnAddtoUserSelect->isEnabled());
}

TEST_F(GridTest, GroupEditAddsAndRemovesOnGroupTabsOnly) {
    f.data.dir.Write("data/group/组A.lst", "600000\n600001\n000001\n");
    TfrmGrid& grid = f.MakeGrid();
    grid.SelectTab(1);
    // On a market tab, adding and removing leave the groups alone: no file appears and all three
    // rows stay.
    grid.AddToShownGroup(600002);
    SelectCode(grid, "600000");
    grid.RemoveSelectedFromGroup();
    EXPECT_FALSE(fs::exists(f.GroupFile("自选股")));
    EXPECT_EQ(grid.Model->rowCount(), 3);

    grid.SelectTab(7);
    grid.AddToShownGroup(1000002);
    // As with the add button, adding a code twice writes it once.
    grid.AddToShownGroup(1000002);
    EXPECT_EQ(f.ReadFile("data/group/自选股.lst"), "000002\n");
    EXPECT_EQ(grid.GetCodeList(), std::vector<int32_t>{1000002});

    grid.ShowGroupTab("组A");
    EXPECT_EQ(grid.CurrentTab(), 8);
    EXPECT_EQ(grid.windowTitle(), QStringLiteral("报价 :: 板块"));
    SelectCode(grid, "600000");
    grid.RemoveSelectedFromGroup();
    // Removing 600000 rewrites the other lines as they were, and the tab reloads, listing 1000001
    // before 600001.
    EXPECT_EQ(f.ReadFile("data/group/组A.lst"), "600001\n000001\n");
    EXPECT_EQ(grid.GetCodeList(), (std::vector<int32_t>{1000001, 600001}));

    // A stock the file no longer holds: the file is left exactly as it is, the tab shows what it holds.
    f.data.dir.Write("data/group/组A.lst", "0001\n");
    SelectCode(grid, "600001");
    grid.RemoveSelectedFromGroup();
    EXPECT_EQ(f.ReadFile("data/group/组A.lst"), "0001\n");
    EXPECT_EQ(grid.GetCodeList(), std::vector<int32_t>{1000001});
}

TEST_F(GridTest, NewGroupsAreNumberedAndOpenTheRenameEditor) {
    TfrmGrid& grid = f.MakeGrid();
    // New groups are numbered from 新建板块0 and open the name editor on their tab. Leaving the editor
    // keeps the proposed name.
    grid.btnCreateNewGroupClick();
    EXPECT_TRUE(grid.edtGroupName->isVisible());
    EXPECT_EQ(grid.edtGroupName->text(), QStringLiteral("新建板块0"));
    grid.edtGroupNameExit();
    grid.btnCreateNewGroupClick();
    grid.edtGroupNameExit();
    EXPECT_FALSE(grid.edtGroupName->isVisible());
    // Each new group tab goes in at 8 and pushes the earlier one to 9.
    EXPECT_EQ(Captions(grid).at(8), "新建板块1");
    EXPECT_EQ(Captions(grid).at(9), "新建板块0");
    EXPECT_EQ(grid.CurrentTab(), 8);
    EXPECT_TRUE(fs::exists(f.GroupFile("新建板块0")));
    EXPECT_TRUE(fs::exists(f.GroupFile("新建板块1")));
    EXPECT_TRUE(f.messages.empty());
}

TEST_F(GridTest, RenameAppliesTheNewNameOrShowsWhyNot) {
    TfrmGrid& grid = f.MakeGrid();
    grid.btnCreateNewGroupClick(); // 新建板块0, later at tab 9
    grid.edtGroupNameExit();
    grid.btnCreateNewGroupClick(); // 新建板块1 at tab 8
    grid.edtGroupNameExit();
    const QString badName = QStringLiteral("错误 ：：板块名称中不能使用 \\/:*?\"<>| 等字符！");
    struct Case {
        const char* text;
        QString message; // empty: none
    };
    const Case cases[] = {
        {"新建板块0", QStringLiteral("板块 ：：新建板块0已经存在，请使用其他名称！")},
        {"a/b", badName},
        {"..", badName},
        {"   ", {}},
        {"新建板块1", {}},
    };
    // In every case the editor closes and tab 8 keeps its caption. A name that exists, a path
    // character or ".." leaves one message; blanks, or the unchanged name, leave none.
    for (const Case& c : cases) {
        f.messages.clear();
        grid.PopupMenuTabListPopup(8);
        grid.btnModifyGroupClick();
        ASSERT_TRUE(grid.edtGroupName->isVisible());
        grid.edtGroupName->setText(QString::fromUtf8(c.text));
        grid.edtGroupNameCommit();
        EXPECT_FALSE(grid.edtGroupName->isVisible()) << c.text;
        EXPECT_EQ(Captions(grid).at(8), "新建板块1") << c.text;
        if (c.message.isEmpty())
            EXPECT_TRUE(f.messages.empty()) << c.text;
        else
            EXPECT_EQ(f.messages, std::vector<QString>{c.message}) << c.text;
    }
    // The refused "a/b" created nothing in the data directory.
    EXPECT_FALSE(fs::exists(f.data.dir.File("a")));

    grid.PopupMenuTabListPopup(8);
    grid.btnModifyGroupClick();
    EXPECT_EQ(grid.edtGroupName->maxLength(), 20);
    grid.edtGroupName->setText(QStringLiteral("  我的板块 "));
    // Return commits the trimmed name, and the group file is renamed along with the tab.
    QTest::keyClick(grid.edtGroupName, Qt::Key_Return);
    EXPECT_EQ(Captions(grid).at(8), "我的板块");
    EXPECT_TRUE(fs::exists(f.GroupFile("我的板块")));
    EXPECT_FALSE(fs::exists(f.GroupFile("新建板块1")));
}

TEST_F(GridTest, HideKeepsTheFileAndDeleteRemovesIt) {
    f.data.dir.Write("data/group/组A.lst", "600000\n");
    f.data.dir.Write("data/group/组B.lst", "600001\n");
    f.data.dir.Write("data/sys/Tabs.cfg", "组A\n组B\n");
    TfrmGrid& grid = f.MakeGrid();
    grid.SelectTab(9);
    grid.PopupMenuTabListPopup(9);
    // Hiding removes only the tab. The file stays, and the tab that becomes current, 组A at 8, is
    // loaded.
    grid.btnHideGroupClick();
    EXPECT_EQ(grid.tabList->count(), 9);
    EXPECT_TRUE(fs::exists(f.GroupFile("组B")));
    EXPECT_EQ(grid.GetCodeList(), std::vector<int32_t>{600000}); // the tab now current is loaded

    grid.PopupMenuTabListPopup(8);
    grid.btnDelGroupClick();
    EXPECT_EQ(grid.tabList->count(), 8);
    EXPECT_FALSE(fs::exists(f.GroupFile("组A")));
    EXPECT_TRUE(f.messages.empty());

    // ShowGroupTab opens a tab even without a file. Once the file is gone, delete refuses with a
    // message and keeps the tab.
    grid.ShowGroupTab("组C"); // a tab whose file was never there: nothing to delete
    fs::remove(f.GroupFile("组C"));
    grid.PopupMenuTabListPopup(8);
    grid.btnDelGroupClick();
    EXPECT_EQ(f.messages, std::vector<QString>{QStringLiteral("不能删除股票板块！")});
    EXPECT_EQ(grid.tabList->count(), 8);
}

TEST_F(GridTest, TabsFileLoadsSafeNamesAndIsWrittenAtTheEnd) {
    // Loading drops the CR of CRLF, names with a path part, the blank line, the second 甲 and the
    // fixed caption 沪Ａ, which leaves 甲, 乙 and 丙.
    f.data.dir.Write("data/sys/Tabs.cfg", "甲\r\n../etc\n\n乙\n甲\n沪Ａ\na/b\n丙\n");
    TfrmGrid& grid = f.MakeGrid();
    EXPECT_EQ(GroupCaptions(grid), (std::vector<std::string>{"甲", "乙", "丙"}));
    grid.ShowGroupTab("丙"); // exchanged with the tab at 8
    EXPECT_EQ(GroupCaptions(grid), (std::vector<std::string>{"丙", "乙", "甲"}));
    EXPECT_EQ(grid.CurrentTab(), 8);
    EXPECT_EQ(grid.MenuTab, 8);
    // A fixed caption selects its fixed tab, here 沪Ｂ at 2, instead of opening a group.
    grid.ShowGroupTab("沪Ｂ");
    EXPECT_EQ(grid.CurrentTab(), 2);
    grid.ShowGroupTab("丁");
    EXPECT_EQ(Captions(grid).at(8), "丁");
    // Eight fixed tabs plus four groups make 12, and 丁 goes in at 8.
    EXPECT_EQ(grid.tabList->count(), 12);
    f.DestroyGrid();
    // The list is written when the grid is destroyed, in tab order.
    EXPECT_EQ(f.ReadFile("data/sys/Tabs.cfg"), "丁\n丙\n乙\n甲\n");

    fs::remove(f.data.dir.File("data/sys/Tabs.cfg"));
    EXPECT_EQ(f.MakeGrid().tabList->count(), 8);
    f.DestroyGrid();
    EXPECT_TRUE(fs::exists(f.data.dir.File("data/sys/Tabs.cfg")));
    // Without a list file the grid starts with the fixed tabs only and writes an empty file at the
    // end.
    EXPECT_EQ(f.ReadFile("data/sys/Tabs.cfg"), "");
}

// A tab list or column layout that cannot be read is set aside whole, never overwritten at the end.
TEST_F(GridTest, UnreadableTabsAndLayoutFilesAreSetAside) {
    struct Case {
        const char* file;
        std::string content;
    };
    const Case cases[] = {
        {"Tabs.cfg", std::string(70 * 1024, 'x')},    // over the read limit
        {"Grid.cfg", "not a header state"},             // does not restore
        {"Grid.cfg", std::string(70 * 1024, '\x01')}, // over the read limit
    };
    for (const Case& c : cases) {
        const std::string name = std::string("data/sys/") + c.file;
        f.data.dir.Write(name, c.content);
        EXPECT_EQ(f.MakeGrid().tabList->count(), 8) << c.file;
        f.DestroyGrid();
        std::vector<fs::path> kept;
        for (const auto& entry : fs::directory_iterator(f.data.dir.File("data/sys")))
            if (entry.path().filename().string().starts_with(std::string(c.file) + ".damaged-"))
                kept.push_back(entry.path());
        ASSERT_EQ(kept.size(), 1u) << c.file;
        EXPECT_EQ(f.ReadFile("data/sys/" + kept[0].filename().string()), c.content) << c.file;
        fs::remove(kept[0]);
    }
}

TEST_F(GridTest, EnterOpensTheMinuteChartWithTheGridAsNavigationList) {
    TfrmGrid& grid = f.MakeGrid();
    std::vector<int32_t> opened;
    // Every Enter or double-click passes the full code to this callback.
    grid.OnShowMinuteChart = [&](int32_t code) { opened.push_back(code); };
    SelectCode(grid, "399001");
    grid.dxGrid->setFocus();
    QTest::keyClick(grid.dxGrid, Qt::Key_Return);
    grid.ShowTabSortedByCode(4);
    SelectCode(grid, "000002");
    // Both Return and the keypad Enter open the chart. On a market tab the tab's codes become the
    // navigation list, and the chosen code becomes current.
    QTest::keyClick(grid.dxGrid, Qt::Key_Enter);
    EXPECT_EQ(f.dc.GetNavList(), (std::vector<int32_t>{1000001, 1000002}));
    EXPECT_EQ(f.dc.CurrentCode(), 1000002);
    grid.SelectTab(1);
    SelectCode(grid, "600001");
    emit grid.dxGrid->doubleClicked(grid.Model->index(1, 0));
    // The index 399001 on the index tab arrives as 1399001.
    EXPECT_EQ(opened, (std::vector<int32_t>{1399001, 1000002, 600001}));
}

TEST_F(GridTest, SelectedCodeOnEachKindOfTab) {
    TfrmGrid& grid = f.MakeGrid();
    struct Case {
        int tab;
        const char* code;
        int32_t expected;
    };
    for (const Case& c :
         {Case{0, "999901", 999901}, Case{0, "399001", 1399001}, Case{1, "600002", 600002},
          Case{4, "000001", 1000001}, Case{5, "200001", 1200001}, Case{6, "184001", 1184001}}) {
        grid.SelectTab(c.tab);
        SelectCode(grid, c.code);
        EXPECT_EQ(grid.GetSelectedCode(), c.expected) << c.code;
    }
    f.dc.SetCurrent(600001);
    grid.SelectTab(7); // an empty group
    // An empty tab has no selection, so the data center's current code is returned.
    EXPECT_EQ(grid.GetSelectedCode(), 600001);
}

TEST_F(GridTest, TabKeyWrapsAndTheHintFollowsTheEditFlag) {
    f.data.dir.Write("data/sys/Tabs.cfg", "组A\n");
    TfrmGrid& grid = f.MakeGrid();
    grid.SelectTab(8);
    // Tab on the last tab, 8, wraps to the first; the next Tab moves on to 1.
    QTest::keyClick(grid.dxGrid, Qt::Key_Tab);
    EXPECT_EQ(grid.CurrentTab(), 0);
    QTest::keyClick(grid.dxGrid, Qt::Key_Tab);
    EXPECT_EQ(grid.CurrentTab(), 1);

    // The hint window follows GroupEditFlag at each reload.
    grid.GroupEditFlag = true;
    grid.ReloadData();
    EXPECT_TRUE(grid.Comments()->isVisible());
    grid.GroupEditFlag = false;
    grid.ReloadData();
    EXPECT_FALSE(grid.Comments()->isVisible());
}

TEST_F(GridTest, ColumnLayoutIsKeptAndTheFixedBandStays) {
    {
        TfrmGrid& grid = f.MakeGrid();
        QHeaderView* header = grid.dxGrid->horizontalHeader();
        header->resizeSection(4, 150);
        header->moveSection(header->visualIndex(7), 2); // 最高 in front of 前收
        const int before = header->visualIndex(5);
        // Columns 0 and 1 form the fixed band, so moving a column in front of them is refused and
        // both visual positions stay.
        header->moveSection(before, 0); // into the fixed band: refused
        EXPECT_EQ(header->visualIndex(0), 0);
        EXPECT_EQ(header->visualIndex(5), before);
        f.DestroyGrid();
    }
    TfrmGrid& grid = f.MakeGrid();
    QHeaderView* header = grid.dxGrid->horizontalHeader();
    // Widths and moves made before the grid was destroyed are restored in the next grid.
    EXPECT_EQ(header->sectionSize(4), 150);
    EXPECT_EQ(header->visualIndex(7), 2);
    EXPECT_EQ(header->visualIndex(1), 1);
}

// A header row above the column heads names the two bands over the columns they span, and follows a
// column that is sized.
TEST_F(GridTest, BandCaptionsStandAboveTheColumnHeads) {
    TfrmGrid& grid = f.MakeGrid();
    TBandStrip& bands = *grid.Bands;
    ASSERT_TRUE(bands.isVisible());
    EXPECT_EQ(bands.BandCaption(0), QStringLiteral("固定列"));
    EXPECT_EQ(bands.BandCaption(1), QStringLiteral("可移动列"));
    EXPECT_EQ(bands.geometry().bottom() + 1, grid.dxGrid->geometry().top()) << "right above the table";
    const QHeaderView* header = grid.dxGrid->horizontalHeader();
    // Gives the x of a column head's left edge in the band strip's coordinates.
    auto headX = [&](int column) {
        return header->mapTo(&grid, QPoint(header->sectionViewportPosition(column), 0)).x() - bands.x();
    };
    const QRect fixed = bands.BandRect(0), movable = bands.BandRect(1);
    EXPECT_EQ(fixed.left(), headX(0));
    // The fixed band spans from the head of column 0 to the right end of column 1, and the movable
    // band begins right after it.
    EXPECT_EQ(fixed.right() + 1, headX(1) + header->sectionSize(1));
    EXPECT_EQ(movable.left(), fixed.right() + 1);
    const QFontMetrics metrics(bands.font());
    EXPECT_LE(metrics.horizontalAdvance(bands.BandCaption(0)), fixed.width());
    EXPECT_LE(metrics.height() - metrics.descent(), fixed.height());

    grid.dxGrid->horizontalHeader()->resizeSection(1, 140);
    // Resizing column 1 moves the fixed band's right edge with it.
    EXPECT_EQ(bands.BandRect(0).right() + 1, headX(1) + 140);
    // The captions are drawn: white text inside the grey band row.
    const QImage image = bands.grab().toImage();
    int white = 0;
    // Counts pure white pixels inside the fixed band's rectangle; more than 20 means its caption
    // was painted.
    for (int y = 0; y < fixed.height(); ++y)
        for (int x = fixed.left(); x <= bands.BandRect(0).right(); ++x) white += image.pixel(x, y) == qRgb(255, 255, 255);
    EXPECT_GT(white, 20);
}

TEST_F(GridTest, ExportsTheTabAsShownToCsv) {
    // Against previous closes of 10, 10 and 20, these are +5%, -10% and -0.5%, so the shown order
    // is 600000, 600002, 600001.
    f.Apply({{600000, 10.5f}, {600001, 9.0f}, {600002, 19.9f}});
    TfrmGrid& grid = f.MakeGrid();
    grid.ShowTabSortedByChange(1);
    const std::string path = f.data.dir.File("沪A.csv");
    QString proposed;
    grid.OnChooseCsvFile = [&](const QString& name) {
        proposed = name;
        return QString::fromStdString(path);
    };
    grid.btnExportCsvClick();
    // The proposed file name is the tab caption plus ".csv".
    EXPECT_EQ(proposed, QStringLiteral("沪Ａ.csv"));
    const std::string text = f.ReadFile("沪A.csv");
    // The file starts with the UTF-8 byte order mark, which is skipped before parsing.
    ASSERT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
    const auto rows = ParseCsv(std::string_view(text).substr(3));
    // One header row plus the tab's three stocks.
    ASSERT_EQ(rows.size(), 4u);
    const auto& header = rows[0];
    const auto column = [&header](const char* caption) {
        return static_cast<std::size_t>(std::find(header.begin(), header.end(), caption) - header.begin());
    };
    ASSERT_LT(column("现价"), header.size());
    // A column name missing from the header gives header.size(), so the index-only 上涨家数 is absent.
    EXPECT_EQ(column("上涨家数"), header.size()) << "the index tab's columns stay out";
    // In the order shown: by change, descending.
    EXPECT_EQ(rows[1][column("代码")], "600000");
    EXPECT_EQ(rows[1][column("现价")], "10.50");
    EXPECT_EQ(rows[2][column("现价")], "19.90");
    EXPECT_EQ(rows[3][column("现价")], "9.00");

    grid.OnChooseCsvFile = [&](const QString&) {
        return QString::fromStdString(f.data.dir.File("no/dir/x.csv"));
    };
    // A path inside a folder that does not exist cannot be written, and the export ends with a
    // message beginning 无法写入文件.
    grid.btnExportCsvClick();
    ASSERT_FALSE(f.messages.empty());
    EXPECT_TRUE(f.messages.back().startsWith(QStringLiteral("无法写入文件")));
}

} // namespace
} // namespace sorvik
