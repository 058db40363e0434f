/*
 * Keeps one table window's numbers row-major in source order and maps display rows to source rows
 * through order_, which is rebuilt whenever the rows or the sort column change. SetRows swaps in
 * the new buffer, reports rows added or removed at the tail, then marks every cell changed. sort
 * wraps ComputeOrder in layout-change signals so the view can carry its selection across the
 * reorder. Each sort key is computed once per source row into keys_ and compared as a string, so a
 * sort costs one key build per row rather than one per comparison.
 */
#include "tables/TableModel.h"

#include "market/DayLineText.h"
#include "market/SortableNumber.h"
#include "market/TimeUtils.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace sorvik {

TTableModel::TTableModel(std::vector<TColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {}

// rows_ and order_ are updated between the begin and end calls, so the view reads the new count
// when the end signal fires; growing from 5 to 8 rows reports rows 5..7 as inserted and leaves
// rows 0..4 at their indexes.
void TTableModel::SetRows(std::vector<double>& cells, int rowCount) {
    const int before = rows_;
    if (rowCount > before) {
        beginInsertRows(QModelIndex(), before, rowCount - 1);
        cells_.swap(cells);
        rows_ = rowCount;
        ComputeOrder();
        endInsertRows();
    } else if (rowCount < before) {
        beginRemoveRows(QModelIndex(), rowCount, before - 1);
        cells_.swap(cells);
        rows_ = rowCount;
        ComputeOrder();
        endRemoveRows();
    } else {
        cells_.swap(cells);
        ComputeOrder();
    }
    // Every cell is marked changed because kept rows may hold new values and a re-sort may have
    // moved them; with no rows or no columns, index(-1, …) would be invalid, so nothing is
    // emitted.
    if (rows_ > 0 && !columns_.empty())
        emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1), {Qt::DisplayRole});
}

// Takes a source row, not a display row, because ComputeOrder builds the display order from these
// keys.
std::string TTableModel::SortKey(int sourceRow, int column) const {
    const double value = SourceValue(sourceRow, column);
    switch (Column(column).Kind) {
    case ckTime:
        return TTimeUtil::TimeIntToText(static_cast<int32_t>(value));
    case ckBarDate:
        // Bars stand oldest first; their order is the time order even where MMDDHHMM stamps cross a year.
        return SortableIntegerText(sourceRow);
    case ckGap:
        // Every gap cell gets the same empty key, so sorting by a gap column leaves the source
        // order.
        return {};
    default:
        return SortableNumberText(value);
    }
}

void TTableModel::ComputeOrder() {
    order_.resize(static_cast<std::size_t>(rows_));
    // Identity order first, so an unsorted model (sortColumn_ -1) or an empty one shows rows in
    // source order.
    std::iota(order_.begin(), order_.end(), 0);
    if (sortColumn_ < 0 || rows_ == 0) return;
    keys_.resize(static_cast<std::size_t>(rows_));
    for (int row = 0; row < rows_; ++row) keys_[static_cast<std::size_t>(row)] = SortKey(row, sortColumn_);
    const bool descending = sortOrder_ == Qt::DescendingOrder;
    // std::sort is not stable, so the source-index tie-break is what fixes the order of equal
    // keys; with equal keys at source rows 2 and 5, ascending shows 2 then 5 and descending shows
    // 5 then 2.
    std::sort(order_.begin(), order_.end(), [this, descending](int32_t a, int32_t b) {
        const int c = keys_[static_cast<std::size_t>(a)].compare(keys_[static_cast<std::size_t>(b)]);
        if (c != 0) return descending ? c > 0 : c < 0;
        return descending ? a > b : a < b;
    });
}

void TTableModel::sort(int column, Qt::SortOrder order) {
    // A column past the end is ignored; -1 passes through and returns the rows to source order.
    if (column >= columnCount()) return;
    // Signalled before any state changes so the view can record its persistent indexes and remap
    // them after layoutChanged.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    sortColumn_ = column;
    sortOrder_ = order;
    ComputeOrder();
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

std::string TTableModel::TimeText(int row, int column) const {
    // Reads through the display order, so row is a display row here, unlike SortKey.
    const double value = Value(row, column);
    switch (Column(column).Kind) {
    case ckTime:
        return TTimeUtil::TimeIntToText(static_cast<int32_t>(value));
    case ckMinute:
        return TTimeUtil::MinuteToText(static_cast<int32_t>(value), false);
    case ckBarDate:
        return BarTimeText(Period, static_cast<uint32_t>(value));
    default:
        return {};
    }
}

QString TTableModel::CellText(int row, int column) const {
    const double value = Value(row, column);
    switch (Column(column).Kind) {
    case ckTime:
    case ckMinute:
    case ckBarDate:
        return QString::fromStdString(TimeText(row, column));
    case ckPrice:
        return QString::number(value, 'f', ThreeDecimals ? 3 : 2);
    case ckWhole:
    case ckShareBar:
        // A share-bar cell's text is its rounded percentage, e.g. 37.6 gives "38".
        return QString::number(std::llround(value));
    case ckDirection:
        // Only 0 reads as a buy; any other value shows as a sell.
        return value == 0 ? QStringLiteral("买 进") : QStringLiteral("卖 出");
    case ckGap:
        break;
    }
    return {};
}

int TTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int TTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TTableModel::data(const QModelIndex& index, int role) const {
    // Rows at or past rows_ give an empty value, which covers indexes that have not caught up with
    // a shrink.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rows_) return {};
    return CellText(index.row(), index.column());
}

QVariant TTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    if (role == Qt::DisplayRole) return Column(section).Caption;
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignCenter);
    return {};
}

Qt::ItemFlags TTableModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace sorvik
