#pragma once
// The rows of the portfolio window's grid as an item model: one column list for the three views
// (holdings, cash history, security history), each view a run of columns; a view shows only its own run.
// Cells carry the text, colour and alignment the grid paints.
#include <QAbstractTableModel>
#include <QColor>
#include <QString>

#include <cstdint>
#include <vector>

namespace sorvik {

class TAccountGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TViewMode : uint8_t { vmHoldings = 0, vmCash = 1, vmStocks = 2 };

    struct TCell {
        QString Text;
        QColor Color;
        bool Right = false;
    };
    struct TColumn {
        const char* Caption;
        int Band; // 0 固定列, 1 可移动列, 2 资金记录, 3 证券记录
        int Width;
    };

    static const std::vector<TColumn>& Columns();
    static const char* const kBands[4];
    static int FirstColumn(int mode);
    static int ColumnCount(int mode);

    explicit TAccountGridModel(QObject* parent = nullptr);

    int Mode() const { return mode_; }
    // The view's rows, row-major, ColumnCount(mode) cells each; codes: the security of each row (holdings).
    void SetRows(int mode, std::vector<TCell> cells, std::vector<int32_t> codes);
    const TCell& Cell(int row, int column) const;
    int32_t RowCode(int row) const { return codes_[static_cast<std::size_t>(row)]; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    int mode_ = vmHoldings;
    int rows_ = 0;
    std::vector<TCell> cells_;
    std::vector<int32_t> codes_;
};

} // namespace sorvik
