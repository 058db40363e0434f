/*
 * Draws the cell texts of a table in four fonts: the table's own font, and three for prices
 * (integer part, underlined decimals, plain decimals). DigitFont looks up the glyphs of the
 * thirteen characters once, then draws covered texts as glyph runs at summed advances and sends
 * everything else through drawText. The public Draw methods build a key from a kind letter and the
 * text, and Paint sends it to ink_ when a backdrop is given so the pixels can be copied; without a
 * backdrop they draw directly. ink_'s probe draws a sample of all four fonts.
 */
#include "ui/NumberPainter.h"

#include "platform/GbkText.h"
#include "ui/DrawUtils.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace sorvik {

namespace {

// The order of these characters is the slot order GlyphSlot returns; Glyphs and Advances hold one
// entry per character, 13 in all.
constexpr char kGlyphChars[] = "0123456789-:.";

int GlyphSlot(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    switch (c) {
    case '-':
        return 10;
    case ':':
        return 11;
    case '.':
        return 12;
    default:
        return -1;
    }
}

} // namespace

TNumberPainter::DigitFont::DigitFont(const QFont& font, bool underline)
    : Font(font), Metrics(font), Raw(QRawFont::fromFont(font)), Underline(underline) {
    // The underline where text drawing puts it: the offset rounded up, kept inside the descent.
    const QFontMetricsF exact(font);
    const qreal offset = exact.underlinePos();
    // Puts the line on a pixel centre below the baseline: an underlinePos of 1.2 gives 2.5, and
    // with a descent of 2 the clamp lowers it to 1.5 so the line stays inside the font's line.
    UnderlineOffset = std::ceil(offset) + 0.5;
    if (offset <= exact.descent()) UnderlineOffset = std::min(UnderlineOffset, exact.descent() - 0.5);
    UnderlineWidth = exact.lineWidth();
    const QString chars = QString::fromLatin1(kGlyphChars);
    // An invalid raw font gives an empty list, which fails the size check below and leaves the
    // font unusable.
    const QList<quint32> glyphs = Raw.isValid() ? Raw.glyphIndexesForString(chars) : QList<quint32>();
    if (glyphs.size() != static_cast<qsizetype>(Glyphs.size())) {
        Usable = false;
        return;
    }
    const QList<QPointF> advances = Raw.advancesForGlyphIndexes(glyphs);
    for (std::size_t i = 0; i < Glyphs.size(); ++i) {
        Glyphs[i] = glyphs[static_cast<qsizetype>(i)];
        Advances[i] = advances[static_cast<qsizetype>(i)].x();
        // A glyph the font lacks, or one wider in text than alone, means the text path must draw it.
        if (Glyphs[i] == 0 ||
            std::lround(Advances[i]) != Metrics.horizontalAdvance(QLatin1Char(kGlyphChars[i])))
            Usable = false;
    }
}

bool TNumberPainter::DigitFont::Covers(std::string_view text) const {
    if (!Usable) return false;
    for (char c : text)
        if (GlyphSlot(c) < 0) return false;
    return true;
}

int TNumberPainter::DigitFont::Width(std::string_view text) const {
    // Covered texts sum the fractional advances and round once: two advances of 6.4 give 12.8, so
    // 13, where rounding each glyph would give 12.
    if (!Covers(text)) return Metrics.horizontalAdvance(QString::fromLatin1(text.data(), std::ssize(text)));
    qreal width = 0;
    for (char c : text) width += Advances[static_cast<std::size_t>(GlyphSlot(c))];
    return static_cast<int>(std::lround(width));
}

void TNumberPainter::DigitFont::Draw(QPainter& painter, qreal x, int y, std::string_view text) const {
    if (!Covers(text)) {
        painter.setFont(Font);
        painter.drawText(QPointF(x, y + Metrics.ascent()),
                         QString::fromLatin1(text.data(), std::ssize(text)));
        return;
    }
    QList<quint32> glyphs;
    QList<QPointF> positions;
    glyphs.reserve(std::ssize(text));
    positions.reserve(std::ssize(text));
    // Positions from the run's own origin: the underline is drawn from the origin's x.
    qreal at = 0;
    for (char c : text) {
        const auto slot = static_cast<std::size_t>(GlyphSlot(c));
        glyphs.append(Glyphs[slot]);
        positions.append(QPointF(at, 0));
        at += Advances[slot];
    }
    QGlyphRun run;
    run.setRawFont(Raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    // Both paths place the baseline at y plus the ascent, so the top of the text sits at y either
    // way.
    const qreal baseline = y + Metrics.ascent();
    painter.drawGlyphRun(QPointF(x, baseline), run);
    if (!Underline) return;
    // The line as the rectangle its flat-capped pen covers: a fill, not a stroke.
    const qreal left = std::floor(x), lineY = baseline + UnderlineOffset - UnderlineWidth / 2;
    painter.fillRect(QRectF(left, lineY, std::floor(x + at) - left, UnderlineWidth), painter.pen().color());
}

// ink_ is declared after the four fonts, so they are built before RowHeight runs in its
// initializer; the probe lambda holds this and runs later.
TNumberPainter::TNumberPainter(const QFont& font)
    : whole_(font, false), integer_(ClassicFont(QStringLiteral("宋体"), 11), false),
      decimals_(ClassicFont(QStringLiteral("宋体"), 9, true), true),
      plainDecimals_(ClassicFont(QStringLiteral("宋体"), 9), false),
      ink_([this](QPainter& painter) { DrawSample(painter); }, QSize(240, 5 * RowHeight() + 2)) {}

// A red pen on the dark probe backdrop makes any coloured edge a window adds to glyphs show up as
// pixels that differ from the image.
void TNumberPainter::DrawSample(QPainter& painter) const {
    painter.setPen(QColor(230, 40, 40));
    int y = 1;
    for (const DigitFont* font : {&whole_, &integer_, &decimals_, &plainDecimals_}) {
        font->Draw(painter, 2, y, "-0123456789.:");
        y += font->Metrics.height();
    }
    painter.setFont(whole_.Font);
    painter.drawText(2, y + whole_.Metrics.ascent(), QStringLiteral("浦发银行 ST"));
}

// With heights of 14, 15 and 12 for the table, integer and decimals fonts: max(16, 16, 14) + 1
// gives 17.
int TNumberPainter::RowHeight() const {
    return std::max(
               {2 + whole_.Metrics.height(), 1 + integer_.Metrics.height(), 2 + decimals_.Metrics.height()}) +
           1;
}

void TNumberPainter::DrawNumber(QPainter& painter, int x, int y, double value, const QColor& color,
                                bool threeDecimals, int room, const TCellBackdrop* backdrop) const {
    // The split of SplitNumber: ties to even, the sign on the integer part even when it rounds to 0.
    const int64_t scale = threeDecimals ? 1000 : 100;
    // nearbyint rounds in the current rounding mode, to nearest even by default: 0.125 with two
    // decimals gives 12.5, then 12, so "0.12". A value of -0.001 gives 0 but keeps its sign: "-0"
    // and "00".
    const auto n = static_cast<int64_t>(std::nearbyint(std::fabs(value) * static_cast<double>(scale)));
    // The key of the kept ink: the form ('c' classic, 'p' with the point, 's' with the point, small), then
    // the number as integer part, point and decimals.
    char key[64];
    key[0] = 'c';
    const int integerLength =
        std::snprintf(key + 1, 32, "%s%lld", value < 0 ? "-" : "", static_cast<long long>(n / scale));
    key[1 + integerLength] = '.';
    char* const decimals = key + 2 + integerLength;
    const int decimalsLength =
        std::snprintf(decimals, 8, "%0*lld", threeDecimals ? 3 : 2, static_cast<long long>(n % scale));
    NumberTexts texts;
    texts.Integer = std::string_view(key + 1, static_cast<std::size_t>(integerLength));
    texts.Decimals = std::string_view(decimals, static_cast<std::size_t>(decimalsLength));
    const auto keyLength = static_cast<std::size_t>(2 + integerLength + decimalsLength);
    if (DecimalPointShown()) {
        // The point text is the key without its kind letter, "3.14", and the letter set below
        // keeps the three forms from sharing kept ink.
        texts.Point = std::string_view(key + 1, keyLength - 1);
        texts.Small = integer_.Width(texts.Point) > room;
        key[0] = texts.Small ? 's' : 'p';
    }
    // The lambda holds texts, which point into key, so key must stay alive until Paint returns; it
    // lives on this call's stack.
    Paint(painter, x, y, backdrop, std::string_view(key, keyLength), color,
          [&](QPainter& p, int px, int py) { DrawNumberTexts(p, px, py, texts, color); });
}

void TNumberPainter::DrawNumberTexts(QPainter& painter, int x, int y, const NumberTexts& texts,
                                     const QColor& color) const {
    painter.setPen(color);
    if (!texts.Point.empty()) {
        if (!texts.Small) {
            // Ends at x + 1, where the decimals of the other form end, so a number with its point
            // lines up with the others.
            integer_.Draw(painter, x + 1 - integer_.Width(texts.Point), y, texts.Point);
            return;
        }
        // Moves the smaller font down by the difference of ascents, so both forms share the
        // integer font's baseline.
        const int top = y + integer_.Metrics.ascent() - plainDecimals_.Metrics.ascent();
        plainDecimals_.Draw(painter, x + 1 - plainDecimals_.Width(texts.Point), top, texts.Point);
        return;
    }
    // The decimals end about x + 1, the integer part ends at x minus their width: with wd 12 and x
    // 100, the integer part ends at 88 and the decimals start at 89, a pixel lower.
    const int wd = decimals_.Width(texts.Decimals);
    integer_.Draw(painter, x - wd - integer_.Width(texts.Integer), y, texts.Integer);
    decimals_.Draw(painter, x - wd + 1, y + 1, texts.Decimals);
}

void TNumberPainter::DrawWhole(QPainter& painter, int x, int y, long long value, const QColor& color,
                               const TCellBackdrop* backdrop) const {
    char key[32];
    key[0] = 'w';
    // Even the longest long long, 20 characters with its sign, fits the 31 bytes left after the
    // kind letter.
    const int length = std::snprintf(key + 1, sizeof key - 1, "%lld", value);
    const std::string_view text(key + 1, static_cast<std::size_t>(length));
    Paint(painter, x, y, backdrop, std::string_view(key, text.size() + 1), color,
          [&](QPainter& p, int px, int py) { DrawTextRight(p, px, py, text, color); });
}

void TNumberPainter::DrawText(QPainter& painter, int x, int y, std::string_view text, const QColor& color,
                              const TCellBackdrop* backdrop) const {
    // The kind letter keeps left-aligned text apart from right-aligned whole numbers with the same
    // characters, whose ink lies at a different offset from x.
    PaintText(painter, x, y, backdrop, 't', text, color, [&](QPainter& p, int px, int py) {
        p.setPen(color);
        whole_.Draw(p, px, py, text);
    });
}

void TNumberPainter::DrawTextRight(QPainter& painter, int x, int y, std::string_view text,
                                   const QColor& color) const {
    painter.setPen(color);
    whole_.Draw(painter, x - whole_.Width(text), y, text);
}

void TNumberPainter::DrawGbkText(QPainter& painter, int x, int y, std::string_view gbk, const QColor& color,
                                 const TCellBackdrop* backdrop) const {
    // On a cache hit the GBK to UTF-8 conversion is skipped along with the drawing, since the key
    // holds the GBK bytes.
    PaintText(painter, x, y, backdrop, 'g', gbk, color, [&](QPainter& p, int px, int py) {
        p.setFont(whole_.Font);
        p.setPen(color);
        p.drawText(px, py + whole_.Metrics.ascent(), QString::fromStdString(GbkToUtf8(gbk)));
    });
}

} // namespace sorvik
