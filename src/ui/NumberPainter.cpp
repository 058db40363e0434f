#include "ui/NumberPainter.h"

#include "ui/DrawUtils.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sorvik {

namespace {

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
    UnderlineOffset = std::ceil(offset) + 0.5;
    if (offset <= exact.descent()) UnderlineOffset = std::min(UnderlineOffset, exact.descent() - 0.5);
    UnderlineWidth = exact.lineWidth();
    const QString chars = QString::fromLatin1(kGlyphChars);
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
    const qreal baseline = y + Metrics.ascent();
    painter.drawGlyphRun(QPointF(x, baseline), run);
    if (!Underline) return;
    // The line as the rectangle its flat-capped pen covers: a fill, not a stroke.
    const qreal left = std::floor(x), lineY = baseline + UnderlineOffset - UnderlineWidth / 2;
    painter.fillRect(QRectF(left, lineY, std::floor(x + at) - left, UnderlineWidth), painter.pen().color());
}

TNumberPainter::TNumberPainter(const QFont& font)
    : whole_(font, false), integer_(ClassicFont(QStringLiteral("宋体"), 11), false),
      decimals_(ClassicFont(QStringLiteral("宋体"), 9, true), true),
      plainDecimals_(ClassicFont(QStringLiteral("宋体"), 9), false) {}

int TNumberPainter::RowHeight() const {
    return std::max({2 + whole_.Metrics.height(), 1 + integer_.Metrics.height(), 2 + decimals_.Metrics.height()}) +
           1;
}

void TNumberPainter::DrawNumber(QPainter& painter, int x, int y, double value, const QColor& color,
                                bool threeDecimals, int room) const {
    // The split of SplitNumber: ties to even, the sign on the integer part even when it rounds to 0.
    const int64_t scale = threeDecimals ? 1000 : 100;
    const auto n = static_cast<int64_t>(std::nearbyint(std::fabs(value) * static_cast<double>(scale)));
    char integer[32], decimals[8];
    const int integerLength = std::snprintf(integer, sizeof integer, "%s%lld", value < 0 ? "-" : "",
                                            static_cast<long long>(n / scale));
    const int decimalsLength = std::snprintf(decimals, sizeof decimals, "%0*lld", threeDecimals ? 3 : 2,
                                             static_cast<long long>(n % scale));
    const std::string_view integerText(integer, static_cast<std::size_t>(integerLength));
    const std::string_view decimalsText(decimals, static_cast<std::size_t>(decimalsLength));
    painter.setPen(color);
    if (DecimalPointShown()) {
        char joined[48];
        const int length = std::snprintf(joined, sizeof joined, "%s.%s", integer, decimals);
        const std::string_view text(joined, static_cast<std::size_t>(length));
        const int width = integer_.Width(text);
        if (width <= room) {
            integer_.Draw(painter, x + 1 - width, y, text);
            return;
        }
        const int top = y + integer_.Metrics.ascent() - plainDecimals_.Metrics.ascent();
        plainDecimals_.Draw(painter, x + 1 - plainDecimals_.Width(text), top, text);
        return;
    }
    const int wd = decimals_.Width(decimalsText);
    integer_.Draw(painter, x - wd - integer_.Width(integerText), y, integerText);
    decimals_.Draw(painter, x - wd + 1, y + 1, decimalsText);
}

void TNumberPainter::DrawWhole(QPainter& painter, int x, int y, long long value, const QColor& color) const {
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%lld", value);
    DrawTextRight(painter, x, y, std::string_view(text, static_cast<std::size_t>(length)), color);
}

void TNumberPainter::DrawText(QPainter& painter, int x, int y, std::string_view text,
                              const QColor& color) const {
    painter.setPen(color);
    whole_.Draw(painter, x, y, text);
}

void TNumberPainter::DrawTextRight(QPainter& painter, int x, int y, std::string_view text,
                                   const QColor& color) const {
    painter.setPen(color);
    whole_.Draw(painter, x - whole_.Width(text), y, text);
}

} // namespace sorvik
