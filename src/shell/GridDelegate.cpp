/*
 * Paints each quote-table cell straight from the TGridModel row behind it and gives each cell a
 * size hint. Selected cells get their own fill; any other cell is drawn over the fill the view has
 * already made. The painter receives that backdrop only when its colour is known, which lets it
 * reuse text it has already drawn. Text cells start two pixels in from the left edge. Numbers end
 * two pixels in from the right edge and are coloured by their column kind. The selection colour is
 * cached and worked out again only when one of the seven theme colours it depends on changes.
 */
#include "shell/GridDelegate.h"

#include "platform/GbkText.h"
#include "shell/GridModel.h"
#include "ui/DrawUtils.h"

#include <QPainter>

namespace sorvik {

// metrics_ measures text for sizeHint; numbers_ paints with the same font.
TGridDelegate::TGridDelegate(const TColorArray& colors, const QFont& font, QObject* parent)
    : QAbstractItemDelegate(parent), colors_(colors), font_(font), metrics_(font), numbers_(font) {}

void TGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    const auto* model = static_cast<const TGridModel*>(index.model());
    const QRect& r = option.rect;
    // The view has filled its viewport with the background colour already; only a selected row's cells
    // need a fill of their own. Inside that fill the cell is plain, so its text may be a kept copy.
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    TCellBackdrop backdrop{r, option.palette.color(QPalette::Base)};
    if (selected) {
        // The selected backdrop is inset one pixel top and bottom: a 20-pixel-high cell gives an
        // 18-pixel backdrop, while FillSelectedCell gets the full rectangle and the GridHighlight
        // colour.
        backdrop = {r.adjusted(0, 1, 0, -1), Highlight()};
        FillSelectedCell(*painter, r, backdrop.Color, colors_[GridHighlight]);
    }
    // When the palette's base differs from the theme background the painter cannot know the fill,
    // so null is passed and nothing kept is reused.
    const TCellBackdrop* plain = selected || backdrop.Color == colors_[Background] ? &backdrop : nullptr;

    const TGridRow* row = model->Row(index.row());
    const int column = index.column();
    const int cell = model->CellOf(column);
    // A null or empty row, or a column that is not of this row's kind, leaves the cell with only
    // its background.
    if (!row || row->Empty() || cell < 0) return; // a code missing from the code table shows nothing
    const TGridModel::TCellKind kind = TGridModel::Column(column).Kind;
    // Example: x 100 and width 60 give right 160, so a number ends at 158 with room 56.
    const int right = r.x() + r.width(); // the far edge, one past the last pixel
    const int room = r.width() - 4;      // for a number: two pixels clear of either edge
    switch (kind) {
    case TGridModel::ckText:
        // Cell 0 is the code, drawn as plain text; the name goes through the GBK text path.
        if (cell == 0)
            numbers_.DrawText(*painter, r.x() + 2, r.y() + 2, row->CodeText(), colors_[GridText], plain);
        else
            numbers_.DrawGbkText(*painter, r.x() + 2, r.y() + 2, row->NameText(), colors_[GridText], plain);
        return;
    case TGridModel::ckPrevClose:
        numbers_.DrawNumber(*painter, right - 2, r.y() + 1, row->Value(cell), colors_[GridText],
                            ThreeDecimals, room, plain);
        return;
    case TGridModel::ckPrice: {
        const double value = row->Value(cell);
        const double prevClose = row->Value(TGridModel::kPrevCloseCell);
        // A zero price shows in the flat colour whatever the previous close; any other price is
        // compared with it as floats.
        const QColor& color =
            value == 0 ? colors_[FlatColor]
                       : ColorOfChange(colors_, static_cast<float>(value), static_cast<float>(prevClose));
        numbers_.DrawNumber(*painter, right - 2, r.y() + 1, value, color, ThreeDecimals, room, plain);
        return;
    }
    case TGridModel::ckChange: {
        const double value = row->Value(cell);
        numbers_.DrawNumber(*painter, right - 2, r.y() + 1, value,
                            ColorOfChange(colors_, static_cast<float>(value), 0), ThreeDecimals, room, plain);
        return;
    }
    case TGridModel::ckWhole:
        // Volumes, amounts and counts are drawn from the row's raw integer Units, not from Value.
        numbers_.DrawWhole(*painter, right - 2, r.y() + 2, row->Units[cell], colors_[GridNumberText], plain);
        return;
    }
}

const QColor& TGridDelegate::Highlight() const {
    // colors_ refers to the window's own array, so a theme change can only be noticed by comparing
    // these seven values with the last snapshot.
    const std::array<QRgb, 7> from = {colors_[GridHighlight].rgb(), colors_[Background].rgb(),
                                      colors_[RiseColor].rgb(),     colors_[FallColor].rgb(),
                                      colors_[FlatColor].rgb(),     colors_[GridText].rgb(),
                                      colors_[GridNumberText].rgb()};
    // Recomputed on the first call or when any of the seven colours differs.
    if (!highlight_ || from != highlightFrom_) {
        highlightFrom_ = from;
        highlight_ = ReadableHighlight(colors_);
    }
    return *highlight_;
}

int TGridDelegate::RowHeight() const {
    return numbers_.RowHeight();
}

// Codes convert as Latin-1 and names from GBK to UTF-8; numbers use the row's own decimals, so
// 12.5 with two decimals gives "12.50".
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
    // Eight pixels of width and four of height are added to the text: a 40-pixel text in a
    // 14-pixel font gives 48 by 18.
    return {metrics_.horizontalAdvance(text) + 8, metrics_.height() + 4};
}

} // namespace sorvik
