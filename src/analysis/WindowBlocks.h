#pragma once
// Sums and extremes of sixteen neighbouring windows at once, for the indicators that must total every
// window afresh in element order. Lane j of a block belongs to the window ending at the block's first end
// plus j; each lane adds and rounds exactly as a single window's loop does, the lanes only share vector
// registers. The widest vector unit the processor has is chosen once at run time; every x86-64 has the
// baseline one.
#include <cstddef>

namespace sorvik {

constexpr std::size_t kWindowBlock = 16;
constexpr std::size_t kBandBlock = 32;

struct TWindowBlocks {
    // Bollinger bands of kBandBlock windows: s = the single-precision total of (x[j + k] - mid[j])² over
    // k = 0 .. p-1 (difference and square in double, the total rounded after each addition), w = F(√(s / p)
    // · width), upper[j] = F(mid[j] + w), lower[j] = F(mid[j] - w).
    void (*Bands)(const float* x, const float* mid, std::size_t p, float width, float* upper, float* lower);
    // high[j] / low[j]: from start[j], the larger of high / smaller of low as "next > kept ? next : kept"
    // over x[j + k] for k = from .. p-1.
    void (*Extremes)(const float* highs, const float* lows, std::size_t from, std::size_t p,
                     const float* startHigh, const float* startLow, float* high, float* low);
    // The directional movement of kWindowBlock windows. Over k = 0 .. p-1: r = the single-precision total of
    // range[j + k]; u, d = the totals of plus[j + k] and minus[j + k], added in double and rounded each time.
    // Then plusLine[j] = F(100·u / r) and minusLine[j] = F(100·d / r), both 0 where r is 0, and dx[j] =
    // F(|(plusLine - minusLine)·100| / |plusLine + minusLine|), 0 where that sum is 0.
    void (*Directional)(const float* range, const double* plus, const double* minus, std::size_t p,
                        float* plusLine, float* minusLine, float* dx);
};

// The kernels for this processor.
const TWindowBlocks& WindowBlocks();
// The baseline kernels, whatever the processor: for comparing the two.
const TWindowBlocks& BaselineWindowBlocks();

} // namespace sorvik
