#pragma once
// The numbers of a K-line chart without painting: pane layout, the visible window of bars, the value
// scales and the price axis steps. The chart paints with them; keys, the mouse, hit tests and the drawing
// tools work on the same numbers.
#include <cmath>
#include <cstdint>

namespace sorvik {

struct TZoomStep {
    int Width = 1; // bar width in pixels
    int Pitch = 8; // bar distance in eighths of a pixel
};

// One pane: rows Top .. Bottom (Bottom is the last row); absent panes have Shown false.
struct TPane {
    bool Shown = false;
    int Top = 0;
    int Bottom = 0;
    int Height() const { return Bottom - Top; }
};

// Pane layout, visible window and value scales of a K-line chart; no painting.
class TKLineGeometry {
public:
    static constexpr int kMaxZoom = 26;
    static TZoomStep ZoomStep(int level);

    // Lays the panes out in the outer rectangle (right and bottom just outside it).
    void Layout(int left, int top, int right, int bottom, int layout, float mainShareKVT,
                float volumeShareKVT, float mainShareKV, float mainShareKT);
    // Bars that fit, window from the newest bar moved by scrollOffset (pulled back into the series).
    void SetWindow(int64_t count, int zoomLevel, int64_t& scrollOffset);
    bool WindowValid() const { return VisibleCount > 0 && FirstVisible <= LastVisible; }

    // Centre x of bar i. The mappings are inline: a frame maps every visible bar a dozen times.
    int BarX(int64_t i) const {
        return PaneLeft + BarWidth / 2 + static_cast<int>((i - FirstVisible) * BarPitch / 8) + 1;
    }
    // The bar whose slot holds x, clamped into the window.
    int64_t BarAt(int x) const;
    int PriceY(double v) const { return ValueY(Main, PriceMax, PriceMin, v); }
    int TechY(double v) const {
        if (!TechMirrored) return ValueY(Tech, TechMax, TechMin, v);
        return Tech.Bottom - (ValueY(Tech, TechMax, TechMin, v) - Tech.Top);
    }
    int VolumeY(double v) const {
        if (VolumeMax <= 0) return Volume.Bottom;
        return Volume.Top + static_cast<int>(std::nearbyint(Volume.Height() * (VolumeMax - v) / VolumeMax));
    }
    // The price at row y of the main pane.
    double PriceAt(int y) const;
    static int ValueY(const TPane& pane, double max, double min, double v) {
        if (max == min) return pane.Bottom;
        return pane.Top + static_cast<int>(std::nearbyint(pane.Height() * (max - v) / (max - min)));
    }

    // Padding of the price scale, the minimum range of GridCount ticks, the fixed percent scale.
    void FinishPriceScale(bool threeDecimals);
    void FinishVolumeScale(float maxVolume) { VolumeMax = maxVolume * 1.05; }

    int PaneLeft = 0, PaneRight = 0;
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    TPane Main, Volume, Tech;
    int GridCount = 4;

    int64_t FirstVisible = 0, LastVisible = -1, VisibleCount = 0;
    int BarWidth = 7, BarPitch = 64;

    double PriceMax = 0, PriceMin = 0, VolumeMax = 0, TechMax = 0, TechMin = 0;
    bool TechMirrored = false;
};

// The price-axis steps: the step and the unit its first line is rounded down to.
struct TAxisStep {
    double Step = 0;
    double Unit = 0;
};
// The grid step for a price range over gridCount rows within a pane of paneHeight pixels.
TAxisStep PriceAxisStep(double priceMin, double priceMax, int gridCount, int paneTop, int paneBottom);

} // namespace sorvik
