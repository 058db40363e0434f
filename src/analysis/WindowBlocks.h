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
    // The three totals of the directional movement over k = 0 .. p-1: a single-precision total of
    // range[j + k], and the totals of plus[j + k] and minus[j + k] added in double and rounded each time.
    void (*Directional)(const float* range, const double* plus, const double* minus, std::size_t p,
                        float* rangeSum, float* plusSum, float* minusSum);
};

// The kernels for this processor.
const TWindowBlocks& WindowBlocks();
// The baseline kernels, whatever the processor: for comparing the two.
const TWindowBlocks& BaselineWindowBlocks();

} // namespace sorvik
