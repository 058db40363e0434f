#pragma once
// Paints the cells of the quote table: every cell fills with the highlight colour when its row is
// selected, else the background; codes and names as text, prices coloured against the row's previous
// close, changes against zero, volumes and amounts as whole numbers. Reads the numbers straight from
// TGridModel's rows (no per-cell variants, no text to parse) and draws them with TNumberPainter: a screen
// holds some eight hundred numbers, and a text already drawn over the same fill is copied (TInkCache).
#include "market/GridData.h"
#include "ui/ColorTheme.h"
#include "ui/NumberPainter.h"

#include <QAbstractItemDelegate>
#include <QFont>
#include <QFontMetrics>

#include <array>
#include <optional>

namespace sorvik {

class TGridDelegate : public QAbstractItemDelegate {
    Q_OBJECT
public:
    // colors must outlive the delegate (the window's own colour copy).
    TGridDelegate(const TColorArray& colors, const QFont& font, QObject* parent = nullptr);

    // Prices with three decimals (B shares) instead of two.
    bool ThreeDecimals = false;

    const QFont& Font() const { return font_; }
    // The row height that holds every kind of cell text whole.
    int RowHeight() const;
    // False when a font lacks a digit glyph: numbers then go through the text path.
    bool DrawsGlyphRuns() const { return numbers_.DrawsGlyphRuns(); }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    // The text of a code or name cell, or of a number as shown (for the size hint).
    QString CellText(const TGridRow& row, int cell) const;

    // ReadableHighlight of the colours, worked out again only when the colours it depends on change.
    const QColor& Highlight() const;

    const TColorArray& colors_;
    QFont font_;
    QFontMetrics metrics_;
    TNumberPainter numbers_;
    mutable std::optional<QColor> highlight_;
    mutable std::array<QRgb, 7> highlightFrom_{};
};

} // namespace sorvik
