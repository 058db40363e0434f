#pragma once
// The K-line chart of one stock or index: price bars (candles, American bars or a close line) with seven
// averages, ex-rights marks, the index overlay and the chip distribution; volume bars with their averages;
// the current indicator with its value axis; a date axis. On top of it the user's navigation: zoom,
// scrolling, the cursor and cross cursor with the floating data box, dragging the chart, the box and the
// pane dividers, and the request for older history. The chart math lives in TKLineGeometry and in the
// graph's non-painting operations so the keys, the mouse, the hit tests and the drawing tools work on the
// same numbers the painting uses.
#include "analysis/KLine.h"
#include "analysis/TechExtension.h"
#include "analysis/TechParam.h"
#include "chartmath/KLineDrawInfo.h"
#include "chartmath/KLineGeometry.h"
#include "charts/BaseGraph.h"
#include "charts/DrawCenter.h"
#include "ui/PixelCanvas.h"
#include "ui/VirtualKey.h"

#include <QImage>
#include <QLine>
#include <QPoint>
#include <QRect>
#include <QString>

#include <array>
#include <memory>
#include <vector>

namespace sorvik {

// What the data box shows for one bar.
struct TDataBoxValues {
    uint32_t Date = 0;
    QString DateText;
    float Open = 0, High = 0, Low = 0, Close = 0;
    double Volume = 0;
    double Amount = 0; // already divided by 100, as shown
    double PrevClose = 0;
    double ChangePercent = 0, AmplitudePercent = 0, TurnoverPercent = 0;
    bool Rising = false;
};

// A date-axis mark: the bar it stands under and its label.
struct TDateMark {
    int64_t Bar = 0;
    QString Label;
};

class THistoryGraph : public TBaseGraph {
public:
    enum TLayout : int { kKVT = 0, kKV = 1, kK = 2, kKT = 3, kT = 4 };
    enum TBarKind : int { kCandles = 0, kAmerican = 1, kCloseLine = 2 };
    // PointerState values.
    enum TPointer : int { kDragDataBox = 0, kDragDivider = 2, kDragChart = 3, kIdle = 4 };
    static constexpr int kDataBoxWidth = 105, kDataBoxHeight = 160;
    static constexpr int32_t kNoCursorDate = 20100101;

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
    // The store's record of name changed: what it drives is recomputed over the shown series, the rest
    // (adjustment, period, averages) is kept. "VMA" the volume averages, the shown indicator its lines;
    // an empty name both.
    void ParamChanged(const std::string& name);
    void SetMAGroup(int n);
    void SetPeriod(uint8_t kind);
    void SetLayout(int layout);
    void SetBarKind(int kind) { BarKind = kind; }
    void SetShowChips(bool on) { ShowChips = on; }
    void SetMarketOverlay(bool on) { ShowMarketOverlay = on; }
    void SetAutoAdjust(bool on) { AutoAdjust = on; }
    void SetAdjustMode(uint8_t mode);
    void SetPartialAdjustDate(int32_t date);

    // Keys. shift: the keyboard state; Ctrl steps a tenth of the visible bars plus one.
    void StepLeft(TShiftState shift);
    void StepRight(TShiftState shift);
    void ZoomIn();
    void ZoomOut();
    // The mouse wheel: steps zoom levels (positive = in) keeping the bar under x under it, where the series
    // leaves room; outside the plot it zooms like the keys.
    void ZoomAt(int x, int steps);
    // Shift+wheel: moves the window by steps times a tenth of the visible bars (positive = older bars).
    void ScrollBy(int steps);
    void KeyEnd();
    void KeyHome();

    void SetCrossCursor(bool on);
    void HideCursor() { CursorOn = false; }
    // Cross cursor, cursor and market overlay off (the holder clears the drawings).
    void ResetModes();
    bool CursorShown() const { return CursorOn || CrossCursor; }

    // Hit tests of the holder (pointer shapes, double-clicks), on the geometry of the last paint.
    bool HitDataBox(int x, int y) const;
    bool HitDivider(int x, int y) const;
    // "MA" + group over the main pane's legend, "VMA" over the volume pane's, the indicator's name.
    bool HitLegend(int x, int y, std::string& name) const;
    // The stock's ex-rights event under a marker at the top of the main pane.
    bool HitMarker(int x, int y, int& eventIndex) const;
    // The divider at (x, y): 0 main/volume (or main/indicator), 1 volume/indicator, -1 none.
    int DividerAt(int x, int y) const;

    // The data box's rectangle (frame only, without the shadow), placed by the rules on DataBoxPos.
    QRect DataBoxRect() const;
    // The data box's numbers for bar i of the shown series.
    TDataBoxValues DataBoxValues(int64_t i) const;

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
    // The cursor bar's date, so the cursor stays on its day when the series reloads.
    int32_t CursorDate = kNoCursorDate;
    float CrossPrice = 0;
    QPoint MousePos{-1, -1}; // last mouse position
    int64_t DragAnchor = 0;
    int PointerState = kIdle;
    int DividerDragged = 0;
    QPoint DataBoxPos{2000, 2000};
    double ChipAbove = 0, ChipBelow = 0;
    // Set with the window: more history should be asked for (the holder turns it into a request).
    bool NeedHistory = false;

    // The user's figures: painted last on the main pane; while a tool is active the mouse goes to them.
    TKLineDrawInfoObj DrawInfo;
    TDrawCenter DrawCenter{&DrawInfo};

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
    // The lines of an indicator the store's extension computes, each as its style says.
    void PaintExtensionLines(const TTechValue& lines, const std::vector<TTechLineStyle>& styles);
    void PaintSticks(const PFloatArray& values, int64_t start, bool volumeLike);
    // Line k's colour: its own hint or the pane's colour of its position.
    QColor TechLineColor(std::size_t k, const std::vector<TTechLineStyle>& styles) const;
    // Styles of the shown indicator when the store's extension computes it; empty for a built-in one.
    std::vector<TTechLineStyle> ExtensionStyles() const;
    void PaintTechBars(const PFloatArray& open, const PFloatArray& high, const PFloatArray& low,
                       const PFloatArray& close, bool american);
    // Bar pieces batched into upRects_ / downRects_, drawn by FlushBars.
    void AddCandle(int x, int yh, int yl, int yo, int yc, bool up);
    void AddAmericanBar(int x, int yh, int yl, int yc);
    void FlushBars(bool american);
    // Fills rects in color without an outline; leaves no pen and no brush.
    void FillRects(const std::vector<QRect>& rects, const QColor& color);
    // Draws points_ as a connected line with the current pen.
    void StrokePoints();
    void PaintLegends();
    void PaintMarketOverlay();
    void PaintChips();
    void PaintExRights();
    void PaintMarkedDate();
    // The dotted line that shows where a dragged pane divider will land.
    void PaintDividerMark();
    void PaintCursor();
    void PaintCrossPrice(int cursorX);
    void PaintDataBox();
    void PaintDataBoxFrame();

    int64_t BarCount() const;
    // The window for ScrollOffset on the laid-out panes, with NeedHistory; keeps the cursor inside.
    void ComputeWindow();
    // Puts the cursor on the first bar dated CursorDate or later, when that date lies in the series.
    void SyncCursorToDate();
    void SetCursorBar(int64_t i);
    void Step(int64_t delta);
    void DragDivider(int y);

    // Writes the frame's lines and fills straight into the image; set while Paint runs, which every
    // drawing step below it is called from.
    TPixelCanvas* pixels_ = nullptr;
    // Buffers kept between paints so a frame allocates nothing.
    std::vector<QRect> upRects_, downRects_;
    std::vector<QLine> lines_;
    std::vector<QPoint> points_;
    TIndexData marketRec_;
    // Where the kept records were copied from and the generations they had then.
    struct TCopyStamp {
        const TMarketSource* Source = nullptr;
        int32_t Code = 0;
        uint8_t Period = 0;
        uint64_t Generation = 0;
        uint64_t MarketGeneration = 0;
        bool operator==(const TCopyStamp&) const = default;
    };
    TCopyStamp copied_;
    bool dirty_ = true;
    bool reloaded_ = false; // the last load gave the K-line a new series
    // The data box without its numbers at the canvas's device-pixel ratio, and the colours it was drawn in.
    QImage dataBoxFrame_;
    std::array<QColor, 6> dataBoxColors_;
};

} // namespace sorvik
