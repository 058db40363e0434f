#include "shell/GridDelegate.h"

#include "charts/DrawUtils.h"
#include "platform/GbkText.h"
#include "shell/GridModel.h"

#include <QPainter>

#include <cmath>

namespace sorvik {

TGridDelegate::TGridDelegate(const TColorArray& colors, const QFont& font, QObject* parent)
    : QAbstractItemDelegate(parent), colors_(colors), font_(font), metrics_(font) {}

void TGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    const auto* model = static_cast<const TGridModel*>(index.model());
    const QRect& r = option.rect;
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    painter->fillRect(r, colors_[selected ? GridHighlight : Background]);

    const int row = index.row(), column = index.column();
    const std::string_view text = model->Cell(row, column);
    if (text.empty()) return; // a code missing from the code table has a row of empty cells
    const TGridModel::TCellKind kind = TGridModel::Column(column).Kind;
    const int right = r.x() + r.width(); // the far edge, one past the last pixel
    switch (kind) {
    case TGridModel::ckText:
        painter->setFont(font_);
        painter->setPen(colors_[GridText]);
        painter->drawText(
            r.x() + 2, r.y() + 2 + metrics_.ascent(),
            QString::fromStdString(column == TGridModel::kCodeColumn ? std::string(text) : GbkToUtf8(text)));
        return;
    case TGridModel::ckPrevClose:
        DrawNumberSong(*painter, right - 2, r.y() + 1, TGridModel::CellValue(text, kind), colors_[GridText],
                       ThreeDecimals, false);
        return;
    case TGridModel::ckPrice: {
        const double value = TGridModel::CellValue(text, kind);
        const double prevClose =
            TGridModel::CellValue(model->RowString(row, TGridModel::kPrevCloseString), TGridModel::ckPrice);
        const QColor color =
            value == 0 ? colors_[FlatColor]
                       : ColorOfChange(colors_, static_cast<float>(value), static_cast<float>(prevClose));
        DrawNumberSong(*painter, right - 2, r.y() + 1, value, color, ThreeDecimals, false);
        return;
    }
    case TGridModel::ckChange: {
        const double value = TGridModel::CellValue(text, kind);
        DrawNumberSong(*painter, right - 2, r.y() + 1, value,
                       ColorOfChange(colors_, static_cast<float>(value), 0), ThreeDecimals, false);
        return;
    }
    case TGridModel::ckWhole: {
        const QString number = QString::number(std::llround(TGridModel::CellValue(text, kind)));
        painter->setFont(font_);
        painter->setPen(colors_[GridNumberText]);
        painter->drawText(right - 2 - metrics_.horizontalAdvance(number), r.y() + 2 + metrics_.ascent(),
                          number);
        return;
    }
    }
}

QSize TGridDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const auto* model = static_cast<const TGridModel*>(index.model());
    const std::string_view text = model->Cell(index.row(), index.column());
    return {metrics_.horizontalAdvance(QString::fromStdString(GbkToUtf8(text))) + 8, metrics_.height() + 4};
}

} // namespace sorvik
