#include "shell/GridDelegate.h"

#include "platform/GbkText.h"
#include "shell/GridModel.h"
#include "ui/DrawUtils.h"

#include <QPainter>

namespace sorvik {

TGridDelegate::TGridDelegate(const TColorArray& colors, const QFont& font, QObject* parent)
    : QAbstractItemDelegate(parent), colors_(colors), font_(font), metrics_(font), numbers_(font) {}

void TGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    const auto* model = static_cast<const TGridModel*>(index.model());
    const QRect& r = option.rect;
    // The view has filled its viewport with the background colour already; only a selected row's cells
    // need a fill of their own.
    if (option.state.testFlag(QStyle::State_Selected)) FillSelectedCell(*painter, r, colors_);

    const TGridRow* row = model->Row(index.row());
    const int column = index.column();
    const int cell = model->CellOf(column);
    if (!row || row->Empty() || cell < 0) return; // a code missing from the code table shows nothing
    const TGridModel::TCellKind kind = TGridModel::Column(column).Kind;
    const int right = r.x() + r.width(); // the far edge, one past the last pixel
    const int room = r.width() - 4;       // for a number: two pixels clear of either edge
    switch (kind) {
    case TGridModel::ckText:
        painter->setFont(font_);
        painter->setPen(colors_[GridText]);
        painter->drawText(r.x() + 2, r.y() + 2 + metrics_.ascent(), CellText(*row, cell));
        return;
    case TGridModel::ckPrevClose:
        numbers_.DrawNumber(*painter, right - 2, r.y() + 1, row->Value(cell), colors_[GridText],
                            ThreeDecimals, room);
        return;
    case TGridModel::ckPrice: {
        const double value = row->Value(cell);
        const double prevClose = row->Value(TGridModel::kPrevCloseCell);
        const QColor& color =
            value == 0 ? colors_[FlatColor]
                       : ColorOfChange(colors_, static_cast<float>(value), static_cast<float>(prevClose));
        numbers_.DrawNumber(*painter, right - 2, r.y() + 1, value, color, ThreeDecimals, room);
        return;
    }
    case TGridModel::ckChange: {
        const double value = row->Value(cell);
        numbers_.DrawNumber(*painter, right - 2, r.y() + 1, value,
                            ColorOfChange(colors_, static_cast<float>(value), 0), ThreeDecimals, room);
        return;
    }
    case TGridModel::ckWhole:
        numbers_.DrawWhole(*painter, right - 2, r.y() + 2, row->Units[cell], colors_[GridNumberText]);
        return;
    }
}

int TGridDelegate::RowHeight() const {
    return numbers_.RowHeight();
}

QString TGridDelegate::CellText(const TGridRow& row, int cell) const {
    if (cell == 0)
        return QString::fromLatin1(row.CodeText().data(), static_cast<qsizetype>(row.CodeText().size()));
    if (cell == 1) return QString::fromStdString(GbkToUtf8(row.NameText()));
    const int decimals = row.Decimals(cell);
    return QString::number(row.Value(cell), 'f', decimals);
}

QSize TGridDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const auto* model = static_cast<const TGridModel*>(index.model());
    const TGridRow* row = model->Row(index.row());
    const int cell = model->CellOf(index.column());
    const QString text = row && !row->Empty() && cell >= 0 ? CellText(*row, cell) : QString();
    return {metrics_.horizontalAdvance(text) + 8, metrics_.height() + 4};
}

} // namespace sorvik
