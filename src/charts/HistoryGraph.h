#pragma once
// The K-line chart of one stock or index: price bars (candles, American bars or a close line) with seven
// averages, ex-rights marks, the index overlay and the chip distribution; volume bars with their averages;
// the current indicator with its value axis; a date axis. The chart math lives in TKLineGeometry so the
// navigation, cursor and drawing tools work on the same numbers the painting uses.
#include "analysis/KLine.h"
#include "analysis/TechParam.h"
#include "charts/BaseGraph.h"

#include <QLine>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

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

    // Centre x of bar i.
    int BarX(int64_t i) const;
    // The bar whose slot holds x, clamped into the window.
    int64_t BarAt(int x) const;
    int PriceY(double v) const { return ValueY(Main, PriceMax, PriceMin, v); }
    int TechY(double v) const;
    int VolumeY(double v) const;
    // The price at row y of the main pane.
    double PriceAt(int y) const;
    static int ValueY(const TPane& pane, double max, double min, double v);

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

// A date-axis mark: the bar it stands under and its label.
struct TDateMark {
    int64_t Bar = 0;
    QString Label;
};

class THistoryGraph : public TBaseGraph {
public:
    enum TLayout : int { kKVT = 0, kKV = 1, kK = 2, kKT = 3, kT = 4 };
    enum TBarKind : int { kCandles = 0, kAmerican = 1, kCloseLine = 2 };
    static constexpr int32_t kMarketIndex = 999901;

    // params: the parameter store, the process-wide one when null; engine: as for TBaseKLine.
    THistoryGraph(QPainter* canvas, int32_t code, const TTechParam* params = nullptr,
                  std::shared_ptr<ITechCalc> engine = nullptr);

    void LoadData() override;
    void Paint() override;
    bool MouseDown(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                   int y) override;
    void MouseMove(QObject* sender, Qt::KeyboardModifiers shift, int x, int y) override;
    void MouseUp(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;
    void SetTechName(const std::string& name) override { SetIndicator(name); }

    void SetIndicator(const std::string& name);
    void SetMAGroup(int n);
    void SetPeriod(uint8_t kind);
    void SetLayout(int layout);
    void SetBarKind(int kind) { BarKind = kind; }
    void SetShowChips(bool on) { ShowChips = on; }
    void SetMarketOverlay(bool on) { ShowMarketOverlay = on; }
    void SetAutoAdjust(bool on) { AutoAdjust = on; }
    void SetAdjustMode(uint8_t mode);
    void SetPartialAdjustDate(int32_t date);

    // Lays out and computes the window for the loaded series without painting.
    void UpdateView();
    // Whether bar i closes above its open (equal: the previous body's direction).
    bool BarRising(int64_t i) const;
    // The text of the title strip and of the range caption.
    QString CaptionText() const;
    QString RangeText() const;
    static QString PeriodName(uint8_t kind);
    // Side of the ex-rights triangles.
    int MarkerSize() const;

    // The date-axis marks of the visible window, newest first.
    void ComputeDateMarks();
    std::vector<TDateMark> DateMarks;
    bool DateMarksWithYear = false;

    // Index closes aligned with the visible bars; false when a visible date is missing from the index.
    bool BuildMarketOverlay();

    const TTechParam& Params;
    TBaseKLine KLine;
    TBaseKLine MarketKLine;
    uint8_t PeriodKind = TBaseKLine::kDay;
    int Layout = kKVT;
    int BarKind = kCandles;
    int MAGroup = 1;
    bool ShowChips = false;
    bool ShowMarketOverlay = false;
    bool AutoAdjust = false;
    uint8_t AdjustMode = 0;
    int32_t PartialAdjustDate = 0;
    int32_t PartialAdjustCode = 0;

    float MainShareKVT = 0.49f, VolumeShareKVT = 0.22f, MainShareKV = 0.7f, MainShareKT = 0.7f;
    int ZoomLevel = 20;
    int64_t ScrollOffset = 0;
    TKLineGeometry View;

    // Index overlay: closes per visible bar (from FirstVisible), the index base and relative extremes.
    std::vector<float> OverlayCloses;
    double OverlayBase = 0;
    double OverlayRelMax = 0, OverlayRelMin = 0;
    bool OverlayValid = false;

    // Cursor and pointer state read by the legends, the chips and the holder.
    bool CursorOn = false;
    bool CrossCursor = false;
    int64_t CursorIndex = 0;
    float CrossPrice = 0;
    double ChipAbove = 0, ChipBelow = 0;
    bool NeedHistory = false;

    // The user's drawing objects, painted last on the main pane with the chart's geometry.
    std::function<void(QPainter&, const TKLineGeometry&)> DrawingLayer;

private:
    bool IsIndex() const { return IsIndexCode(Code); }
    void LoadSeries();
    void FinishScales();
    bool TechPaneShown() const { return Layout == kKVT || Layout == kKT || Layout == kT; }
    bool VolumePaneShown() const { return Layout == kKVT || Layout == kKV; }

    void PaintFrame();
    void PaintCaption();
    void PaintRangeCaption();
    void PaintPriceAxis();
    void PaintVolumeAxis();
    void PaintDateAxis();
    void PaintBars();
    void PaintVolumeBars();
    void PaintHighLow();
    void PaintAverages();
    void PaintVolumeAverages();
    void PaintTechPane();
    void PaintTechLine(const PFloatArray& values, int64_t start, const QColor& color, bool dotted);
    void PaintZeroLine(const QColor& color);
    void PaintTechBars(const PFloatArray& open, const PFloatArray& high, const PFloatArray& low,
                       const PFloatArray& close, bool american);
    // Bar pieces batched into upRects_ / downRects_, drawn by FlushBars.
    void AddCandle(int x, int yh, int yl, int yo, int yc, bool up);
    void AddAmericanBar(int x, int yh, int yl, int yc);
    void FlushBars(bool american);
    // Draws points_ as a connected line with the current pen.
    void StrokePoints();
    void PaintLegends();
    void PaintMarketOverlay();
    void PaintChips();
    void PaintExRights();
    void PaintMarkedDate();

    // Buffers kept between paints so a frame allocates nothing.
    std::vector<QRect> upRects_, downRects_;
    std::vector<QLine> lines_;
    std::vector<QPoint> points_;
    TIndexData marketRec_;
    bool dirty_ = true;
};

} // namespace sorvik
