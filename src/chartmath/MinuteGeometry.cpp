/*
 * Maps the intraday chart's 242 minute slots across the plot after a 62-pixel left margin. Prices
 * go onto a scale where TopPrice - PrevClose spans a third of the plot height.
 */
#include "chartmath/MinuteGeometry.h"

#include <algorithm>
#include <cmath>

namespace sorvik {

namespace {
int Rnd(double v) {
    return static_cast<int>(std::nearbyint(v));
}
} // namespace

int TMinuteGeometry::MinuteX(int minute) const {
    return Rnd(Left + 62 + static_cast<double>(PlotWidth()) * minute / 242.0);
}

int TMinuteGeometry::PriceY(float price) const {
    const int g = PlotHeight();
    const int h3 = g / 3;
    const double span = static_cast<double>(TopPrice) - PrevClose;
    int y = Top + 20 + h3;
    // PrevClose sits a third of the plot below Top + 20, and prices above it rise from there. The
    // clamp keeps y within the pane.
    if (span != 0) y = Rnd(Top + 20 + h3 - (static_cast<double>(price) - PrevClose) * (g / 3.0) / span);
    return std::clamp(y, Top + 21, std::max(Top + 21, Bottom - 16 - h3));
}

int TMinuteGeometry::MinuteAt(int x) const {
    const int w = PlotWidth();
    return w > 0 ? (x - (Left + 62)) * 242 / w : 0;
}

int TMinuteGeometry::CursorX(int index) const {
    return Left + 62 + (PlotWidth() * index) / 241;
}

} // namespace sorvik
