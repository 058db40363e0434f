#include "shell/GridDelegate.h"

#include "platform/GbkText.h"
#include "shell/GridModel.h"
#include "ui/DrawUtils.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sorvik {

namespace {

constexpr char kDigitChars[] = "0123456789-";

int DigitSlot(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    return c == '-' ? 10 : -1;
}

} // namespace

TGridDelegate::DigitFont::DigitFont(const QFont& font, bool underline)
    : Font(font), Metrics(font), Raw(QRawFont::fromFont(font)), Underline(underline) {
    // The underline where text drawing puts it: the offset rounded up, kept inside the descent.
    const QFontMetricsF exact(font);
    const qreal offset = exact.underlinePos();
    UnderlineOffset = std::ceil(offset) + 0.5;
    if (offset <= exact.descent()) UnderlineOffset = std::min(UnderlineOffset, exact.descent() - 0.5);
    UnderlineWidth = exact.lineWidth();
    const QString chars = QString::fromLatin1(kDigitChars);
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
            std::lround(Advances[i]) != Metrics.horizontalAdvance(QLatin1Char(kDigitChars[i])))
            Usable = false;
    }
}

int TGridDelegate::DigitFont::Width(std::string_view text) const {
    qreal width = 0;
    for (char c : text) width += Advances[static_cast<std::size_t>(DigitSlot(c))];
    return static_cast<int>(std::lround(width));
}

void TGridDelegate::DigitFont::Draw(QPainter& painter, qreal x, int y, std::string_view text) const {
    if (!Usable) {
        painter.setFont(Font);
        painter.drawText(QPointF(x, y + Metrics.ascent()), QString::fromLatin1(text.data(), text.size()));
        return;
    }
    QList<quint32> glyphs;
    QList<QPointF> positions;
    glyphs.reserve(static_cast<qsizetype>(text.size()));
    positions.reserve(static_cast<qsizetype>(text.size()));
    // Positions from the run's own origin: the underline is drawn from the origin's x.
    qreal at = 0;
    for (char c : text) {
        const auto slot = static_cast<std::size_t>(DigitSlot(c));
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

TGridDelegate::TGridDelegate(const TColorArray& colors, const QFont& font, QObject* parent)
    : QAbstractItemDelegate(parent), colors_(colors), font_(font), metrics_(font), whole_(font, false),
      integer_(ClassicFont(QStringLiteral("宋体"), 11), false),
      decimals_(ClassicFont(QStringLiteral("宋体"), 9, true), true) {}

void TGridDelegate::DrawNumber(QPainter& painter, int x, int y, double value, const QColor& color) const {
    // The split of SplitNumber: ties to even, the sign on the integer part even when it rounds to 0.
    const int64_t scale = ThreeDecimals ? 1000 : 100;
    const auto n = static_cast<int64_t>(std::nearbyint(std::fabs(value) * static_cast<double>(scale)));
    char integer[32], decimals[8];
    const int integerLength = std::snprintf(integer, sizeof integer, "%s%lld", value < 0 ? "-" : "",
                                            static_cast<long long>(n / scale));
    const int decimalsLength = std::snprintf(decimals, sizeof decimals, "%0*lld", ThreeDecimals ? 3 : 2,
                                             static_cast<long long>(n % scale));
    const std::string_view integerText(integer, static_cast<std::size_t>(integerLength));
    const std::string_view decimalsText(decimals, static_cast<std::size_t>(decimalsLength));
    const int wd = decimals_.Width(decimalsText);
    painter.setPen(color);
    integer_.Draw(painter, x - wd - integer_.Width(integerText), y, integerText);
    decimals_.Draw(painter, x - wd + 1, y + 1, decimalsText);
}

void TGridDelegate::DrawWhole(QPainter& painter, int x, int y, long long value, const QColor& color) const {
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%lld", value);
    const std::string_view digits(text, static_cast<std::size_t>(length));
    painter.setPen(color);
    whole_.Draw(painter, x - whole_.Width(digits), y, digits);
}

void TGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    const auto* model = static_cast<const TGridModel*>(index.model());
    const QRect& r = option.rect;
    // The view has filled its viewport with the background colour already; only a selected row's cells
    // need a fill of their own.
    // A selected row: a fill the red and green figures stay readable on, edged in the highlight colour so
    // the row still stands out.
    if (option.state.testFlag(QStyle::State_Selected)) {
        painter->fillRect(r, ReadableHighlight(colors_));
        painter->fillRect(r.x(), r.y(), r.width(), 1, colors_[GridHighlight]);
        painter->fillRect(r.x(), r.y() + r.height() - 1, r.width(), 1, colors_[GridHighlight]);
    }

    const TGridRow* row = model->Row(index.row());
    const int column = index.column();
    const int cell = model->CellOf(column);
    if (!row || row->Empty() || cell < 0) return; // a code missing from the code table shows nothing
    const TGridModel::TCellKind kind = TGridModel::Column(column).Kind;
    const int right = r.x() + r.width(); // the far edge, one past the last pixel
    switch (kind) {
    case TGridModel::ckText:
        painter->setFont(font_);
        painter->setPen(colors_[GridText]);
        painter->drawText(r.x() + 2, r.y() + 2 + metrics_.ascent(), CellText(*row, cell));
        return;
    case TGridModel::ckPrevClose:
        DrawNumber(*painter, right - 2, r.y() + 1, row->Value(cell), colors_[GridText]);
        return;
    case TGridModel::ckPrice: {
        const double value = row->Value(cell);
        const double prevClose = row->Value(TGridModel::kPrevCloseCell);
        const QColor& color =
            value == 0 ? colors_[FlatColor]
                       : ColorOfChange(colors_, static_cast<float>(value), static_cast<float>(prevClose));
        DrawNumber(*painter, right - 2, r.y() + 1, value, color);
        return;
    }
    case TGridModel::ckChange: {
        const double value = row->Value(cell);
        DrawNumber(*painter, right - 2, r.y() + 1, value,
                   ColorOfChange(colors_, static_cast<float>(value), 0));
        return;
    }
    case TGridModel::ckWhole:
        DrawWhole(*painter, right - 2, r.y() + 2, row->Units[cell], colors_[GridNumberText]);
        return;
    }
}

int TGridDelegate::RowHeight() const {
    // Each kind of cell text from its top offset down to the bottom of its font's line, and a pixel under.
    const int tallest = std::max({2 + metrics_.height(), 1 + integer_.Metrics.height(),
                                  2 + decimals_.Metrics.height(), 2 + whole_.Metrics.height()});
    return tallest + 1;
}

QString TGridDelegate::CellText(const TGridRow& row, int cell) const {
    if (cell == 0) return QString::fromLatin1(row.CodeText().data(), static_cast<qsizetype>(row.CodeText().size()));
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
