#pragma once
// Sums and extremes of 16 or 32 neighbouring windows at once, for the indicators that must total every
// window afresh in element order. Lane j of a block belongs to the window ending at the block's first end
// plus j; each lane adds and rounds exactly as a single window's loop does, the lanes only share vector
// registers. Where an indicator's recurrence depends on the totals (the bands' average, ADX), it runs here
// too, a bar at a time between a block's vector steps, so that its latency is spent beside them. The widest
// vector unit the processor has (AVX-512, AVX2, or the baseline SSE2 every x86-64 has) is chosen once at
// run time.
#include <cstddef>
#include <vector>

namespace sorvik {

constexpr std::size_t kWindowBlock = 16;
constexpr std::size_t kBandBlock = 32;

struct TWindowBlocks {
    // Bollinger bands over x[0 .. n-1], 1 <= p < n. mid[p-1 .. n-1] = the running-window average of p values
    // with SimpleAverageInto's arithmetic. Then, for the window ends e from 2p-1 on in whole blocks of
    // kBandBlock: s = the single-precision total of (x[e-p+1+k] - mid[e])² over k = 0 .. p-1 (difference and
    // square in double, the total rounded after each addition), w = F(√(s / p) · width), upper[e] = F(mid[e]
    // + w), lower[e] = F(mid[e] - w). Returns the first window end left for the caller (past the last whole
    // block).
    std::size_t (*Bollinger)(const float* x, std::size_t n, std::size_t p, float width, float* mid,
                             float* upper, float* lower);
    // high[j] / low[j]: from start[j], the larger of high / smaller of low as "next > kept ? next : kept"
    // over x[j + k] for k = from .. p-1.
    void (*Extremes)(const float* highs, const float* lows, std::size_t from, std::size_t p,
                     const float* startHigh, const float* startLow, float* high, float* low);
    // The directional movement over bars 0 .. count-1, 2 <= p < count, for the window ends e = p .. count-1.
    // Over k = e-p+1 .. e: r = the single-precision total of range[k]; u, d = the totals of plus[k] and
    // minus[k], added in double and rounded each time. Then plusLine[e] = F(100·u / r) and minusLine[e] =
    // F(100·d / r), both 0 where r is 0, and dx[e] = F(|(plusLine - minusLine)·100| / |plusLine +
    // minusLine|), 0 where that sum is 0. Where 2p < count, adx[2p] = F(s / p), s the single total of dx[p+1
    // .. 2p], and after it adx[e] = F(((p-1)·adx[e-1] + dx[e]) / p). The three inputs must be readable for
    // kWindowBlock values past count-1 (what they hold there is thrown away); nothing else is written.
    void (*Directional)(const float* range, const double* plus, const double* minus, std::size_t count,
                        std::size_t p, float* plusLine, float* minusLine, float* dx, float* adx);
};

// The kernels for this processor.
const TWindowBlocks& WindowBlocks();
// The baseline kernels, whatever the processor: for comparing the two.
const TWindowBlocks& BaselineWindowBlocks();
// Every kernel set this processor can run, the baseline first: for comparing them all.
std::vector<const TWindowBlocks*> RunnableWindowBlocks();

} // namespace sorvik
