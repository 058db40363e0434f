#pragma once
// Draws the numbers and time texts of table cells as glyph runs from a per-font table of the glyphs of
// "0123456789-:.", laid out exactly as DrawNumberSong, TextOut and TextOutRight lay them out. A screen of
// a table holds hundreds of numbers, and shaping each one as text costs most of a repaint. A text with
// any other character, or a font that lacks one of the glyphs, goes through the text path.
#include "ui/InkCache.h"

#include <QFont>
#include <QFontMetrics>
#include <QRawFont>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

class QColor;
class QPainter;

namespace sorvik {

class TNumberPainter {
public:
    // font: the table's font, for whole numbers and time texts; prices use DrawNumberSong's fonts.
    explicit TNumberPainter(const QFont& font);

    // The height of a row whose cells draw prices at top + 1 and whole numbers and texts (in the table's
    // font) at top + 2: each down to the bottom of its font's line, and a pixel under.
    int RowHeight() const;
    // False when a font lacks one of the glyphs: everything then goes through the text path.
    bool DrawsGlyphRuns() const {
        return whole_.Usable && integer_.Usable && decimals_.Usable && plainDecimals_.Usable;
    }

    // As DrawNumberSong(painter, x, y, value, color, threeDecimals, false): right-aligned at x, the integer
    // part large, the decimals small and underlined one pixel lower. With DecimalPointShown() the number
    // with its point, ending where the decimals end: in the integer part's font where it is no wider than
    // room (the cell's width left of x), else in the decimals' size without underline, on one baseline.
    // Given the cell's backdrop, a number drawn there before is copied instead (TInkCache).
    void DrawNumber(QPainter& painter, int x, int y, double value, const QColor& color, bool threeDecimals,
                    int room, const TCellBackdrop* backdrop = nullptr) const;
    // As TextOutRight in the table's font.
    void DrawWhole(QPainter& painter, int x, int y, long long value, const QColor& color,
                   const TCellBackdrop* backdrop = nullptr) const;
    // As TextOut in the table's font.
    void DrawText(QPainter& painter, int x, int y, std::string_view text, const QColor& color,
                  const TCellBackdrop* backdrop = nullptr) const;
    // As TextOutRight in the table's font.
    void DrawTextRight(QPainter& painter, int x, int y, std::string_view text, const QColor& color) const;
    // A GBK text (a security's name) as drawText draws it in the table's font with its top at y.
    void DrawGbkText(QPainter& painter, int x, int y, std::string_view gbk, const QColor& color,
                     const TCellBackdrop* backdrop = nullptr) const;

private:
    struct DigitFont {
        DigitFont(const QFont& font, bool underline);
        // True when every character of text has a glyph in the table.
        bool Covers(std::string_view text) const;
        // Width as the font's metrics give it (rounded).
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
        std::array<quint32, 13> Glyphs{};
        std::array<qreal, 13> Advances{};
    };

    // The texts of DrawNumber: the integer part and decimals, or with DecimalPointShown() the whole number
    // (pointText) in the integer part's font when it fits, else in the decimals' size (small).
    struct NumberTexts {
        std::string_view Integer, Decimals, Point;
        bool Small = false;
    };
    void DrawNumberTexts(QPainter& painter, int x, int y, const NumberTexts& texts,
                         const QColor& color) const;
    // Draws through ink_ when backdrop is given.
    template <typename Draw>
    void Paint(QPainter& painter, int x, int y, const TCellBackdrop* backdrop, std::string_view key,
               const QColor& color, Draw&& draw) const {
        if (backdrop)
            ink_.Paint(painter, x, y, *backdrop, key, color, draw);
        else
            draw(painter, x, y);
    }
    // Paint with the key kind followed by text; a text longer than the key holds is drawn each time.
    template <typename Draw>
    void PaintText(QPainter& painter, int x, int y, const TCellBackdrop* backdrop, char kind,
                   std::string_view text, const QColor& color, Draw&& draw) const {
        char key[40];
        const std::size_t length = std::min(text.size(), sizeof key - 1);
        key[0] = kind;
        std::memcpy(key + 1, text.data(), length);
        Paint(painter, x, y, length == text.size() ? backdrop : nullptr, std::string_view(key, length + 1),
              color, draw);
    }
    // A sample of all four fonts' glyphs and of a name, for ink_'s probe.
    void DrawSample(QPainter& painter) const;

    DigitFont whole_;   // the table's font
    DigitFont integer_; // the integer part of prices
    DigitFont decimals_;
    DigitFont plainDecimals_; // the decimals' size without underline, for numbers with their point
    mutable TInkCache ink_;
};

} // namespace sorvik
