#pragma once
// MACD's three lines over single-precision closes: dif = short - long, each exponential average 0 before
// bar p-1, seeded there with the plain mean of its first p closes, then a·C + b·previous; dea is the
// running-window average of dif over signal bars from bar signal-1 on; macd = dif - dea. One series at a
// time, or several side by side in vector lanes for a pass over many series, each lane doing exactly the
// operations of the one-series loop in its order.
#include <cstddef>
#include <cstdint>
#include <span>

namespace sorvik {

// Whether count closes are too few for the periods, or a period is out of range: then there are no lines.
bool MacdRefused(std::size_t count, int32_t shortP, int32_t longP, int32_t signal);

// One series' lines into dif, dea and macd, count values each; the series must not be refused.
void MacdLines(const float* close, std::size_t count, int32_t shortP, int32_t longP, int32_t signal,
               float* dif, float* dea, float* macd);

// Whether this processor has fused multiply-add, which MacdLines then uses for the averages' steps (the
// same values, a shorter chain per bar).
bool MacdFused();
// MacdLines with the fused steps (where MacdFused()) or the plain ones, to compare the two.
void MacdLinesWith(bool fused, const float* close, std::size_t count, int32_t shortP, int32_t longP,
                   int32_t signal, float* dif, float* dea, float* macd);

struct TMacdSeries {
    const float* Close;
    std::size_t Count;
    float* Dif;
    float* Dea;
    float* Macd;
};

// How many series MacdLinesSideBySide takes at once: 0 where this processor has no vector unit for it.
std::size_t MacdLanes();

// What MacdLines gives each series (any lengths, none refused). MacdLanes() series go side by side: the
// bars all of them have in lanes, the rest of each longer series on its own; any other number of series,
// or a processor without the lanes, runs them one by one.
void MacdLinesSideBySide(std::span<const TMacdSeries> series, int32_t shortP, int32_t longP, int32_t signal);

} // namespace sorvik
