#pragma once
// One-pixel lines and filled rectangles written straight into the painter's image, pixel for pixel as the
// painter's raster engine draws the same calls. A K-line frame strokes some ten thousand short segments and
// fills thousands of one-pixel columns; the raster engine spends most of such a frame setting up each call
// (a stroker per line, a fill call per row), not on pixels. Wherever this cannot promise the engine's pixels
// (not a 32-bit image, a scaling transform, antialiasing, translucent colours, dashes, wide pens, a clip that
// is not one rectangle, a line reaching past the image), the call goes to the painter unchanged.
#include <QImage>
#include <QLine>
#include <QPainter>
#include <QRect>

#include <cstdint>

namespace sorvik {

class TPixelCanvas {
public:
    // Takes the painter's device, transform and clip as they are now: set those first and keep them while
    // the canvas is used. Pen and brush may change between calls.
    explicit TPixelCanvas(QPainter& painter);

    // As painter.drawLines with the painter's pen.
    void DrawLines(const QLine* lines, int count);
    // As painter.drawRects with the painter's pen and brush.
    void DrawRects(const QRect* rects, int count);
    // Fills rects in color without an outline; leaves the painter with no pen and no brush.
    void FillRects(const QRect* rects, int count, const QColor& color);

    // Whether the calls write the image themselves (the painter is on a 32-bit image, pixel for pixel).
    bool Direct() const { return pixels_ != nullptr; }

private:
    // The stroker's direction of the last segment drawn in a batch, as the engine tracks it.
    enum TDirection { kNone = 0, kDown = 1, kUp = 2, kRight = 4, kLeft = 8, kVertical = 3, kHorizontal = 12 };

    void Plot(int x, int y) {
        if (x >= clip_.left() && x <= clip_.right() && y >= clip_.top() && y <= clip_.bottom())
            pixels_[static_cast<std::ptrdiff_t>(y) * stride_ + x] = ink_;
    }
    bool Reaches(const QLine& line) const;
    // Whether a batch is one-pixel columns standing on one bottom row (volume bars), filled row by row.
    static constexpr int kColumnsAtOnce = 16;
    static bool StandOnOneLine(const QRect* rects, int count);
    void FillColumns(const QRect* rects, int count, uint32_t argb);
    void Segment(int x1, int y1, int x2, int y2, bool caps, TDirection& last);
    static bool OpaqueRgb(const QColor& color, uint32_t& argb);

    QPainter& painter_;
    uint32_t* pixels_ = nullptr;
    std::ptrdiff_t stride_ = 0;
    QRect device_;
    QRect clip_;
    int dx_ = 0, dy_ = 0;
    uint32_t ink_ = 0;
    struct TColumn {
        int X, Top;
    };
};

} // namespace sorvik
