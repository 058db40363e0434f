#pragma once
// The figures drawn on the K-line chart as numbers: their records, the segments that show them, the hit
// tests and the edits of the mouse. Each point is kept by bar index and price (so it follows scrolling,
// zoom and rescaling) and by its bar's date (so it stays on its days when the series changes).
#include "chartmath/KLineDrawInfo.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorvik {

// What a hit test found: the body or one of the defining points.
enum class TDrawHit : uint8_t { None = 0, Move = 1, Start = 2, End = 3, Resize = 4 };
// "rmMove", "rmStart", "rmEnd", "rmResize", or empty for None.
std::string_view HitName(TDrawHit hit);

enum class TStroke : uint8_t {
    Solid,  // the figure colour (blue)
    Dashed, // the figure colour, dashed
    Olive,  // the inner lines of a channel
};

// A clipped segment ready to paint, with the level label to put above it (golden section only).
struct TFigureSegment {
    TScreenSegment Line;
    TStroke Stroke = TStroke::Solid;
    std::string_view Label;
};

// Straight line; the Gann fan has the same record with the first point as its origin.
struct TLineFigure {
    int32_t X1 = 0, X2 = 0;
    int32_t Index1 = 0, Index2 = 0;
    float Price1 = 0, Price2 = 0;
    TBarAnchor Anchor1, Anchor2;
};
struct TGanFigure : TLineFigure {};

struct TGoldFigure {
    float StartPrice = 0, EndPrice = 0;
    float Level0236 = 0, Level0381 = 0, Level0618 = 0, Level1618 = 0, Level2617 = 0, Level4235 = 0,
          Level6852 = 0;
};

struct TChannelFigure {
    int32_t X1 = 0, X2 = 0, X3 = 0;
    int32_t Index1 = 0, Index2 = 0, Index3 = 0;
    float Price1 = 0, Price2 = 0, Price3 = 0;
    TBarAnchor Anchor1, Anchor2, Anchor3;
};

struct TTextFigure {
    static constexpr std::size_t kMaxBytes = 255;
    int32_t X = 0;
    float Price = 0;
    int32_t Index = 0;
    int32_t Width = 0, Height = 0; // measured when painted, 0 before
    std::string Text;
    TBarAnchor Anchor;
};

// Pixel distance factors of the golden levels, Level0236 .. Level6852 in record order.
inline constexpr double kGoldFactors[7] = {0.236029032,     0.381924,          0.618, 1 / 0.618, 1 / 0.381924,
                                           1 / 0.236029032, 1 / 0.145865941776};

// A new figure with every point at the mouse-down point (a channel's third point 20 px right and down).
TLineFigure NewLine(const TKLineDrawInfoObj& info, int x, int y);
TGanFigure NewGan(const TKLineDrawInfoObj& info, int x, int y);
TGoldFigure NewGold(const TKLineDrawInfoObj& info, int y);
TChannelFigure NewChannel(const TKLineDrawInfoObj& info, int x, int y);
// Text at an editor's top-left corner; longer texts are cut at a character boundary within 255 bytes.
TTextFigure NewText(const TKLineDrawInfoObj& info, int left, int top, std::string_view text);

// Rubber band: the second point (golden section: the end level) follows the mouse while it is in the
// plot (golden section: between its top and bottom rows, the mouse's x is ignored); false when the
// mouse is outside and the figure stays.
bool Drag(const TKLineDrawInfoObj& info, TLineFigure& f, int x, int y);
bool Drag(const TKLineDrawInfoObj& info, TGoldFigure& f, int x, int y);
bool Drag(const TKLineDrawInfoObj& info, TChannelFigure& f, int x, int y);

// At mouse-up: true when the mouse came back to the start (same bar and price; golden section: same
// price), and the figure is to be dropped.
bool ClickOnly(const TKLineDrawInfoObj& info, const TLineFigure& f, int x, int y);
bool ClickOnly(const TKLineDrawInfoObj& info, const TGoldFigure& f, int y);
bool ClickOnly(const TKLineDrawInfoObj& info, const TChannelFigure& f, int x, int y);

// The clipped segments of a figure, appended to out in drawing order; nothing without a price scale.
void AppendSegments(const TKLineDrawInfoObj& info, const TLineFigure& f, std::vector<TFigureSegment>& out);
void AppendSegments(const TKLineDrawInfoObj& info, const TGanFigure& f, std::vector<TFigureSegment>& out);
void AppendSegments(const TKLineDrawInfoObj& info, const TGoldFigure& f, std::vector<TFigureSegment>& out);
void AppendSegments(const TKLineDrawInfoObj& info, const TChannelFigure& f, std::vector<TFigureSegment>& out);

// Centres of the selection handles (hollow squares of +-4 px); only points inside the plot.
void AppendHandles(const TKLineDrawInfoObj& info, const TLineFigure& f, std::vector<TScreenPoint>& out);
void AppendHandles(const TKLineDrawInfoObj& info, const TGoldFigure& f, std::vector<TScreenPoint>& out);
void AppendHandles(const TKLineDrawInfoObj& info, const TChannelFigure& f, std::vector<TScreenPoint>& out);

// Top-left corner of a text on screen; false when the text, at its measured size, leaves the plot.
bool TextShown(const TKLineDrawInfoObj& info, const TTextFigure& f, TScreenPoint& corner);

TDrawHit HitTest(const TKLineDrawInfoObj& info, const TLineFigure& f, int x, int y);
TDrawHit HitTest(const TKLineDrawInfoObj& info, const TGanFigure& f, int x, int y);
TDrawHit HitTest(const TKLineDrawInfoObj& info, const TGoldFigure& f, int x, int y);
TDrawHit HitTest(const TKLineDrawInfoObj& info, const TChannelFigure& f, int x, int y);
TDrawHit HitTest(const TKLineDrawInfoObj& info, const TTextFigure& f, int x, int y);

// Moves the whole figure by a pixel offset.
void MoveBy(const TKLineDrawInfoObj& info, TLineFigure& f, int dx, int dy);
void MoveBy(const TKLineDrawInfoObj& info, TGoldFigure& f, int dx, int dy);
void MoveBy(const TKLineDrawInfoObj& info, TChannelFigure& f, int dx, int dy);
void MoveBy(const TKLineDrawInfoObj& info, TTextFigure& f, int dx, int dy);

// Moves the point a hit test named (Start, End, Resize) to the mouse, only inside the plot (golden
// section: only between its top and bottom rows).
void MoveHandle(const TKLineDrawInfoObj& info, TLineFigure& f, TDrawHit mode, int x, int y);
void MoveHandle(const TKLineDrawInfoObj& info, TGoldFigure& f, TDrawHit mode, int y);
void MoveHandle(const TKLineDrawInfoObj& info, TChannelFigure& f, TDrawHit mode, int x, int y);

// The cached X fields recomputed from the Index fields.
void SyncX(const TKLineDrawInfoObj& info, TLineFigure& f);
void SyncX(const TKLineDrawInfoObj& info, TChannelFigure& f);
void SyncX(const TKLineDrawInfoObj& info, TTextFigure& f);

// After the series changed (older history, another period): each Index from its date anchor.
void FollowDates(const TKLineDrawInfoObj& info, TLineFigure& f);
void FollowDates(const TKLineDrawInfoObj& info, TChannelFigure& f);
void FollowDates(const TKLineDrawInfoObj& info, TTextFigure& f);

} // namespace sorvik
