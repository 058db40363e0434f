#pragma once
// Everything inside the chart window: the price panel on the right and either the intraday chart or the
// K-line chart beside it. The holder owns the three graphs, lays them out, paints the ones shown, routes
// mouse events, keys and commands to them, chooses the mouse pointer and queues the downloads of what is
// shown. The window only forwards its events and paints; the control center drives the rest.
//
// Call Init before anything else: the graphs exist from Init on.
#include "ui/ColorTheme.h"
#include "ui/VirtualKey.h"

#include <QPainter>
#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>

class QImage;
class QObject;
class QWidget;

namespace sorvik {

class TDataCenter;
class TFigureStore;
class THistoryGraph;
class TMinuteGraph;
class TPricePanelGraph;
class TTechParam;

// Mouse pointers by the classic pointer ids the holder works with.
enum TPointerShape : int16_t {
    psDefault = 0,
    psCross = -3,
    psVSplit = -15,
    psHandPoint = -21,
    psSizeAll = -22,
};

// The pointer shape for an id; the default arrow for ids without a shape here.
Qt::CursorShape CursorShapeOf(int16_t pointer);

class TGraphHolder {
public:
    // The panel column: the panel gets the last 191 pixels, the charts end one pixel before it.
    static constexpr int kPanelWidth = 191;
    static constexpr int kChartGap = 192;
    static constexpr int kDefaultZoom = 20;

    // params: the indicator parameters of the K-line chart, the process-wide store when null.
    explicit TGraphHolder(QPainter* canvas = nullptr, const TTechParam* params = nullptr);
    ~TGraphHolder();
    TGraphHolder(const TGraphHolder&) = delete;
    TGraphHolder& operator=(const TGraphHolder&) = delete;

    void Init(int32_t code);
    void SetBounds(const QRect& rect);
    void SetPanelShown(bool on);
    void ShowCode(int32_t code);
    void SetChartKind(uint8_t kind) { ChartKind = kind; }
    void SetIndicator(const std::string& name);
    // The K-line chart recomputes what the store's record of name drives (an empty name: everything but the
    // price averages, which follow SetMAGroup).
    void ParamChanged(const std::string& name);
    // The indicator the K-line chart draws.
    const std::string& Indicator() const;
    // Paints into Canvas, which the window sets for the paint.
    void Paint();

    void RequestData();
    void RequestPanelData();
    void RequestCodeMinutes();
    void RequestMoreHistory();

    void MouseDown(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void MouseMove(QObject* sender, Qt::KeyboardModifiers shift, int x, int y);
    void MouseUp(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void DblClick(QObject* sender, int x, int y);

    void StepLeft(TShiftState shift);
    void StepRight(TShiftState shift);
    void KeyEnd();
    void KeyHome();
    void ZoomIn();
    void ZoomOut();
    // A wheel turn of `notches` (positive = away from the user) at x: the K-line chart zooms around the bar
    // under the pointer, or scrolls with Shift; the intraday chart ignores it. True when the picture changed.
    bool Wheel(int x, int notches, Qt::KeyboardModifiers shift);
    // Escape: true when nothing was cancelled.
    bool CancelTransient();
    void KeyInsert();
    void KeyDelete();

    void SetPeriod(uint8_t kind);
    void SetShowChips(bool on);
    void SetMAGroup(int n);
    void SetAutoAdjust(bool on);
    void SetAdjustMode(uint8_t mode);
    void SetPartialAdjustDate(int32_t date);
    void SetLayout(int layout);
    int Layout() const;
    void SetCrossCursor(bool on);
    void SetMarketOverlay(bool on);
    void SetBarKind(int kind);
    // The K-line chart's transient modes off; the figures are thrown away too unless kept.
    void ResetModes(bool keepDrawings = false);
    // The K-line chart back to its first zoom, showing the newest bars.
    void ResetView();
    int DrawTool() const;
    void SetDrawTool(int tool);
    void SetDrawOwner(QWidget* form);
    // The window's picture of the charts, which the drawing tools draw onto between paints.
    void SetDrawSurface(QImage* surface);
    // Whether the drawing tools changed the picture since the last call (the window then shows it).
    bool TakeDrawingsChanged();
    // Where the figures are remembered across runs; null: in memory only.
    void SetFigureStore(TFigureStore* store);
    int32_t ShownCode() const;
    void SetColors(const TColorArray& colors);

    QPainter* Canvas = nullptr;
    QRect Bounds;
    int16_t PointerShape = psDefault;
    TDataCenter* DataCenter = nullptr;
    int32_t Code = 0;
    QString Name;
    uint8_t ChartKind = 0;
    int32_t Bottom = 0, Left = 0, Top = 0, Right = 0;
    bool ShowChips = false;
    int32_t DownX = 0, DownY = 0;
    int32_t MoveX = 0, MoveY = 0;
    bool NeedsRepaint = false;
    std::unique_ptr<TPricePanelGraph> PricePanel;
    bool PanelShown = true;
    std::unique_ptr<THistoryGraph> HistoryGraph;
    std::unique_ptr<TMinuteGraph> MinuteGraph;
    uint8_t Period = 1;
    int32_t MarkerIndex = -1;
    bool MarkerHit = false;
    QString LegendName;
    bool LegendHit = false;
    bool OpenDeals = false;
    TColorArray Colors;
    // The window the text tool's editor belongs to.
    QWidget* DrawOwner = nullptr;

private:
    QString NameOf(int32_t code) const;

    // Routes to the drawing tools of the K-line chart.
    // The pointer the drawing tools choose while one is active.
    int16_t DrawToolPointer() const;
    void DrawToolDeleteSelected();
    void DrawToolClearAll();
    void DrawToolSetOwner(QWidget* form);

    const TTechParam* params_;
};

} // namespace sorvik
