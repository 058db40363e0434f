#include "ui/DrawUtils.h"

#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QPaintEngine>
#include <QStaticText>
#include <QTransform>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

namespace sorvik {

bool MapsPixelsOneToOne(const QPainter& canvas, const QColor& color) {
    const QTransform& t = canvas.deviceTransform();
    return color.alpha() == 255 && t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) &&
           t.dy() == std::floor(t.dy()) && !canvas.testRenderHint(QPainter::Antialiasing) &&
           canvas.compositionMode() == QPainter::CompositionMode_SourceOver && canvas.opacity() == 1.0 &&
           canvas.paintEngine() && canvas.paintEngine()->type() == QPaintEngine::Raster;
}

namespace {

const QString kSong = QStringLiteral("宋体");

std::atomic<bool> decimalPointShown{false};
const QString kVerdana = QStringLiteral("Verdana");
const QString kArial = QStringLiteral("Arial");

// The kept pen of a colour, made by make on first use. A thread's painting uses a few dozen colours; the
// bound only guards against a caller cycling through endless ones.
template <class Make>
const QPen& KeptPen(std::vector<std::pair<QColor, QPen>>& pens, const QColor& color, Make make) {
    constexpr std::size_t kMostPens = 256;
    for (const auto& [c, pen] : pens)
        if (c == color) return pen;
    if (pens.size() >= kMostPens) pens.clear();
    return pens.emplace_back(color, make(color)).second;
}

// A flat cap leaves out a line's last pixel, as the classic canvas does.
const QPen& Pen(const QColor& color) {
    thread_local std::vector<std::pair<QColor, QPen>> pens;
    return KeptPen(pens, color, [](const QColor& c) {
        QPen pen(c);
        pen.setWidth(1);
        pen.setCosmetic(true); // one device pixel at any scale: crisp at 1.25x, 1.5x and 2x
        pen.setCapStyle(Qt::FlatCap);
        return pen;
    });
}

// Fonts are built once per size: number drawing runs many times per frame.
const QFont& Cached(const QString& family, int pointSize, bool underline) {
    thread_local std::map<std::tuple<QString, int, bool>, QFont> cache;
    auto key = std::make_tuple(family, pointSize, underline);
    auto it = cache.find(key);
    if (it == cache.end()) {
        RegisterFontSubstitutes();
        QFont font(family);
        font.setPixelSize(static_cast<int>(std::lround(pointSize * 96.0 / 72.0)));
        font.setUnderline(underline);
        it = cache.emplace(std::move(key), std::move(font)).first;
    }
    return it->second;
}

// A text laid out once for a font: its glyph layout and its width. Shaping dominates the cost of the
// labels a chart repaints every frame, and those mostly repeat from frame to frame.
struct TLaidOutText {
    QStaticText Layout;
    int Width = 0;
};

struct TTextKey {
    QFont Font;
    QString Text;
    bool operator==(const TTextKey& other) const { return Text == other.Text && Font == other.Font; }
};

size_t qHash(const TTextKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.Text, key.Font);
}

// Texts of this thread's painting; emptied when it grows past a bound, since live prices keep making new
// ones.
const TLaidOutText& LaidOut(const QFont& font, const QString& text) {
    constexpr qsizetype kMostTexts = 4096;
    thread_local QHash<TTextKey, TLaidOutText> texts;
    TTextKey key{font, text};
    auto found = texts.constFind(key);
    if (found != texts.constEnd()) return *found;
    if (texts.size() >= kMostTexts) texts.clear();
    TLaidOutText laid;
    laid.Layout.setText(text);
    laid.Layout.setTextFormat(Qt::PlainText);
    laid.Layout.setPerformanceHint(QStaticText::AggressiveCaching);
    laid.Layout.prepare(QTransform(), font);
    laid.Width = QFontMetrics(font).horizontalAdvance(text);
    return *texts.insert(std::move(key), std::move(laid));
}

void DrawTextAt(QPainter& canvas, const QFont& font, int x, int y, const QString& text) {
    canvas.setFont(font);
    TextOut(canvas, x, y, text);
}

int WidthOf(const QFont& font, const QString& text) {
    return LaidOut(font, text).Width;
}

struct NumberFonts {
    const QString& Family;
    int IntegerSize;
    int DecimalSize;
};

// A number as text with its point, in the decimals' size without underline: the integer part's font with a
// point is wider than the classic form, and the charts' places leave no room for more. Top keeps the
// integer part's baseline.
struct PointText {
    QString Text;
    const QFont& Font;
    int Width;
    int Top;
};

PointText WithPoint(const TNumberParts& parts, const NumberFonts& fonts, int y) {
    const QFont& big = Cached(fonts.Family, fonts.IntegerSize, false);
    const QFont& plain = Cached(fonts.Family, fonts.DecimalSize, false);
    QString text = parts.IntegerPart + QLatin1Char('.') + parts.Decimals;
    const int width = WidthOf(plain, text);
    return {std::move(text), plain, width, y + QFontMetrics(big).ascent() - QFontMetrics(plain).ascent()};
}

// Right-aligned at x: integer, underlined decimals, then the optional "%" in the integer size.
void DrawNumberRight(QPainter& canvas, int x, int y, double value, const QColor& color, bool threeDecimals,
                     bool percent, const NumberFonts& fonts, int decimalsDy) {
    TNumberParts parts = SplitNumber(value, threeDecimals, percent);
    const QFont& big = Cached(fonts.Family, fonts.IntegerSize, false);
    const QFont& small = Cached(fonts.Family, fonts.DecimalSize, true);
    const QString pct = QStringLiteral("%");
    int wPct = percent ? WidthOf(big, pct) + 1 : 0;
    canvas.setPen(PlainPen(color));
    canvas.setBrush(Qt::NoBrush);
    if (DecimalPointShown()) {
        const PointText point = WithPoint(parts, fonts, y);
        DrawTextAt(canvas, point.Font, x - wPct + 1 - point.Width, point.Top, point.Text);
    } else {
        const int wd = WidthOf(small, parts.Decimals);
        DrawTextAt(canvas, big, x - wd - wPct - WidthOf(big, parts.IntegerPart), y, parts.IntegerPart);
        DrawTextAt(canvas, small, x - wd - wPct + 1, y + decimalsDy, parts.Decimals);
    }
    if (percent) DrawTextAt(canvas, big, x - wPct + 3, y, pct);
}

} // namespace

void RegisterFontSubstitutes() {
    static std::once_flag once;
    std::call_once(once, [] {
        QFont::insertSubstitutions(kSong,
                                   {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
        QFont::insertSubstitutions(QStringLiteral("楷体_GB2312"),
                                   {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
        QFont::insertSubstitutions(kVerdana,
                                   {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC")});
        QFont::insertSubstitutions(kArial,
                                   {QStringLiteral("Liberation Sans"), QStringLiteral("Noto Sans CJK SC")});
    });
}

QFont ClassicFont(const QString& family, int pointSize, bool underline) {
    return Cached(family, pointSize, underline);
}

const QPen& PlainPen(const QColor& color) {
    thread_local std::vector<std::pair<QColor, QPen>> pens;
    // An invalid colour paints black, as with setPen(color).
    return KeptPen(pens, color, [](const QColor& c) { return QPen(c.isValid() ? c : QColor(Qt::black)); });
}

const QPen& CosmeticPen(const QColor& color) {
    thread_local std::vector<std::pair<QColor, QPen>> pens;
    return KeptPen(pens, color, [](const QColor& c) {
        QPen pen(c, 1);
        pen.setCosmetic(true);
        return pen;
    });
}

QColor ColorOfChange(const TColorArray& colors, float value, float reference) {
    if (value > reference) return colors[RiseColor];
    if (value < reference) return colors[FallColor];
    return colors[FlatColor];
}

namespace {

double Luminance(const QColor& c) {
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

} // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableHighlight(const TColorArray& colors) {
    constexpr double kReadable = 3.0;
    constexpr int kSteps = 8;
    const QColor& from = colors[GridHighlight];
    const QColor& to = colors[Background];
    QColor best = from;
    double bestContrast = 0;
    for (int k = 0; k <= kSteps; ++k) {
        auto mix = [k](int a, int b) { return a + (b - a) * k / kSteps; };
        const QColor fill(mix(from.red(), to.red()), mix(from.green(), to.green()),
                          mix(from.blue(), to.blue()));
        double worst = 21;
        for (TColorSlot slot : {RiseColor, FallColor, FlatColor, GridText, GridNumberText})
            worst = std::min(worst, ContrastRatio(fill, colors[slot]));
        if (worst >= kReadable) return fill;
        if (worst > bestContrast) {
            bestContrast = worst;
            best = fill;
        }
    }
    return best;
}

void FillSelectedCell(QPainter& canvas, const QRect& cell, const TColorArray& colors) {
    FillSelectedCell(canvas, cell, ReadableHighlight(colors), colors[GridHighlight]);
}

void FillSelectedCell(QPainter& canvas, const QRect& cell, const QColor& fill, const QColor& edge) {
    canvas.fillRect(cell, fill);
    canvas.fillRect(cell.x(), cell.y(), cell.width(), 1, edge);
    canvas.fillRect(cell.x(), cell.y() + cell.height() - 1, cell.width(), 1, edge);
}

// Whether a text may come from its kept layout: only where pixels map one to one, and not underlined, since a
// kept layout's underline can end a pixel further than drawText's (the underlined decimals of numbers).
namespace {
bool FromLayout(const QPainter& canvas) {
    return !canvas.font().underline() && MapsPixelsOneToOne(canvas, canvas.pen().color());
}
} // namespace

void TextOut(QPainter& canvas, int x, int y, const QString& text) {
    if (!FromLayout(canvas)) {
        QFontMetrics metrics(canvas.font());
        canvas.drawText(x, y + metrics.ascent(), text);
        return;
    }
    canvas.drawStaticText(x, y, LaidOut(canvas.font(), text).Layout);
}

int TextWidth(const QFont& font, const QString& text) {
    return LaidOut(font, text).Width;
}

void TextOutRight(QPainter& canvas, int x, int y, const QString& text) {
    if (!FromLayout(canvas)) {
        QFontMetrics metrics(canvas.font());
        canvas.drawText(x - metrics.horizontalAdvance(text), y + metrics.ascent(), text);
        return;
    }
    const TLaidOutText& laid = LaidOut(canvas.font(), text);
    canvas.drawStaticText(x - laid.Width, y, laid.Layout);
}

void DrawLine(QPainter& canvas, int x1, int y1, int x2, int y2, const QColor& color) {
    canvas.setPen(Pen(color));
    canvas.drawLine(x1, y1, x2, y2);
}

// Left to right and top down, the flat-capped line's pixels are a one-pixel fill up to the far end.
void DrawHLine(QPainter& canvas, int x1, int y, int x2, const QColor& color) {
    if (x1 == x2) return;
    canvas.setPen(Pen(color));
    if (x1 < x2 && MapsPixelsOneToOne(canvas, color))
        canvas.fillRect(x1, y, x2 - x1, 1, color);
    else
        canvas.drawLine(x1, y, x2, y);
}

void DrawVLine(QPainter& canvas, int x, int y1, int y2, const QColor& color) {
    if (y1 == y2) return;
    canvas.setPen(Pen(color));
    if (y1 < y2 && MapsPixelsOneToOne(canvas, color))
        canvas.fillRect(x, y1, 1, y2 - y1, color);
    else
        canvas.drawLine(x, y1, x, y2);
}

void DrawRect(QPainter& canvas, int x1, int y1, int x2, int y2, const QColor& color) {
    if (x2 - x1 < 1 || y2 - y1 < 1) return;
    canvas.setPen(Pen(color));
    const int w = x2 - x1, h = y2 - y1;
    // A one-pixel square stays with the stroke, whose pixels there are not those of a fill.
    if ((w > 1 || h > 1) && canvas.brush().style() == Qt::NoBrush && MapsPixelsOneToOne(canvas, color)) {
        // The outline's pixels as four filled edges that do not overlap: a fill is much cheaper than
        // stroking the rectangle.
        canvas.fillRect(x1, y1, w, 1, color);
        if (h > 1) canvas.fillRect(x1, y2 - 1, w, 1, color);
        if (h > 2) {
            canvas.fillRect(x1, y1 + 1, 1, h - 2, color);
            if (w > 1) canvas.fillRect(x2 - 1, y1 + 1, 1, h - 2, color);
        }
        return;
    }
    canvas.drawRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1);
}

void FillRectColor(QPainter& canvas, const QRect& rect, const QColor& color) {
    canvas.fillRect(rect, color);
    canvas.setBrush(Qt::NoBrush);
}

namespace {

// Dotted lines where the device maps pixels one to one are one blit of a strip of dots: the strip's dots are
// the pixels the points would set, and the gaps are transparent. Strips are kept per colour, step and
// direction and only ever widened, so painting allocates nothing once a view's lines are known. Other
// devices (a scaled painter, antialiasing, a see-through colour) get the points themselves.
struct TDotStrip {
    QRgb Color;
    int Step;
    bool Vertical;
    QImage Image;
};

// The strip holding at least length pixels, dots at 0, step, 2·step ...
const QImage& DotStrip(QRgb color, int step, bool vertical, int length) {
    static std::mutex guard;
    static std::vector<TDotStrip> strips;
    std::lock_guard lock(guard);
    auto found = std::find_if(strips.begin(), strips.end(), [&](const TDotStrip& s) {
        return s.Color == color && s.Step == step && s.Vertical == vertical;
    });
    if (found == strips.end())
        found = strips.insert(strips.end(), TDotStrip{color, step, vertical, QImage()});
    QImage& image = found->Image;
    const int have = vertical ? image.height() : image.width();
    if (image.isNull() || have < length) {
        const int size = (length + 1023) / 1024 * 1024;
        image = QImage(vertical ? 1 : size, vertical ? size : 1, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        const QRgb ink = qPremultiply(color);
        for (int k = 0; k < size; k += step) image.setPixel(vertical ? 0 : k, vertical ? k : 0, ink);
    }
    return image;
}

void DrawDots(QPainter& canvas, int x, int y, int length, bool vertical, const QColor& color, int step) {
    canvas.setBrush(Qt::NoBrush);
    canvas.setPen(Pen(color));
    if (MapsPixelsOneToOne(canvas, color)) {
        const QImage& strip = DotStrip(color.rgba(), step, vertical, length);
        canvas.drawImage(QPoint(x, y), strip, QRect(0, 0, vertical ? 1 : length, vertical ? length : 1));
        return;
    }
    // Where the strip does not apply: the points, in a buffer that lives on.
    static std::vector<QPoint> dots;
    dots.clear();
    for (int k = 0; k < length; k += step) dots.emplace_back(vertical ? x : x + k, vertical ? y + k : y);
    canvas.drawPoints(dots.data(), static_cast<int>(dots.size()));
}

} // namespace

void DrawDotHLine(QPainter& canvas, int x1, int y, int x2, const QColor& color, int step) {
    DrawDots(canvas, std::min(x1, x2), y, std::abs(x2 - x1) + 1, false, color, std::max(step, 1));
}

// At least the dot at y1, also when y2 lies above it.
void DrawDotVLine(QPainter& canvas, int x, int y1, int y2, const QColor& color, int step) {
    DrawDots(canvas, x, y1, std::max(y2 - y1 + 1, 1), true, color, std::max(step, 1));
}

void DrawArrow(QPainter& canvas, int x, int y, bool pointRight, const QColor& color) {
    canvas.setPen(Pen(color));
    int s = pointRight ? -1 : 1;
    const QPoint tip(x, y);
    const QLine lines[] = {
        QLine(QPoint(x + 2 * s, y - 2), tip),
        QLine(tip, QPoint(x + 3 * s, y + 3)),
        QLine(tip, QPoint(x + 10 * s, y)),
    };
    canvas.drawLines(lines, 3);
}

void SetDecimalPointShown(bool on) {
    decimalPointShown = on;
}

bool DecimalPointShown() {
    return decimalPointShown;
}

TNumberParts SplitNumber(double value, bool threeDecimals, bool percent) {
    const bool two = percent || !threeDecimals;
    const int64_t scale = two ? 100 : 1000;
    // nearbyint rounds ties to even in the default rounding mode.
    auto n = static_cast<int64_t>(std::nearbyint(std::fabs(value) * static_cast<double>(scale)));
    TNumberParts parts;
    parts.IntegerPart = QString::number(n / scale);
    if (value < 0) parts.IntegerPart.prepend(QLatin1Char('-'));
    parts.Decimals = QStringLiteral("%1").arg(n % scale, two ? 2 : 3, 10, QLatin1Char('0'));
    return parts;
}

void DrawNumberSong(QPainter& canvas, int x, int y, double value, const QColor& color, bool threeDecimals,
                    bool percent) {
    DrawNumberRight(canvas, x, y, value, color, threeDecimals, percent, {kSong, 11, 9}, 1);
}

void DrawNumberLarge(QPainter& canvas, int x, int y, double value, const QColor& color, bool threeDecimals,
                     bool percent) {
    DrawNumberRight(canvas, x, y, value, color, threeDecimals, percent, {kArial, 18, 14}, 0);
}

void DrawNumberSmall(QPainter& canvas, int x, int y, double value, const QColor& color, bool threeDecimals,
                     bool percent) {
    TNumberParts parts = SplitNumber(value, threeDecimals, percent);
    const QFont& big = Cached(kVerdana, 9, false);
    const QFont& small = Cached(kVerdana, 7, true);
    // The "%" ends at x whatever the width of the font standing in for 宋体 (9 with the classic one).
    const QFont& sign = Cached(kSong, 11, false);
    const QString pct = QStringLiteral("%");
    int g = percent ? WidthOf(sign, pct) + 1 : 0;
    int wd = WidthOf(small, parts.Decimals);
    canvas.setPen(PlainPen(color));
    canvas.setBrush(Qt::NoBrush);
    if (DecimalPointShown()) {
        const PointText point = WithPoint(parts, {kVerdana, 9, 7}, y);
        DrawTextAt(canvas, point.Font, x - g - point.Width, point.Top, point.Text);
    } else {
        DrawTextAt(canvas, big, x - wd - g - 1 - WidthOf(big, parts.IntegerPart), y, parts.IntegerPart);
        DrawTextAt(canvas, small, x - wd - g, y, parts.Decimals);
    }
    if (percent) DrawTextAt(canvas, sign, x - g + 1, y, pct);
}

void DrawNumberSmallLeft(QPainter& canvas, int x, int y, double value, const QColor& color,
                         bool threeDecimals, bool percent) {
    TNumberParts parts = SplitNumber(value, threeDecimals, percent);
    const QFont& big = Cached(kVerdana, 9, false);
    const QFont& small = Cached(kVerdana, 7, true);
    canvas.setPen(PlainPen(color));
    canvas.setBrush(Qt::NoBrush);
    if (DecimalPointShown()) {
        const PointText point = WithPoint(parts, {kVerdana, 9, 7}, y);
        DrawTextAt(canvas, point.Font, x, point.Top, point.Text);
        if (percent) DrawTextAt(canvas, big, x + point.Width, y, QStringLiteral("%"));
        return;
    }
    int wi = WidthOf(big, parts.IntegerPart);
    int wd = WidthOf(small, parts.Decimals);
    DrawTextAt(canvas, big, x, y, parts.IntegerPart);
    DrawTextAt(canvas, small, x + wi + 1, y, parts.Decimals);
    if (percent) DrawTextAt(canvas, big, x + wi + wd + 1, y, QStringLiteral("%"));
}

} // namespace sorvik
