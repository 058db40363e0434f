#pragma once
// Paints the cells of the quote table: every cell fills with the highlight colour when its row is
// selected, else the background; codes and names as text, prices coloured against the row's previous
// close, changes against zero, volumes and amounts as whole numbers. Reads the numbers straight from
// TGridModel's rows (no per-cell variants, no text to parse). Numbers are laid out as DrawNumberSong and TextOutRight lay them
// out, but drawn as glyph runs from a per-font table of the digit glyphs: a screen holds some eight
// hundred numbers, and shaping each one as text costs most of a refresh.
#include "market/GridData.h"
#include "ui/ColorTheme.h"

#include <QAbstractItemDelegate>
#include <QFont>
#include <QFontMetrics>
#include <QRawFont>

#include <array>
#include <cstdint>
#include <string_view>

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
    bool DrawsGlyphRuns() const { return whole_.Usable && integer_.Usable && decimals_.Usable; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    // The glyphs of "0123456789-" in one font; Usable is false when the font lacks one of them.
    struct DigitFont {
        explicit DigitFont(const QFont& font, bool underline);
        // Width of the text as the font's metrics give it (rounded), for a text of these characters only.
        int Width(std::string_view text) const;
        // Draws text with its left end at x and its top at y.
        void Draw(QPainter& painter, qreal x, int y, std::string_view text) const;

        QFont Font;
        QFontMetrics Metrics;
        QRawFont Raw;
        bool Underline;
        qreal UnderlineOffset = 0; // below the baseline
        qreal UnderlineWidth = 1;
        bool Usable = true;
        std::array<quint32, 11> Glyphs{};
        std::array<qreal, 11> Advances{};
    };

    // The number right-aligned at x: integer part large, decimals small and underlined, one pixel lower.
    void DrawNumber(QPainter& painter, int x, int y, double value, const QColor& color) const;
    // A whole number right-aligned at x in the grid font.
    void DrawWhole(QPainter& painter, int x, int y, long long value, const QColor& color) const;

    // The text of a code or name cell, or of a number as shown (for the size hint).
    QString CellText(const TGridRow& row, int cell) const;

    const TColorArray& colors_;
    QFont font_;
    QFontMetrics metrics_;
    DigitFont whole_;   // the grid font
    DigitFont integer_; // the integer part of prices
    DigitFont decimals_;
};

} // namespace sorvik
