/*
 * Paints figures exclusive-or onto the chart picture through the painter in Canvas. Subclasses
 * turn their figures into segments and handles and call PaintSegments, which also puts each
 * segment's level label beside it. Because every paint inverts its pixels, a figure must be drawn
 * an even number of times to vanish, which Unselect and DrawAll rely on.
 */
#include "charts/BaseDrawObject.h"

#include <QFontMetrics>

#include <algorithm>

namespace sorvik {
namespace {

const QColor kFigureColor(0x00, 0x00, 0xFF);
const QColor kInnerColor(0x80, 0x80, 0x00);
const QColor kLabelColor(0xD6, 0xD3, 0xCE);
constexpr int kLabelPictureWidth = 150;
constexpr int kHandleHalf = 4;

} // namespace

void TBaseDrawObject::DrawAll() {
    // Drawing every figure of the current security once puts them on the picture; a second call
    // takes them off.
    for (int i = 0, n = ItemCount(); i < n; ++i) DrawItem(i);
}

int TBaseDrawObject::FindStock(int32_t code) const {
    for (int i = 0, n = StockCount(); i < n; ++i)
        if (CodeAt(i) == code) return i;
    return -1;
}

void TBaseDrawObject::Unselect() {
    if (SelIndex < 0) return;
    const int s = SelIndex;
    // The first draw, with SelIndex still set, erases the highlighted figure; the second draws it
    // back plain, so the order of these steps matters.
    DrawItem(s);
    SelIndex = -1;
    DrawItem(s);
}

void TBaseDrawObject::PaintSegments(std::span<const TFigureSegment> segments,
                                    std::span<const TScreenPoint> handles) {
    if (!Canvas || (segments.empty() && handles.empty())) return;
    QPainter& p = *Canvas;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    // Not-exclusive-or: a second stroke over the same pixels gives the chart back.
    p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    p.setBrush(Qt::NoBrush);
    // One call per stroke: a pen change costs far more than a line.
    for (const TStroke stroke : {TStroke::Solid, TStroke::Dashed, TStroke::Olive}) {
        // lines_ and rects_ are members, so each paint reuses their storage.
        lines_.clear();
        for (const TFigureSegment& s : segments)
            if (s.Stroke == stroke) lines_.emplace_back(s.Line.X1, s.Line.Y1, s.Line.X2, s.Line.Y2);
        if (lines_.empty()) continue;
        // Pen width 0 draws cosmetic one-pixel lines whatever the painter's transform.
        QPen pen(stroke == TStroke::Olive ? kInnerColor : kFigureColor, 0);
        pen.setStyle(stroke == TStroke::Dashed ? Qt::DashLine : Qt::SolidLine);
        p.setPen(pen);
        p.drawLines(lines_.data(), static_cast<int>(lines_.size()));
    }
    if (!handles.empty()) {
        p.setPen(QPen(kFigureColor, 0));
        rects_.clear();
        for (const TScreenPoint& h : handles)
            rects_.emplace_back(h.X - kHandleHalf, h.Y - kHandleHalf, 2 * kHandleHalf, 2 * kHandleHalf);
        p.drawRects(rects_.data(), static_cast<int>(rects_.size()));
    }
    p.restore();
    // Labels are drawn after restore, each as its own exclusive-or image.
    for (const TFigureSegment& s : segments)
        if (!s.Label.empty()) DrawLevelLabel(s.Label, s.Line.Y1);
}

void TBaseDrawObject::XorImage(int x, int y, const QImage& picture) {
    if (!Canvas) return;
    QPainter& p = *Canvas;
    p.save();
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.drawImage(x, y, picture);
    p.restore();
}

void TBaseDrawObject::DrawLevelLabel(std::string_view text, int y) {
    if (!Canvas) return;
    // The cache is keyed by the views passed in, compared by their content.
    auto cached = std::find_if(labels_.begin(), labels_.end(), [&](const auto& l) { return l.first == text; });
    if (cached == labels_.end()) {
        const QString label = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        const QFont font;
        const QFontMetrics metrics(font);
        QImage picture(std::min(metrics.horizontalAdvance(label), kLabelPictureWidth), metrics.height(),
                       QImage::Format_RGB32);
        // On a black background exclusive-or leaves the chart's pixels unchanged, so only the text
        // pixels invert and a second draw restores them.
        picture.fill(Qt::black);
        QPainter p(&picture);
        p.setFont(font);
        p.setPen(kLabelColor);
        p.drawText(picture.rect(), Qt::AlignLeft | Qt::AlignTop, label);
        p.end();
        cached = labels_.insert(labels_.end(), {text, std::move(picture)});
    }
    const QImage& picture = cached->second;
    const int width = picture.width(), height = picture.height();
    const TKLineDrawInfoObj& info = *DrawInfo;
    // The label sits at x 2 with its bottom 2 rows above y, and is drawn only when the whole
    // picture lies within the plot.
    if (info.PlotLeft <= 2 && y - height - 2 >= info.PlotTop && info.PlotRight >= width + 2 &&
        info.PlotBottom >= y - 2)
        XorImage(2, y - height - 2, picture);
}

} // namespace sorvik
