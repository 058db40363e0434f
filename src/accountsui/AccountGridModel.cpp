/*
 * Serves one of three views over a single 33-column table: holdings use columns 0 to 20, cash rows
 * 21 to 24, and security rows 25 to 32. Cells for the current view are stored row by row, so
 * SetRows must receive codes.size() times the view's width cells. Columns outside the view read as
 * an empty cell.
 */
#include "accountsui/AccountGridModel.h"

namespace sorvik {

const char* const TAccountGridModel::kBands[4] = {"固定列", "可移动列", "资金记录", "证券记录"};

const std::vector<TAccountGridModel::TColumn>& TAccountGridModel::Columns() {
    static const std::vector<TColumn> columns = {
        {"代码", 0, 64},     {"名称", 0, 72},     {"成本价", 1, 64},   {"持仓量", 1, 72},   {"盈亏", 1, 60},
        {"前收", 1, 60},     {"今开", 1, 60},     {"现价", 1, 60},     {"涨跌", 1, 56},     {"涨跌幅", 1, 64},
        {"最高", 1, 60},     {"最低", 1, 60},     {"现手", 1, 56},     {"成交量", 1, 80},   {"成交额", 1, 96},
        {"买盘", 1, 72},     {"卖盘", 1, 72},     {"买一价", 1, 60},   {"卖一价", 1, 60},   {"买一量", 1, 64},
        {"卖一量", 1, 64},   {"操作", 2, 80},     {"金额", 2, 96},     {"日期", 2, 88},     {"备注", 2, 240},
        {"证券代码", 3, 72}, {"证券名称", 3, 80}, {"操作", 3, 64},     {"价格", 3, 64},     {"成本价格", 3, 72},
        {"交易数量", 3, 72}, {"交易日期", 3, 88}, {"备注", 3, 240},
    };
    return columns;
}

int TAccountGridModel::FirstColumn(int mode) {
    // Any mode other than holdings or cash falls to the security-record window.
    return mode == vmHoldings ? 0 : mode == vmCash ? 21 : 25;
}

int TAccountGridModel::ColumnCount(int mode) {
    return mode == vmHoldings ? 21 : mode == vmCash ? 4 : 8;
}

TAccountGridModel::TAccountGridModel(QObject* parent) : QAbstractTableModel(parent) {}

void TAccountGridModel::SetRows(int mode, std::vector<TCell> cells, std::vector<int32_t> codes) {
    const int rows = static_cast<int>(codes.size());
    // Same view and row count: a change of values, so the view keeps its selection and scroll position.
    const bool sameShape = mode == mode_ && rows == rows_;
    if (!sameShape) beginResetModel();
    mode_ = mode;
    rows_ = rows;
    cells_ = std::move(cells);
    codes_ = std::move(codes);
    // A change of mode or row count resets the model. The same shape with zero rows signals
    // nothing.
    if (!sameShape)
        endResetModel();
    else if (rows_ > 0)
        emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
}

const TAccountGridModel::TCell& TAccountGridModel::Cell(int row, int column) const {
    static const TCell empty;
    const int first = FirstColumn(mode_);
    const int width = ColumnCount(mode_);
    if (row < 0 || row >= rows_ || column < first || column >= first + width) return empty;
    // This indexes within the view's own slice. In cash mode (first 21, width 4), row 2 and column
    // 23 give 2 * 4 + 23 - 21 = 10.
    return cells_[static_cast<std::size_t>(row * width + column - first)];
}

int TAccountGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int TAccountGridModel::columnCount(const QModelIndex& parent) const {
    // Every mode reports all 33 columns; which of them hold data depends on Cell's window.
    return parent.isValid() ? 0 : static_cast<int>(Columns().size());
}

QVariant TAccountGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const TCell& cell = Cell(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
        return cell.Text;
    case Qt::ForegroundRole:
        return cell.Color;
    case Qt::TextAlignmentRole:
        // The alignment is rebuilt from the cell's Right flag, which is the flag the delegate
        // reads back.
        return static_cast<int>(Qt::AlignVCenter | (cell.Right ? Qt::AlignRight : Qt::AlignLeft));
    default:
        return {};
    }
}

QVariant TAccountGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= static_cast<int>(Columns().size()))
        return {};
    return QString::fromUtf8(Columns()[static_cast<std::size_t>(section)].Caption);
}

} // namespace sorvik
