/*
 * Maps between the chart's bar indexes and prices and the pixels of its price pane, taking the
 * pane, the bar spacing and the price scale from TKLineGeometry through SetGeometry before each
 * paint. It also ties figure points to bar dates: AnchorOf stores a point by its date, and IndexOf
 * maps it back once SetDates has given the new series, so a point stays on its bar when the series
 * is reloaded.
 */
#include "chartmath/KLineDrawInfo.h"

#include "chartmath/KLineGeometry.h"

#include <algorithm>
#include <cmath>

namespace sorvik {
namespace {

// Pixel positions saturate a hundred million pixels out, far beyond any screen, so that sums and
// differences of points scrolled far away stay within int.
constexpr double kFar = 1e8;

// Clamping before rounding keeps the cast to int defined even for points billions of pixels away.
int Rnd(double v) {
    return static_cast<int>(std::nearbyint(std::clamp(v, -kFar, kFar)));
}

// Day series carry YYYYMMDD, minute series MMDDHHMM (at most 12312359): the two never mix.
bool IsDayDate(uint32_t date) {
    return date >= 19000101;
}

} // namespace

// Code is set before the callback runs, so the listener already sees the new security.
void TKLineDrawInfoObj::SetCode(int32_t code) {
    Code = code;
    if (OnCodeChange) OnCodeChange();
}

void TKLineDrawInfoObj::SetDates(std::span<const uint32_t> dates) {
    Dates = dates;
    // Sortedness is checked once here so that IndexOf can choose between a binary search and a
    // linear find.
    DatesSorted = std::is_sorted(dates.begin(), dates.end());
}

void TKLineDrawInfoObj::SetGeometry(const TKLineGeometry& g) {
    PlotLeft = g.PaneLeft;
    PlotRight = g.PaneRight;
    PlotTop = g.Main.Top;
    PlotBottom = g.Main.Bottom;
    BarWidth = g.BarWidth;
    BarStep8 = g.BarPitch;
    FirstIndex = static_cast<int32_t>(g.FirstVisible);
    LastIndex = static_cast<int32_t>(g.LastVisible);
    MinPrice = static_cast<float>(g.PriceMin);
    MaxPrice = static_cast<float>(g.PriceMax);
}

int TKLineDrawInfoObj::IndexToX(int32_t i) const {
    // Example: BarWidth 7, PlotLeft 10, BarStep8 64, FirstIndex 100 and i 102 give 3 + 10 + 2 * 64
    // / 8 + 1 = 30. The step is multiplied before dividing by 8, so fractional pitches add up
    // instead of being lost per bar.
    const int64_t x = BarWidth / 2 + PlotLeft + (int64_t{i} - FirstIndex) * BarStep8 / 8 + 1;
    return Rnd(static_cast<double>(x));
}

int32_t TKLineDrawInfoObj::XToIndex(int x) const {
    if (BarStep8 <= 0) return FirstIndex;
    // This inverts IndexToX without the half bar. With the numbers above, x 30 gives 19 * 8 / 64 +
    // 100 = 102, since the division truncates toward zero.
    const int64_t index = (int64_t{x} - PlotLeft - 1) * 8 / BarStep8 + FirstIndex;
    return static_cast<int32_t>(std::clamp<int64_t>(index, INT32_MIN, INT32_MAX));
}

int TKLineDrawInfoObj::PriceToY(float p) const {
    if (!PriceScaleValid()) return PlotBottom;
    const double h = PlotBottom - PlotTop;
    const double max = MaxPrice, min = MinPrice;
    // Linear in p: with MaxPrice 20, MinPrice 10 and a pane from row 0 to 100, price 15 gives
    // (2000 - 1500) / 10 = 50. MaxPrice lands on PlotTop and MinPrice on PlotBottom.
    return PlotTop + Rnd((max * h - h * p) / (max - min));
}

float TKLineDrawInfoObj::YToPrice(int y) const {
    const double h = PlotBottom - PlotTop;
    if (h <= 0) return 0;
    const double max = MaxPrice, min = MinPrice;
    return static_cast<float>((h * max - (y - PlotTop) * (max - min)) / h);
}

std::optional<TScreenSegment> TKLineDrawInfoObj::ClipLine(int x1, int y1, int x2, int y2) const {
    if ((x1 > PlotRight && x2 > PlotRight) || (x1 < PlotLeft && x2 < PlotLeft) ||
        (y1 > PlotBottom && y2 > PlotBottom) || (y1 < PlotTop && y2 < PlotTop))
        return std::nullopt;
    // The added 0.01 keeps a vertical segment from dividing by zero; its slope then comes out very
    // large instead.
    const float k = static_cast<float>((y2 - y1) / (x2 - x1 + 0.01));
    // Whatever is left to cut vertically has y1 != y2, so k is not zero where it divides.
    if (x1 > PlotRight) {
        y1 = Rnd((PlotRight - x1) * static_cast<double>(k) + y1);
        x1 = PlotRight;
    }
    if (x1 < PlotLeft) {
        y1 = Rnd(k * static_cast<double>(PlotLeft - x1) + y1);
        x1 = PlotLeft;
    }
    if (x2 > PlotRight) {
        y2 = Rnd(k * static_cast<double>(PlotRight - x1) + y1);
        x2 = PlotRight;
    }
    if (x2 < PlotLeft) {
        y2 = Rnd(y1 + k * static_cast<double>(PlotLeft - x1));
        x2 = PlotLeft;
    }
    if (y1 > PlotBottom && k != 0) {
        x1 = Rnd((PlotBottom - y1) / static_cast<double>(k) + x1);
        y1 = PlotBottom;
    }
    if (y1 < PlotTop && k != 0) {
        x1 = Rnd((PlotTop - y1) / static_cast<double>(k) + x1);
        y1 = PlotTop;
    }
    if (y2 < PlotTop && k != 0) {
        x2 = Rnd((PlotTop - y1) / static_cast<double>(k) + x1);
        y2 = PlotTop;
    }
    if (y2 > PlotBottom && k != 0) {
        x2 = Rnd(x1 + (PlotBottom - y1) / static_cast<double>(k));
        y2 = PlotBottom;
    }
    return TScreenSegment{x1, y1, x2, y2};
}

TBarAnchor TKLineDrawInfoObj::AnchorOf(int32_t index) const {
    if (Dates.empty()) return {0, 0};
    const int32_t last = static_cast<int32_t>(Dates.size()) - 1;
    const int32_t bar = std::clamp(index, 0, last);
    // Example: with 10 dates, index 12 keeps the last date and offset 3, and index -2 keeps the
    // first date and offset -2.
    return {Dates[static_cast<std::size_t>(bar)], index - bar};
}

int32_t TKLineDrawInfoObj::IndexOf(const TBarAnchor& anchor, int32_t fallback) const {
    if (anchor.Date == 0 || Dates.empty() || IsDayDate(anchor.Date) != IsDayDate(Dates.front()))
        return fallback;
    std::size_t bar = 0;
    if (DatesSorted) {
        bar = static_cast<std::size_t>(std::lower_bound(Dates.begin(), Dates.end(), anchor.Date) -
                                       Dates.begin());
        // A date later than every bar gets the end position from lower_bound; it is pulled back to
        // the last bar.
        bar = std::min(bar, Dates.size() - 1);
    } else {
        const auto found = std::find(Dates.begin(), Dates.end(), anchor.Date);
        if (found == Dates.end()) return fallback;
        bar = static_cast<std::size_t>(found - Dates.begin());
    }
    // Adding the offset puts a point that lay beyond either end of the series back beyond it by
    // the same number of bars.
    return static_cast<int32_t>(bar) + anchor.Offset;
}

} // namespace sorvik
