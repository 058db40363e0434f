/*
 * Hosts the account window. A toolbar opens five account dialogs, a tree lists the accounts under
 * each of its top-level nodes, and the right side stacks a statistics memo, an equity curve and a
 * quote grid. Choosing a tree child sets ViewMode from the node (holdings, fund records or stock
 * records) and CurrentAccount from the child's position; ShowAccount then hides the other modes'
 * columns, recomputes the curve and redraws the memo and grid. RefreshData requests current quotes
 * for the held codes and repaints, unless the grid is being pressed. The grid header layout is
 * restored from a file at construction and saved again on destruction.
 */
#include "accountsui/fmAccount.h"

#include "accountsui/AccountGridDelegate.h"
#include "accountsui/EquityGraph.h"
#include "accountsui/fmAccMan.h"
#include "accountsui/fmAccFund.h"
#include "accountsui/fmAccOption.h"
#include "accountsui/fmAccStock.h"
#include "accountsui/fmCreateAcc.h"
#include "accountsui/tcmLabel.h"
#include "datacenter/DataCenter.h"
#include "market/TimeUtils.h"
#include "platform/DamagedFiles.h"
#include "platform/FileUtil.h"
#include "platform/GbkText.h"
#include "ui/BandStrip.h"
#include "ui/DrawUtils.h"
#include "ui/IControlCenter.h"
#include "ui/MsgDefs.h"
#include "ui/TableView.h"

#include <QAction>
#include <QDate>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QSplitter>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace sorvik {

namespace {

// Upper bound handed to ReadFileBytes when reading the saved header layout.
constexpr std::size_t kMaxLayoutBytes = 64 * 1024;
// The memo's own colours for gains and losses, on its white page.
const QColor kGain(0xFF, 0x00, 0x00);
const QColor kLoss(0x00, 0x80, 0x00);
const QColor kSilver(0xC0, 0xC0, 0xC0);
// Lines 3 and 4 of the statistics stand indented by one full-width blank.
const QString kIndent = QStringLiteral("\u3000");

// Two decimals and the yuan sign, e.g. 1234.5 gives "1234.50元".
QString Yuan(double value) {
    return QString::number(value, 'f', 2) + QStringLiteral("元");
}

// Compares in whole fen, so rounding residue shows black rather than red or green: -0.004 becomes
// -0.4 fen, which llround makes 0, so it is black.
QColor GainColor(double value) {
    const auto fen = std::llround(value * 100);
    return fen > 0 ? kGain : fen < 0 ? kLoss : QColor(Qt::black);
}

// Three decimals for securities the data center flags as ThreeDecimals, two otherwise.
QString Price(double value, bool three) {
    return QString::number(value, 'f', three ? 3 : 2);
}

// Rounds to the nearest integer, halves away from zero, for volumes, amounts and quantities.
QString Whole(double value) {
    return QString::number(std::llround(value));
}

// Turns a yyyymmdd integer into text through TTimeUtil, with '-' between the parts.
QString DateText(int32_t date) {
    return QString::fromStdString(TTimeUtil::DateToText(TTimeUtil::IntToDate(date), '-'));
}

} // namespace

// Builds the whole window once; the account store is pointed at its directory and day before it is
// created, so Create reads from StoreDir for StoreToday.
TfrmAccount::TfrmAccount(QWidget* parent, TDataCenter* dataCenter)
    : TfrmBaseMDI(TChildWindowType::cwtAccount, parent, dataCenter) {
    setObjectName(QStringLiteral("frmAccount"));
    setWindowTitle(QStringLiteral("权益计算"));
    QPalette light = palette();
    light.setColor(QPalette::Window, QColor(0xEC, 0xE9, 0xD8));
    setPalette(light);
    TAccounts::SetDataDir(StoreDir(), StoreToday());
    Accounts = TAccounts::Create();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tbAccount = new QToolBar(this);
    tbAccount->setObjectName(QStringLiteral("tbAccount"));
    tbAccount->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Each caption's position is the number OpenDialog switches on; the list is reloaded only when
    // the dialog reports a change.
    static const char* const captions[] = {"新建帐户", "帐户管理", "资金管理", "证券管理", "系统配置"};
    for (int which = 0; which < 5; ++which)
        tbAccount->addAction(QString::fromUtf8(captions[which]), this, [this, which] {
            if (OpenDialog(which)) Reload();
        });
    tbAccount->addSeparator();
    btnQuit = tbAccount->addAction(QStringLiteral("退 出"), this, [this] {
        if (CtrlCenter) CtrlCenter->GoBack();
    });
    layout->addWidget(tbAccount);

    auto* split = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(split, 1);
    dxAccounts = new QTreeWidget(split);
    dxAccounts->setObjectName(QStringLiteral("dxAccounts"));
    dxAccounts->setHeaderLabel(QStringLiteral("帐号管理"));
    dxAccounts->setFocusPolicy(Qt::NoFocus);
    // Every top-level node's index doubles as a view mode in TreeItemChosen and ShowAccount.
    for (const char* node : kTreeNodes) dxAccounts->addTopLevelItem(new QTreeWidgetItem({QString::fromUtf8(node)}));
    connect(dxAccounts, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { TreeItemChosen(item); });

    auto* right = new QSplitter(Qt::Vertical, split);
    auto* top = new QWidget(right);
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(4, 4, 4, 4);
    lblStatistics = new TtcmLabel(QStringLiteral("统计信息"), top);
    topLayout->addWidget(lblStatistics);
    Memo = new QTextEdit(top);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    Memo->setFocusPolicy(Qt::NoFocus);
    Memo->viewport()->setCursor(Qt::ArrowCursor);
    Memo->setTextInteractionFlags(Qt::NoTextInteraction);
    Memo->setFixedHeight(128);
    topLayout->addWidget(Memo);
    Equity = new TEquityGraph(Colors, top);
    Equity->setObjectName(QStringLiteral("Equity"));
    topLayout->addWidget(Equity, 1);

    auto* bottom = new QWidget(right);
    auto* bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(4, 4, 4, 4);
    bottomLayout->setSpacing(0);
    lblGrid = new TtcmLabel(QStringLiteral("实时盈亏"), bottom);
    bottomLayout->addWidget(lblGrid);
    Model = new TAccountGridModel(this);
    View = new TTableView(bottom);
    View->setObjectName(QStringLiteral("grdAccount"));
    View->setModel(Model);
    View->setItemDelegate(new TAccountGridDelegate(Colors, View));
    View->setFont(ClassicFont(QStringLiteral("宋体"), 9));
    View->setSelectionBehavior(QAbstractItemView::SelectRows);
    View->setSelectionMode(QAbstractItemView::SingleSelection);
    View->setEditTriggers(QAbstractItemView::NoEditTriggers);
    View->setWordWrap(false);
    View->setShowGrid(false);
    View->verticalHeader()->hide();
    // Rows are just four pixels taller than the grid font.
    View->verticalHeader()->setDefaultSectionSize(View->fontMetrics().height() + 4);
    View->setContextMenuPolicy(Qt::CustomContextMenu);
    QPalette grid = View->palette();
    grid.setColor(QPalette::Base, Colors[Background]);
    View->setPalette(grid);
    QHeaderView* header = View->horizontalHeader();
    header->setSectionsMovable(true);
    header->setHighlightSections(false);
    const auto& columns = TAccountGridModel::Columns();
    // Columns are sized by position from the model's column table, before any saved layout is
    // applied.
    for (std::size_t c = 0; c < columns.size(); ++c) header->resizeSection(static_cast<int>(c), columns[c].Width);
    Bands = new TBandStrip(View, Colors, bottom);
    Bands->setFixedHeight(TBandStrip::kHeight);
    std::vector<TBandStrip::TBand> bands;
    // For each of the four bands, finds the first and last column tagged with it. Columns tagged
    // 0,0,1,1,1 give band 0 columns 0–1 and band 1 columns 2–4; a band with no columns keeps -1,
    // -1.
    for (int band = 0; band < 4; ++band) {
        int first = -1, last = -1;
        for (std::size_t c = 0; c < columns.size(); ++c)
            if (columns[c].Band == band) {
                if (first < 0) first = static_cast<int>(c);
                last = static_cast<int>(c);
            }
        bands.push_back({QString::fromUtf8(TAccountGridModel::kBands[band]), first, last});
    }
    Bands->SetBands(std::move(bands));
    bottomLayout->addWidget(Bands);
    bottomLayout->addWidget(View, 1);
    right->setStretchFactor(1, 1);
    split->setStretchFactor(1, 1);
    split->setSizes({180, 800});

    std::vector<uint8_t> bytes;
    const std::string file = DataCenter->AppDir() + kLayoutFile;
    const TReadResult read = ReadFileBytes(file, kMaxLayoutBytes, bytes);
    // A missing layout file is simply skipped. A failed read, or bytes the header refuses to
    // restore, moves the file aside, and the widths set above stay.
    if (read != TReadResult::Missing &&
        (read != TReadResult::Ok ||
         !header->restoreState(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                          static_cast<qsizetype>(bytes.size())))))
        TDamagedFiles::SetAside(file);

    pmuGrid = new QMenu(this);
    pmuDelete = pmuGrid->addAction(QStringLiteral("删除选择股票"), this, &TfrmAccount::DeleteSelectedStock);
    connect(View, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // Deleting is offered only in holdings mode with a row selected, matching the checks in
        // DeleteSelectedStock.
        pmuDelete->setEnabled(ViewMode == 0 && View->currentIndex().isValid());
        pmuGrid->popup(View->viewport()->mapToGlobal(at));
    });
    // GridBusy is true while the left button is down, so timed or message-driven repaints do not
    // replace the rows under the pressed mouse.
    View->OnLeftPress = [this] { GridBusy = true; };
    View->OnRelease = [this](bool) { GridBusy = false; };
    ShowColumns();
}

// Saves the header's column order and widths for the next construction to restore.
TfrmAccount::~TfrmAccount() {
    const QByteArray state = View->horizontalHeader()->saveState();
    WriteFileAtomic(DataCenter->AppDir() + kLayoutFile,
                    std::string(state.constData(), static_cast<std::size_t>(state.size())));
}

std::string TfrmAccount::StoreDir() const {
    return DataCenter->AppDir() + kStoreDir;
}

// The data center's trade date when it has one; otherwise today's local date as
// year*10000+month*100+day.
int32_t TfrmAccount::StoreToday() const {
    if (DataCenter->TradeDate() > 0) return DataCenter->TradeDate();
    const QDate today = QDate::currentDate();
    return today.year() * 10000 + today.month() * 100 + today.day();
}

// Opens the dialog for a toolbar position and passes on its result; an unknown position opens
// nothing and returns false.
bool TfrmAccount::OpenDialog(int which) {
    const std::string dir = StoreDir();
    const int32_t today = StoreToday();
    switch (which) {
    case 0:
        return ShowAccountDialog<TfrmCreateAcc>(this, DataCenter, dir, today, OnShowDialog);
    case 1:
        return ShowAccountDialog<TfrmAccMan>(this, DataCenter, dir, today, OnShowDialog);
    case 2:
        return ShowAccountDialog<TfrmAccFund>(this, DataCenter, dir, today, OnShowDialog);
    case 3:
        return ShowAccountDialog<TfrmAccStock>(this, DataCenter, dir, today, OnShowDialog);
    case 4:
        return ShowAccountDialog<TfrmAccOption>(this, DataCenter, dir, today, OnShowDialog);
    default:
        return false;
    }
}

// Gives every top-level node one child per account, in AccountList order, so a child's index is
// its account's index. It then shows the first account in mode 0, or no account when the list is
// empty.
void TfrmAccount::Reload() {
    AccountList = Accounts->GetAccounts();
    for (int node = 0; node < dxAccounts->topLevelItemCount(); ++node) {
        QTreeWidgetItem* parent = dxAccounts->topLevelItem(node);
        qDeleteAll(parent->takeChildren());
        for (const TAccRecord& account : AccountList)
            parent->addChild(new QTreeWidgetItem({QString::fromStdString(account.Name)}));
        parent->setExpanded(true);
    }
    ShowAccount(0, 0);
}

void TfrmAccount::ShowAccount(int viewMode, int index) {
    // Out-of-range modes are clamped to 0..2; an index outside AccountList leaves no current
    // account, which yields the welcome text, an empty grid and an empty curve.
    ViewMode = static_cast<uint8_t>(std::clamp(viewMode, 0, 2));
    const bool valid = index >= 0 && index < static_cast<int>(AccountList.size());
    CurrentAccount = valid ? AccountList[static_cast<std::size_t>(index)].ID : -1;
    // Relies on Reload having given the node a child for every account.
    if (valid) dxAccounts->setCurrentItem(dxAccounts->topLevelItem(ViewMode)->child(index));
    ShowColumns();
    FillEquity();
    RefreshView();
}

// Clicks on the top-level nodes themselves have no parent and are ignored.
void TfrmAccount::TreeItemChosen(QTreeWidgetItem* item) {
    QTreeWidgetItem* parent = item ? item->parent() : nullptr;
    if (!parent) return;
    ShowAccount(dxAccounts->indexOfTopLevelItem(parent), parent->indexOfChild(item));
}

// Empty when no listed account has the current ID.
QString TfrmAccount::AccountName() const {
    for (const TAccRecord& account : AccountList)
        if (account.ID == CurrentAccount) return QString::fromStdString(account.Name);
    return {};
}

// The model carries every mode's columns side by side; only the current mode's run stays visible.
// If first were 21 and count 4, only columns 21 to 24 would show.
void TfrmAccount::ShowColumns() {
    const int first = TAccountGridModel::FirstColumn(ViewMode);
    const int count = TAccountGridModel::ColumnCount(ViewMode);
    for (int c = 0; c < Model->columnCount(); ++c) View->setColumnHidden(c, c < first || c >= first + count);
}

// Holdings are valued at the last price, or at the previous close when there is no last price yet.
// With 10000 deposited, 4000 cash, 6000 cost and 6500 market value, the floating gain is 500 (red)
// and the account gain is 4000+6500-10000 = 500.
std::vector<TfrmAccount::TStatLine> TfrmAccount::Statistics() {
    if (CurrentAccount < 0) return {{QString::fromUtf8(kWelcome), Qt::black}};
    const double total = Accounts->TotalDeposited(CurrentAccount);
    const double balance = Accounts->CashBalance(CurrentAccount, -1);
    double cost = 0, market = 0;
    for (const TStockPosition& position : Accounts->GetHoldings(CurrentAccount, -1)) {
        // Fills the shared stock_ member, which FillGrid also overwrites.
        DataCenter->GetStock(position.Code, 0, stock_);
        const double price = stock_.Now.Last != 0 ? stock_.Now.Last : stock_.Now.PrevClose;
        cost += double{position.CostPrice} * position.Quantity;
        market += price * position.Quantity;
    }
    return {
        {QStringLiteral("帐户资金总额：") + Yuan(total), Qt::black},
        {QStringLiteral("帐户资金余额：") + Yuan(balance), Qt::black},
        {kIndent + QStringLiteral("证券总成本：") + Yuan(cost), Qt::black},
        {kIndent + QStringLiteral("证券总市值：") + Yuan(market), Qt::black},
        {QStringLiteral("浮动盈亏总计：") + Yuan(market - cost), GainColor(market - cost)},
        {QStringLiteral("帐户盈亏总计：") + Yuan(balance + market - total), GainColor(balance + market - total)},
    };
}

// Rereads the theme colours on every redraw, escapes each statistics line into its own coloured
// div, then rebuilds the grid.
void TfrmAccount::RefreshView() {
    Colors = Theme->Colors();
    const QString name = AccountName();
    lblStatistics->SetCaption(QStringLiteral("★") + name + QStringLiteral("★统计信息"));
    lblGrid->SetCaption(QStringLiteral("★") + name + QStringLiteral("★实时盈亏"));
    QString html;
    for (const TStatLine& line : Statistics())
        html += QStringLiteral("<div style=\"color:%1\">%2</div>").arg(line.Color.name(), line.Text.toHtmlEscaped());
    Memo->setHtml(html);
    FillGrid();
}

// Cells are pushed row by row in column order, with one code per row. Only holdings mode fills
// held_, so quotes are requested only for those codes.
void TfrmAccount::FillGrid() {
    const int mode = ViewMode;
    std::vector<TAccountGridModel::TCell> cells;
    std::vector<int32_t> codes;
    const QColor text = Colors[GridText];
    const QColor number = Colors[GridNumberText];
    held_.clear();
    if (CurrentAccount >= 0 && mode == 0) {
        const TStockRemain holdings = Accounts->GetHoldings(CurrentAccount, -1);
        cells.reserve(holdings.size() * static_cast<std::size_t>(TAccountGridModel::ColumnCount(mode)));
        for (const TStockPosition& position : holdings) {
            held_.push_back(position.Code);
            DataCenter->GetStock(position.Code, 0, stock_);
            const TStockNowRecord& now = stock_.Now;
            const bool three = stock_.ThreeDecimals != 0;
            // Before the first trade of the day, the previous close stands in for the last price.
            const float last = now.Last != 0 ? now.Last : now.PrevClose;
            // A zero quote means no price, so it gets the flat colour; any other value is coloured
            // against the previous close.
            auto quoted = [&](float value) {
                return TAccountGridModel::TCell{
                    Price(value, three), value == 0 ? Colors[FlatColor] : ColorOfChange(Colors, value, now.PrevClose),
                    true};
            };
            // Coloured by sign, measured against zero.
            auto change = [&](double value, const QString& shown) {
                return TAccountGridModel::TCell{shown, ColorOfChange(Colors, static_cast<float>(value), 0), true};
            };
            auto whole = [&](double value) { return TAccountGridModel::TCell{Whole(value), number, true}; };
            // Gain per share: the shown price less the holding's cost price.
            const double profit = double{last} - position.CostPrice;
            cells.push_back({QString::fromStdString(TDataCenter::DisplayCodeOf(position.Code)), text});
            cells.push_back({QString::fromStdString(GbkToUtf8(stock_.Name)), text});
            // The cost price takes the colour the previous close would have against it.
            cells.push_back({Price(position.CostPrice, three),
                             ColorOfChange(Colors, now.PrevClose, position.CostPrice), true});
            cells.push_back(whole(position.Quantity));
            cells.push_back(change(profit, Price(profit, three)));
            cells.push_back({Price(now.PrevClose, three), kSilver, true});
            cells.push_back(quoted(now.Open));
            cells.push_back(quoted(now.Last));
            cells.push_back(change(now.Change, Price(now.Change, three)));
            cells.push_back(change(now.ChangePct, QString::number(now.ChangePct, 'f', 2) + QStringLiteral("%")));
            cells.push_back(quoted(now.High));
            cells.push_back(quoted(now.Low));
            // Volumes in lots of 100 shares, as everywhere in the client; the amount in yuan.
            cells.push_back(whole(now.LastVolume / 100));
            cells.push_back(whole(now.Volume / 100));
            cells.push_back(whole(now.Amount));
            cells.push_back(whole(now.OuterVolume / 100));
            cells.push_back(whole(now.InnerVolume / 100));
            cells.push_back(quoted(now.Bid1Price));
            cells.push_back(quoted(now.Ask1Price));
            cells.push_back(whole(now.Bid1Volume / 100));
            cells.push_back(whole(now.Ask1Volume / 100));
            codes.push_back(position.Code);
        }
    } else if (CurrentAccount >= 0 && mode == 1) {
        for (const TFundRecord& row : Accounts->GetFundRecords(CurrentAccount, -1)) {
            cells.push_back({QString::fromStdString(row.OpName), text});
            cells.push_back({QString::number(row.Amount, 'f', 2), kSilver, true});
            cells.push_back({DateText(row.Date), text});
            cells.push_back({QString::fromStdString(row.Remark), text});
            // Fund rows carry no security, so their code is 0.
            codes.push_back(0);
        }
    } else if (CurrentAccount >= 0 && mode == 2) {
        for (const TStockReocrd& row : Accounts->GetStockRecords(CurrentAccount, -1)) {
            const std::string name = GbkToUtf8(DataCenter->NameOf(row.Code));
            cells.push_back({QString::fromStdString(TDataCenter::DisplayCodeOf(row.Code)), text});
            cells.push_back({QString::fromStdString(name), text});
            cells.push_back({QString::fromStdString(row.OpName), text});
            // Trade records always show two decimals, whatever the security's precision.
            cells.push_back({Price(row.Price, false), kSilver, true});
            cells.push_back({Price(row.CostPrice, false), kSilver, true});
            cells.push_back({Whole(row.Quantity), number, true});
            cells.push_back({DateText(row.Date), text});
            cells.push_back({QString::fromStdString(row.Remark), text});
            codes.push_back(row.Code);
        }
    }
    Model->SetRows(mode, std::move(cells), std::move(codes));
}

// Reads the day history once per traded code (repeat codes are skipped) and copies its dates and
// closes. It then computes the curve from the fund records, trades and closes, from the account's
// creation date to StoreToday.
void TfrmAccount::FillEquity() {
    if (CurrentAccount < 0) {
        Equity->SetPoints({});
        return;
    }
    const TStockRecords trades = Accounts->GetStockRecords(CurrentAccount, -1);
    std::map<int32_t, TDayCloses> closes;
    for (const TStockReocrd& trade : trades) {
        if (closes.contains(trade.Code)) continue;
        const THistoryData history = DataCenter->GetStock(trade.Code, 1).History;
        TDayCloses& series = closes[trade.Code];
        series.Dates.assign(history.Dates.begin(), history.Dates.end());
        series.Close.assign(history.Close.begin(), history.Close.end());
    }
    // Stays 0 when the account is not in AccountList.
    int32_t created = 0;
    for (const TAccRecord& account : AccountList)
        if (account.ID == CurrentAccount) created = account.CreatedDate;
    Equity->SetPoints(TEquityCurve::Compute(Accounts->GetFundRecords(CurrentAccount, -1), trades, closes, created,
                                            StoreToday()));
}

// Removes the whole holding for the selected row's code, then recomputes the curve and redraws.
void TfrmAccount::DeleteSelectedStock() {
    const QModelIndex current = View->currentIndex();
    if (ViewMode != 0 || CurrentAccount < 0 || !current.isValid()) return;
    Accounts->DeleteStock(CurrentAccount, Model->RowCode(current.row()));
    FillEquity();
    RefreshView();
}

// Wakes the worker and requests a quote for each held code; the repaint waits until the data
// center is online and the grid is not pressed.
void TfrmAccount::RefreshData() {
    DataCenter->ResumeWorker();
    for (int32_t code : held_) DataCenter->RequestNow(code);
    if (DataCenter->Online() && !GridBusy) RefreshView();
}

bool TfrmAccount::event(QEvent* e) {
    // The repaint message is honoured only when the grid is not pressed; the event still goes on
    // to the base class either way.
    if (IsMessage(e, WM_CHILD_REPAINT) && !GridBusy) RefreshView();
    return TfrmBaseMDI::event(e);
}

void TfrmAccount::showEvent(QShowEvent* e) {
    TfrmBaseMDI::showEvent(e);
    // The store's opening message is shown at most once per window, through OnMessage when it is
    // set and as a warning box otherwise.
    if (!openMessageShown_ && !Accounts->OpenMessage().empty()) {
        openMessageShown_ = true;
        const QString text = QString::fromStdString(Accounts->OpenMessage());
        if (OnMessage)
            OnMessage(text);
        else
            QMessageBox::warning(this, QStringLiteral("权益计算"), text);
    }
    // Every show reloads the list, which resets the view to the first account in holdings mode.
    Reload();
    RefreshData();
}

} // namespace sorvik
