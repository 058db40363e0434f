/*
 * Shows the current index's minutes in one nine-column model. Row r pairs morning minute r in the
 * first four columns with afternoon minute r in the last four, with a spacer column between them.
 * FillList copies the index, builds table_ from its minutes and always writes kRows rows of nine
 * numbers. A mouse press freezes the list, as in the deal window, until a left release. The
 * constructor fills once so the rows exist before any data arrives.
 */
#include "tables/fmIndexDeal.h"

#include "datacenter/DataCenter.h"
#include "market/TypeDefs.h"
#include "tables/BandedTable.h"
#include "tables/SecurityName.h"


namespace sorvik {

namespace {

using C = TTableModel;

// Order must match the col* enum and the nine numbers FillList writes per row; the gap column gets
// a 0 and shows empty.
std::vector<C::TColumn> Columns() {
    return {{QStringLiteral("时间"), C::ckMinute, C::ccLabel, 72},
            {QStringLiteral("价格"), C::ckPrice, C::ccLabel, 68},
            {QStringLiteral("成交量"), C::ckWhole, C::ccNumberText, 99},
            {QStringLiteral("成交额"), C::ckWhole, C::ccNumberText, 81},
            {QString(), C::ckGap, C::ccLabel, 32},
            {QStringLiteral("时间"), C::ckMinute, C::ccLabel, 68},
            {QStringLiteral("价格"), C::ckPrice, C::ccLabel, 79},
            {QStringLiteral("成交量"), C::ckWhole, C::ccNumberText, 86},
            {QStringLiteral("成交额"), C::ckWhole, C::ccNumberText, 0}};
}

} // namespace

TfrmIndexDeal::TfrmIndexDeal(QWidget* parent, TDataCenter* dataCenter)
    : TfrmTableBase(TChildWindowType::cwtIndexDeal, parent, dataCenter) {
    setWindowTitle(QStringLiteral("指数分钟明细"));
    dxTreeList = new TBandedTable(Columns(), Colors, this);
    // The middle band covers only the gap column and has no caption, so only its frame is drawn.
    dxTreeList->SetBands({{QStringLiteral("上午分钟明细"), colTime, colAmount},
                          {QString(), colGap, colGap},
                          {QStringLiteral("下午分钟明细"), colTime2, colAmount2}});
    dxTreeList->EnableCsvExport();
    dxTreeList->RestoreLayout(DataCenter->AppDir() + kLayoutFile);
    dxTreeList->OnLeftPress = [this] { dxTreeListMouseDown(); };
    dxTreeList->OnRelease = [this](bool left) { dxTreeListMouseUp(left); };
    setFocusProxy(dxTreeList);
    tmrRefresh.setInterval(kRefreshInterval);
    // The 121 rows stand from the start, with zeros until minutes arrive.
    FillList();
}

TfrmIndexDeal::~TfrmIndexDeal() {
    dxTreeList->SaveLayout(DataCenter->AppDir() + kLayoutFile);
}

void TfrmIndexDeal::RefreshData() {
    DataCenter->ResumeWorker();
    DataCenter->RequestMinutes(DataCenter->CurrentCode());
    DataCenter->RequestNow(kShanghaiIndex);
    DataCenter->RequestNow(kShenzhenIndex);
}

void TfrmIndexDeal::FillList() {
    Colors = Theme->Colors();
    dxTreeList->ApplyColors();
    if (MouseHeld) {
        PaintPending = true;
        return;
    }
    PaintPending = false;

    const int32_t code = DataCenter->CurrentCode();
    const QString name = SecurityName(*DataCenter, code);
    // Period 0 is passed here as in the deal window's GetStock call.
    DataCenter->GetIndex(code, 0, index_);
    table_.Build(index_.Minutes);
    setWindowTitle(QStringLiteral("指数分钟明细 :: ") + name);
    dxTreeList->SetBandCaption(0, name + QStringLiteral(" :: 上午分钟明细"));
    dxTreeList->SetBandCaption(2, name + QStringLiteral(" :: 下午分钟明细"));
    dxTreeList->CsvName = QString::fromStdString(DisplayCode(code)) + QStringLiteral("_指数分钟明细.csv");

    cells_.clear();
    for (int r = 0; r < TIndexMinuteTable::kRows; ++r) {
        const TIndexMinuteRow& am = table_.Morning(r);
        const TIndexMinuteRow& pm = table_.Afternoon(r);
        // The 0 fills the gap column.
        cells_.insert(cells_.end(), {static_cast<double>(am.Minute), am.Price, am.Volume, am.Amount, 0,
                                     static_cast<double>(pm.Minute), pm.Price, pm.Volume, pm.Amount});
    }
    // Focused and top row are kept by index across the refresh.
    const int focused = dxTreeList->FocusedRow(), top = dxTreeList->TopRow();
    // The row count is always kRows, so after the first fill SetRows takes the equal-count branch
    // and reports only changed values.
    dxTreeList->Model->SetRows(cells_, TIndexMinuteTable::kRows);
    dxTreeList->SetFocusedRow(focused);
    dxTreeList->SetTopRow(top);
}

void TfrmIndexDeal::dxTreeListMouseDown() {
    MouseHeld = true;
    HeldOffset = dxTreeList->FocusedRow() - dxTreeList->TopRow();
}

void TfrmIndexDeal::dxTreeListMouseUp(bool left) {
    if (left) {
        MouseHeld = false;
        dxTreeList->SetTopRow(dxTreeList->FocusedRow() - HeldOffset);
    }
    // After a right release MouseHeld is still true, so FillList only marks the refresh pending
    // again.
    if (PaintPending) FillList();
}

void TfrmIndexDeal::resizeEvent(QResizeEvent* e) {
    TfrmTableBase::resizeEvent(e);
    // The 1-pixel offset leaves the frame line visible; std::max keeps the size non-negative.
    dxTreeList->setGeometry(1, 1, std::max(width() - 9, 0), std::max(height() - 1, 0));
}

} // namespace sorvik
