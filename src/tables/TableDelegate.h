#pragma once
// Paints the cells of the table windows from TTableModel's numbers with the shared number painters: a
// selected row's cells fill with the highlight colour, times at the cell's left, prices as DrawNumberSong
// draws them, volumes and directions right-aligned, and the share column as a bar split by the buy share.
#include "ui/ColorTheme.h"
#include "ui/NumberPainter.h"

#include <QAbstractItemDelegate>
#include <QFont>

namespace sorvik {

class TTableDelegate : public QAbstractItemDelegate {
    Q_OBJECT
public:
    // colors must outlive the delegate (the window's own colour copy).
    TTableDelegate(const TColorArray& colors, const QFont& font, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Rows tall enough for every cell's text.
    int RowHeight() const;

private:
    const TColorArray& colors_;
    QFont font_;
    TNumberPainter numbers_;
};

} // namespace sorvik
