/*
 * Implements the quote table window: a sortable table of data-center rows under a band strip, and
 * a bottom strip of tabs beside a scroll bar that stands in for the table's own. Choosing a tab
 * (LoadTab) tells the data center which list kind or saved group to serve, then FillRows copies
 * its rows into the model, keeping the selected code at the same screen offset. Group tabs after
 * the fixed ones are kept in one file, the column layout in another. Context menus add stocks to
 * groups and create, rename, hide or delete groups; Enter or a double click opens the selected
 * code's minute chart.
 */
#include "shell/fmGrid.h"

#include "datacenter/DataCenter.h"
#include "market/CsvText.h"
#include "platform/DamagedFiles.h"
#include "platform/FileUtil.h"
#include "platform/GbkText.h"
#include "shell/GridDelegate.h"
#include "shell/GridModel.h"
#include "shell/fmComments.h"
#include "ui/BandStrip.h"
#include "ui/DrawUtils.h"
#include "ui/MsgDefs.h"
#include "ui/SortHeader.h"
#include "ui/TableView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTableView>

#include <algorithm>

namespace sorvik {

namespace {

// One fixed tab: its caption on the bar, the end of the window title after "报价 :: ", the list kind
// handed to SetGridKind, and whether prices show three decimals.
struct TabInfo {
    const char* Caption;
    const char* Suffix; // of the window caption
    int32_t Kind;       // code-table kind, 80 all indices, -1 a group
    bool ThreeDecimals;
};

// The position in this array is the tab index: LoadTab reads kTabs[tab] by tab number and
// GetCodeList treats tabs 4 to 6 as Shenzhen. Only the two B-share tabs use three decimals.
constexpr TabInfo kTabs[TfrmGrid::kFixedTabs] = {
    {"指数", "指数", TDataCenter::kIndexGridKind, false},
    {"沪Ａ", "上证A股", 10, false},
    {"沪Ｂ", "上证B股", 11, true},
    {"沪基金", "上证基金", 12, false},
    {"深Ａ", "深证A股", 0, false},
    {"深Ｂ", "深证B股", 1, true},
    {"深基金", "深证基金", 2, false},
    {"自选股", "自选股", -1, false},
};
constexpr const char* kGroupSuffix = "板块";
// A file larger than its cap counts as damaged and is set aside.
constexpr std::size_t kMaxTabsFileBytes = 64 * 1024;
constexpr std::size_t kMaxLayoutBytes = 64 * 1024;

// The view is copied into a string for IntOfText; 0 comes back for text that is no number, and
// callers treat 0 as no usable code.
int IntOfView(std::string_view text) {
    return IntOfText(std::string(text), 0);
}

// An index short code ("1A0001"): its second character is A, B or C.
bool IsShortIndexCode(std::string_view text) {
    // "1A0001" has 'A' at index 1 and passes; a numeric code such as "600000" has a digit there
    // and fails; empty or one-character text never passes.
    return text.size() > 1 && text[1] >= 'A' && text[1] <= 'C';
}

} // namespace

// Order matters: the controls and menus must exist before ReadTabs adds group tabs and
// RestoreLayout moves header sections, and ChangeTab(kIndexTab) comes last, so the first fill sees
// the restored sort order. The hint window has no parent, so it is a separate top-level window
// held by comments_.
TfrmGrid::TfrmGrid(QWidget* parent, TDataCenter* dataCenter)
    : TfrmBaseMDI(TChildWindowType::cwtGrid, parent, dataCenter),
      comments_(std::make_unique<TfrmComments>(nullptr, DataCenter)) {
    BuildControls();
    BuildMenus();
    ReadTabs();
    RestoreLayout();
    MenuTab = -1;
    tmrRefresh.setInterval(kRefreshInterval);
    ChangeTab(kIndexTab);
}

// Saved in the destructor body, while the tab bar and the header, both children, still exist.
TfrmGrid::~TfrmGrid() {
    WriteTabs();
    SaveLayout();
}

void TfrmGrid::BuildControls() {
    RegisterFontSubstitutes();
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(15);

    // The model and the delegate draw with the window's Colors, which FillRows reloads from the
    // theme before each fill.
    Model = new TGridModel(this);
    Model->Colors = &Colors;
    view_ = new TTableView(this);
    view_->ArrowsMoveAcross = true;
    dxGrid = view_;
    dxGrid->setHorizontalHeader(new TSortHeader(dxGrid));
    Delegate = new TGridDelegate(Colors, font, this);
    dxGrid->setModel(Model);
    dxGrid->setItemDelegate(Delegate);
    dxGrid->setFont(font);
    dxGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    dxGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    dxGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dxGrid->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    dxGrid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    dxGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab does not step between cells; the view's OnTab handler below switches tabs instead.
    dxGrid->setTabKeyNavigation(false);
    dxGrid->setShowGrid(true);
    dxGrid->setWordWrap(false);
    dxGrid->setCornerButtonEnabled(false);
    dxGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    dxGrid->verticalHeader()->hide();
    dxGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    dxGrid->verticalHeader()->setMinimumSectionSize(1); // the style's minimum would make rows taller
    // Row height comes from the delegate, so it matches what the delegate paints with this font.
    dxGrid->verticalHeader()->setDefaultSectionSize(Delegate->RowHeight());
    QHeaderView* header = dxGrid->horizontalHeader();
    header->setSectionsMovable(true);
    header->setHighlightSections(false);
    // Every column starts 76 pixels wide except the first two.
    header->setDefaultSectionSize(76);
    header->resizeSection(0, 64);
    header->resizeSection(1, 84);
    dxGrid->setSortingEnabled(true);
    // The starting sort is by code ascending; RestoreLayout may replace it with the saved sort
    // indicator.
    dxGrid->sortByColumn(TGridModel::kCodeColumn, Qt::AscendingOrder);
    // Code and name form the fixed band at the left: no column moves into it or out of it.
    connect(header, &QHeaderView::sectionMoved, this, [header](int logical, int from, int to) {
        // A move passes only when a movable column lands in the movable area; any other move (a
        // fixed column dragged, or a movable one dropped into the band) is put straight back, with
        // the header's signals blocked so the undo does not call this handler again.
        if (logical >= TGridModel::kFixedColumns && to >= TGridModel::kFixedColumns) return;
        const QSignalBlocker block(header);
        header->moveSection(to, from);
    });
    // Labels the fixed and movable column ranges above the table.
    Bands = new TBandStrip(dxGrid, Colors, this);
    Bands->SetBands({{QStringLiteral("固定列"), 0, TGridModel::kFixedColumns - 1},
                     {QStringLiteral("可移动列"), TGridModel::kFixedColumns, TGridModel::kColumnCount - 1}});
    // Enter acts as a double click; Tab steps to the next tab and wraps from the last one to the
    // index tab.
    view_->OnEnter = [this] { dxGridDblClick(); };
    view_->OnTab = [this] { ChangeTab((CurrentTab() + 1) % tabList->count()); };
    // A left press and release bracket the time in which FillRows holds back the new rows.
    view_->OnLeftPress = [this] { MousePressed(); };
    view_->OnRelease = [this](bool left) {
        if (left) MouseReleased();
    };
    setFocusProxy(dxGrid);
    connect(dxGrid, &QAbstractItemView::doubleClicked, this, [this] { dxGridDblClick(); });
    // The menu's state (MenuTab, enabled items, group submenus) is prepared before it is shown.
    connect(dxGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        PopupMenuGridPopup();
        PopupMenuGrid->exec(dxGrid->viewport()->mapToGlobal(at));
    });

    // The bottom strip keeps the desktop's colours, not the black of the quote area.
    pnlBottom = new QWidget(this);
    QPalette standard = QApplication::palette();
    standard.setResolveMask(~QPalette::ResolveMask(0)); // every role set here, none taken from the window
    pnlBottom->setPalette(standard);
    pnlBottom->setAutoFillBackground(true);
    tabList = new QTabBar(pnlBottom);
    tabList->setShape(QTabBar::RoundedSouth);
    QFont tabFont(QStringLiteral("宋体"));
    tabFont.setPixelSize(12); // tabs that fit the 22-pixel strip
    tabList->setFont(tabFont);
    tabList->setExpanding(false);
    tabList->setUsesScrollButtons(true);
    tabList->setDrawBase(false);
    tabList->setFocusPolicy(Qt::NoFocus);
    tabList->setToolTip(
        QStringLiteral("单击右键选择显示和隐藏板块。\n在自选股和其他板块中，按Insert和Delete键修改列表。"));
    tabList->setContextMenuPolicy(Qt::CustomContextMenu);
    // The fixed tabs go first, in kTabs order, so the bar index equals the kTabs index; ReadTabs
    // appends the group tabs after them.
    for (const TabInfo& tab : kTabs) tabList->addTab(QString::fromUtf8(tab.Caption));
    // The bar reports -1 when it has no tabs left; that is ignored. ChangeTab blocks this signal
    // and loads the tab itself.
    connect(tabList, &QTabBar::currentChanged, this, [this](int tab) {
        if (tab >= 0) tabListChange(tab);
    });
    connect(tabList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const int tab = tabList->tabAt(at);
        if (tab < 0) return;
        PopupMenuTabListPopup(tab);
        PopupMenuTabList->exec(tabList->mapToGlobal(at));
    });

    // The table's own horizontal bar is hidden, so this bar in the bottom strip stands in for it:
    // range, steps and value are copied over with its signals blocked, so the copy does not echo
    // back to the table.
    barScroll = new QScrollBar(Qt::Horizontal, pnlBottom);
    QScrollBar* tableBar = dxGrid->horizontalScrollBar();
    connect(tableBar, &QScrollBar::rangeChanged, this, [this, tableBar](int min, int max) {
        const QSignalBlocker block(barScroll);
        barScroll->setRange(min, max);
        barScroll->setPageStep(tableBar->pageStep());
        barScroll->setSingleStep(tableBar->singleStep());
        barScroll->setValue(tableBar->value());
    });
    connect(tableBar, &QScrollBar::valueChanged, this, [this](int value) {
        const QSignalBlocker block(barScroll);
        barScroll->setValue(value);
    });
    // A move of this bar drives the table, then the table's value is read back, since the table
    // may clamp it to its range.
    connect(barScroll, &QScrollBar::valueChanged, this, [this, tableBar](int value) {
        tableBar->setValue(value);
        const QSignalBlocker block(barScroll);
        barScroll->setValue(tableBar->value());
    });

    // The rename box sits on the tab bar, hidden until OpenRenameEditor places it over a tab; the
    // event filter handles its Enter, Escape and focus loss.
    edtGroupName = new QLineEdit(tabList);
    edtGroupName->setMaxLength(kGroupNameLength);
    edtGroupName->hide();
    edtGroupName->installEventFilter(this);
}

// The four group actions and the show-others submenu are shared by both menus, so enabling one in
// FillGroupMenus counts for both; the add-to-group submenu and the CSV export belong to the table
// menu only.
void TfrmGrid::BuildMenus() {
    PopupMenuGrid = new QMenu(this);
    PopupMenuTabList = new QMenu(this);
    btnAddtoUserSelect = PopupMenuGrid->addAction(QStringLiteral("添加到自选股"));
    mnuAddToGroup = PopupMenuGrid->addMenu(QStringLiteral("添加到板块股"));
    PopupMenuGrid->addSeparator();
    btnCreateNewGroup = new QAction(QStringLiteral("新建股票板块"), this);
    btnModifyGroup = new QAction(QStringLiteral("修改板块名称"), this);
    btnHideGroup = new QAction(QStringLiteral("隐藏当前板块"), this);
    btnDelGroup = new QAction(QStringLiteral("删除当前板块"), this);
    mnuAddOtherGroup = new QMenu(QStringLiteral("显示其他板块"), this);
    for (QMenu* menu : {PopupMenuGrid, PopupMenuTabList}) {
        menu->addAction(btnCreateNewGroup);
        menu->addAction(btnModifyGroup);
        menu->addAction(btnHideGroup);
        menu->addAction(btnDelGroup);
        menu->addSeparator();
        menu->addMenu(mnuAddOtherGroup);
    }
    PopupMenuGrid->addSeparator();
    btnExportCsv = PopupMenuGrid->addAction(QStringLiteral("导出CSV…"));
    connect(btnExportCsv, &QAction::triggered, this, [this] { btnExportCsvClick(); });
    connect(btnAddtoUserSelect, &QAction::triggered, this, [this] { btnAddtoUserSelectClick(); });
    connect(btnCreateNewGroup, &QAction::triggered, this, [this] { btnCreateNewGroupClick(); });
    connect(btnModifyGroup, &QAction::triggered, this, [this] { btnModifyGroupClick(); });
    connect(btnHideGroup, &QAction::triggered, this, [this] { btnHideGroupClick(); });
    connect(btnDelGroup, &QAction::triggered, this, [this] { btnDelGroupClick(); });
}

// ---------------------------------------------------------------------------------------------------------
// Files

void TfrmGrid::ReadTabs() {
    // One group name per line, LF or CRLF endings; a missing file only leaves the fixed tabs.
    std::vector<uint8_t> bytes;
    const std::string file = DataCenter->AppDir() + kTabsFile;
    const TReadResult read = ReadFileBytes(file, kMaxTabsFileBytes, bytes);
    // An unreadable list is kept under another name rather than overwritten with no groups at the end.
    if (read == TReadResult::TooLarge || read == TReadResult::Failed) TDamagedFiles::SetAside(file);
    if (read != TReadResult::Ok) return;
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string name(text.substr(0, end));
        // The last line needs no newline: npos takes the rest of the text and empties it, ending
        // the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!name.empty() && name.back() == '\r') name.pop_back();
        // A line that is no safe group name, a fixed tab or a tab already shown is left out.
        if (!TDataCenter::IsValidGroupName(name) || FindTab(name) >= 0) continue;
        tabList->addTab(QString::fromStdString(name));
    }
}

// Only tabs after the fixed ones are written, in bar order; a hidden group tab is thus no longer
// listed, although the group itself still exists.
void TfrmGrid::WriteTabs() const {
    std::string text;
    for (int tab = kFixedTabs; tab < tabList->count(); ++tab) text += TabCaption(tab) + "\n";
    WriteFileAtomic(DataCenter->AppDir() + kTabsFile, text);
}

void TfrmGrid::RestoreLayout() {
    std::vector<uint8_t> bytes;
    const std::string file = DataCenter->AppDir() + kLayoutFile;
    const TReadResult read = ReadFileBytes(file, kMaxLayoutBytes, bytes);
    if (read == TReadResult::Missing) return;
    QHeaderView* header = dxGrid->horizontalHeader();
    // A file that cannot be read, or whose bytes restoreState rejects, is set aside like a damaged
    // tabs file.
    if (read != TReadResult::Ok ||
        !header->restoreState(
            QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())))) {
        TDamagedFiles::SetAside(file);
        return;
    }
    // A layout from elsewhere may have moved the fixed band; put code and name back in front.
    for (int logical = 0; logical < TGridModel::kFixedColumns; ++logical)
        header->moveSection(header->visualIndex(logical), logical);
    // Sorts the rows by the restored sort column and order, so the first fill matches the header's
    // indicator.
    Model->sort(header->sortIndicatorSection(), header->sortIndicatorOrder());
}

void TfrmGrid::SaveLayout() const {
    const QByteArray state = dxGrid->horizontalHeader()->saveState();
    WriteFileAtomic(DataCenter->AppDir() + kLayoutFile, std::string(state.constData(), state.size()));
}

// Columns follow the screen: visual order, hidden ones left out. Each field comes from the model's
// cell number: 0 the code text, 1 the name converted from GBK, others the value with that row's
// decimals. A missing or empty row, or a column with no cell (-1), gives an empty field, so every
// line has as many fields as the header.
std::string TfrmGrid::CsvText() const {
    const QHeaderView* header = dxGrid->horizontalHeader();
    std::vector<int> columns;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical)) columns.push_back(logical);
    }
    std::string text;
    std::vector<std::string> fields;
    for (int column : columns) fields.emplace_back(TGridModel::Column(column).Caption);
    AppendCsvRow(text, fields);
    for (int r = 0; r < Model->rowCount(); ++r) {
        const TGridRow* row = Model->Row(r);
        fields.clear();
        for (int column : columns) {
            const int cell = Model->CellOf(column);
            if (!row || row->Empty() || cell < 0)
                fields.emplace_back();
            else if (cell == 0)
                fields.emplace_back(row->CodeText());
            else if (cell == 1)
                fields.push_back(GbkToUtf8(row->NameText()));
            else
                fields.push_back(QString::number(row->Value(cell), 'f', row->Decimals(cell)).toStdString());
        }
        AppendCsvRow(text, fields);
    }
    return text;
}

void TfrmGrid::btnExportCsvClick() {
    // The suggested file name is the tab caption, e.g. "沪Ａ.csv". OnChooseCsvFile, when set, takes
    // the place of the file dialog.
    const QString name = tabList->tabText(CurrentTab()) + QStringLiteral(".csv");
    const QString path = OnChooseCsvFile ? OnChooseCsvFile(name)
                                         : QFileDialog::getSaveFileName(this, QStringLiteral("导出CSV"), name,
                                                                        QStringLiteral("CSV 文件 (*.csv)"));
    // An empty path means the choice was cancelled.
    if (path.isEmpty()) return;
    // A byte-order mark, so spreadsheet programs read the Chinese text as UTF-8.
    if (!WriteFileAtomic(path.toStdString(), "\xEF\xBB\xBF" + CsvText()))
        Message(QStringLiteral("无法写入文件：%1").arg(path));
}

// ---------------------------------------------------------------------------------------------------------
// Tabs and filling

int TfrmGrid::CurrentTab() const {
    return tabList->currentIndex();
}

std::string TfrmGrid::TabCaption(int tab) const {
    return tabList->tabText(tab).toStdString();
}

int TfrmGrid::FindTab(const std::string& caption) const {
    const QString text = QString::fromStdString(caption);
    for (int tab = 0; tab < tabList->count(); ++tab)
        if (tabList->tabText(tab) == text) return tab;
    return -1;
}

std::string TfrmGrid::GroupOfTab(int tab) const {
    // The user-group tab is mapped to kUserGroup; every other group tab's caption is its group
    // name.
    return tab == kUserGroupTab ? std::string(kUserGroup) : TabCaption(tab);
}

// Out-of-range tabs are ignored. The bar's signal is blocked so the tab loads once, here, not
// again through currentChanged.
void TfrmGrid::ChangeTab(int tab) {
    if (tab < 0 || tab >= tabList->count()) return;
    {
        const QSignalBlocker block(tabList);
        tabList->setCurrentIndex(tab);
    }
    LoadTab(tab);
}

void TfrmGrid::tabListChange(int tab) {
    LoadTab(tab);
}

// The flags are cleared first and then set by the tab: the index tab sends the index kind, the
// other fixed stock tabs their kind and decimals, and the user group and later tabs send the
// group's codes as the list.
void TfrmGrid::LoadTab(int tab) {
    ThreeDecimals = false;
    IsIndexTab = false;
    if (tab == kIndexTab) {
        IsIndexTab = true;
        DataCenter->SetGridKind(TDataCenter::kIndexGridKind);
    } else if (tab < kUserGroupTab) {
        DataCenter->SetGridKind(kTabs[tab].Kind);
        ThreeDecimals = kTabs[tab].ThreeDecimals;
    } else {
        DataCenter->SetGridList(DataCenter->LoadGroup(GroupOfTab(tab)));
    }
    Delegate->ThreeDecimals = ThreeDecimals;
    ApplyColumns();
    setWindowTitle(QStringLiteral("报价 :: ") +
                   QString::fromUtf8(tab < kFixedTabs ? kTabs[tab].Suffix : kGroupSuffix));
    DataCenter->SetGridPage(tab);
    // A new list starts with its first row selected at the top.
    ResetPosition = true;
    FillRows();
    tabList->update();
}

// Columns before kFirstStockOnly always show; from there on, the index tab hides stock-only
// columns and every other tab hides index-only ones.
void TfrmGrid::ApplyColumns() {
    QHeaderView* header = dxGrid->horizontalHeader();
    for (int column = TGridModel::kFirstStockOnly; column < TGridModel::kColumnCount; ++column)
        header->setSectionHidden(column, IsIndexTab ? TGridModel::IsStockOnly(column)
                                                    : TGridModel::IsIndexOnly(column));
}

// The sort is set before the tab loads, so the fill that follows already has the new order; a
// negative tab means the current one.
void TfrmGrid::ShowTabSortedByCode(int tab) {
    if (tab < 0) tab = CurrentTab();
    dxGrid->sortByColumn(TGridModel::kCodeColumn, Qt::AscendingOrder);
    ResetPosition = true;
    ChangeTab(tab);
}

void TfrmGrid::ShowTabSortedByChange(int tab) {
    if (tab < 0) tab = CurrentTab();
    dxGrid->sortByColumn(TGridModel::kChangePercentColumn, Qt::DescendingOrder);
    ResetPosition = true;
    ChangeTab(tab);
}

void TfrmGrid::SelectTab(int tab) {
    if (tab < 0 || tab >= tabList->count()) return;
    // On the tab already shown only the column set is applied again; the list is not reloaded.
    if (tab != CurrentTab())
        ChangeTab(tab);
    else
        ApplyColumns();
}

void TfrmGrid::ReloadData() {
    FillRows();
}

void TfrmGrid::RefreshData() {
    DataCenter->ResumeWorker();
    // The index tab shows the index grid alone: every refresh fetches it, rather than one tick in a walk
    // through all stock pages (the walk may stand anywhere when the tab comes to front, e.g. after a login).
    if (IsIndexTab) DataCenter->SetGridPage(kIndexTab);
    DataCenter->RequestGridPage();
}

bool TfrmGrid::event(QEvent* e) {
    // The message refills the rows and still goes on to the base class.
    if (IsMessage(e, WM_CHILD_REPAINT)) FillRows();
    return TfrmBaseMDI::event(e);
}

void TfrmGrid::ApplyColors() {
    // Unchanged colours return early, so routine refills do not set the table's palette again.
    if (Colors == applied_) return;
    applied_ = Colors;
    QPalette palette = dxGrid->palette();
    palette.setColor(QPalette::Base, Colors[Background]);
    palette.setColor(QPalette::Window, Colors[Background]);
    palette.setColor(QPalette::Text, Colors[GridText]);
    palette.setColor(QPalette::Mid, Colors[GridLine]); // the table's grid lines
    palette.setColor(QPalette::Highlight, ReadableHighlight(Colors));
    dxGrid->setPalette(palette);
    dxGrid->horizontalHeader()->viewport()->update();
}

void TfrmGrid::ShowComments() {
    // The hint window follows GroupEditFlag, and is shown or hidden only when its state differs,
    // so the many fills do not raise it again and again.
    if (GroupEditFlag && !comments_->isVisible()) {
        comments_->show();
        comments_->raise();
    } else if (!GroupEditFlag && comments_->isVisible()) {
        comments_->hide();
        comments_->lower();
    }
}

int TfrmGrid::SelectedRow() const {
    const QModelIndexList rows = dxGrid->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

void TfrmGrid::SelectRow(int row) {
    if (row < 0 || row >= Model->rowCount()) return;
    // Re-selecting the selected row is skipped, so no needless selection change fires.
    if (SelectedRow() == row) return;
    dxGrid->selectionModel()->setCurrentIndex(Model->index(row, 0), QItemSelectionModel::ClearAndSelect |
                                                                        QItemSelectionModel::Rows);
}

int TfrmGrid::TopRow() const {
    // With per-item scrolling the vertical scroll value is the top row's number.
    return dxGrid->verticalScrollBar()->value();
}

void TfrmGrid::SetTopRow(int row) {
    // The view is laid out first, so the scroll range already counts the rows just filled; a
    // negative row becomes 0.
    view_->LayoutNow();
    dxGrid->verticalScrollBar()->setValue(std::max(row, 0));
}

// Keeps the user's place across a refill: the selected code and its distance from the top row are
// noted before the rows are replaced, then the row with that code is selected at the same
// distance. E.g. a code on row 12 with top row 10 that moves to row 15: row 15 is selected and the
// top becomes 13. A reset request, or a code that has gone, selects row 0 at the top.
void TfrmGrid::FillRows() {
    Colors = Theme->Colors();
    ApplyColors();
    ShowComments();
    // While the mouse is held the rows are not replaced (colours and hint window still update);
    // PaintPending makes MouseReleased fill them afterwards.
    if (MouseHeld) {
        PaintPending = true;
        return;
    }
    PaintPending = false;

    int selected = SelectedRow();
    // With nothing selected the first row is selected first, so its code is the one kept.
    if (selected < 0 && Model->rowCount() > 0) {
        selected = 0;
        SelectRow(0);
    }
    const std::string code = selected >= 0 ? std::string(Model->CodeText(selected)) : std::string();
    const int offset = selected >= 0 ? selected - TopRow() : 0;

    DataCenter->GetGridData(scratch_);
    Model->SetRows(scratch_, IsIndexTab);
    // An empty list returns with ResetPosition still set, so the reset is applied at the first
    // fill that has rows.
    if (Model->rowCount() == 0) return;

    if (ResetPosition) {
        ResetPosition = false;
        SelectRow(0);
        SetTopRow(0);
        return;
    }
    const int row = code.empty() ? -1 : Model->FindCode(code);
    if (row < 0) {
        SelectRow(0);
        SetTopRow(0);
        return;
    }
    SelectRow(row);
    SetTopRow(row - offset);
}

void TfrmGrid::MousePressed() {
    MouseHeld = true;
    // The distance noted at the press lets MouseReleased keep the selected row at that place on
    // screen.
    HeldOffset = SelectedRow() - TopRow();
}

void TfrmGrid::MouseReleased() {
    MouseHeld = false;
    const int selected = SelectedRow();
    if (selected >= 0) SetTopRow(selected - HeldOffset);
    if (PaintPending) FillRows();
}

void TfrmGrid::resizeEvent(QResizeEvent* event) {
    TfrmBaseMDI::resizeEvent(event);
    // Band strip on top, table below it, bottom strip of kBottomHeight at the foot; the strip is 6
    // pixels narrower than the window and its right kScrollWidth pixels hold the scroll bar. Sizes
    // are clamped at 0 for very small windows.
    const int w = width(), h = height();
    Bands->setGeometry(0, 0, w, TBandStrip::kHeight);
    dxGrid->setGeometry(0, TBandStrip::kHeight, w, std::max(h - kBottomHeight - TBandStrip::kHeight, 0));
    const int panelWidth = std::max(w - 6, 0);
    pnlBottom->setGeometry(0, std::max(h - kBottomHeight, 0), panelWidth, kBottomHeight);
    tabList->setGeometry(0, 0, std::max(panelWidth - kScrollWidth, 0), kBottomHeight);
    barScroll->setGeometry(std::max(panelWidth - kScrollWidth, 0), 0, kScrollWidth, kBottomHeight);
}

void TfrmGrid::keyPressEvent(QKeyEvent* event) {
    // While a tab is being renamed no key goes to the control center.
    if (edtGroupName->isVisible()) return;
    TfrmBaseMDI::keyPressEvent(event);
}

void TfrmGrid::closeEvent(QCloseEvent* event) {
    // The window is put back to code order on the index tab before the base class handles the
    // close.
    dxGrid->sortByColumn(TGridModel::kCodeColumn, Qt::AscendingOrder);
    ChangeTab(kIndexTab);
    TfrmBaseMDI::closeEvent(event);
}

// ---------------------------------------------------------------------------------------------------------
// Rows to codes

void TfrmGrid::dxGridDblClick() {
    // Turns the selected row's code text into the code the charts use, then opens its minute chart
    // with the whole list for navigation. Codes of three characters or fewer are ignored.
    const int selected = SelectedRow();
    if (Model->rowCount() == 0 || selected < 0) return;
    const std::string_view text = Model->CodeText(selected);
    if (text.size() <= 3) return;
    int32_t code = IntOfView(text);
    if (IsIndexTab) {
        // On the index tab a code starting with '3' is a Shenzhen index and gets the Shenzhen
        // offset.
        if (text.front() == '3') code += kShenzhenOffset;
    } else {
        if (code == 0) return;
        // Shenzhen indices 399001 to 399305 on a stock tab are looked up by short code in the
        // index table, and stay as read if not found (Code 0). Other codes below 399000 are
        // Shenzhen and get the offset; 399000 and 399306 up to 399999 stay as read.
        if (code >= 399001 && code <= 399305) {
            const TIndexEntry index = DataCenter->IndexTable().EntryOfShortCode(std::string(text));
            if (index.Code != 0) code = index.Code;
        } else if (code < 399000) {
            code += kShenzhenOffset;
        }
    }
    // The navigation list is set before the chart is asked for.
    DataCenter->SetNavList(GetCodeList(), code);
    if (OnShowMinuteChart) OnShowMinuteChart(code);
}

std::vector<int32_t> TfrmGrid::GetCodeList() const {
    std::vector<int32_t> codes;
    // On the index tab the list is the whole index table in its own order, not the rows shown.
    if (IsIndexTab) {
        const TIndexCodeTable& table = DataCenter->IndexTable();
        codes.reserve(static_cast<std::size_t>(table.Count()));
        for (int32_t row = 0; row < table.Count(); ++row) codes.push_back(table.EntryAt(row).Code);
        return codes;
    }
    const int tab = CurrentTab();
    // On the Shenzhen tabs every code gets the offset; elsewhere codes below 400000 do. E.g.
    // "000001" on a group tab becomes kShenzhenOffset + 1, while "600000" stays.
    const bool shenzhen = tab >= 4 && tab <= 6;
    const int n = Model->rowCount();
    codes.reserve(static_cast<std::size_t>(n));
    for (int row = 0; row < n; ++row) {
        int32_t code = IntOfView(Model->CodeText(row));
        if (shenzhen || code < 400000) code += kShenzhenOffset;
        codes.push_back(code);
    }
    return codes;
}

int32_t TfrmGrid::GetSelectedCode() const {
    const int selected = SelectedRow();
    const std::string_view text = selected >= 0 ? Model->CodeText(selected) : std::string_view();
    // No selection, or a code of one character, falls back to the data center's current code.
    if (text.size() <= 1) return DataCenter->CurrentCode();
    if (IsShortIndexCode(text)) return DataCenter->IndexTable().EntryOfShortCode(std::string(text)).Code;
    int32_t code = IntOfView(text);
    if (code == 0) return 1000001;
    // Shenzhen indices (399xxx) are Shenzhen codes as well.
    if (code < 400000) code += kShenzhenOffset;
    return code;
}

// ---------------------------------------------------------------------------------------------------------
// Groups

void TfrmGrid::Message(const QString& text) {
    // OnMessage, when set, takes the place of the message box.
    if (OnMessage)
        OnMessage(text);
    else
        QMessageBox::warning(this, windowTitle(), text);
}

int32_t TfrmGrid::SelectedStockForGroup() const {
    const int selected = SelectedRow();
    // Gives 0, meaning nothing to add, for no selection, a code that is no number, and indices:
    // Shanghai-side codes above 999900 and any code IsIndex accepts. Codes up to 399999 are moved
    // into the Shenzhen range first.
    if (Model->rowCount() == 0 || selected < 0) return 0;
    int32_t code = IntOfView(Model->CodeText(selected));
    if (code == 0) return 0;
    if (code <= 399999) code += kShenzhenOffset;
    if ((code > 999900 && code < kShenzhenOffset) || TDataCenter::IsIndex(code)) return 0;
    return code;
}

void TfrmGrid::btnAddtoUserSelectClick() {
    btnAddToGroupClick(kUserGroup);
}

void TfrmGrid::btnAddToGroupClick(const std::string& group) {
    const int32_t code = SelectedStockForGroup();
    if (code == 0) return;
    std::vector<int32_t> codes = DataCenter->LoadGroup(group);
    // A code already in the group changes nothing and nothing is written.
    if (std::find(codes.begin(), codes.end(), code) != codes.end()) return;
    codes.push_back(code);
    DataCenter->SaveGroup(group, codes);
}

void TfrmGrid::AddToShownGroup(int32_t code) {
    const int tab = CurrentTab();
    // Only the user-group tab and the tabs after it hold groups; the tab is reloaded so the new
    // code shows.
    if (tab < kUserGroupTab) return;
    const std::string group = GroupOfTab(tab);
    std::vector<int32_t> codes = DataCenter->LoadGroup(group);
    if (std::find(codes.begin(), codes.end(), code) != codes.end()) return;
    codes.push_back(code);
    DataCenter->SaveGroup(group, codes);
    LoadTab(tab);
}

void TfrmGrid::RemoveSelectedFromGroup() {
    const int tab = CurrentTab();
    const int selected = SelectedRow();
    if (tab < kUserGroupTab || Model->rowCount() == 0 || selected < 0) return;
    const std::string text(Model->CodeText(selected));
    // Index rows are never taken out of a group.
    if (IsShortIndexCode(text)) return;
    const std::string group = GroupOfTab(tab);
    std::vector<int32_t> codes = DataCenter->LoadGroup(group);
    // The group's stored codes are compared by their display text with the row's text; only the
    // first match is removed.
    const auto found =
        std::find_if(codes.begin(), codes.end(), [&](int32_t code) { return DisplayCode(code) == text; });
    // Nothing to remove: the file stays as it is (saving would rewrite lines of the older numbering).
    if (found != codes.end()) {
        codes.erase(found);
        DataCenter->SaveGroup(group, codes);
    }
    LoadTab(tab);
}

void TfrmGrid::ShowGroupTab(const std::string& name) {
    const int found = FindTab(name);
    // A fixed tab is simply selected. A group tab is shown in the first place after the fixed
    // tabs: inserted there if absent, or swapped by caption with the tab in that place if it sits
    // further right. E.g. groups A, B, C after the fixed tabs and C chosen: the bar reads C, B, A.
    if (found >= 0 && found < kFixedTabs) {
        ChangeTab(found);
        MenuTab = found;
        return;
    }
    {
        // Signals are blocked so editing the bar loads no tab; ChangeTab below loads the one
        // wanted.
        const QSignalBlocker block(tabList);
        const QString caption = QString::fromStdString(name);
        if (found < 0) {
            tabList->insertTab(kFixedTabs, caption);
        } else if (found > kFixedTabs) {
            tabList->setTabText(found, tabList->tabText(kFixedTabs));
            tabList->setTabText(kFixedTabs, caption);
        }
    }
    ChangeTab(kFixedTabs);
    MenuTab = CurrentTab();
}

void TfrmGrid::PopupMenuGridPopup() {
    MenuTab = CurrentTab();
    // Adding to a group is offered only on a list with rows that is neither the index tab nor the
    // user group.
    const bool canAdd = MenuTab != kIndexTab && MenuTab != kUserGroupTab && Model->rowCount() > 0;
    btnAddtoUserSelect->setEnabled(canAdd);
    mnuAddToGroup->menuAction()->setEnabled(canAdd);
    FillGroupMenus();
}

void TfrmGrid::PopupMenuTabListPopup(int tab) {
    MenuTab = tab;
    FillGroupMenus();
}

void TfrmGrid::FillGroupMenus() {
    // The group actions need a group tab under the menu, i.e. one after the fixed tabs.
    const bool groupTab = MenuTab >= kFixedTabs && MenuTab < tabList->count();
    btnModifyGroup->setEnabled(groupTab);
    btnHideGroup->setEnabled(groupTab);
    btnDelGroup->setEnabled(groupTab);

    // Both submenus are rebuilt at each popup from a fresh scan, each action holding its group
    // name by value. Groups already on the bar and the user group are left out of the show-others
    // menu, which is disabled when empty.
    DataCenter->ScanGroups();
    mnuAddToGroup->clear();
    mnuAddOtherGroup->clear();
    for (const std::string& name : DataCenter->GroupNames()) {
        const QString caption = QString::fromStdString(name);
        connect(mnuAddToGroup->addAction(caption), &QAction::triggered, this,
                [this, name] { btnAddToGroupClick(name); });
        if (FindTab(name) < 0 && name != kUserGroup)
            connect(mnuAddOtherGroup->addAction(caption), &QAction::triggered, this,
                    [this, name] { ShowGroupTab(name); });
    }
    mnuAddOtherGroup->menuAction()->setEnabled(!mnuAddOtherGroup->isEmpty());
}

void TfrmGrid::btnCreateNewGroupClick() {
    std::string name;
    // The data center picks the new name through the out parameter; its tab is shown and the
    // rename box opened at once.
    const TGroupResult result = DataCenter->NewGroup(name);
    if (!result.Ok) {
        Message(QString::fromStdString(result.Message));
        return;
    }
    ShowGroupTab(name);
    tabList->update();
    OpenRenameEditor();
}

void TfrmGrid::btnModifyGroupClick() {
    if (MenuTab < kFixedTabs || MenuTab >= tabList->count()) return;
    if (MenuTab != CurrentTab()) ChangeTab(MenuTab);
    OpenRenameEditor();
}

void TfrmGrid::btnHideGroupClick() {
    // Only the tab goes; the group stays in the data center and can come back through the
    // show-others menu.
    if (MenuTab < kFixedTabs || MenuTab >= tabList->count()) return;
    {
        const QSignalBlocker block(tabList);
        tabList->removeTab(MenuTab);
    }
    // The current tab is loaded again because the removal, with signals blocked, may have changed
    // it.
    LoadTab(CurrentTab());
}

void TfrmGrid::btnDelGroupClick() {
    if (MenuTab < kFixedTabs || MenuTab >= tabList->count()) return;
    // The caption is read before the tab is removed; the tab is removed even if the deletion then
    // fails.
    const std::string name = TabCaption(MenuTab);
    btnHideGroupClick();
    const TGroupResult result = DataCenter->DeleteGroup(name);
    if (!result.Ok) Message(QString::fromStdString(result.Message));
}

void TfrmGrid::OpenRenameEditor() {
    const int tab = CurrentTab();
    // Fixed tabs cannot be renamed; the box covers the current tab, one pixel inside its edges.
    if (tab < kFixedTabs) return;
    edtGroupName->setGeometry(tabList->tabRect(tab).adjusted(1, 1, -1, -1));
    edtGroupName->setText(tabList->tabText(tab));
    edtGroupName->selectAll();
    edtGroupName->show();
    edtGroupName->raise();
    edtGroupName->setFocus();
}

void TfrmGrid::edtGroupNameCommit() {
    const int tab = CurrentTab();
    const QString text = edtGroupName->text().trimmed();
    // renaming_ keeps edtGroupNameExit from hiding the box while RenameGroup or a message box
    // runs, since a focus loss during them would call it.
    renaming_ = true;
    // An empty name is no name: the group keeps its old one.
    if (tab >= kFixedTabs && !text.isEmpty() && text != tabList->tabText(tab)) {
        const TGroupResult result = DataCenter->RenameGroup(TabCaption(tab), text.toStdString());
        if (result.Ok)
            tabList->setTabText(tab, text);
        else
            Message(QString::fromStdString(result.Message));
    }
    renaming_ = false;
    edtGroupNameExit();
}

void TfrmGrid::edtGroupNameExit() {
    // Commit, Escape and focus loss all end here; the check keeps a second call from hiding the
    // box and moving the focus again.
    if (renaming_ || !edtGroupName->isVisible()) return;
    edtGroupName->hide();
    dxGrid->setFocus();
}

bool TfrmGrid::eventFilter(QObject* watched, QEvent* e) {
    // Enter commits and Escape cancels, both consumed so neither the line edit nor the window sees
    // the key; a focus loss cancels but the event still goes on.
    if (watched == edtGroupName) {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                edtGroupNameCommit();
                return true;
            }
            if (key == Qt::Key_Escape) {
                edtGroupNameExit();
                return true;
            }
        } else if (e->type() == QEvent::FocusOut) {
            edtGroupNameExit();
        }
    }
    return TfrmBaseMDI::eventFilter(watched, e);
}

} // namespace sorvik
