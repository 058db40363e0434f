/*
 * Holds the price panel, minute graph and K-line graph of one chart window and routes painting,
 * downloads, mouse, keys and settings to them. ChartKind 0 selects the minute graph and 1 the
 * K-line graph; PanelShown decides whether the panel paints and takes clicks. After each mouse
 * call the window reads NeedsRepaint and PointerShape, and after a double-click OpenDeals,
 * MarkerHit and LegendHit. Init must run before the methods that use the graphs; drawing-tool
 * calls all go to the K-line graph's DrawCenter.
 */
#include "charts/GraphHolder.h"

#include "charts/HistoryGraph.h"
#include "charts/MinuteGraph.h"
#include "charts/PricePanelGraph.h"
#include "datacenter/DataCenter.h"
#include "platform/GbkText.h"
#include "ui/DrawUtils.h"

#include <algorithm>
#include <cstdlib>

namespace sorvik {

// Any code not listed gives the arrow.
Qt::CursorShape CursorShapeOf(int16_t pointer) {
    switch (pointer) {
    case psCross:
        return Qt::CrossCursor;
    case psVSplit:
        return Qt::SplitVCursor;
    case psHandPoint:
        return Qt::PointingHandCursor;
    case psSizeAll:
        return Qt::SizeAllCursor;
    default:
        return Qt::ArrowCursor;
    }
}

TGraphHolder::TGraphHolder(QPainter* canvas, const TTechParam* params)
    : Canvas(canvas), Colors(TColorTheme::Acquire()->Colors()), params_(params) {}

TGraphHolder::~TGraphHolder() = default;

// Gives an empty name without a data center or when the entry returned carries a different code;
// the fixed-width name field is converted from GBK.
QString TGraphHolder::NameOf(int32_t code) const {
    if (!DataCenter) return {};
    if (IsIndexCode(code)) {
        const TIndexEntry entry = DataCenter->IndexTable().EntryOf(code);
        if (entry.Code != code) return {};
        return QString::fromStdString(GbkToUtf8(FieldText(entry.Name, sizeof entry.Name)));
    }
    const TCodeEntry entry = DataCenter->CodeTable().EntryOf(code);
    if (entry.Code != code) return {};
    return QString::fromStdString(GbkToUtf8(FieldText(entry.Name, sizeof entry.Name)));
}

// Creates the three graphs for code, shares the data center and colours with them, and starts the
// K-line graph on MACD with chips shown.
void TGraphHolder::Init(int32_t code) {
    Code = code;
    Name = NameOf(code);
    PricePanel = std::make_unique<TPricePanelGraph>(Canvas, code);
    MinuteGraph = std::make_unique<TMinuteGraph>(Canvas, code);
    HistoryGraph = std::make_unique<THistoryGraph>(Canvas, code, params_);
    PricePanel->DataCenter = DataCenter;
    MinuteGraph->DataCenter = DataCenter;
    HistoryGraph->DataCenter = DataCenter;
    PricePanel->Colors = MinuteGraph->Colors = HistoryGraph->Colors = Colors;
    HistoryGraph->SetIndicator("MACD");
    SetShowChips(true);
}

void TGraphHolder::SetBounds(const QRect& rect) {
    Bounds = rect;
    Left = rect.left();
    Top = rect.top();
    Right = rect.left() + rect.width();
    Bottom = rect.top() + rect.height();
    // The panel takes the last kPanelWidth columns from the window's top to one row above Bottom;
    // with it shown the charts stop kChartGap short of Right, without it they fill the whole
    // rectangle.
    PricePanel->SetBounds(RectOf(Right - kPanelWidth, 0, Right, Bottom - 1));
    const QRect charts = PanelShown ? RectOf(Left, Top, Right - kChartGap, Bottom) : rect;
    MinuteGraph->SetBounds(charts);
    HistoryGraph->SetBounds(charts);
}

void TGraphHolder::SetPanelShown(bool on) {
    // An unchanged setting keeps the layout; a change lays the graphs out again in the same
    // rectangle.
    if (on == PanelShown) return;
    PanelShown = on;
    SetBounds(Bounds);
}

void TGraphHolder::ShowCode(int32_t code) {
    // The name is refreshed even for the same code; only a different code reloads the graphs.
    Name = NameOf(code);
    if (code == Code) return;
    Code = code;
    PricePanel->SetCode(code);
    MinuteGraph->SetCode(code);
    HistoryGraph->SetCode(code);
}

void TGraphHolder::SetIndicator(const std::string& name) {
    // Choosing an indicator switches to the K-line chart.
    ChartKind = 1;
    HistoryGraph->SetIndicator(name);
}

void TGraphHolder::ParamChanged(const std::string& name) {
    HistoryGraph->ParamChanged(name);
}

const std::string& TGraphHolder::Indicator() const {
    return HistoryGraph->TechName;
}

void TGraphHolder::Paint() {
    // The holder's painter is handed on at every paint, so the graphs draw on the current one.
    PricePanel->Canvas = MinuteGraph->Canvas = HistoryGraph->Canvas = Canvas;
    if (PanelShown) PricePanel->Paint();
    if (ChartKind == 0) {
        MinuteGraph->Paint();
    } else {
        HistoryGraph->Paint();
        // Once painted, the K-line graph may report that it ran short of bars; more history is
        // requested then.
        if (HistoryGraph->NeedHistory) RequestMoreHistory();
    }
}

// ---- downloads ----

void TGraphHolder::RequestData() {
    if (!DataCenter) return;
    if (ChartKind == 0) {
        const int32_t c = MinuteGraph->Code;
        DataCenter->RequestMinutes(c);
        DataCenter->RequestNow(c);
        // For an index code, kShenzhenIndex's current data is also requested when c is
        // kShanghaiIndex, otherwise kShanghaiIndex's.
        if (IsIndexCode(c)) DataCenter->RequestNow(c == kShanghaiIndex ? kShenzhenIndex : kShanghaiIndex);
    } else {
        const int32_t c = HistoryGraph->Code;
        const uint8_t period = HistoryGraph->PeriodKind;
        // Day to month periods request current data, five to sixty minute periods request minutes,
        // and any other period returns before the panel's data is requested.
        if (period >= TBaseKLine::kDay && period <= TBaseKLine::kMonth)
            DataCenter->RequestNow(c);
        else if (period >= TBaseKLine::kFiveMinutes && period <= TBaseKLine::kSixtyMinutes)
            DataCenter->RequestMinutes(c);
        else
            return;
    }
    RequestPanelData();
}

void TGraphHolder::RequestPanelData() {
    if (!DataCenter || !PanelShown) return;
    const int32_t code = PricePanel->Code;
    // Page 0 requests deals while the panel still wants them, page 1 minutes only in the K-line
    // chart, page 2 the minutes of the index picked from the panel's code; other pages request
    // nothing.
    switch (PricePanel->Page) {
    case 0:
        // The panel's record is the one it painted last; a fresh copy tells whether deals are still short.
        PricePanel->LoadData();
        if (PricePanel->WantsDeals()) DataCenter->RequestDeals(code);
        break;
    case 1:
        if (ChartKind == 1) DataCenter->RequestMinutes(code);
        break;
    case 2:
        DataCenter->RequestMinutes(code < 1000000 ? kShanghaiIndex : kShenzhenIndex);
        break;
    default:
        break;
    }
}

void TGraphHolder::RequestCodeMinutes() {
    if (DataCenter) DataCenter->RequestMinutes(Code);
}

void TGraphHolder::RequestMoreHistory() {
    if (DataCenter) DataCenter->RequestHistory(Code, Period);
}

// ---- mouse ----

void TGraphHolder::MouseDown(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                             int y) {
    DownX = x;
    DownY = y;
    // With a drawing tool on, every press goes to the K-line graph and the panel's tabs are not
    // checked.
    if (DrawTool() != 0) {
        HistoryGraph->MouseDown(sender, button, shift, x, y);
        return;
    }
    bool tabClicked = false;
    int tab = 0;
    if (PanelShown && PricePanel->ContainsPoint(x, y) && PricePanel->TabHit(x, y, tab)) {
        PricePanel->Page = static_cast<uint8_t>(tab);
        RequestPanelData();
        tabClicked = true;
    }
    TBaseGraph& graph = ChartKind == 0 ? static_cast<TBaseGraph&>(*MinuteGraph) : *HistoryGraph;
    // Cleared first so the graph's flag tells of this press alone.
    graph.NeedsRepaint = false;
    graph.MouseDown(sender, button, shift, x, y);
    NeedsRepaint = tabClicked || graph.NeedsRepaint;
}

void TGraphHolder::MouseMove(QObject* sender, Qt::KeyboardModifiers shift, int x, int y) {
    MoveX = x;
    MoveY = y;
    if (DrawTool() != 0) {
        HistoryGraph->MouseMove(sender, shift, x, y);
        PointerShape = DrawToolPointer();
        return;
    }
    // Over the panel only its tabs change the pointer, and the charts see no move.
    if (PanelShown && PricePanel->ContainsPoint(x, y)) {
        int tab = 0;
        PointerShape = PricePanel->TabHit(x, y, tab) ? psHandPoint : psDefault;
        return;
    }
    if (ChartKind == 0) {
        MinuteGraph->MouseMove(sender, shift, x, y);
        PointerShape = MinuteGraph->BoxHit(x, y) ? psHandPoint : psDefault;
        // The minute graph repaints on every move.
        NeedsRepaint = true;
        return;
    }
    HistoryGraph->MouseMove(sender, shift, x, y);
    // Distance is horizontal from the press. A data-box drag repaints from 8 pixels, a chart drag
    // from 5: pressed at x = 100, a move to 104 changes nothing, to 105 gives the hand and a
    // repaint. Below 5, PointerShape and NeedsRepaint keep their earlier values.
    const int d = std::abs(x - DownX);
    switch (HistoryGraph->PointerState) {
    case THistoryGraph::kDragDataBox:
        PointerShape = psHandPoint;
        NeedsRepaint = d >= 8;
        break;
    case THistoryGraph::kDragDivider:
        PointerShape = psVSplit;
        NeedsRepaint = true;
        break;
    case THistoryGraph::kDragChart:
        if (d >= 5) {
            PointerShape = psHandPoint;
            NeedsRepaint = true;
        }
        break;
    default: {
        int32_t event = 0;
        if (HistoryGraph->HitMarker(x, y, event) || HistoryGraph->HitDataBox(x, y))
            PointerShape = psHandPoint;
        else if (HistoryGraph->HitDivider(x, y))
            PointerShape = psVSplit;
        else
            PointerShape = psDefault;
        // An idle move repaints only with the cross cursor on.
        NeedsRepaint = HistoryGraph->CrossCursor;
        break;
    }
    }
}

void TGraphHolder::MouseUp(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                           int y) {
    // The release goes to the K-line graph while drawing or in the K-line chart, otherwise to the
    // minute graph, and always asks for a repaint.
    if (DrawTool() != 0 || ChartKind == 1)
        HistoryGraph->MouseUp(sender, button, shift, x, y);
    else
        MinuteGraph->MouseUp(sender, button, shift, x, y);
    NeedsRepaint = true;
}

void TGraphHolder::DblClick(QObject* sender, int x, int y) {
    // Each double-click starts with all its results cleared.
    NeedsRepaint = OpenDeals = MarkerHit = LegendHit = false;
    MarkerIndex = -1;
    LegendName.clear();
    int page = 0;
    // A panel double-click: page 0 asks to open deals, page 1 switches to the minute chart, page 2
    // shows the minute chart of the index picked from the panel's code; any panel hit ends the
    // handling.
    if (PanelShown && PricePanel->DblClickHit(x, y, page)) {
        switch (page) {
        case 0:
            OpenDeals = true;
            break;
        case 1:
            ChartKind = 0;
            NeedsRepaint = true;
            break;
        case 2:
            ChartKind = 0;
            ShowCode(PricePanel->Code <= 999999 ? kShanghaiIndex : kShenzhenIndex);
            NeedsRepaint = true;
            break;
        default:
            break;
        }
        return;
    }
    if (ChartKind == 0) return;
    int32_t event = -1;
    // Markers are not checked for index codes.
    if (!IsIndexCode(Code) && HistoryGraph->HitMarker(x, y, event)) {
        MarkerHit = true;
        MarkerIndex = event;
        return;
    }
    std::string name;
    if (HistoryGraph->HitLegend(x, y, name)) {
        LegendHit = true;
        LegendName = QString::fromStdString(name);
        // A legend hit also gives the graph a left-button release at the point.
        HistoryGraph->MouseUp(sender, Qt::LeftButton, Qt::NoModifier, x, y);
    }
}

// ---- keys ----

void TGraphHolder::StepLeft(TShiftState shift) {
    // In the K-line chart keys step the view and fetch more history if it ran short; in the minute
    // chart they move the cursor.
    if (ChartKind == 1) {
        HistoryGraph->StepLeft(shift);
        if (HistoryGraph->NeedHistory) RequestMoreHistory();
    } else {
        MinuteGraph->CursorLeft();
    }
}

void TGraphHolder::StepRight(TShiftState shift) {
    if (ChartKind == 1) {
        HistoryGraph->StepRight(shift);
        if (HistoryGraph->NeedHistory) RequestMoreHistory();
    } else {
        MinuteGraph->CursorRight();
    }
}

void TGraphHolder::KeyEnd() {
    if (ChartKind == 0) {
        MinuteGraph->CursorToLast();
        return;
    }
    HistoryGraph->KeyEnd();
    if (HistoryGraph->NeedHistory) RequestMoreHistory();
}

void TGraphHolder::KeyHome() {
    if (ChartKind == 0) {
        MinuteGraph->CursorToFirst();
        return;
    }
    HistoryGraph->KeyHome();
    if (HistoryGraph->NeedHistory) RequestMoreHistory();
}

void TGraphHolder::ZoomIn() {
    if (ChartKind == 1) HistoryGraph->ZoomIn();
}

void TGraphHolder::ZoomOut() {
    if (ChartKind == 1) HistoryGraph->ZoomOut();
}

bool TGraphHolder::Wheel(int x, int notches, Qt::KeyboardModifiers shift) {
    // Only the K-line chart takes the wheel, and the result says whether it was used. Shift
    // scrolls by the notches, otherwise the view zooms at x.
    if (ChartKind != 1 || notches == 0) return false;
    if (shift & Qt::ShiftModifier)
        HistoryGraph->ScrollBy(notches);
    else
        HistoryGraph->ZoomAt(x, notches);
    if (HistoryGraph->NeedHistory) RequestMoreHistory();
    return true;
}

// Returns false when it hid a cursor, true when none was on. In the K-line chart a drawing tool is
// turned off first, which does not change the result.
bool TGraphHolder::CancelTransient() {
    if (ChartKind == 0) {
        if (!MinuteGraph->CursorOn) return true;
        MinuteGraph->CursorOn = false;
        return false;
    }
    if (DrawTool() != 0) SetDrawTool(0);
    if (!HistoryGraph->CursorOn) return true;
    HistoryGraph->HideCursor();
    return false;
}

void TGraphHolder::KeyInsert() {
    if (PanelShown) PricePanel->NextPage();
}

void TGraphHolder::KeyDelete() {
    // Delete removes the selected figure while drawing, otherwise pages the panel back.
    if (DrawTool() != 0)
        DrawToolDeleteSelected();
    else if (PanelShown)
        PricePanel->PrevPage();
}

// ---- K-line settings ----

void TGraphHolder::SetPeriod(uint8_t kind) {
    // The period changes only while the K-line chart is shown.
    if (ChartKind != 1) return;
    Period = kind;
    HistoryGraph->SetPeriod(kind);
}

void TGraphHolder::SetShowChips(bool on) {
    ShowChips = on;
    HistoryGraph->SetShowChips(on);
}

void TGraphHolder::SetMAGroup(int n) {
    HistoryGraph->SetMAGroup(n);
    // A group may bring its own bar period.
    Period = HistoryGraph->PeriodKind;
}

void TGraphHolder::SetAutoAdjust(bool on) {
    HistoryGraph->SetAutoAdjust(on);
}

void TGraphHolder::SetAdjustMode(uint8_t mode) {
    HistoryGraph->SetAdjustMode(mode);
}

void TGraphHolder::SetPartialAdjustDate(int32_t date) {
    HistoryGraph->SetPartialAdjustDate(date);
}

void TGraphHolder::SetLayout(int layout) {
    HistoryGraph->SetLayout(layout);
}

int TGraphHolder::Layout() const {
    return HistoryGraph->Layout;
}

void TGraphHolder::SetCrossCursor(bool on) {
    HistoryGraph->SetCrossCursor(on);
}

void TGraphHolder::SetMarketOverlay(bool on) {
    HistoryGraph->SetMarketOverlay(on);
}

void TGraphHolder::SetBarKind(int kind) {
    HistoryGraph->SetBarKind(kind);
}

void TGraphHolder::ResetModes(bool keepDrawings) {
    HistoryGraph->ResetModes();
    // Without keepDrawings every figure is cleared, in memory and in the store.
    if (!keepDrawings) DrawToolClearAll();
}

void TGraphHolder::ResetView() {
    HistoryGraph->ZoomLevel = kDefaultZoom;
    HistoryGraph->ScrollOffset = 0;
}

int TGraphHolder::DrawTool() const {
    // Checks for a K-line graph, giving 0 before Init.
    return HistoryGraph ? HistoryGraph->DrawCenter.Tool : 0;
}

void TGraphHolder::SetDrawTool(int tool) {
    HistoryGraph->DrawCenter.SetTool(tool);
}

void TGraphHolder::SetDrawSurface(QImage* surface) {
    HistoryGraph->DrawCenter.Surface = surface;
}

void TGraphHolder::SetFigureStore(TFigureStore* store) {
    HistoryGraph->DrawCenter.SetStore(store);
}

bool TGraphHolder::TakeDrawingsChanged() {
    // Reads and clears the flag, so each surface change is reported once.
    const bool changed = HistoryGraph->DrawCenter.SurfaceChanged;
    HistoryGraph->DrawCenter.SurfaceChanged = false;
    return changed;
}

void TGraphHolder::SetDrawOwner(QWidget* form) {
    DrawOwner = form;
    DrawToolSetOwner(form);
}

int32_t TGraphHolder::ShownCode() const {
    return ChartKind == 0 ? MinuteGraph->Code : HistoryGraph->Code;
}

void TGraphHolder::SetColors(const TColorArray& colors) {
    Colors = colors;
    PricePanel->Colors = colors;
    MinuteGraph->Colors = colors;
    HistoryGraph->Colors = colors;
}

// ---- routes to the K-line chart ----

int16_t TGraphHolder::DrawToolPointer() const {
    // rmMove gives the size-all pointer, no hit the cross, and any other hit name the hand.
    const std::string_view hit = HistoryGraph->DrawCenter.LastHit;
    if (hit == "rmMove") return psSizeAll;
    if (hit.empty()) return psCross;
    return psHandPoint;
}

void TGraphHolder::DrawToolDeleteSelected() {
    HistoryGraph->DrawCenter.DeleteSelected();
}

void TGraphHolder::DrawToolClearAll() {
    HistoryGraph->DrawCenter.ClearAll();
}

void TGraphHolder::DrawToolSetOwner(QWidget* form) {
    HistoryGraph->DrawCenter.SetOwnerForm(form);
}

} // namespace sorvik
