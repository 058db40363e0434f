#include "charts/BaseGraph.h"

namespace sorvik {

TBaseGraph::TBaseGraph(QPainter* canvas, int32_t code) : Canvas(canvas), Code(code) {
    Colors = TColorTheme::Acquire()->Colors();
}

void TBaseGraph::SetBounds(const QRect& rect) {
    Bounds = rect;
    // Classic rectangle edges: right and bottom lie just outside the area.
    Left = rect.left();
    Top = rect.top();
    Right = rect.left() + rect.width();
    Bottom = rect.top() + rect.height();
}

void TBaseGraph::SetCode(int32_t code) {
    PreviousCode = Code;
    Code = code;
    LoadData();
}

bool TBaseGraph::ThreeDecimals() const {
    return !IsIndexCode(Code) && StockRec.ThreeDecimals != 0;
}

} // namespace sorvik
