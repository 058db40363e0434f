#pragma once
// The common part of the drawing objects of the K-line chart: one object per figure kind holds, per
// security, the list of that kind's figures. Figures are painted exclusive-or onto the chart's picture,
// so painting one a second time takes it away again: the rubber band, moving and the selection
// highlight work without repainting the chart.
#include "chartmath/DrawFigures.h"

#include <QImage>
#include <QLine>
#include <QRect>
#include <QPainter>

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace sorvik {

class TBaseDrawObject {
public:
    explicit TBaseDrawObject(TKLineDrawInfoObj* drawInfo) : DrawInfo(drawInfo) {}
    virtual ~TBaseDrawObject() = default;
    TBaseDrawObject(const TBaseDrawObject&) = delete;
    TBaseDrawObject& operator=(const TBaseDrawObject&) = delete;

    // The Code of Stocks[i], -1 past the end.
    virtual int32_t CodeAt(int i) const = 0;
    virtual int StockCount() const = 0;
    // Tests the current security's figures in list order; the first hit sets HitIndex and Mode.
    virtual std::string_view HitTest(int x, int y) = 0;
    virtual void MoveBy(int i, int dx, int dy) = 0;
    // Moves one defining point (Mode 2, 3 or 4) of figure i; figures without points ignore it.
    virtual void MoveHandle(int i, int x, TDrawHit mode, int y) = 0;
    // Paints figure i exclusive-or; with handles (text: underlined) when it is the selected one.
    virtual void DrawItem(int i) = 0;
    void DrawAll();
    // Erases the selected figure from the picture and from the list.
    virtual void DeleteSelected() = 0;
    virtual void ClearAll() = 0;
    // The cached X fields of figure HitIndex from its Index fields.
    virtual void SyncX() = 0;
    virtual void BeginCreate(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) = 0;
    virtual void DragCreate(Qt::KeyboardModifiers shift, int x, int y) = 0;
    virtual void EndCreate(int x, int y) = 0;
    // The current security's figures back on the bars of their dates after the series changed.
    virtual void FollowDates() = 0;
    // Figures of the current security.
    virtual int ItemCount() const = 0;

    // The first i with CodeAt(i) == code, -1 when there is none.
    int FindStock(int32_t code) const;
    // Drops the selection, taking the highlight off the picture.
    void Unselect();

    // The painter of the chart's picture, set by the draw center for each operation.
    QPainter* Canvas = nullptr;
    int HitIndex = -1;
    int SelIndex = -1;
    int StockIndex = -1;
    TKLineDrawInfoObj* DrawInfo;
    TDrawHit Mode = TDrawHit::None;

protected:
    // Segments and handles of a figure with the figure pen (not-exclusive-or, blue; olive inner lines).
    void PaintSegments(std::span<const TFigureSegment> segments, std::span<const TScreenPoint> handles);
    // Draws a picture onto the canvas exclusive-or at (x, y).
    void XorImage(int x, int y, const QImage& picture);
    void DrawLevelLabel(std::string_view text, int y);

    std::vector<TFigureSegment> segments_;
    std::vector<TScreenPoint> handles_;

private:
    std::vector<QLine> lines_;
    std::vector<QRect> rects_;
    // The level labels as pictures, made once: the labels are a handful of fixed texts.
    std::vector<std::pair<std::string_view, QImage>> labels_;
};

} // namespace sorvik
