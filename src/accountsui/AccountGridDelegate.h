#pragma once
// Paints the portfolio grid's cells: the selected row filled with the highlight, else the grid colour;
// text at the cell's left, numbers right-aligned, each in the colour the model gives.
#include "ui/ColorTheme.h"

#include <QAbstractItemDelegate>

namespace sorvik {

class TAccountGridDelegate : public QAbstractItemDelegate {
    Q_OBJECT
public:
    // colors must outlive the delegate (the window's own colour copy).
    TAccountGridDelegate(const TColorArray& colors, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const TColorArray& colors_;
};

} // namespace sorvik
