/*
 * Turns the chart's drawing figures into screen pixels and back again. It creates a figure at the
 * mouse, follows rubber-band drags, and produces the clipped segments and handles to paint. It
 * also runs hit tests and moves whole figures or single points. Every function takes a
 * TKLineDrawInfoObj for the current mapping between bar index, price and screen, and edits the
 * figure record passed to it. For figures with bar points, each edit goes through SetPoint, or
 * SetIndex with ShiftPrice, so that the index and its date anchor are always set together. The X
 * fields are a pixel cache that SyncX refreshes from the indexes. FollowDates rebuilds the indexes
 * from the anchors after the bar series changes.
 */
#include "chartmath/DrawFigures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace sorvik {
namespace {

// The test is a square, not a circle: a point 4 px right and 4 px down of a handle still counts as
// a hit.
constexpr int kHandleReach = 4; // a defining point is hit within this many pixels
// Used by NearRay, where the distance is measured across the line's shorter direction rather than
// as a true perpendicular.
constexpr int kLineReach = 2;   // a line is hit within this many pixels along its minor axis

// Index i labels the level reached through kGoldLevels[i], which is scaled by kGoldFactors[i].
constexpr std::string_view kGoldLabels[7] = {"0.236", "0.381", "0.618", "1.618", "2.617", "4.235", "6.852"};

// Pixel positions saturate a hundred million pixels out, far beyond any screen, so that sums and
// differences of points scrolled far away stay within int.
constexpr double kFar = 1e8;

// Clamping comes before the int conversion, so an overflowing or infinite pixel value ends at
// ±kFar instead of being undefined. The value is rounded by std::nearbyint under the current
// rounding mode.
int Rnd(double v) {
    return static_cast<int>(std::nearbyint(std::clamp(v, -kFar, kFar)));
}

// Fills all four descriptions of one point from a mouse position: the raw pixel x, the bar under
// it, the price at y, and the date anchor of that bar.
void SetPoint(const TKLineDrawInfoObj& info, int x, int y, int32_t& px, int32_t& index, float& price,
              TBarAnchor& anchor) {
    px = x;
    index = info.XToIndex(x);
    price = info.YToPrice(y);
    anchor = info.AnchorOf(index);
}

// Keeps the anchor paired with the new index. Writing the index alone would leave FollowDates to
// restore the old bar later.
void SetIndex(const TKLineDrawInfoObj& info, int32_t& index, TBarAnchor& anchor, int32_t value) {
    index = value;
    anchor = info.AnchorOf(value);
}

// Moves a price by dy screen rows. It goes through pixels so that a drag follows the mouse at any
// price scale.
void ShiftPrice(const TKLineDrawInfoObj& info, float& price, int dy) {
    price = info.YToPrice(info.PriceToY(price) + dy);
}

TScreenPoint OnScreen(const TKLineDrawInfoObj& info, int32_t index, float price) {
    return {info.IndexToX(index), info.PriceToY(price)};
}

// Hit when both |dx| and |dy| are at most 4.
bool Near(TScreenPoint p, int x, int y) {
    return std::abs(x - p.X) <= kHandleReach && std::abs(y - p.Y) <= kHandleReach;
}

// Whether (x, y) lies on the line of slope q through the origin, measured along the minor axis.
bool NearRay(double q, TScreenPoint origin, int x, int y) {
    // Example: q = 0.5, origin (0,0), mouse (10,6). The line is at y 5 at that x, Rnd(5 - 6) = -1,
    // |−1| ≤ 2, so it is a hit. For steep lines the horizontal offset dy/q - dx is used, which
    // keeps the reach about 2 px wide for every slope.
    const int dx = x - origin.X, dy = y - origin.Y;
    if (std::abs(q) <= 1) return std::abs(Rnd(q * dx - dy)) <= kLineReach;
    return std::abs(Rnd(dy / q - dx)) <= kLineReach;
}

// The body of a straight segment: inside its bounding box and near its line.
bool NearSegment(TScreenPoint a, TScreenPoint b, int x, int y) {
    // The box test is inclusive, so a horizontal or vertical segment still has a one-pixel-wide
    // box.
    if (x < std::min(a.X, b.X) || x > std::max(a.X, b.X) || y < std::min(a.Y, b.Y) || y > std::max(a.Y, b.Y))
        return false;
    // The 0.01 keeps the divisor nonzero for vertical segments. Example: a = (10,10), b = (10,50)
    // gives k = 4000. Mouse (11,30) gives Rnd(20/4000 - 1) = -1, so it is a hit.
    const double k = (b.Y - a.Y) / (b.X - a.X + 0.01);
    return NearRay(k, a, x, y);
}

void AppendClipped(const TKLineDrawInfoObj& info, int x1, int y1, int x2, int y2, TStroke stroke,
                   std::vector<TFigureSegment>& out, std::string_view label = {}) {
    // A segment that lies wholly outside the plot adds nothing.
    if (const auto line = info.ClipLine(x1, y1, x2, y2)) out.push_back({*line, stroke, label});
}

// A Gann ray from the origin to the plot's edge in the fan's direction.
void AppendRay(const TKLineDrawInfoObj& info, TScreenPoint a, TScreenPoint b, double q,
               std::vector<TFigureSegment>& out) {
    // Shallow rays run to a vertical edge and steep rays run to the top or bottom. The choice of
    // edge follows the direction from a to b, so every ray opens on the fan's side.
    int xe = 0, ye = 0;
    if (std::abs(q) <= 1) {
        // Rightward fans end at PlotRight; leftward fans end at x 0.
        xe = a.X < b.X ? info.PlotRight : 0;
        ye = a.Y + Rnd((xe - a.X) * q);
    } else {
        ye = a.Y < b.Y ? info.PlotBottom : info.PlotTop;
        xe = a.X + Rnd((ye - a.Y) / q);
    }
    AppendClipped(info, a.X, a.Y, xe, ye, TStroke::Solid, out);
}

// The levels in record order, matching kGoldFactors and kGoldLabels.
constexpr float TGoldFigure::*kGoldLevels[7] = {
    &TGoldFigure::Level0236, &TGoldFigure::Level0381, &TGoldFigure::Level0618, &TGoldFigure::Level1618,
    &TGoldFigure::Level2617, &TGoldFigure::Level4235, &TGoldFigure::Level6852};

// Level i sits at row y0 + d·kGoldFactors[i]. Example: y0 = 300, d = -100 puts the 0.618 level at
// row 238 and the 1.618 level at row 138 (300 - 161.8, rounded).
void SetGoldLevels(const TKLineDrawInfoObj& info, TGoldFigure& f, int y0, int d) {
    for (int i = 0; i < 7; ++i) f.*kGoldLevels[i] = info.YToPrice(Rnd(y0 + d * kGoldFactors[i]));
}

// Handles and their hit zone share this x, so AppendHandles and HitTest agree on where a handle
// is.
int GoldHandleX(const TKLineDrawInfoObj& info) {
    return (info.PlotRight - info.PlotLeft) / 2;
}

// A, B and C are the three defining points on screen. Dx and Dy are a quarter of the offset from A
// to C, the step between the five parallel lines.
struct TChannelPoints {
    TScreenPoint A, B, C;
    int Dx, Dy;
};

TChannelPoints ChannelPoints(const TKLineDrawInfoObj& info, const TChannelFigure& f) {
    TChannelPoints p{OnScreen(info, f.Index1, f.Price1), OnScreen(info, f.Index2, f.Price2),
                     OnScreen(info, f.Index3, f.Price3), 0, 0};
    // Integer division truncates. Example: A = (100,200), C = (122,219) gives Dx = 5, Dy = 4, so
    // the outermost line passes (120,216), a few pixels short of C.
    p.Dx = (p.C.X - p.A.X) / 4;
    p.Dy = (p.C.Y - p.A.Y) / 4;
    return p;
}

} // namespace

// Returns an empty view for None, and for any value outside the enum.
std::string_view HitName(TDrawHit hit) {
    switch (hit) {
    case TDrawHit::Move:
        return "rmMove";
    case TDrawHit::Start:
        return "rmStart";
    case TDrawHit::End:
        return "rmEnd";
    case TDrawHit::Resize:
        return "rmResize";
    case TDrawHit::None:
        break;
    }
    return {};
}

// Both ends start at the mouse, so a click without a drag leaves a zero-length line that ClickOnly
// detects.
TLineFigure NewLine(const TKLineDrawInfoObj& info, int x, int y) {
    TLineFigure f;
    SetPoint(info, x, y, f.X1, f.Index1, f.Price1, f.Anchor1);
    SetPoint(info, x, y, f.X2, f.Index2, f.Price2, f.Anchor2);
    return f;
}

TGanFigure NewGan(const TKLineDrawInfoObj& info, int x, int y) {
    return TGanFigure{NewLine(info, x, y)};
}

// All nine prices are equal, so AppendSegments draws nothing until a drag moves the end level.
TGoldFigure NewGold(const TKLineDrawInfoObj& info, int y) {
    const float p = info.YToPrice(y);
    return {p, p, p, p, p, p, p, p, p};
}

TChannelFigure NewChannel(const TKLineDrawInfoObj& info, int x, int y) {
    TChannelFigure f;
    SetPoint(info, x, y, f.X1, f.Index1, f.Price1, f.Anchor1);
    SetPoint(info, x, y, f.X2, f.Index2, f.Price2, f.Anchor2);
    // The third point is offset so that the channel's width handle does not sit on the other two.
    SetPoint(info, x + 20, y + 20, f.X3, f.Index3, f.Price3, f.Anchor3);
    return f;
}

TTextFigure NewText(const TKLineDrawInfoObj& info, int left, int top, std::string_view text) {
    // Example: with a 300-byte text whose byte 255 continues a character, length backs off to that
    // character's first byte and the character is dropped whole. A text of 255 bytes or fewer is
    // kept unchanged.
    std::size_t length = std::min(text.size(), TTextFigure::kMaxBytes);
    // Never cut inside a UTF-8 sequence: back off over continuation bytes.
    while (length > 0 && length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    TTextFigure f;
    SetPoint(info, left, top, f.X, f.Index, f.Price, f.Anchor);
    f.Text.assign(text.substr(0, length));
    return f;
}

// Only the second point follows the mouse; the first stays at the mouse-down position.
bool Drag(const TKLineDrawInfoObj& info, TLineFigure& f, int x, int y) {
    if (!info.InPlot(x, y)) return false;
    SetPoint(info, x, y, f.X2, f.Index2, f.Price2, f.Anchor2);
    return true;
}

bool Drag(const TKLineDrawInfoObj& info, TGoldFigure& f, int x, int y) {
    (void)x; // only the height of the mouse counts for levels
    if (y <= info.PlotTop || y >= info.PlotBottom) return false;
    // The start row is read from the current scale, so the levels are measured from where the
    // start price is drawn now.
    const int y0 = info.PriceToY(f.StartPrice);
    f.EndPrice = info.YToPrice(y);
    SetGoldLevels(info, f, y0, y - y0);
    return true;
}

bool Drag(const TKLineDrawInfoObj& info, TChannelFigure& f, int x, int y) {
    if (!info.InPlot(x, y)) return false;
    SetPoint(info, x, y, f.X2, f.Index2, f.Price2, f.Anchor2);
    return true;
}

bool ClickOnly(const TKLineDrawInfoObj& info, const TLineFigure& f, int x, int y) {
    // Exact comparison works because both prices come from the same YToPrice mapping of screen
    // rows.
    return info.XToIndex(x) == f.Index1 && info.YToPrice(y) == f.Price1;
}

bool ClickOnly(const TKLineDrawInfoObj& info, const TGoldFigure& f, int y) {
    return info.YToPrice(y) == f.StartPrice;
}

bool ClickOnly(const TKLineDrawInfoObj& info, const TChannelFigure& f, int x, int y) {
    return info.XToIndex(x) == f.Index1 && info.YToPrice(y) == f.Price1;
}

void AppendSegments(const TKLineDrawInfoObj& info, const TLineFigure& f, std::vector<TFigureSegment>& out) {
    if (!info.PriceScaleValid()) return;
    const TScreenPoint a = OnScreen(info, f.Index1, f.Price1), b = OnScreen(info, f.Index2, f.Price2);
    AppendClipped(info, a.X, a.Y, b.X, b.Y, TStroke::Solid, out);
}

void AppendSegments(const TKLineDrawInfoObj& info, const TGanFigure& f, std::vector<TFigureSegment>& out) {
    if (!info.PriceScaleValid()) return;
    const TScreenPoint a = OnScreen(info, f.Index1, f.Price1), b = OnScreen(info, f.Index2, f.Price2);
    AppendClipped(info, a.X, a.Y, b.X, b.Y, TStroke::Solid, out);
    // The rays are only drawn when both quarter steps are nonzero. A nearly flat or nearly
    // vertical fan shows just its main line.
    const int fy = (b.Y - a.Y) / 4, fx = (b.X - a.X) / 4;
    if (fx == 0 || fy == 0) return;
    for (int i = 1; i <= 3; ++i) {
        // Example: fx = 10, fy = 20 gives steep rays of slope 8, 4 and 2.67 and shallow rays of
        // 0.5, 1 and 1.5. The main line, slope 2, is the segment already appended.
        AppendRay(info, a, b, 4.0 * fy / (i * fx), out);
        AppendRay(info, a, b, static_cast<double>(i) * fy / (4.0 * fx), out);
    }
}

void AppendSegments(const TKLineDrawInfoObj& info, const TGoldFigure& f, std::vector<TFigureSegment>& out) {
    // When the two lowest levels fall on one row, the levels have collapsed (for example, a new
    // figure not yet dragged), and nothing is drawn.
    if (!info.PriceScaleValid() || info.PriceToY(f.Level0236) == info.PriceToY(f.Level0381)) return;
    for (const float price : {f.StartPrice, f.EndPrice}) {
        const int y = info.PriceToY(price);
        AppendClipped(info, info.PlotLeft, y, info.PlotRight, y, TStroke::Solid, out);
    }
    // The first three levels, 0.236 to 0.618, are dashed and the outer four are solid. Each
    // carries its label.
    for (int i = 0; i < 7; ++i) {
        const int y = info.PriceToY(f.*kGoldLevels[i]);
        AppendClipped(info, info.PlotLeft, y, info.PlotRight, y, i < 3 ? TStroke::Dashed : TStroke::Solid,
                      out, kGoldLabels[i]);
    }
}

void AppendSegments(const TKLineDrawInfoObj& info, const TChannelFigure& f,
                    std::vector<TFigureSegment>& out) {
    if (!info.PriceScaleValid()) return;
    const TChannelPoints p = ChannelPoints(info, f);
    // Solid outer lines come first and the three olive inner lines after. Each line is segment AB
    // shifted by j quarter steps toward C.
    for (const int j : {0, 4, 1, 2, 3})
        AppendClipped(info, p.A.X + j * p.Dx, p.A.Y + j * p.Dy, p.B.X + j * p.Dx, p.B.Y + j * p.Dy,
                      j == 0 || j == 4 ? TStroke::Solid : TStroke::Olive, out);
}

void AppendHandles(const TKLineDrawInfoObj& info, const TLineFigure& f, std::vector<TScreenPoint>& out) {
    if (!info.PriceScaleValid()) return;
    // Points scrolled outside the plot get no handle, but the figure's lines are still drawn
    // clipped.
    for (const TScreenPoint p : {OnScreen(info, f.Index1, f.Price1), OnScreen(info, f.Index2, f.Price2)})
        if (info.InPlot(p.X, p.Y)) out.push_back(p);
}

void AppendHandles(const TKLineDrawInfoObj& info, const TGoldFigure& f, std::vector<TScreenPoint>& out) {
    if (!info.PriceScaleValid()) return;
    // The gold figure has no bar points, so its handles share one x and are placed by price alone.
    const int x = GoldHandleX(info);
    for (const float price : {f.StartPrice, f.EndPrice}) {
        const int y = info.PriceToY(price);
        if (info.InPlot(x, y)) out.push_back({x, y});
    }
}

void AppendHandles(const TKLineDrawInfoObj& info, const TChannelFigure& f, std::vector<TScreenPoint>& out) {
    if (!info.PriceScaleValid()) return;
    const TChannelPoints p = ChannelPoints(info, f);
    for (const TScreenPoint q : {p.A, p.B, p.C})
        if (info.InPlot(q.X, q.Y)) out.push_back(q);
}

bool TextShown(const TKLineDrawInfoObj& info, const TTextFigure& f, TScreenPoint& corner) {
    if (!info.PriceScaleValid()) return false;
    corner = OnScreen(info, f.Index, f.Price);
    // Both the top-left and bottom-right corners must be inside. Before painting, Width and Height
    // are 0, so the corner alone decides.
    return info.InPlot(corner.X, corner.Y) && info.InPlot(corner.X + f.Width, corner.Y + f.Height);
}

TDrawHit HitTest(const TKLineDrawInfoObj& info, const TLineFigure& f, int x, int y) {
    if (!info.PriceScaleValid()) return TDrawHit::None;
    const TScreenPoint a = OnScreen(info, f.Index1, f.Price1), b = OnScreen(info, f.Index2, f.Price2);
    // The ends are tested before the body, so a click near an end picks that point rather than a
    // move.
    if (Near(a, x, y)) return TDrawHit::Start;
    if (Near(b, x, y)) return TDrawHit::End;
    return NearSegment(a, b, x, y) ? TDrawHit::Move : TDrawHit::None;
}

TDrawHit HitTest(const TKLineDrawInfoObj& info, const TGanFigure& f, int x, int y) {
    if (!info.PriceScaleValid()) return TDrawHit::None;
    const TScreenPoint a = OnScreen(info, f.Index1, f.Price1), b = OnScreen(info, f.Index2, f.Price2);
    if (Near(a, x, y)) return TDrawHit::Start;
    if (Near(b, x, y)) return TDrawHit::End;
    // Only the fan's quadrant, seen from the origin, holds its rays.
    if (int64_t{x - a.X} * (b.X - a.X) < 0 || int64_t{y - a.Y} * (b.Y - a.Y) < 0) return TDrawHit::None;
    const int fy = (b.Y - a.Y) / 4, fx = (b.X - a.X) / 4;
    // j = 4 gives the main line's own slope. The 0.01 keeps the divisor nonzero when fx is 0.
    for (int j = 1; j <= 4; ++j)
        if (NearRay(4.0 * fy / (j * fx + 0.01), a, x, y)) return TDrawHit::Move;
    for (int j = 1; j <= 3; ++j)
        if (NearRay(static_cast<double>(j) * fy / (4.0 * fx + 0.01), a, x, y)) return TDrawHit::Move;
    return TDrawHit::None;
}

TDrawHit HitTest(const TKLineDrawInfoObj& info, const TGoldFigure& f, int x, int y) {
    if (!info.PriceScaleValid()) return TDrawHit::None;
    const int yStart = info.PriceToY(f.StartPrice), yEnd = info.PriceToY(f.EndPrice);
    // The body counts only on the exact row of a level. It is tested before the handles, so a
    // click exactly on the start row moves the whole figure.
    if (y == yStart || y == yEnd) return TDrawHit::Move;
    for (int i = 0; i < 7; ++i)
        if (y == info.PriceToY(f.*kGoldLevels[i])) return TDrawHit::Move;
    // Within 5 px of the handle column, a row within 4 px of the start or end grabs that level.
    if (std::abs(x - (info.PlotRight - info.PlotLeft) / 2.0) < 5) {
        if (std::abs(y - yStart) <= kHandleReach) return TDrawHit::Start;
        if (std::abs(y - yEnd) <= kHandleReach) return TDrawHit::End;
    }
    return TDrawHit::None;
}

TDrawHit HitTest(const TKLineDrawInfoObj& info, const TChannelFigure& f, int x, int y) {
    if (!info.PriceScaleValid()) return TDrawHit::None;
    const TChannelPoints p = ChannelPoints(info, f);
    if (Near(p.A, x, y)) return TDrawHit::Start;
    if (Near(p.B, x, y)) return TDrawHit::End;
    // C is tested last, so where C lies within 4 px of A or B, the Start or End handle wins.
    if (Near(p.C, x, y)) return TDrawHit::Resize;
    // All five parallel lines, inner and outer, count as the body.
    for (int j = 0; j <= 4; ++j) {
        const TScreenPoint a{p.A.X + j * p.Dx, p.A.Y + j * p.Dy}, b{p.B.X + j * p.Dx, p.B.Y + j * p.Dy};
        if (NearSegment(a, b, x, y)) return TDrawHit::Move;
    }
    return TDrawHit::None;
}

TDrawHit HitTest(const TKLineDrawInfoObj& info, const TTextFigure& f, int x, int y) {
    if (!info.PriceScaleValid()) return TDrawHit::None;
    const TScreenPoint c = OnScreen(info, f.Index, f.Price);
    // Strict comparisons leave the border pixels out. An unpainted text, with size 0, is never
    // hit.
    return c.X < x && x < c.X + f.Width && c.Y < y && y < c.Y + f.Height ? TDrawHit::Move : TDrawHit::None;
}

void MoveBy(const TKLineDrawInfoObj& info, TLineFigure& f, int dx, int dy) {
    // The pixel X is moved first and the bar is then read back from it, so a move smaller than a
    // bar width still builds up across successive calls.
    f.X1 += dx;
    f.X2 += dx;
    SetIndex(info, f.Index1, f.Anchor1, info.XToIndex(f.X1));
    SetIndex(info, f.Index2, f.Anchor2, info.XToIndex(f.X2));
    ShiftPrice(info, f.Price1, dy);
    ShiftPrice(info, f.Price2, dy);
}

void MoveBy(const TKLineDrawInfoObj& info, TGoldFigure& f, int dx, int dy) {
    (void)dx; // levels span the whole width
    ShiftPrice(info, f.StartPrice, dy);
    ShiftPrice(info, f.EndPrice, dy);
    // All nine prices shift by the same rows, so the spacing between levels on screen is kept.
    for (int i = 0; i < 7; ++i) ShiftPrice(info, f.*kGoldLevels[i], dy);
}

void MoveBy(const TKLineDrawInfoObj& info, TChannelFigure& f, int dx, int dy) {
    f.X1 += dx;
    f.X2 += dx;
    f.X3 += dx;
    SetIndex(info, f.Index1, f.Anchor1, info.XToIndex(f.X1));
    SetIndex(info, f.Index2, f.Anchor2, info.XToIndex(f.X2));
    SetIndex(info, f.Index3, f.Anchor3, info.XToIndex(f.X3));
    ShiftPrice(info, f.Price1, dy);
    ShiftPrice(info, f.Price2, dy);
    ShiftPrice(info, f.Price3, dy);
}

void MoveBy(const TKLineDrawInfoObj& info, TTextFigure& f, int dx, int dy) {
    f.X += dx;
    SetIndex(info, f.Index, f.Anchor, info.XToIndex(f.X));
    ShiftPrice(info, f.Price, dy);
}

void MoveHandle(const TKLineDrawInfoObj& info, TLineFigure& f, TDrawHit mode, int x, int y) {
    // A mouse outside the plot leaves the figure unchanged; any mode other than Start moves the
    // second point.
    if (!info.InPlot(x, y)) return;
    if (mode == TDrawHit::Start)
        SetPoint(info, x, y, f.X1, f.Index1, f.Price1, f.Anchor1);
    else
        SetPoint(info, x, y, f.X2, f.Index2, f.Price2, f.Anchor2);
}

void MoveHandle(const TKLineDrawInfoObj& info, TGoldFigure& f, TDrawHit mode, int y) {
    // The rows PlotTop and PlotBottom are excluded, as they are in Drag.
    if (y <= info.PlotTop || y >= info.PlotBottom) return;
    if (mode == TDrawHit::End) {
        const int y0 = info.PriceToY(f.StartPrice);
        f.EndPrice = info.YToPrice(y);
        SetGoldLevels(info, f, y0, y - y0);
    } else if (mode == TDrawHit::Start) {
        // d is measured before the start price changes: the end row minus the new start row. The
        // levels are then rebuilt from the new start.
        const int d = info.PriceToY(f.EndPrice) - y;
        f.StartPrice = info.YToPrice(y);
        SetGoldLevels(info, f, y, d);
    }
}

void MoveHandle(const TKLineDrawInfoObj& info, TChannelFigure& f, TDrawHit mode, int x, int y) {
    if (!info.InPlot(x, y)) return;
    switch (mode) {
    case TDrawHit::Start:
        SetPoint(info, x, y, f.X1, f.Index1, f.Price1, f.Anchor1);
        break;
    case TDrawHit::End:
        SetPoint(info, x, y, f.X2, f.Index2, f.Price2, f.Anchor2);
        break;
    case TDrawHit::Resize:
        SetPoint(info, x, y, f.X3, f.Index3, f.Price3, f.Anchor3);
        break;
    // Move and None move no point here; MoveBy handles whole-figure moves.
    case TDrawHit::None:
    case TDrawHit::Move:
        break;
    }
}

// Call after scrolling or zooming, before anything reads the X fields, as MoveBy builds on them.
void SyncX(const TKLineDrawInfoObj& info, TLineFigure& f) {
    f.X1 = info.IndexToX(f.Index1);
    f.X2 = info.IndexToX(f.Index2);
}

void SyncX(const TKLineDrawInfoObj& info, TChannelFigure& f) {
    f.X1 = info.IndexToX(f.Index1);
    f.X2 = info.IndexToX(f.Index2);
    f.X3 = info.IndexToX(f.Index3);
}

void SyncX(const TKLineDrawInfoObj& info, TTextFigure& f) {
    f.X = info.IndexToX(f.Index);
}

void FollowDates(const TKLineDrawInfoObj& info, TLineFigure& f) {
    // IndexOf gets each anchor together with the current index.
    f.Index1 = info.IndexOf(f.Anchor1, f.Index1);
    f.Index2 = info.IndexOf(f.Anchor2, f.Index2);
}

void FollowDates(const TKLineDrawInfoObj& info, TChannelFigure& f) {
    f.Index1 = info.IndexOf(f.Anchor1, f.Index1);
    f.Index2 = info.IndexOf(f.Anchor2, f.Index2);
    f.Index3 = info.IndexOf(f.Anchor3, f.Index3);
}

void FollowDates(const TKLineDrawInfoObj& info, TTextFigure& f) {
    f.Index = info.IndexOf(f.Anchor, f.Index);
}

} // namespace sorvik
