#pragma once
// The intraday chart's mappings without painting: minute to x, price to y on the scale symmetric around
// the previous close, and x back to the minute under the cursor.
namespace sorvik {

struct TMinuteGeometry {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    float PrevClose = 0;
    float TopPrice = 0; // the top of the scale; the bottom lies as far below the previous close

    int PlotWidth() const { return Right - Left - 122; }
    int PlotHeight() const { return Bottom - Top - 35; }
    // x of minute 0..241 (09:30 .. 15:00).
    int MinuteX(int minute) const;
    // y of a price, kept inside the price pane.
    int PriceY(float price) const;
    // The minute slot of x as the mouse picks it (not clamped: the caller keeps it in the day).
    int MinuteAt(int x) const;
    // x of the cursor standing on minute index (the key cursor's spacing over 241 steps).
    int CursorX(int index) const;
};

} // namespace sorvik
