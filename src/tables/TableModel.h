#pragma once
// The rows of one table window as an item model: numbers only (the cell drawing reads them straight from
// here), a column list that says how each column shows its numbers, and a display order for the column the
// table is sorted by. A refresh reports changed values and rows added or removed at the end, never a
// reset, so the view keeps its selection, focused row and scroll position by row index.
//
// Sorting compares the cells' sortable texts (numbers padded to 24 integer digits), so the order is
// numeric; equal cells keep the source order, turned round for a descending sort.
#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace sorvik {

class TTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TCellKind : uint8_t {
        ckTime,      // HHMMSS, as "09:30:05"
        ckMinute,    // an index on the 242-minute axis, as "09:30"
        ckBarDate,   // a history bar's date, by Period; sorts by bar order
        ckPrice,     // DrawNumberSong
        ckWhole,     // volumes and amounts: rounded to an integer
        ckDirection, // 0 a buy "买 进", 1 a sell "卖 出"
        ckShareBar,  // a percentage drawn as a bar split by the buy share
        ckGap,       // an empty spacer column
    };
    enum TCellColor : uint8_t {
        ccDirection,  // rise for a buy row, fall for a sell row (the row's ckDirection column)
        ccLabel,      // the theme's label text
        ccNumberText, // the grid's number text
    };
    struct TColumn {
        QString Caption;
        TCellKind Kind;
        TCellColor Color;
        int Width;
    };

    explicit TTableModel(std::vector<TColumn> columns, QObject* parent = nullptr);

    const TColumn& Column(int column) const { return columns_[static_cast<std::size_t>(column)]; }
    // The row's direction column (ccDirection), -1 when there is none.
    int DirectionColumn = -1;
    // The bar column reads the row's total and buy volumes from these columns.
    int BarTotalColumn = -1;
    int BarBuyColumn = -1;
    // History period of ckBarDate cells (1 day .. 7 sixty-minute).
    int Period = 1;

    // Takes rowCount rows of columnCount() numbers each, row-major in source order, by swapping buffers so
    // the caller gets the previous numbers back to reuse.
    void SetRows(std::vector<double>& cells, int rowCount);
    // The number of a display row's cell.
    double Value(int row, int column) const {
        return cells_[static_cast<std::size_t>(order_[static_cast<std::size_t>(row)]) * columns_.size() +
                      static_cast<std::size_t>(column)];
    }
    // The cell as the table shows it: prices with decimals (three when ThreeDecimals), whole numbers,
    // times and dates as text; a gap column is empty.
    QString CellText(int row, int column) const;
    // The text of a time, minute or bar-date cell (ASCII).
    std::string TimeText(int row, int column) const;
    // The text that orders the column's cells.
    std::string SortKey(int sourceRow, int column) const;
    bool ThreeDecimals = false;

    int SortColumn() const { return sortColumn_; }
    Qt::SortOrder SortOrder() const { return sortOrder_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // column -1: source order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    void ComputeOrder();
    double SourceValue(int sourceRow, int column) const {
        return cells_[static_cast<std::size_t>(sourceRow) * columns_.size() +
                      static_cast<std::size_t>(column)];
    }

    std::vector<TColumn> columns_;
    std::vector<double> cells_;
    int rows_ = 0;
    std::vector<int32_t> order_;    // display row -> source row
    std::vector<std::string> keys_; // sort keys by source row, reused
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

} // namespace sorvik
