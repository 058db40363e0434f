/*
 * Draws each grid cell by hand from the model's display, colour and alignment roles.
 */
#include "accountsui/AccountGridDelegate.h"

#include "ui/DrawUtils.h"

#include <QPainter>

namespace sorvik {

TAccountGridDelegate::TAccountGridDelegate(const TColorArray& colors, QObject* parent)
    : QAbstractItemDelegate(parent), colors_(colors) {}

void TAccountGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    const QRect cell = option.rect;
    // The fill comes before the empty-text check, so empty cells still show the row highlight.
    if (option.state & QStyle::State_Selected)
        FillSelectedCell(*painter, cell, colors_);
    else
        FillRectColor(*painter, cell, colors_[Background]);
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty()) return;
    painter->setFont(option.font);
    painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
    const auto alignment = static_cast<Qt::Alignment>(index.data(Qt::TextAlignmentRole).toInt());
    // Two pixels of side padding and one at the top keep the text off the grid lines.
    const QRect inner = cell.adjusted(2, 1, -2, 0);
    // Only the right flag of the model's alignment is kept. Text is always centred vertically.
    painter->drawText(inner, static_cast<int>((alignment & Qt::AlignRight ? Qt::AlignRight : Qt::AlignLeft) |
                                              Qt::AlignVCenter),
                      text);
}

QSize TAccountGridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // A fixed 60-pixel width. The height is the font's line height plus four.
    return {60, option.fontMetrics.height() + 4};
}

} // namespace sorvik
