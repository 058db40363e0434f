#include "shell/GridModel.h"

#include "platform/GbkText.h"

#include <QBrush>

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>

namespace sorvik {

namespace {

using Info = TGridModel::TColumnInfo;

// Display order of the window; the numbers are the strings of stock and index rows.
constexpr std::array<Info, TGridModel::kColumnCount> kColumns = {{
    {"代码", 0, 0, TGridModel::ckText},        {"名称", 1, 1, TGridModel::ckText},
    {"前收", 3, 3, TGridModel::ckPrevClose},   {"今开", 4, 4, TGridModel::ckPrice},
    {"现价", 5, 5, TGridModel::ckPrice},       {"涨跌", 6, 6, TGridModel::ckChange},
    {"涨跌幅", 7, 7, TGridModel::ckChange},    {"最高", 8, 8, TGridModel::ckPrice},
    {"最低", 9, 9, TGridModel::ckPrice},       {"现手", 10, -1, TGridModel::ckWhole},
    {"成交额", 12, -1, TGridModel::ckWhole},   {"成交量", 11, -1, TGridModel::ckWhole},
    {"买盘", 13, -1, TGridModel::ckWhole},     {"卖盘", 14, -1, TGridModel::ckWhole},
    {"买一价", 16, -1, TGridModel::ckPrice},   {"卖一价", 17, -1, TGridModel::ckPrice},
    {"买一量", 18, -1, TGridModel::ckWhole},   {"卖一量", 19, -1, TGridModel::ckWhole},
    {"成交额", -1, 11, TGridModel::ckWhole},   {"成交量", -1, 10, TGridModel::ckWhole},
    {"委买量", -1, 12, TGridModel::ckWhole},   {"委卖量", -1, 13, TGridModel::ckWhole},
    {"上涨家数", -1, 14, TGridModel::ckWhole}, {"下跌家数", -1, 15, TGridModel::ckWhole},
    {"平盘家数", -1, 16, TGridModel::ckWhole},
}};

} // namespace

const TGridModel::TColumnInfo& TGridModel::Column(int column) {
    return kColumns[static_cast<std::size_t>(column)];
}

TGridModel::TGridModel(QObject* parent) : QAbstractTableModel(parent) {}

const TGridRow* TGridModel::Row(int row) const {
    if (row < 0 || row >= static_cast<int>(order_.size())) return nullptr;
    return &rows_[static_cast<std::size_t>(order_[static_cast<std::size_t>(row)])];
}

int TGridModel::CellOf(int column) const {
    if (column < 0 || column >= kColumnCount) return -1;
    const Info& info = kColumns[static_cast<std::size_t>(column)];
    return indexRows_ ? info.IndexIndex : info.StockIndex;
}

std::string_view TGridModel::CodeText(int row) const {
    const TGridRow* r = Row(row);
    return r ? r->CodeText() : std::string_view();
}

int TGridModel::FindCode(std::string_view code) const {
    const int n = static_cast<int>(order_.size());
    for (int row = 0; row < n; ++row)
        if (CodeText(row) == code) return row;
    return -1;
}

void TGridModel::SetRows(TGridRows& rows, bool indexRows) {
    const bool reset = indexRows != indexRows_ || rows.size() != rows_.size();
    if (reset) {
        beginResetModel();
        std::swap(rows_, rows);
        indexRows_ = indexRows;
        ComputeOrder();
        order_.swap(scratch_);
        rank_.resize(order_.size());
        for (std::size_t i = 0; i < order_.size(); ++i)
            rank_[static_cast<std::size_t>(order_[i])] = int32_t(i);
        endResetModel();
        return;
    }
    std::swap(rows_, rows);
    if (ComputeOrder()) ApplyOrder();
    if (!order_.empty())
        emit dataChanged(index(0, 0), index(static_cast<int>(order_.size()) - 1, kColumnCount - 1),
                         {Qt::DisplayRole});
}

namespace {

// Sorts order by a three-way comparison of list rows; equal rows keep list order in both directions, so
// the order is total and needs no stable sort's buffer.
template <typename Compare> void SortRows(std::vector<int32_t>& order, bool descending, Compare compare) {
    if (descending)
        std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
            const int c = compare(a, b);
            return c != 0 ? c > 0 : a < b;
        });
    else
        std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
            const int c = compare(a, b);
            return c != 0 ? c < 0 : a < b;
        });
}

} // namespace

bool TGridModel::ComputeOrder() {
    const std::size_t n = rows_.size();
    scratch_.resize(n);
    std::iota(scratch_.begin(), scratch_.end(), 0);
    const int cell = CellOf(sortColumn_);
    if (cell >= 0 && n > 1) {
        const bool descending = sortOrder_ == Qt::DescendingOrder;
        if (kColumns[static_cast<std::size_t>(sortColumn_)].Kind == ckText) {
            auto text = [&](int32_t row) {
                const TGridRow& r = rows_[static_cast<std::size_t>(row)];
                return cell == 0 ? r.CodeText() : r.NameText();
            };
            SortRows(scratch_, descending, [&](int32_t a, int32_t b) { return text(a).compare(text(b)); });
        } else {
            // The sorted column's numbers side by side: the comparisons then stay in one block of memory
            // instead of reaching into every row. A row the code table lacks shows nothing: it comes first.
            // Numbers shown with two and three decimals (a group holding B shares) compare as their texts
            // do: by value in thousandths, and an equal value with fewer decimals (the shorter text) first.
            static constexpr int64_t kThousandths[] = {1000, 100, 10, 1};
            // Each key sorts with its row beside it, so the comparisons read one array in order instead of
            // reaching through the rows; a descending sort takes the keys' complements (~x reverses the order
            // of int64 values) and still breaks ties by list row, ascending.
            keyed_.resize(n);
            for (std::size_t i = 0; i < n; ++i) {
                const TGridRow& r = rows_[i];
                const int decimals = r.Decimals(cell);
                const int64_t key = r.Empty() ? std::numeric_limits<int64_t>::min()
                                              : r.Units[cell] * kThousandths[decimals] * 4 + decimals;
                keyed_[i] = {descending ? ~key : key, static_cast<int32_t>(i)};
            }
            std::sort(keyed_.begin(), keyed_.end(), [](const TKeyedRow& a, const TKeyedRow& b) {
                return a.Key != b.Key ? a.Key < b.Key : a.Row < b.Row;
            });
            for (std::size_t i = 0; i < n; ++i) scratch_[i] = keyed_[i].Row;
        }
    }
    return scratch_ != order_;
}

void TGridModel::ApplyOrder() {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList from = persistentIndexList();
    order_.swap(scratch_); // scratch_ now holds the old order
    rank_.resize(order_.size());
    for (std::size_t i = 0; i < order_.size(); ++i) rank_[static_cast<std::size_t>(order_[i])] = int32_t(i);
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& old : from) {
        const int32_t listRow = scratch_[static_cast<std::size_t>(old.row())];
        to.append(index(rank_[static_cast<std::size_t>(listRow)], old.column()));
    }
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TGridModel::sort(int column, Qt::SortOrder order) {
    if (column >= kColumnCount) return;
    sortColumn_ = column;
    sortOrder_ = order;
    if (ComputeOrder()) ApplyOrder();
    emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
}

int TGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

int TGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant TGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    const TGridRow* row = Row(index.row());
    const int cell = CellOf(index.column());
    if (!row || row->Empty() || cell < 0) return {};
    const TCellKind kind = kColumns[static_cast<std::size_t>(index.column())].Kind;
    if (kind == ckText)
        return QString::fromStdString(GbkToUtf8(cell == 0 ? row->CodeText() : row->NameText()));
    if (kind == ckWhole) return static_cast<qlonglong>(row->Units[cell]);
    return row->Value(cell);
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (section < 0) return {};
    if (orientation == Qt::Vertical) return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (section >= kColumnCount) return {};
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(kColumns[static_cast<std::size_t>(section)].Caption);
    if (role == Qt::ForegroundRole && section == sortColumn_ && Colors)
        return QBrush((*Colors)[SortedColumnText]);
    return {};
}

Qt::ItemFlags TGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

} // namespace sorvik
