#pragma once
// The coordinate bridge between the K-line chart and the figures drawn on it: bar index and price to
// pixels and back, clipping to the price pane, and the bar dates the figures' points are anchored to.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace sorvik {

class TKLineGeometry;

// A bar position kept by its date: the date of the nearest bar of the series and how many bars the
// point lies beyond it (non-zero only for points left of the first or right of the last bar).
struct TBarAnchor {
    uint32_t Date = 0; // 0: no date known, the index stands as it is
    int32_t Offset = 0;
};

struct TScreenPoint {
    int X = 0;
    int Y = 0;
};

struct TScreenSegment {
    int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

// Filled by the K-line graph before each paint; the figures map their points through it.
class TKLineDrawInfoObj {
public:
    int32_t Code = 0;
    int32_t PlotLeft = 0, PlotTop = 0, PlotRight = 0, PlotBottom = 0;
    int32_t BarWidth = 0;
    int32_t BarStep8 = 8; // distance between bars in eighths of a pixel
    int32_t LastIndex = -1, FirstIndex = 0;
    float MinPrice = 0, MaxPrice = 0;
    // Dates of the bars shown (borrowed from the series, YYYYMMDD or MMDDHHMM), index i for bar i;
    // set through SetDates whenever the series changes.
    std::span<const uint32_t> Dates;
    bool DatesSorted = true;
    std::function<void()> OnCodeChange;

    void SetCode(int32_t code);
    void SetDates(std::span<const uint32_t> dates);
    // Takes the main pane, the bar spacing, the visible window and the price scale of the chart.
    void SetGeometry(const TKLineGeometry& g);

    int IndexToX(int32_t i) const;
    int32_t XToIndex(int x) const;
    // Without a price range (MaxPrice <= MinPrice) nothing is drawn; PriceToY then answers PlotBottom.
    bool PriceScaleValid() const { return MaxPrice > MinPrice; }
    int PriceToY(float p) const;
    float YToPrice(int y) const;
    bool InPlot(int x, int y) const { return PlotLeft < x && x < PlotRight && PlotTop < y && y < PlotBottom; }
    // The segment cut at the edges of the plot, the second point recomputed from the clipped first;
    // nothing when both ends lie beyond the same edge.
    std::optional<TScreenSegment> ClipLine(int x1, int y1, int x2, int y2) const;

    // The anchor of bar index i in Dates.
    TBarAnchor AnchorOf(int32_t index) const;
    // The index of the bar holding the anchor's date in Dates: the bar of that date or the first later
    // one (a week or month bar carries its last day). The fallback stands when the anchor has no date,
    // the series is empty, its dates are of the other kind (days against minutes) or the date is absent
    // from an unordered series.
    int32_t IndexOf(const TBarAnchor& anchor, int32_t fallback) const;
};

} // namespace sorvik
