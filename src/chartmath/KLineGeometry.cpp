/*
 * Computes the chart's layout and scales in order. Layout places the panes and sets GridCount from
 * the main pane's height, and SetWindow takes the zoom level's bar width and pitch and picks the
 * visible bars. FinishPriceScale then pads the price range the caller has filled in, and
 * PriceAxisStep chooses grid steps from that range. BarAt and PriceAt turn mouse positions back
 * into a bar and a price using the same numbers.
 */
#include "chartmath/KLineGeometry.h"

#include <algorithm>
#include <cmath>

namespace sorvik {
namespace {

int Rnd(double v) {
    return static_cast<int>(std::nearbyint(v));
}

// Each level holds a width in pixels and a pitch in eighths of a pixel. Level 0 draws one-pixel
// bars a pixel apart; level 26 draws bars 40 pixels wide every 55 pixels.
constexpr TZoomStep kZoom[TKLineGeometry::kMaxZoom + 1] = {
    {1, 1},  {1, 2},  {1, 3},  {1, 4},  {1, 5},    {1, 6},    {1, 7},    {1, 8},    {1, 9},
    {2, 10}, {2, 12}, {2, 14}, {2, 16}, {2, 20},   {2, 24},   {3, 28},   {3, 32},   {3, 40},
    {5, 48}, {5, 56}, {7, 64}, {7, 80}, {11, 112}, {15, 144}, {19, 192}, {25, 280}, {40, 440}};

constexpr TAxisStep kSteps[] = {{0.001, 0.01}, {0.002, 0.01},  {0.005, 0.01}, {0.01, 0.1},   {0.02, 0.1},
                                {0.05, 0.1},   {0.1, 1},       {0.2, 1},      {0.5, 1},      {1, 10},
                                {2, 10},       {5, 10},        {10, 100},     {20, 100},     {50, 100},
                                {100, 1000},   {200, 1000},    {500, 1000},   {1000, 10000}, {2000, 10000},
                                {5000, 10000}, {10000, 100000}};
constexpr int kStepCount = static_cast<int>(sizeof kSteps / sizeof kSteps[0]);

} // namespace

TZoomStep TKLineGeometry::ZoomStep(int level) {
    return kZoom[std::clamp(level, 0, kMaxZoom)];
}

void TKLineGeometry::Layout(int left, int top, int right, int bottom, int layout, float mainShareKVT,
                            float volumeShareKVT, float mainShareKV, float mainShareKT) {
    Left = left;
    Top = top;
    Right = right;
    Bottom = bottom;
    PaneLeft = left + 2;
    PaneRight = right - 60;
    Main = Volume = Tech = TPane{};
    const int T = top, B = bottom;
    auto pane = [](int from, int to) { return TPane{true, from, to}; };
    switch (layout) {
    case 0: {
        // The three panes share the height left after the fixed margins. The main and volume panes
        // take their given shares, and the technical pane gets the rest down to 16 rows above the
        // bottom.
        const int H = B - T - 63;
        Main = pane(T + 30, T + 30 + Rnd(H * static_cast<double>(mainShareKVT)));
        const int vTop = Main.Bottom + 14;
        Volume = pane(vTop, vTop + std::max(35, Rnd(H * static_cast<double>(volumeShareKVT))));
        Tech = pane(Volume.Bottom + 14, B - 16);
        break;
    }
    case 1: {
        const int H = B - T - 49;
        Main = pane(T + 30, T + 30 + Rnd(H * static_cast<double>(mainShareKV)));
        Volume = pane(Main.Bottom + 14, B - 16);
        break;
    }
    case 2:
        Main = pane(T + 30, B - 16);
        break;
    case 3: {
        const int H = B - T - 49;
        Main = pane(T + 30, T + 30 + Rnd(H * static_cast<double>(mainShareKT)));
        Tech = pane(Main.Bottom + 14, B - 16);
        break;
    }
    default:
        Tech = pane(T + 30, B - 16);
        break;
    }
    // There is one grid line per 45 rows of the main pane, never fewer than 4: a main pane 300
    // rows high gives 6.
    GridCount = Main.Shown ? std::max(4, Main.Height() / 45) : 4;
}

void TKLineGeometry::SetWindow(int64_t count, int zoomLevel, int64_t& scrollOffset) {
    const TZoomStep z = ZoomStep(zoomLevel);
    BarWidth = z.Width;
    BarPitch = z.Pitch;
    // Example: a pane 641 pixels wide at pitch 64 fits 640 * 8 / 64 = 80 bars.
    const int64_t fit = std::max<int64_t>(0, (static_cast<int64_t>(PaneRight - PaneLeft - 1) * 8) / BarPitch);
    VisibleCount = std::min(count, fit);
    scrollOffset = std::min<int64_t>(scrollOffset, 0);
    // Scrolling only goes back in time. With 500 bars, 80 visible and offset -30, the window is
    // 390 .. 469. An offset of -1000 would start before bar 0, so it is pulled to -420, giving 0
    // .. 79.
    FirstVisible = count - VisibleCount + scrollOffset;
    if (FirstVisible < 0) {
        scrollOffset = -(count - VisibleCount);
        FirstVisible = 0;
    }
    LastVisible = count - 1 + scrollOffset;
    if (LastVisible > count - 1) {
        LastVisible = count - 1;
        scrollOffset = 0;
    }
}

int64_t TKLineGeometry::BarAt(int x) const {
    if (!WindowValid()) return 0;
    const int64_t offset = static_cast<int64_t>(x - PaneLeft - 1 - BarWidth / 2) * 8;
    const int64_t k =
        offset >= 0 ? (offset + BarPitch / 2) / BarPitch : -((-offset + BarPitch / 2) / BarPitch);
    return std::clamp(FirstVisible + k, FirstVisible, LastVisible);
}

double TKLineGeometry::PriceAt(int y) const {
    if (Main.Height() <= 0) return PriceMin;
    return PriceMin + static_cast<double>(Main.Bottom - y) * (PriceMax - PriceMin) / Main.Height();
}

void TKLineGeometry::FinishPriceScale(bool threeDecimals) {
    const double d = PriceMax - PriceMin;
    PriceMax += 0.035 * d;
    PriceMin -= 0.035 * d;
    const double tick = threeDecimals ? 0.001 : 0.01;
    // Example: 10.00 .. 10.02 pads to 9.9993 .. 10.0207. Four grid steps of 0.00535 fall below a
    // 0.01 tick, so PriceMin drops to 10.0207 - 0.04 = 9.9807.
    if ((PriceMax - PriceMin) / GridCount < tick) PriceMin = PriceMax - GridCount * tick;
}

TAxisStep PriceAxisStep(double priceMin, double priceMax, int gridCount, int paneTop, int paneBottom) {
    const double step0 = (priceMax - priceMin) / std::max(1, gridCount);
    int k = 0;
    while (k < kStepCount - 1 && kSteps[k].Step < step0 * (1 - 1e-9)) ++k;
    TPane pane{true, paneTop, paneBottom};
    auto lines = [&](const TAxisStep& s) {
        int n = 0;
        const double start = std::floor(priceMin / s.Unit + 1e-9) * s.Unit;
        for (double v = start; n < 100; v += s.Step) {
            const int y = TKLineGeometry::ValueY(pane, priceMax, priceMin, v);
            if (y <= paneTop) break;
            if (y <= paneBottom - 5) ++n;
        }
        return n;
    };
    const int n = lines(kSteps[k]);
    if (n <= 3 && k > 0)
        --k;
    else if (n > 7 && k < kStepCount - 1)
        ++k;
    return kSteps[k];
}

} // namespace sorvik
