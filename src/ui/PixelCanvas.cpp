#include "ui/PixelCanvas.h"

#include "ui/DrawUtils.h"

#include <QPaintEngine>
#include <QRegion>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace sorvik {

TPixelCanvas::TPixelCanvas(QPainter& painter) : painter_(painter) {
    QPaintDevice* device = painter.device();
    const QPaintEngine* engine = painter.paintEngine();
    if (!device || !engine || device->devType() != QInternal::Image || engine->paintDevice() != device) return;
    auto* image = static_cast<QImage*>(device);
    if (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied) return;
    if (!MapsPixelsOneToOne(painter, QColor(Qt::black))) return;
    const QTransform& t = painter.deviceTransform();
    dx_ = static_cast<int>(t.dx());
    dy_ = static_cast<int>(t.dy());
    device_ = image->rect();
    clip_ = device_;
    if (painter.hasClipping()) {
        const QRegion region = painter.clipRegion();
        if (region.rectCount() > 1) return;
        clip_ &= region.boundingRect().translated(dx_, dy_);
    }
    // The engine took the image's buffer when painting began; a non-const access now could detach the image
    // from it.
    pixels_ = reinterpret_cast<uint32_t*>(const_cast<uchar*>(image->constBits()));
    stride_ = image->bytesPerLine() / 4;
}

bool TPixelCanvas::OpaqueRgb(const QColor& color, uint32_t& argb) {
    if (color.spec() == QColor::ExtendedRgb) return false;
    const QRgba64 rgba = color.rgba64();
    if (!rgba.isOpaque()) return false;
    argb = rgba.toArgb32();
    return true;
}

// The engine first clips a line to a band of a pixel or two around the device, which moves the ends of a
// line reaching further; such batches stay with it.
bool TPixelCanvas::Reaches(const QLine& line) const {
    auto inside = [this](int x, int y) {
        return x >= device_.left() - 1 && x <= device_.right() + 2 && y >= device_.top() - 1 &&
               y <= device_.bottom() + 2;
    };
    return inside(line.x1() + dx_, line.y1() + dy_) && inside(line.x2() + dx_, line.y2() + dy_);
}

void TPixelCanvas::DrawLines(const QLine* lines, int count) {
    const QPen& pen = painter_.pen();
    uint32_t argb = 0;
    const bool direct = pixels_ && count > 0 && pen.style() == Qt::SolidLine &&
                        pen.brush().style() == Qt::SolidPattern && (pen.widthF() == 0 || pen.widthF() == 1) &&
                        OpaqueRgb(pen.color(), argb) &&
                        std::all_of(lines, lines + count, [this](const QLine& l) { return Reaches(l); });
    if (!direct) {
        painter_.drawLines(lines, count);
        return;
    }
    ink_ = argb;
    // Square and round caps reach half a pixel past both ends, which takes in the end pixels.
    const bool caps = pen.capStyle() != Qt::FlatCap;
    TDirection last = kNone;
    for (int i = 0; i < count; ++i) {
        const QLine& l = lines[i];
        Segment(l.x1() + dx_, l.y1() + dy_, l.x2() + dx_, l.y2() + dy_, caps, last);
    }
}

// The engine's aliased stroke of one segment: ends in 26.6 fixed point, one pixel per step along the longer
// axis, the other coordinate advanced in 16.16 from half a step in. Without caps a segment leaves out its
// far end, and takes it in where it turns back along the axis the segment before ran on.
void TPixelCanvas::Segment(int x1, int y1, int x2, int y2, bool caps, TDirection& last) {
    if (x1 == x2 && y1 == y2) {
        Plot(x1, y1);
        return;
    }
    const bool vertical = std::abs(x2 - x1) < std::abs(y2 - y1);
    // Major (stepped) and minor coordinates of both ends.
    int m1 = (vertical ? y1 : x1) * 64, m2 = (vertical ? y2 : x2) * 64;
    int n1 = (vertical ? x1 : y1) * 64, n2 = (vertical ? x2 : y2) * 64;
    TDirection dir = vertical ? kDown : kRight;
    bool begin = caps, end = caps, swapped = false;
    if (m1 > m2) {
        std::swap(m1, m2);
        std::swap(n1, n2);
        std::swap(begin, end);
        dir = vertical ? kUp : kLeft;
        swapped = true;
    }
    const int64_t inc = static_cast<int64_t>(n2 - n1) * 65536 / (m2 - m1);
    int64_t n = static_cast<int64_t>(n1) * 1024;
    if ((last ^ (vertical ? kVertical : kHorizontal)) == dir) (swapped ? end : begin) = true;
    if (begin) {
        m1 -= 32;
        n -= inc >> 1;
    }
    if (end) m2 += 32;
    int m = (m1 + 32) >> 6;
    const int stop = (m2 + 32) >> 6;
    if (m == stop) return;
    n += (m * 64 + (inc > 0 ? 32 : 0) - m1) * inc >> 6;
    last = dir;
    if (vertical) {
        for (; m < stop; ++m, n += inc) Plot(static_cast<int>(n >> 16), m);
    } else {
        for (; m < stop; ++m, n += inc) Plot(m, static_cast<int>(n >> 16));
    }
}

void TPixelCanvas::DrawRects(const QRect* rects, int count) {
    const QBrush& brush = painter_.brush();
    uint32_t argb = 0;
    if (!pixels_ || painter_.pen().style() != Qt::NoPen || brush.style() != Qt::SolidPattern ||
        !OpaqueRgb(brush.color(), argb)) {
        painter_.drawRects(rects, count);
        return;
    }
    if (StandOnOneLine(rects, count)) {
        FillColumns(rects, count, argb);
        return;
    }
    for (int i = 0; i < count; ++i) {
        const QRect r = rects[i].normalized().translated(dx_, dy_) & clip_;
        if (r.isEmpty()) continue;
        uint32_t* row = pixels_ + static_cast<std::ptrdiff_t>(r.top()) * stride_ + r.left();
        for (int y = r.top(); y <= r.bottom(); ++y, row += stride_) std::fill_n(row, r.width(), argb);
    }
}

bool TPixelCanvas::StandOnOneLine(const QRect* rects, int count) {
    if (count < kColumnsAtOnce) return false;
    const int bottom = rects[0].bottom();
    return std::all_of(rects, rects + count,
                       [bottom](const QRect& r) { return r.width() == 1 && r.height() > 0 && r.bottom() == bottom; });
}

// Columns drawn one after the other would write one pixel per row, each far from the last; going down the
// rows over all columns at once writes along each row instead, which the caches serve several times
// faster on a large image. Every column reaches the common bottom, so those started stay on to the end.
void TPixelCanvas::FillColumns(const QRect* rects, int count, uint32_t argb) {
    thread_local std::vector<TColumn> columns;
    columns.clear();
    for (int i = 0; i < count; ++i) {
        const QRect r = rects[i].translated(dx_, dy_) & clip_;
        if (!r.isEmpty()) columns.push_back({r.left(), r.top()});
    }
    if (columns.empty()) return;
    std::sort(columns.begin(), columns.end(), [](const TColumn& a, const TColumn& b) { return a.Top < b.Top; });
    const int bottom = std::min(rects[0].bottom() + dy_, clip_.bottom());
    std::size_t started = 0;
    for (int y = columns.front().Top; y <= bottom; ++y) {
        while (started < columns.size() && columns[started].Top == y) ++started;
        uint32_t* const row = pixels_ + static_cast<std::ptrdiff_t>(y) * stride_;
        for (std::size_t k = 0; k < started; ++k) row[columns[k].X] = argb;
    }
}

void TPixelCanvas::FillRects(const QRect* rects, int count, const QColor& color) {
    painter_.setPen(Qt::NoPen);
    painter_.setBrush(color);
    DrawRects(rects, count);
    painter_.setBrush(Qt::NoBrush);
}

} // namespace sorvik
