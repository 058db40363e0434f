#pragma once
// The quote table's rows as an item model. It holds the data center's grid rows as numbers (each cell
// rounded as the grid shows it) and a display order for the column the table is sorted by. Refreshing rows
// of the same list only reports changed values (and a layout change when the sort moves rows), so views
// keep their selection and scroll position; a new list resets the model.
//
// Columns are the union of the stock and index columns; the window hides the set that does not apply.
#include "market/GridData.h"
#include "ui/ColorTheme.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <string_view>
#include <vector>

namespace sorvik {

class TGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TCellKind : uint8_t {
        ckText,      // code and name: left-aligned text
        ckPrevClose, // previous close in the plain text colour
        ckPrice,     // a price coloured against the row's previous close
        ckChange,    // change and change percent, against zero
        ckWhole,     // volumes, amounts and counts: an integer
    };

    struct TColumnInfo {
        const char* Caption;
        int8_t StockIndex; // cell of a stock row, -1: not a stock column
        int8_t IndexIndex; // cell of an index row, -1: not an index column
        TCellKind Kind;
    };

    static constexpr int kColumnCount = 25;
    static constexpr int kCodeColumn = 0;
    static constexpr int kChangePercentColumn = 6;
    static constexpr int kFixedColumns = 2;    // code and name stay at the left
    static constexpr int kFirstStockOnly = 9;  // 现手 .. 卖一量
    static constexpr int kFirstIndexOnly = 18; // the index tab's 成交额 .. 平盘家数
    static constexpr int kPrevCloseCell = 3;   // the cell prices are coloured against

    static const TColumnInfo& Column(int column);
    static bool IsStockOnly(int column) { return column >= kFirstStockOnly && column < kFirstIndexOnly; }
    static bool IsIndexOnly(int column) { return column >= kFirstIndexOnly; }

    explicit TGridModel(QObject* parent = nullptr);

    // Takes rows (the data center's grid, in list order) by swapping buffers, so the caller gets the
    // previous rows back to reuse. A list of another length or kind resets the model; otherwise values
    // change in place and the current sort is applied again.
    void SetRows(TGridRows& rows, bool indexRows);
    bool IndexRows() const { return indexRows_; }

    // Rows by display row; null outside the rows.
    const TGridRow* Row(int row) const;
    // The row's cell of a column, -1 when the column is not one of the row's kind.
    int CellOf(int column) const;
    std::string_view CodeText(int row) const;
    // Display row of the first row whose code text is code, -1 when none.
    int FindCode(std::string_view code) const;

    int SortColumn() const { return sortColumn_; }
    Qt::SortOrder SortOrder() const { return sortOrder_; }
    // Header colour of the sorted column; null: the view's default.
    const TColorArray* Colors = nullptr;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // column -1: list order. Codes and names compare as text, numbers as the values shown; a row the code
    // table lacks comes before every other, and equal cells keep list order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    // The display order for the current sort into scratch_; true when it differs from order_.
    bool ComputeOrder();
    // Moves to scratch_ as the display order, remapping persistent indexes.
    void ApplyOrder();

    TGridRows rows_;
    bool indexRows_ = false;
    std::vector<int32_t> order_;   // display row -> list row
    std::vector<int32_t> rank_;    // list row -> display row
    std::vector<int32_t> scratch_; // next order, reused
    struct TKeyedRow {
        int64_t Key;
        int32_t Row;
    };
    std::vector<TKeyedRow> keyed_; // the sorted numeric column's values with their list rows, reused
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

} // namespace sorvik
