#pragma once
// The drawing objects of the figures made of straight segments: lines, golden sections, channels and
// Gann fans. Creating follows the mouse: the figure starts at the mouse-down point, its second point
// (golden section: its end level) follows the drag as a rubber band, and a click without movement
// leaves nothing.
#include "charts/DrawObjectList.h"

namespace sorvik {

template <typename F> class TFigureDrawObject : public TDrawObjectList<F> {
public:
    using TDrawObjectList<F>::TDrawObjectList;

    void MoveHandle(int i, int x, TDrawHit mode, int y) override;
    void DrawItem(int i) override;
    void BeginCreate(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;
    void DragCreate(Qt::KeyboardModifiers shift, int x, int y) override;
    void EndCreate(int x, int y) override;
};

extern template class TFigureDrawObject<TLineFigure>;
extern template class TFigureDrawObject<TGoldFigure>;
extern template class TFigureDrawObject<TChannelFigure>;
extern template class TFigureDrawObject<TGanFigure>;

using TDrawLineObj = TFigureDrawObject<TLineFigure>;
using TDrawGoldLineObj = TFigureDrawObject<TGoldFigure>;
using TDrawPLineObj = TFigureDrawObject<TChannelFigure>;
using TDrawGanLineObj = TFigureDrawObject<TGanFigure>;

} // namespace sorvik
