/*
 * Paints each table cell by its column's Kind, with the colour chosen by its Color rule from the
 * shared colour array. Numbers and times go through the numbers_ helper, and direction text goes
 * through TextOutRight in font_. RowHeight gives the view its fixed row height. sizeHint measures
 * CellText.
 */
#include "tables/TableDelegate.h"

#include "tables/TableModel.h"
#include "ui/DrawUtils.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace sorvik {

TTableDelegate::TTableDelegate(const TColorArray& colors, const QFont& font, QObject* parent)
    : QAbstractItemDelegate(parent), colors_(colors), font_(font), numbers_(font) {}

void TTableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    const auto* model = static_cast<const TTableModel*>(index.model());
    const QRect& r = option.rect;
    // The view has filled its viewport with the background colour; a selected row fills its own cells.
    if (option.state.testFlag(QStyle::State_Selected)) FillSelectedCell(*painter, r, colors_);

    const int row = index.row(), column = index.column();
    const TTableModel::TColumn& info = model->Column(column);
    QColor color;
    switch (info.Color) {
    case TTableModel::ccDirection:
        // The rise colour is used only when a direction column exists and its value is 0;
        // otherwise, including when there is no direction column (-1), the fall colour is used.
        color = model->DirectionColumn >= 0 && model->Value(row, model->DirectionColumn) == 0
                    ? colors_[RiseColor]
                    : colors_[FallColor];
        break;
    case TTableModel::ccLabel:
        color = colors_[LabelText];
        break;
    case TTableModel::ccNumberText:
        color = colors_[GridNumberText];
        break;
    }
    const int right = r.x() + r.width();
    switch (info.Kind) {
    case TTableModel::ckTime:
    case TTableModel::ckMinute:
    case TTableModel::ckBarDate:
        // Time-like kinds are drawn left-aligned, two pixels in.
        numbers_.DrawText(*painter, r.x() + 2, r.y() + 2, model->TimeText(row, column), color);
        return;
    case TTableModel::ckPrice:
        // Two pixels clear of either edge of the cell.
        numbers_.DrawNumber(*painter, right - 2, r.y() + 1, model->Value(row, column), color,
                            model->ThreeDecimals, r.width() - 4);
        return;
    case TTableModel::ckWhole:
        // The value is rounded to the nearest whole number and right-aligned.
        numbers_.DrawWhole(*painter, right - 2, r.y() + 2, std::llround(model->Value(row, column)), color);
        return;
    case TTableModel::ckDirection:
        painter->setFont(font_);
        painter->setPen(color);
        TextOutRight(*painter, right - 2, r.y() + 2, model->CellText(row, column));
        return;
    case TTableModel::ckShareBar: {
        const QRect inner = r.adjusted(1, 1, -1, -1);
        const double total = model->BarTotalColumn >= 0 ? model->Value(row, model->BarTotalColumn) : 0;
        // No total column, a total of 0 or a cell too narrow leaves the cell blank.
        if (total == 0 || inner.width() <= 0) return;
        const auto percent = static_cast<int64_t>(model->Value(row, column));
        // The value is the bar's percentage of the inner width, with at least 1 pixel. With an
        // inner width of 100, 37 percent, buy 300 and total 1000, the bar is 37 pixels:
        // trunc(37×0.3)=11 in the rise colour and 26 in the fall colour.
        const int width = std::max(1, static_cast<int>(percent * inner.width() / 100));
        const double buy = model->BarBuyColumn >= 0 ? model->Value(row, model->BarBuyColumn) : 0;
        const int rise = static_cast<int>(std::trunc(width * buy / total));
        FillRectColor(*painter, QRect(inner.x(), inner.y(), rise, inner.height()), colors_[RiseColor]);
        FillRectColor(*painter, QRect(inner.x() + rise, inner.y(), width - rise, inner.height()),
                      colors_[FallColor]);
        return;
    }
    case TTableModel::ckGap:
        return;
    }
}

int TTableDelegate::RowHeight() const {
    return numbers_.RowHeight();
}

QSize TTableDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const auto* model = static_cast<const TTableModel*>(index.model());
    const QFontMetrics metrics(font_);
    // The text width plus 8 pixels and the font height plus 4.
    return {metrics.horizontalAdvance(model->CellText(index.row(), index.column())) + 8,
            metrics.height() + 4};
}

} // namespace sorvik
