/*
 * Shows the current security's history bars in one table. FillList loads index or stock history
 * for Period into KLine, flattens each bar into seven numbers in column order, and hands them to
 * the model, whose descending bar-date sort puts the last stored bar on top. The constructor
 * builds one band over all columns and restores the saved column layout; the destructor writes it
 * back. A mouse press and a left release keep the focused row at the same distance from the top
 * row. RefreshData only asks for the two index snapshots.
 */
#include "tables/fmDayLine.h"

#include "analysis/TechParam.h"
#include "datacenter/DataCenter.h"
#include "market/DayLineText.h"
#include "market/TypeDefs.h"
#include "tables/BandedTable.h"
#include "tables/SecurityName.h"

#include <QTableView>

namespace sorvik {

namespace {

using C = TTableModel;

// The order here must match the col* enum and the seven numbers FillList writes per bar.
std::vector<C::TColumn> Columns() {
    return {{QStringLiteral("时间"), C::ckBarDate, C::ccLabel, 88},
            {QStringLiteral("开盘"), C::ckPrice, C::ccLabel, 62},
            {QStringLiteral("收盘"), C::ckPrice, C::ccLabel, 64},
            {QStringLiteral("最高"), C::ckPrice, C::ccLabel, 79},
            {QStringLiteral("最低"), C::ckPrice, C::ccLabel, 75},
            {QStringLiteral("成交量"), C::ckWhole, C::ccNumberText, 100},
            {QStringLiteral("成交额"), C::ckWhole, C::ccNumberText, 0}};
}

} // namespace

TfrmDayLine::TfrmDayLine(QWidget* parent, TDataCenter* dataCenter, const TTechParam* params)
    : TfrmTableBase(TChildWindowType::cwtDayLine, parent, dataCenter),
      KLine(params ? *params : TTechParamFactory::GetTechParam()) {
    setWindowTitle(QStringLiteral("日线报表"));
    // FillList later replaces Code and PeriodKind but never AdjustDate, so the value set here
    // holds for every fill.
    KLine.Code = kShanghaiIndex;
    KLine.PeriodKind = TBaseKLine::kDay;
    KLine.AdjustDate = 0;
    dxTreeListDayLine = new TBandedTable(Columns(), Colors, this);
    dxTreeListDayLine->SetBands({{QStringLiteral("日线报表"), colTime, colAmount}});
    dxTreeListDayLine->View->setSortingEnabled(true);
    // Bar-date keys are the source row index, so a descending sort on this column puts the last
    // bar in the history on top.
    dxTreeListDayLine->View->sortByColumn(colTime, Qt::DescendingOrder);
    dxTreeListDayLine->EnableCsvExport();
    // Restored after the columns and bands exist so the saved layout has columns to apply to.
    dxTreeListDayLine->RestoreLayout(DataCenter->AppDir() + kLayoutFile);
    dxTreeListDayLine->OnLeftPress = [this] { dxTreeListDayLineMouseDown(); };
    dxTreeListDayLine->OnRelease = [this](bool left) { dxTreeListDayLineMouseUp(left); };
    setFocusProxy(dxTreeListDayLine);
    tmrRefresh.setInterval(kRefreshInterval);
}

TfrmDayLine::~TfrmDayLine() {
    dxTreeListDayLine->SaveLayout(DataCenter->AppDir() + kLayoutFile);
}

void TfrmDayLine::RefreshData() {
    DataCenter->RequestNow(kShanghaiIndex);
    DataCenter->RequestNow(kShenzhenIndex);
}

void TfrmDayLine::FillList() {
    // The delegate holds a reference to Colors, so refreshing this copy in place updates the
    // painting without rebuilding the table.
    Colors = Theme->Colors();
    dxTreeListDayLine->ApplyColors();
    const int32_t code = DataCenter->CurrentCode();
    ThreeDecimals = HistoryHasThreeDecimals(code);
    KLine.Code = code;
    KLine.PeriodKind = Period;
    // Index and stock history come in different containers; both are kept as members so each fill
    // reuses them.
    if (TDataCenter::IsIndex(code)) {
        DataCenter->GetIndex(code, Period, index_);
        KLine.SetSeries(index_.History);
    } else {
        DataCenter->GetStock(code, Period, stock_);
        KLine.SetSeries(stock_.History);
    }
    const QString name = SecurityName(*DataCenter, code);
    const QString word = QString::fromUtf8(PeriodWord(Period));
    setWindowTitle(word + QStringLiteral("线报表 :: ") + name);
    dxTreeListDayLine->SetBandCaption(0, name + QStringLiteral(" :: ") + word + QStringLiteral("线报表"));
    dxTreeListDayLine->CsvName =
        QString::fromStdString(DisplayCode(code)) + QStringLiteral("_") + word + QStringLiteral("线报表.csv");

    // Seven numbers per bar, row-major: 250 bars give 1750 doubles.
    const auto n = static_cast<int64_t>(KLine.Count());
    cells_.clear();
    for (int64_t i = 0; i < n; ++i) {
        const TKLineBar bar = KLine.GetBar(i);
        cells_.insert(cells_.end(), {static_cast<double>(bar.Date), bar.Open, bar.Close, bar.High, bar.Low,
                                     bar.Volume, bar.Amount});
    }
    TTableModel* model = dxTreeListDayLine->Model;
    model->Period = Period;
    model->ThreeDecimals = ThreeDecimals;
    // The swap hands the model's previous buffer back to cells_, which the next fill clears.
    model->SetRows(cells_, static_cast<int>(n));
    // Under the descending sort, display row 0 is the newest bar.
    dxTreeListDayLine->SetFocusedRow(0);
}

void TfrmDayLine::dxTreeListDayLineMouseDown() {
    // Focused row 12 with top row 5 stores 7; on a left release the top row becomes focused − 7,
    // so the clicked row keeps its place on screen.
    HeldOffset = dxTreeListDayLine->FocusedRow() - dxTreeListDayLine->TopRow();
}

void TfrmDayLine::dxTreeListDayLineMouseUp(bool left) {
    if (left) dxTreeListDayLine->SetTopRow(dxTreeListDayLine->FocusedRow() - HeldOffset);
}

void TfrmDayLine::resizeEvent(QResizeEvent* e) {
    TfrmTableBase::resizeEvent(e);
    // The 1-pixel offset leaves the base's frame line visible; std::max keeps the size
    // non-negative in a very small window.
    dxTreeListDayLine->setGeometry(1, 1, std::max(width() - 10, 0), std::max(height() - 1, 0));
}

} // namespace sorvik
