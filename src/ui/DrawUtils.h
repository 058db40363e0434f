#pragma once
// Stateless canvas helpers shared by every picture the client draws. Coordinates follow the classic
// canvas rules: text is placed by its top-left corner; horizontal and vertical lines and rectangles
// end one pixel before their far coordinate.
#include "ui/ColorTheme.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRect>
#include <QString>

namespace sorvik {

// Maps the classic font names to the installed stand-ins (宋体, 楷体_GB2312 -> Noto CJK; Courier New ->
// Liberation Mono; Verdana ->
// DejaVu Sans; Arial -> Liberation Sans). Safe to call more than once.
void RegisterFontSubstitutes();

// A font of one of the classic families at a point size, as pixels at 96 dpi so every device agrees.
// Built once per thread and kept: a copy shares it.
QFont ClassicFont(const QString& family, int pointSize, bool underline = false);

// Pens kept per thread and colour, since building one allocates and a frame sets hundreds.
// The pen QPainter::setPen(color) would build: for texts.
const QPen& PlainPen(const QColor& color);
// A one-pixel cosmetic pen with the default square cap: for polylines.
const QPen& CosmeticPen(const QColor& color);

// The rectangle with edges left, top, right, bottom (right and bottom outside it).
inline QRect RectOf(int left, int top, int right, int bottom) {
    return QRect(left, top, right - left, bottom - top);
}

QColor ColorOfChange(const TColorArray& colors, float value, float reference);

// The fill of a selected grid row: GridHighlight moved toward Background just far enough that every
// figure colour drawn on it (rise, fall, flat, grid text, quantities) keeps a contrast ratio of 3:1.
QColor ReadableHighlight(const TColorArray& colors);
// The contrast ratio of two colours (1 .. 21), from their relative luminance.
double ContrastRatio(const QColor& a, const QColor& b);
// A cell of a selected table row: the readable fill, edged top and bottom in GridHighlight so the row
// still stands out.
void FillSelectedCell(QPainter& canvas, const QRect& cell, const TColorArray& colors);
// The same with the fill (ReadableHighlight) and the edge colour (GridHighlight) given.
void FillSelectedCell(QPainter& canvas, const QRect& cell, const QColor& fill, const QColor& edge);

// Whether an opaque colour lands on the device pixel for pixel as given: an integer translation at most,
// no antialiasing, plain source-over on the raster engine. There pixels can be set by fills and blits of
// kept images, which Qt does far faster than stroking lines or blending glyphs.
bool MapsPixelsOneToOne(const QPainter& canvas, const QColor& color);

// Texts are laid out once per font and kept (within a bound), so repeated labels cost no shaping.
void TextOut(QPainter& canvas, int x, int y, const QString& text);
void TextOutRight(QPainter& canvas, int x, int y, const QString& text);
// The advance of text in font, from the same kept layouts.
int TextWidth(const QFont& font, const QString& text);
void DrawLine(QPainter& canvas, int x1, int y1, int x2, int y2, const QColor& color);
void DrawHLine(QPainter& canvas, int x1, int y, int x2, const QColor& color);
void DrawVLine(QPainter& canvas, int x, int y1, int y2, const QColor& color);
// Outline in color around x1..x2-1, y1..y2-1, filled with the painter's current brush.
void DrawRect(QPainter& canvas, int x1, int y1, int x2, int y2, const QColor& color);
void FillRectColor(QPainter& canvas, const QRect& rect, const QColor& color);
void DrawDotHLine(QPainter& canvas, int x1, int y, int x2, const QColor& color, int step);
void DrawDotVLine(QPainter& canvas, int x, int y1, int y2, const QColor& color, int step);
void DrawArrow(QPainter& canvas, int x, int y, bool pointRight, const QColor& color);

// A price or percentage split for drawing: integer part (with "-" when negative) and decimals.
struct TNumberParts {
    QString IntegerPart;
    QString Decimals;
};
// Two decimals when percent is set or threeDecimals clear, else three; rounding ties to even.
TNumberParts SplitNumber(double value, bool threeDecimals, bool percent);

// 小数点显示: every number drawn by the functions below and by TNumberPainter as one text with its decimal
// point instead of the classic form, ending where the decimals end (beginning at x when left-aligned), in
// the decimals' size without underline on the integer part's baseline: the places of the charts are laid
// out for the classic width. Table cells with room use the integer part's font (TNumberPainter). Off at
// start; set on the GUI thread.
void SetDecimalPointShown(bool on);
bool DecimalPointShown();

// The integer part large, the decimals smaller and underlined (no decimal point), optionally "%".
void DrawNumberSong(QPainter& canvas, int x, int y, double value, const QColor& color, bool threeDecimals,
                    bool percent);
void DrawNumberSmall(QPainter& canvas, int x, int y, double value, const QColor& color, bool threeDecimals,
                     bool percent);
void DrawNumberSmallLeft(QPainter& canvas, int x, int y, double value, const QColor& color,
                         bool threeDecimals, bool percent);
void DrawNumberLarge(QPainter& canvas, int x, int y, double value, const QColor& color, bool threeDecimals,
                     bool percent);

} // namespace sorvik
