#pragma once
// The loops of the formula functions over whole series. Each writes out[from .. n-1] and reads x only at
// indexes its window reaches from there (from is at least the first index whose window lies inside the
// series' values). Windows are totalled afresh in element order in double, so a bar's value depends on
// its window alone and not on where the series starts; running forms (w = 0, EMA, SMA) carry state from
// from on. Every value is rounded to single precision where it is stored.
#include <cstddef>

namespace sorvik {

void FormulaMa(const float* x, std::size_t from, std::size_t n, std::size_t w, float* out);
void FormulaWma(const float* x, std::size_t from, std::size_t n, std::size_t w, float* out);
// w = 0: the running total from from.
void FormulaSum(const float* x, std::size_t from, std::size_t n, std::size_t w, float* out);
// Bars with a nonzero value; w = 0: from from on.
void FormulaCount(const float* x, std::size_t from, std::size_t n, std::size_t w, float* out);
void FormulaHhv(const float* x, std::size_t from, std::size_t n, std::size_t w, float* out);
void FormulaLlv(const float* x, std::size_t from, std::size_t n, std::size_t w, float* out);
// 1 where every / any value of the window is nonzero.
void FormulaEvery(const float* x, std::size_t from, std::size_t n, std::size_t w, float* out);
void FormulaExist(const float* x, std::size_t from, std::size_t n, std::size_t w, float* out);
// Sample standard deviation (divided by w-1; 0 for w = 1) and mean absolute deviation.
void FormulaStd(const float* x, std::size_t from, std::size_t n, std::size_t w, float* out);
void FormulaAvedev(const float* x, std::size_t from, std::size_t n, std::size_t w, float* out);
// out[from] = x[from], then the indicator engine's exponential recurrence with k = 2 / (w + 1).
void FormulaEma(const float* x, std::size_t from, std::size_t n, std::size_t w, float* out);
// FormulaEma of count (2 to 4) windows over the same x in one pass: each average's arithmetic is that of
// FormulaEma, but their chains of dependent steps overlap.
void FormulaEmas(const float* x, std::size_t from, std::size_t n, const std::size_t* windows,
                 float* const* outs, std::size_t count);
// out[from] = x[from], then (m·x + (w-m)·previous) / w.
void FormulaSma(const float* x, std::size_t from, std::size_t n, std::size_t w, std::size_t m, float* out);
void FormulaRef(const float* x, std::size_t from, std::size_t n, std::size_t w, float* out);
// 1 where a rises above b: a <= b on the bar before and a > b on this one.
void FormulaCross(const float* a, const float* b, std::size_t from, std::size_t n, float* out);
// Bars since x was last nonzero, from the first nonzero value at or after from; returns that first bar
// (n when there is none). Bars before it are left alone.
std::size_t FormulaBarslast(const float* x, std::size_t from, std::size_t n, float* out);

} // namespace sorvik
