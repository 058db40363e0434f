#pragma once
// Paints the cells of the quote table: every cell fills with the highlight colour when its row is
// selected, else the background; codes and names as text, prices coloured against the row's previous
// close, changes against zero, volumes and amounts as whole numbers. Reads the cells straight from
// TGridModel (no per-cell variants) so a screen of rows paints quickly.
#include "charts/ColorTheme.h"

#include <QAbstractItemDelegate>
#include <QFont>
#include <QFontMetrics>

namespace sorvik {

class TGridDelegate : public QAbstractItemDelegate {
    Q_OBJECT
public:
    // colors must outlive the delegate (the window's own colour copy).
    TGridDelegate(const TColorArray& colors, const QFont& font, QObject* parent = nullptr);

    // Prices with three decimals (B shares) instead of two.
    bool ThreeDecimals = false;

    const QFont& Font() const { return font_; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const TColorArray& colors_;
    QFont font_;
    QFontMetrics metrics_;
};

} // namespace sorvik
