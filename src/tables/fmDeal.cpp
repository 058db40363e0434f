/*
 * Shows the current stock's deals in two lists side by side. FillLists copies the stock from the
 * data center and swaps its deals into Deals. It writes four numbers per deal into the time list,
 * builds the per-price table from the same deals, and writes five numbers per price into the price
 * list. Both fills reuse cells_ through the model's buffer swap and put each list's focused and
 * top row back afterwards. A press in either list sets MouseHeld, which turns fills into a pending
 * flag until a left release. resizeEvent splits the width between the lists and sets DividerX for
 * the base's divider line.
 */
#include "tables/fmDeal.h"

#include "datacenter/DataCenter.h"
#include "market/DealPriceTable.h"
#include "market/TypeDefs.h"
#include "tables/BandedTable.h"
#include "tables/SecurityName.h"

#include <QTableView>

namespace sorvik {

namespace {

using C = TTableModel;

// Order must match colTime..colDirection and the four numbers pushed per deal.
std::vector<C::TColumn> TimeColumns() {
    return {{QStringLiteral("时间"), C::ckTime, C::ccDirection, 49},
            {QStringLiteral("价格"), C::ckPrice, C::ccDirection, 62},
            {QStringLiteral("成交量"), C::ckWhole, C::ccNumberText, 148},
            {QStringLiteral("方向"), C::ckDirection, C::ccDirection, 75}};
}

// Order must match colStockPrice..colVolumeImg and the five numbers pushed per price row.
std::vector<C::TColumn> PriceColumns() {
    return {{QStringLiteral("价格"), C::ckPrice, C::ccLabel, 67},
            {QStringLiteral("成交量"), C::ckWhole, C::ccNumberText, 54},
            {QStringLiteral("内盘"), C::ckWhole, C::ccNumberText, 53},
            {QStringLiteral("外盘"), C::ckWhole, C::ccNumberText, 68},
            {QStringLiteral("成交量图"), C::ckShareBar, C::ccNumberText, 86}};
}

TBandedTable* MakeList(std::vector<C::TColumn> columns, const TColorArray& colors, QWidget* parent,
                       int sortColumn, const char* band) {
    auto* list = new TBandedTable(std::move(columns), colors, parent);
    // One band spanning every column of the list.
    list->SetBands({{QString::fromUtf8(band), 0, list->Model->columnCount() - 1}});
    list->View->setSortingEnabled(true);
    list->View->sortByColumn(sortColumn, Qt::DescendingOrder);
    list->EnableCsvExport();
    return list;
}

} // namespace

TfrmDeal::TfrmDeal(QWidget* parent, TDataCenter* dataCenter)
    : TfrmTableBase(TChildWindowType::cwtDeal, parent, dataCenter) {
    setWindowTitle(QStringLiteral("成交明细"));
    // The time list sorts descending by time; the price list sorts descending by its share-bar
    // column.
    dxTreeListTime = MakeList(TimeColumns(), Colors, this, colTime, "分时成交明细");
    // Gives the delegate the column whose 0/1 value picks each row's rise or fall colour.
    dxTreeListTime->Model->DirectionColumn = colDirection;
    dxTreeListPrice = MakeList(PriceColumns(), Colors, this, colVolumeImg, "分价成交明细");
    dxTreeListPrice->Model->BarTotalColumn = colStockVolume;
    dxTreeListPrice->Model->BarBuyColumn = colBuyVolume;
    dxTreeListTime->RestoreLayout(DataCenter->AppDir() + kTimeLayoutFile);
    dxTreeListPrice->RestoreLayout(DataCenter->AppDir() + kPriceLayoutFile);
    // Both lists share the same handlers, so a press in either one records the offsets of both.
    for (TBandedTable* list : {dxTreeListTime, dxTreeListPrice}) {
        list->OnLeftPress = [this] { dxTreeListTimeMouseDown(); };
        list->OnRelease = [this](bool left) { dxTreeListTimeMouseUp(left); };
    }
    setFocusProxy(dxTreeListTime);
    tmrRefresh.setInterval(kRefreshInterval);
}

TfrmDeal::~TfrmDeal() {
    dxTreeListTime->SaveLayout(DataCenter->AppDir() + kTimeLayoutFile);
    dxTreeListPrice->SaveLayout(DataCenter->AppDir() + kPriceLayoutFile);
}

void TfrmDeal::RefreshData() {
    DataCenter->ResumeWorker();
    DataCenter->RequestDeals(DataCenter->CurrentCode());
    DataCenter->RequestNow(kShanghaiIndex);
    DataCenter->RequestNow(kShenzhenIndex);
}

void TfrmDeal::FillLists() {
    Colors = Theme->Colors();
    dxTreeListTime->ApplyColors();
    dxTreeListPrice->ApplyColors();
    // Colours are applied before this check, so a theme change still shows while a button is held
    // even though the numbers stay frozen.
    if (MouseHeld) {
        PaintPending = true;
        return;
    }
    PaintPending = false;

    const int32_t code = DataCenter->CurrentCode();
    ThreeDecimals = HistoryHasThreeDecimals(code);
    const QString name = SecurityName(*DataCenter, code);
    DataCenter->GetStock(code, 0, stock_);
    // Swapping moves the fresh deals into Deals; stock_ keeps the previous list until the next
    // GetStock.
    Deals.swap(stock_.Deals);
    setWindowTitle(QStringLiteral("成交明细 :: ") + name);
    const QString file = QString::fromStdString(DisplayCode(code));
    dxTreeListTime->SetBandCaption(0, name + QStringLiteral(" :: 分时成交明细"));
    dxTreeListTime->CsvName = file + QStringLiteral("_分时成交明细.csv");

    auto fill = [this](TBandedTable* list, int rows) {
        // Focused and top row are read before SetRows and restored after it by row index, so a
        // refresh that adds rows at the tail does not move the view.
        const int focused = list->FocusedRow(), top = list->TopRow();
        list->Model->ThreeDecimals = ThreeDecimals;
        list->Model->SetRows(cells_, rows);
        list->SetFocusedRow(focused);
        list->SetTopRow(top);
    };
    cells_.clear();
    for (const TStockDeal& deal : Deals) {
        cells_.push_back(DealTimeOfDay(deal));
        cells_.push_back(deal.Price);
        // Volumes are shown divided by 100: 12500 shows as 125.
        cells_.push_back(deal.Volume / 100.0);
        // 1 marks a sell and 0 a buy, matching the ckDirection column.
        cells_.push_back(DealIsSell(deal) ? 1 : 0);
    }
    fill(dxTreeListTime, static_cast<int>(Deals.size()));

    BuildPriceTable(Deals, PriceTable);
    dxTreeListPrice->SetBandCaption(0, name + QStringLiteral(" :: 分价成交表"));
    dxTreeListPrice->CsvName = file + QStringLiteral("_分价成交表.csv");
    // Cleared again because after the first fill cells_ holds the time list's previous buffer.
    cells_.clear();
    for (const TDealPriceRow& row : PriceTable) {
        cells_.push_back(row.Price);
        cells_.push_back(row.TotalVolume / 100.0);
        cells_.push_back(row.SellVolume / 100.0);
        cells_.push_back(row.BuyVolume / 100.0);
        // The share-bar column's number; the bar itself splits it using the total and buy columns
        // set in the constructor.
        cells_.push_back(row.MaxSharePct);
    }
    fill(dxTreeListPrice, static_cast<int>(PriceTable.size()));
}

void TfrmDeal::dxTreeListTimeMouseDown() {
    MouseHeld = true;
    TimeHeldOffset = dxTreeListTime->FocusedRow() - dxTreeListTime->TopRow();
    // Both offsets are taken because both lists are restored on release.
    PriceHeldOffset = dxTreeListPrice->FocusedRow() - dxTreeListPrice->TopRow();
}

void TfrmDeal::dxTreeListTimeMouseUp(bool left) {
    if (left) {
        MouseHeld = false;
        dxTreeListTime->SetTopRow(dxTreeListTime->FocusedRow() - TimeHeldOffset);
        dxTreeListPrice->SetTopRow(dxTreeListPrice->FocusedRow() - PriceHeldOffset);
    }
    // Runs on any release, but after a right release MouseHeld is still true, so FillLists only
    // marks the refresh pending again until a left release.
    if (PaintPending) FillLists();
}

void TfrmDeal::resizeEvent(QResizeEvent* e) {
    TfrmTableBase::resizeEvent(e);
    const int w = width(), h = height();
    // For w 800 the divider is at 390, the time list spans x 1..385 and the price list starts at
    // 391 with width 400.
    DividerX = w - w / 2 - 10;
    dxTreeListTime->setGeometry(1, 1, std::max(w / 2 - 15, 0), std::max(h - 1, 0));
    dxTreeListPrice->setGeometry(w - w / 2 - 9, 1, w / 2, std::max(h - 1, 0));
}

} // namespace sorvik
