/*
 * Creates, draws and reshapes the four kinds of segment figures by passing each to free functions
 * chosen by overload on its type. A figure is drawn exclusive-or, so drawing the same state twice
 * removes it; that is why DragCreate and EndCreate draw the last figure before changing or
 * dropping it.
 */
#include "charts/FigureDrawObject.h"

namespace sorvik {
namespace {

// The golden section lives on prices only: the mouse's x plays no part.
TLineFigure Start(const TKLineDrawInfoObj& info, TLineFigure*, int x, int y) {
    return NewLine(info, x, y);
}
TGanFigure Start(const TKLineDrawInfoObj& info, TGanFigure*, int x, int y) {
    return NewGan(info, x, y);
}
TChannelFigure Start(const TKLineDrawInfoObj& info, TChannelFigure*, int x, int y) {
    return NewChannel(info, x, y);
}
TGoldFigure Start(const TKLineDrawInfoObj& info, TGoldFigure*, int, int y) {
    return NewGold(info, y);
}

bool Unmoved(const TKLineDrawInfoObj& info, const TLineFigure& f, int x, int y) {
    return ClickOnly(info, f, x, y);
}
bool Unmoved(const TKLineDrawInfoObj& info, const TChannelFigure& f, int x, int y) {
    return ClickOnly(info, f, x, y);
}
bool Unmoved(const TKLineDrawInfoObj& info, const TGoldFigure& f, int, int y) {
    return ClickOnly(info, f, y);
}

void MovePoint(const TKLineDrawInfoObj& info, TLineFigure& f, TDrawHit mode, int x, int y) {
    MoveHandle(info, f, mode, x, y);
}
void MovePoint(const TKLineDrawInfoObj& info, TChannelFigure& f, TDrawHit mode, int x, int y) {
    MoveHandle(info, f, mode, x, y);
}
void MovePoint(const TKLineDrawInfoObj& info, TGoldFigure& f, TDrawHit mode, int, int y) {
    MoveHandle(info, f, mode, y);
}

} // namespace

template <typename F> void TFigureDrawObject<F>::MoveHandle(int i, int x, TDrawHit mode, int y) {
    // The override takes x before the mode and y after it; MovePoint wants mode, x, y.
    if (i >= 0 && i < this->ItemCount()) MovePoint(*this->DrawInfo, this->Item(i), mode, x, y);
}

template <typename F> void TFigureDrawObject<F>::DrawItem(int i) {
    if (i < 0 || i >= this->ItemCount()) return;
    const F& f = this->Item(i);
    // The member buffers are refilled for each figure drawn.
    this->segments_.clear();
    this->handles_.clear();
    AppendSegments(*this->DrawInfo, f, this->segments_);
    // Handles appear only on the selected figure, and only while the price scale is valid.
    if (i == this->SelIndex && this->DrawInfo->PriceScaleValid()) AppendHandles(*this->DrawInfo, f, this->handles_);
    this->PaintSegments(this->segments_, this->handles_);
}

template <typename F>
void TFigureDrawObject<F>::BeginCreate(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
    F* kind = nullptr;
    // The null pointer of type F only picks the Start overload.
    this->CurrentItems().push_back(Start(*this->DrawInfo, kind, x, y));
    // Shown from the start, so the first drag step's erase takes exactly this picture away.
    this->DrawItem(this->ItemCount() - 1);
}

template <typename F> void TFigureDrawObject<F>::DragCreate(Qt::KeyboardModifiers, int x, int y) {
    const int last = this->ItemCount() - 1;
    if (last < 0) return;
    // Drag works on a copy; when it reports no change nothing is drawn, otherwise the old picture
    // is erased, the copy stored and drawn.
    F moved = this->Item(last);
    if (!Drag(*this->DrawInfo, moved, x, y)) return;
    this->DrawItem(last);
    this->Item(last) = moved;
    this->DrawItem(last);
}

template <typename F> void TFigureDrawObject<F>::EndCreate(int x, int y) {
    const int last = this->ItemCount() - 1;
    if (last < 0) return;
    // A figure that was dragged stays as made.
    if (!Unmoved(*this->DrawInfo, this->Item(last), x, y)) return;
    // A click without a drag drew nothing visible but the start; take that off the picture too.
    this->DrawItem(last);
    this->CurrentItems().pop_back();
}

// Explicit instantiations matching the extern declarations in the header.
template class TFigureDrawObject<TLineFigure>;
template class TFigureDrawObject<TGoldFigure>;
template class TFigureDrawObject<TChannelFigure>;
template class TFigureDrawObject<TGanFigure>;

} // namespace sorvik
