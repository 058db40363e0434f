/*
 * Computes the indicator lines a chart draws from one bar series: each CalcXXX reads the prices,
 * volumes and amounts of in.Data and the periods in in.P, and fills result with a fixed set of
 * float lines, one value per bar. Each first tests its periods against the series length and,
 * through Refused, leaves an empty result when they cannot give lines. Lines are sized zero-filled
 * (Fresh) or left for kernels to write (Sized), and arithmetic runs in double, rounded to single
 * where stored. TBaseTech::Recalc has its engine fill the lines and their first bars, which
 * ScanRange then searches for the shown range.
 */
#include "analysis/Tech.h"

#include "analysis/MA.h"
#include "analysis/Macd.h"
#include "analysis/TechEngine.h"
#include "analysis/WindowBlocks.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace sorvik {
namespace {

// Expressions run in double; a value becomes single precision where it is stored.
inline float F(double x) {
    return static_cast<float>(x);
}

// "needs N-1 >= x"
bool Reaches(std::size_t n, int64_t x) {
    // Done in signed arithmetic so an empty series gives -1 instead of wrapping: n = 10 reaches x
    // = 9 but not 10, and n = 0 reaches nothing at or above 0.
    return static_cast<int64_t>(n) - 1 >= x;
}

void Fresh(TTechValue& result, std::size_t lines, std::size_t n) {
    // Lines past the count are dropped; assign keeps each surviving line's buffer and overwrites
    // every element with 0, so nothing of an earlier result shows through.
    result.resize(lines);
    for (PFloatArray& line : result) line.assign(n, 0.0f);
}

// Every indicator opens with it: an empty result when its parameters or the series cannot give one.
bool Refused(TTechValue& result, bool refused) {
    // Returns the test itself, so an indicator can write if (Refused(...)) return; and leave the
    // lines empty in one step.
    if (refused) result.clear();
    return refused;
}

int32_t Last(std::size_t n) {
    // An empty series gives -1, the bar before the first.
    return static_cast<int32_t>(n) - 1;
}

// SMA(x, p): into out, zero-filled at the length of the bars first.
void Sma(const PFloatArray& x, PFloatArray& out, int32_t p, std::size_t n) {
    out.assign(n, 0.0f);
    SimpleAverageInto(x, out, p, 0, Last(n));
}

// Runs a window computation for every window end i in first..last, the window being i-n+1 .. i: step(acc,
// j, k, i) folds element k into lane j of the S accumulators (acc[s][j]) in ascending k, finish(i, sums)
// takes the window's S results in ascending i. Each window is summed afresh in element order (a running
// sum would leave a residue where an exact 0 is tested); eight windows go side by side in eight lanes, so
// their addition chains overlap and the lanes can share vector registers.
constexpr std::size_t kLanes = 8;
// acc[s][j] is running total s of lane j; each lane is one window end.
template <std::size_t S> using TLanes = std::array<std::array<float, kLanes>, S>;

template <std::size_t S, class Step, class Finish>
void ForEachWindow(std::size_t n, std::size_t first, std::size_t last, Step step, Finish finish) {
    // Collects lane j's S totals, in order s = 0 .. S-1, into the array finish receives.
    auto results = [](const TLanes<S>& acc, std::size_t j) {
        std::array<float, S> sums;
        for (std::size_t s = 0; s < S; ++s) sums[s] = acc[s][j];
        return sums;
    };
    std::size_t i = first;
    // Whole blocks of eight ends, while the eighth, i+7, is still at or before last. In lane j the
    // m-th step adds element (i+j) - n + 1 + m, so each lane walks its own window from its first
    // bar to its end, in the same order as the single loop below and with the same result.
    // Example: n = 3, first = 2, last = 12 give blocks for ends 2..9, then ends 10, 11 and 12 one
    // by one. first must be at least n-1, or the first index falls below 0.
    for (; i + kLanes - 1 <= last; i += kLanes) {
        // Zeroed for each block: no total carries from one window to the next.
        TLanes<S> acc = {};
        for (std::size_t m = 0; m < n; ++m)
            for (std::size_t j = 0; j < kLanes; ++j) step(acc, j, i + j + 1 - n + m, i + j);
        for (std::size_t j = 0; j < kLanes; ++j) finish(i + j, results(acc, j));
    }
    // The fewer than eight ends left over, each summed alone in lane 0.
    for (; i <= last; ++i) {
        TLanes<S> acc = {};
        for (std::size_t k = i + 1 - n; k <= i; ++k) step(acc, 0, k, i);
        finish(i, results(acc, 0));
    }
}

// Single-precision running total of x[from..to], one rounding per addition.
float WindowSum(const PFloatArray& x, int64_t from, int64_t to) {
    float sum = 0;
    // Each addition is rounded to single, as a float accumulator would be; an empty range (from >
    // to) gives 0.
    for (int64_t k = from; k <= to; ++k) sum = F(double{sum} + x[k]);
    return sum;
}

// Lines every value of which the caller writes: sized to n, never zero-filled first.
void Sized(TTechValue& result, std::size_t lines, std::size_t n) {
    // resize keeps old values, so any element the caller does not write holds whatever the line
    // held before.
    result.resize(lines);
    for (PFloatArray& line : result) line.resize(n);
}

void AppendPrices(const THistoryData& d, TTechValue& result, std::size_t first) {
    result[first] = d.Open;
    result[first + 1] = d.High;
    result[first + 2] = d.Low;
    result[first + 3] = d.Close;
}

} // namespace

void TBaseTech::Recalc(const THistoryData& series) {
    // Without an engine the previous lines and starts are kept unchanged.
    if (!engine_) return;
    // The engine must hold the series before it is asked whether it knows the name or for the
    // lines.
    engine_->SetData(series);
    // The engine rewrites the whole result for a known name, so the old lines lend it their buffers.
    if (series.Count() > 0 && engine_->Knows(Name)) {
        // Starts is read after the calculation, so it describes the lines just written.
        engine_->CalcByName(Name, Lines);
        Starts = engine_->LineStarts();
    } else {
        // An empty series or an unknown name leaves neither lines nor starts, so ScanRange then
        // finds nothing to scan.
        Lines.clear();
        Starts.clear();
    }
}

void TBaseTech::ScanRange(int64_t from, int64_t to, int64_t skip) {
    // These starting extremes are what Max and Min keep when no line has a value in the range;
    // each line's search continues from the extremes the lines before it left.
    Max = -10000000.0f;
    Min = 10000000.0f;
    for (std::size_t k = 0; k < Lines.size(); ++k) {
        // A line scans from the later of from and its own first bar, or of from and skip when the
        // engine gave no start for it. Example: from = 10 and Starts[k] = 25 scan from bar 25.
        const int64_t start =
            k < Starts.size() ? std::max(from, static_cast<int64_t>(Starts[k])) : std::max(from, skip);
        Max = RangeMax(Lines[k], start, to, Max);
        Min = RangeMin(Lines[k], start, to, Min);
    }
}

void CalcEXPMA(const TTechInput& in, TTechValue& result) {
    const THistoryData& d = in.Data;
    const std::size_t n = d.Count();
    // The price lines are copied whole; the two averages run in one pass when both fit.
    result.resize(6);
    const bool first = ExponentialAverageFits(n, in.P[0]), second = ExponentialAverageFits(n, in.P[1]);
    // An average that does not fit is left empty in its place, so the price lines keep their
    // positions.
    for (std::size_t k = 0; k < 2; ++k) {
        if (k == 0 ? first : second)
            result[k].resize(n);
        else
            result[k].clear();
    }
    const double k0 = ExponentialFactor(in.P[0]), k1 = ExponentialFactor(in.P[1]);
    // Both chains in one call share one pass over the closes; when neither fits, no average runs
    // and both lines stay empty.
    if (first && second)
        ExponentialAverages(d.Close.data(), n,
                            {TEmaChain{result[0].data(), k0}, TEmaChain{result[1].data(), k1}});
    else if (first)
        ExponentialAverages(d.Close.data(), n, {TEmaChain{result[0].data(), k0}});
    else if (second)
        ExponentialAverages(d.Close.data(), n, {TEmaChain{result[1].data(), k1}});
    AppendPrices(d, result, 2);
}

void CalcMACD(const TTechInput& in, TTechValue& result) {
    const THistoryData& d = in.Data;
    const std::size_t n = d.Count();
    // MacdRefused tests the periods and the length together; a refused series gets no lines at
    // all.
    if (Refused(result, MacdRefused(n, in.P[0], in.P[1], in.P[2]))) return;
    // Not zero-filled: MacdLines stores all three lines at every bar from 0 to n-1, so each
    // element is written.
    Sized(result, 3, n);
    MacdLines(d.Close.data(), n, in.P[0], in.P[1], in.P[2], result[0].data(), result[1].data(),
              result[2].data());
}

void CalcMTM(const TTechInput& in, TTechValue& result) {
    const THistoryData& d = in.Data;
    const std::size_t n = d.Count();
    const int32_t distance = in.P[0], average = in.P[1];
    // Both periods must be at least 1, and each must have a bar at its own index.
    if (Refused(result, distance < 1 || average < 1 || !Reaches(n, distance) || !Reaches(n, average))) return;
    // The momentum stays 0 before bar distance, where there is no earlier close to compare with.
    PFloatArray& m = in.Scratch.Zeroed(0, n);
    const PFloatArray& c = d.Close;
    // The close against the close distance bars back: distance 12 gives m[12] = c[12] - c[0].
    for (std::size_t i = static_cast<std::size_t>(distance); i < n; ++i)
        m[i] = F(double{c[i]} - c[i - distance]);
    Fresh(result, 1, n);
    SimpleAverageInto(m, result[0], average, distance, Last(n));
}

void CalcROC(const TTechInput& in, TTechValue& result) {
    const THistoryData& d = in.Data;
    const std::size_t n = d.Count();
    const int32_t distance = in.P[0], average = in.P[1];
    if (Refused(result, distance < 1 || average < 1 || !Reaches(n, distance) || !Reaches(n, average))) return;
    Fresh(result, 2, n);
    PFloatArray& roc = result[0];
    const PFloatArray& c = d.Close;
    for (std::size_t i = static_cast<std::size_t>(distance); i < n; ++i) {
        const float base = c[i - distance];
        // Percent change against the close distance bars back: a base of 50 and a close of 55 give
        // 10. A zero base repeats the value before, which at bar distance is the 0 Fresh left.
        roc[i] = base != 0 ? F((double{c[i]} - base) * 100 / base) : roc[i - 1];
    }
    Sma(roc, result[1], average, n);
}

void CalcCCI(const TTechInput& in, TTechValue& result) {
    const THistoryData& d = in.Data;
    const std::size_t n = d.Count();
    const int32_t p = in.P[0];
    if (Refused(result, p < 2 || !Reaches(n, p))) return;
    PFloatArray& t = in.Scratch.Zeroed(0, n);
    // This typical price averages all four prices of the bar.
    for (std::size_t k = 0; k < n; ++k) t[k] = F((double{d.Open[k]} + d.Close[k] + d.High[k] + d.Low[k]) / 4);
    // The window means first (a single divided by the exact single p is the rounded double quotient),
    // then the mean deviations around them.
    PFloatArray& mean = in.Scratch.Zeroed(1, n);
    const float divisor = static_cast<float>(p);
    // Window ends p-1 .. n-1, each window p bars long. The mean is kept per end because the
    // deviation pass reads it at that same end.
    ForEachWindow<1>(
        p, p - 1, n - 1, [&](TLanes<1>& s, std::size_t j, std::size_t k, std::size_t) { s[0][j] += t[k]; },
        [&](std::size_t i, const std::array<float, 1>& s) { mean[i] = s[0] / divisor; });
    Fresh(result, 1, n);
    PFloatArray& cci = result[0];
    ForEachWindow<1>(
        p, p - 1, n - 1,
        [&](TLanes<1>& s, std::size_t j, std::size_t k, std::size_t i) {
            // Each distance is taken in double against the mean at the window's end, and the total
            // is rounded to single at every addition.
            s[0][j] = F(s[0][j] + std::fabs(double{t[k]} - mean[i]));
        },
        [&](std::size_t i, const std::array<float, 1>& s) {
            const float md = s[0] / divisor;
            // Example: p = 4, t = 10, mean 8 and mean deviation 1 give 2·1000/4 = 500. A zero
            // deviation repeats the previous value; at bar p-1 that is the 0 Fresh left, and p >=
            // 2 keeps i-1 in range.
            cci[i] =
                md != 0 ? F((double{t[i]} - mean[i]) * 1000 / (static_cast<double>(p) * md)) : cci[i - 1];
        });
}

void CalcBIAS(const TTechInput& in, TTechValue& result) {
    const THistoryData& d = in.Data;
    const std::size_t n = d.Count();
    // Only the periods can refuse; a series too short for one of them empties just that line, so
    // the result still has three lines.
    if (Refused(result, in.P[0] < 2 || in.P[1] < 2 || in.P[2] < 2)) return;
    Fresh(result, 3, n);
    const PFloatArray& c = d.Close;
    for (std::size_t line = 0; line < 3; ++line) {
        const int32_t p = in.P[line];
        PFloatArray& bias = result[line];
        // Cleared rather than refused, so the other lines keep their indexes.
        if (!Reaches(n, p)) {
            bias.clear();
            continue;
        }
        const float divisor = static_cast<float>(p);
        ForEachWindow<1>(
            p, p - 1, n - 1,
            [&](TLanes<1>& s, std::size_t j, std::size_t k, std::size_t) { s[0][j] += c[k]; },
            [&](std::size_t i, const std::array<float, 1>& s) {
                const float mean = s[0] / divisor;
                // The distance from the window mean as a percent of the close itself: close 110
                // and mean 100 give about 9.09. A zero close repeats the previous value.
                bias[i] = c[i] != 0 ? F((double{c[i]} - mean) * 100 / c[i]) : bias[i - 1];
            });
    }
}

void CalcB3612(const TTechInput& in, TTechValue& result) {
    const THistoryData& d = in.Data;
    const std::size_t n = d.Count();
    // The same test as Reaches(n, 12): the longest fixed average needs a bar 12.
    if (Refused(result, n < 13)) return;
    PFloatArray& m3 = in.Scratch.Zeroed(0, n);
    PFloatArray& m6 = in.Scratch.Zeroed(1, n);
    PFloatArray& m12 = in.Scratch.Zeroed(2, n);
    SimpleAverageInto(d.Close, m3, 3, 0, Last(n));
    SimpleAverageInto(d.Close, m6, 6, 0, Last(n));
    SimpleAverageInto(d.Close, m12, 12, 0, Last(n));
    Fresh(result, 2, n);
    // Bar 0 stays 0; every later bar takes the difference of whatever the averages hold there.
    for (std::size_t i = 1; i < n; ++i) {
        result[0][i] = F(double{m3[i]} - m6[i]);
        result[1][i] = F(double{m6[i]} - m12[i]);
    }
}

void CalcOSC(const TTechInput& in, TTechValue& result) {
    const THistoryData& d = in.Data;
    const std::size_t n = d.Count();
    const int32_t p0 = in.P[0], p1 = in.P[1];
    // The longer of the two periods sets the refusal, so both averages have a bar to start at.
    if (Refused(result, p0 < 1 || p1 < 1 || !Reaches(n, std::max(p0, p1)))) return;
    PFloatArray& m = in.Scratch.Zeroed(0, n);
    SimpleAverageInto(d.Close, m, p0, 0, Last(n));
    Fresh(result, 2, n);
    // From the first bar the p0 average covers: a close of 10.5 over a mean of 10 gives 50.
    for (std::size_t i = static_cast<std::size_t>(p0) - 1; i < n; ++i)
        result[0][i] = F((double{d.Close[i]} - m[i]) * 100);
    Sma(result[0], result[1], p1, n);
}

void CalcDMI(const TTechInput& in, TTechValue& result) {
    const THistoryData& d = in.Data;
    const std::size_t count = d.Count();
    const int32_t p = in.P[0];
    // Needs p >= 2 and a bar at index p. The true range and both moves start at bar 1 because each
    // reads the bar before.
    if (Refused(result, p < 2 || !Reaches(count, p))) return;
    const std::size_t n = static_cast<std::size_t>(p);
    const PFloatArray &h = d.High, &l = d.Low, &c = d.Close;
    // Per bar once: the true range (single operations on singles, so single precision gives the rounded
    // double values) and the two directional moves, kept in double as the sums add them; a move that does
    // not count adds 0, which leaves a sum as it is.
    PFloatArray& tr = in.Scratch.Zeroed(0, count + kWindowBlock);
    std::vector<double>& plus = in.Scratch.Wide(0, count + kWindowBlock);
    std::vector<double>& minus = in.Scratch.Wide(1, count + kWindowBlock);
    for (std::size_t k = 1; k < count; ++k) {
        tr[k] =
            std::max(std::max(std::fabs(c[k] - l[k]), std::fabs(h[k] - c[k])), std::fabs(l[k] - c[k - 1]));
        // The two moves are counted independently: a bar whose high rises and whose low falls adds
        // to both, e.g. high 12 over 11 and low 8 under 9 give 1 and 1.
        plus[k] = h[k] > h[k - 1] ? double{h[k]} - h[k - 1] : 0.0;
        minus[k] = l[k - 1] > l[k] ? double{l[k - 1]} - l[k] : 0.0;
    }
    Fresh(result, 4, count);
    PFloatArray &plusDi = result[0], &minusDi = result[1], &adx = result[2], &adxr = result[3];
    PFloatArray& dx = in.Scratch.Zeroed(1, count);
    // The window totals and ADX's recurrence in one pass, so the recurrence's latency overlaps the totals.
    WindowBlocks().Directional(tr.data(), plus.data(), minus.data(), count, n, plusDi.data(), minusDi.data(),
                               dx.data(), adx.data());
    // ADXR needs 2n <= count-1; a shorter series returns with ADXR left at the zeros of Fresh. The
    // refusal keeps count >= 3 here, so count-1 cannot wrap.
    if (2 * n > count - 1) return;
    // ADXR averages ADX with ADX n bars back, from bar 3n+1: with n = 14 the first is (adx[43] +
    // adx[29]) / 2.
    for (std::size_t k = 3 * n + 1; k < count; ++k) adxr[k] = F((double{adx[k]} + adx[k - n]) / 2);
}

void CalcDMA(const TTechInput& in, TTechValue& result) {
    const THistoryData& d = in.Data;
    const std::size_t n = d.Count();
    const int32_t p0 = in.P[0], p1 = in.P[1];
    // The longer period sets the refusal, so both averages can start.
    if (Refused(result, p0 < 1 || p1 < 1 || !Reaches(n, std::max(p0, p1)))) return;
    PFloatArray& a = in.Scratch.Zeroed(0, n);
    PFloatArray& b = in.Scratch.Zeroed(1, n);
    SimpleAverageInto(d.Close, a, p0, 0, Last(n));
    SimpleAverageInto(d.Close, b, p1, 0, Last(n));
    Fresh(result, 2, n);
    // The difference of the two averages, from bar p0-1 on.
    for (std::size_t i = static_cast<std::size_t>(p0) - 1; i < n; ++i) result[0][i] = F(double{a[i]} - b[i]);
    // The second line averages the difference over p0, the same period as the first average, not
    // over p1.
    Sma(result[0], result[1], p0, n);
}

void CalcASI(const TTechInput& in, TTechValue& result) {
    const THistoryData& d = in.Data;
    const std::size_t n = d.Count();
    const PFloatArray &o = d.Open, &h = d.High, &l = d.Low, &c = d.Close;
    // No refusal: with fewer than two bars the line holds only zeros, none for an empty series.
    Fresh(result, 1, n);
    PFloatArray& asi = result[0];
    float r = 0, fallback = 100;
    for (std::size_t i = 1; i < n; ++i) {
        const float a = F(std::fabs(double{h[i]} - c[i - 1]));
        const float b = F(std::fabs(double{l[i]} - c[i - 1]));
        const float cc = F(std::fabs(double{h[i]} - l[i]));
        const float dd = F(std::fabs(double{c[i - 1]} - o[i - 1]));
        // For values that compare, exactly one branch is taken: a wins ties with b and cc, b wins
        // a tie with cc, and cc wins only when it is larger than both. Example: a = 3, b = 1, cc =
        // 2 and dd = 0.4 give r = 3 + 0.5 + 0.1 = 3.6.
        if (a >= b && a >= cc)
            r = F(a + b / 2.0 + dd / 4.0);
        else if (b > a && b >= cc)
            r = F(b + a / 2.0 + dd / 4.0);
        else if (cc > a && cc > b)
            r = F(cc + dd / 4.0);
        const float k = a >= b ? a : b;
        // A zero r is replaced by the last nonzero r, or by 100 before the first one, so the
        // division below never divides by a zero r.
        if (r == 0)
            r = fallback;
        else
            fallback = r;
        const float x = F(double{c[i]} * 3 / 2 - o[i] / 2.0 - o[i - 1] / 4.0 - double{c[i - 1]} * 3 / 4);
        // nearbyint rounds in the current rounding mode, which under the default sends halfway
        // cases to even; the total then adds the swing index in double and rounds to single.
        const double si = std::nearbyint(50.0 * x / r * k / 3 * 100);
        asi[i] = F(asi[i - 1] + si);
    }
}

void CalcTRIX(const TTechInput& in, TTechValue& result) {
    const THistoryData& d = in.Data;
    const std::size_t n = d.Count();
    const int32_t p0 = in.P[0], p1 = in.P[1];
    // Refused only when even the shorter period has no bar; a period that is too long empties its
    // own lines below.
    if (Refused(result, !Reaches(n, std::min(p0, p1)))) return;
    // Three averages of p0, each over the one before, then the signal average of p1 over the third. An
    // inner average that does not fit empties every average built on it (the next one finds no values);
    // the four recurrences run in one pass, the first two kept in registers only.
    result.resize(2);
    PFloatArray &trix = result[0], &signal = result[1];
    // Without the first average nothing built on it has values, so both lines are empty while the
    // result keeps its two positions.
    if (!ExponentialAverageFits(n, p0)) {
        trix.clear();
        signal.clear();
        return;
    }
    trix.resize(n);
    const double k0 = ExponentialFactor(p0);
    // The first two averages get null lines and store nothing; only the third stores, into the
    // TRIX line.
    const TEmaChain first{nullptr, k0}, second{nullptr, k0, true}, third{trix.data(), k0, true};
    // The signal chain joins the same pass when p1 fits; otherwise the signal line is empty.
    if (ExponentialAverageFits(n, p1)) {
        signal.resize(n);
        ExponentialAverages(d.Close.data(), n,
                            {first, second, third, TEmaChain{signal.data(), ExponentialFactor(p1), true}});
    } else {
        signal.clear();
        ExponentialAverages(d.Close.data(), n, {first, second, third});
    }
}

void CalcTWR(const TTechInput& in, TTechValue& result) {
    const THistoryData& d = in.Data;
    const std::size_t n = d.Count();
    const int32_t p = in.P[0];
    if (Refused(result, p < 1 || !Reaches(n, p))) return;
    const PFloatArray& c = d.Close;
    Fresh(result, 4, n);
    SimpleAverageInto(c, result[0], p, 0, Last(n));
    PFloatArray &upper = result[1], &middle = result[2], &lower = result[3];
    upper[0] = middle[0] = lower[0] = c[0];
    bool up = true;
    for (std::size_t i = 1; i < n; ++i) {
        const float now = c[i], before = c[i - 1];
        if (now >= before) {
            upper[i] = now;
            if (up) {
                middle[i] = before;
                lower[i] = before;
            } else {
                lower[i] = lower[i - 1];
                // While down, a rise not above the middle moves the middle to the close; a rise
                // above it keeps the middle and turns the state up.
                if (middle[i - 1] >= now) {
                    middle[i] = now;
                } else {
                    middle[i] = middle[i - 1];
                    up = true;
                }
            }
        } else {
            lower[i] = now;
            if (up) {
                upper[i] = upper[i - 1];
                if (middle[i - 1] > now) {
                    middle[i] = middle[i - 1];
                    up = false;
                } else {
                    middle[i] = now;
                }
            } else {
                // A fall while down moves upper and middle to the previous close.
                upper[i] = before;
                middle[i] = before;
            }
        }
    }
}

void CalcSAR(const TTechInput& in, TTechValue& result) {
    const THistoryData& d = in.Data;
    const std::size_t n = d.Count();
    const int32_t p = in.P[0];
    // The stop is seeded at p-2.
    if (Refused(result, p < 2 || !Reaches(n, p))) return;
    const PFloatArray &h = d.High, &l = d.Low, &c = d.Close;
    Fresh(result, 5, n);
    PFloatArray& sar = result[0];
    // Reaches(n, p) also puts c[p], which the direction test reads, inside the series.
    const std::size_t seed = static_cast<std::size_t>(p) - 2;
    int direction;
    // The first direction comes from closes p-1 and p. A close that does not rise gives direction
    // 1, with the stop at the lowest low taken from l[0] over bars 1..p-2; otherwise direction -1,
    // with the highest high the same way.
    if (c[p - 1] >= c[p]) {
        sar[seed] = RangeMin(l, 1, p - 2, l[0]);
        direction = 1;
    } else {
        sar[seed] = RangeMax(h, 1, p - 2, h[0]);
        direction = -1;
    }
    float af = 0;
    for (std::size_t i = seed + 1; i < n; ++i) {
        // The window is the p bars ending at i.
        const std::size_t from = i + 1 - p;
        const double previous = sar[i - 1];
        bool turned = false;
        // A high below the stop turns direction 1 into -1, with the stop at the window's highest
        // high. Only one test can turn a bar: after this turn the low, never above the high,
        // cannot exceed the same previous stop.
        if (direction == 1 && h[i] < previous) {
            sar[i] = RangeMax(h, from, i, h[from]);
            af = 0;
            direction = -1;
            turned = true;
        }
        if (direction == -1 && l[i] > previous) {
            sar[i] = RangeMin(l, from, i, l[from]);
            af = 0;
            direction = 1;
            turned = true;
        }
        // A turning bar only places the stop; the factor stays 0 until the next bar.
        if (turned) continue;
        const bool extreme = direction == 1 ? h[i] > h[i - 1] : l[i] < l[i - 1];
        // 0.2 and 0.02 are not singles: ten single-precision steps stay below 0.2 and an eleventh follows.
        if (extreme && af < 0.2) af = F(af + 0.02);
        // A factor still at 0, at the start or after a turn, becomes 0.02, so every later bar
        // applies a factor.
        if (af == 0) af = F(0.02);
        const float target = direction == 1 ? RangeMax(h, from, i, h[from]) : RangeMin(l, from, i, l[from]);
        // The stop moves the factor's share of the way to the window's extreme: previous 10,
        // target 12 and factor 0.02 give 10.04.
        sar[i] = F(previous + af * (target - previous));
    }
    AppendPrices(d, result, 1);
}

void CalcBOLL(const TTechInput& in, TTechValue& result) {
    const THistoryData& d = in.Data;
    const std::size_t n = d.Count();
    const int32_t p = in.P[0];
    if (Refused(result, p < 1 || !Reaches(n, p))) return;
    static constexpr float kWidth = 1.805f;
    const PFloatArray& c = d.Close;
    // The price lines are copied over whatever they held; of the three computed lines only the bars before
    // their first values are zeroed, the kernels write the rest.
    Sized(result, 7, n);
    PFloatArray &middle = result[0], &upper = result[1], &lower = result[2];
    const std::size_t window = static_cast<std::size_t>(p);
    // Example p = 20: the middle is zeroed over bars 0..18 and the bands over 0..38, or fewer when
    // the series ends first.
    std::fill_n(middle.begin(), window - 1, 0.0f);
    // The min keeps the zeroing inside the lines on a short series.
    const std::size_t bandsFrom = std::min(n, 2 * window - 1);
    std::fill_n(upper.begin(), bandsFrom, 0.0f);
    std::fill_n(lower.begin(), bandsFrom, 0.0f);
    auto bands = [&](std::size_t i, float sum) {
        const double mid = middle[i];
        // The band half-width is the root of the mean squared distance to the middle, times
        // kWidth.
        const float width = F(std::sqrt(sum / static_cast<double>(p)) * kWidth);
        upper[i] = F(mid + width);
        lower[i] = F(mid - width);
    };
    // The kernel returns the first window end it did not finish; ForEachWindow takes the rest and
    // reads middle at each of those ends, so the middle must already be there.
    const std::size_t i =
        WindowBlocks().Bollinger(c.data(), n, window, kWidth, middle.data(), upper.data(), lower.data());
    ForEachWindow<1>(
        window, i, n - 1,
        [&](TLanes<1>& s, std::size_t j, std::size_t k, std::size_t e) {
            // Each close's distance to the mean at the window's end is squared in double, and the
            // total is rounded to single at every addition.
            const double diff = c[k] - double{middle[e]};
            s[0][j] = F(s[0][j] + diff * diff);
        },
        [&](std::size_t e, const std::array<float, 1>& s) { bands(e, s[0]); });
    AppendPrices(d, result, 3);
}

void CalcTREND(const TTechInput& in, TTechValue& result) {
    const THistoryData& d = in.Data;
    const std::size_t n = d.Count();
    const int32_t p = in.P[0];
    // Refused when p < 1, or when the series does not reach the smallest of the three parameters.
    if (Refused(result, p < 1 || !Reaches(n, std::min({p, in.P[1], in.P[2]})))) return;
    // The percentage is rounded to single before 1 is added: 3 gives 1 + 0.03f, which is not
    // exactly 1.03.
    const double above = 1 + double{F(in.P[1] / 100.0)};
    const double below = 1 - double{F(in.P[2] / 100.0)};
    const PFloatArray& c = d.Close;
    Fresh(result, 7, n);
    const float divisor = static_cast<float>(p);
    ForEachWindow<1>(
        p, p - 1, n - 1, [&](TLanes<1>& s, std::size_t j, std::size_t k, std::size_t) { s[0][j] += c[k]; },
        [&](std::size_t i, const std::array<float, 1>& s) {
            const float mean = s[0] / divisor;
            result[0][i] = mean;
            result[1][i] = F(mean * above);
            result[2][i] = F(mean * below);
        });
    AppendPrices(d, result, 3);
}

namespace {

// The raw stochastic value of KDJ and SLOWKD into rsv from p-1 on (rsv is zero-filled): the close's place
// between the window's lowest low and highest high, the previous value over a flat window.
// done(end) is called whenever rsv holds every value below end, so that a recurrence over rsv can follow
// a block behind, bar by bar, and overlap the raw values being found.
template <class Done> void RawStochastic(const THistoryData& d, int32_t p, PFloatArray& rsv, Done done) {
    const PFloatArray &h = d.High, &l = d.Low, &c = d.Close;
    const std::size_t window = static_cast<std::size_t>(p), n = d.Count();
    // Example: high 12, low 8 and close 11 give 75. A flat window repeats the previous bar's
    // value, so bar p-1 needs p >= 2 to have one; both callers refuse smaller periods.
    auto raw = [&](std::size_t i, float hh, float ll) {
        rsv[i] = hh != ll ? F((double{c[i]} - ll) / (double{hh} - ll) * 100) : rsv[i - 1];
    };
    // The starting values 0 and 1,000,000 take part in the comparison.
    std::array<float, kWindowBlock> startHigh, startLow, hh, ll;
    // Every window in a block starts its comparison from 0 and 1,000,000, the same values the loop
    // for the last bars uses.
    startHigh.fill(0.0f);
    startLow.fill(1000000.0f);
    const TWindowBlocks& blocks = WindowBlocks();
    std::size_t i = window - 1;
    for (; i + kWindowBlock <= n; i += kWindowBlock) {
        const std::size_t from = i + 1 - window;
        // Given the block's first window start and the window length, it fills hh and ll, read
        // below as the extremes of each of the block's windows.
        blocks.Extremes(h.data() + from, l.data() + from, 0, window, startHigh.data(), startLow.data(),
                        hh.data(), ll.data());
        // The smoothing of the block before advances a bar between each two raw values of this one, so its
        // recurrence overlaps them.
        for (std::size_t j = 0; j < kWindowBlock; ++j) {
            raw(i + j, hh[j], ll[j]);
            // After bar i+j is written, the smoothing may go up to bar i+j+1-kWindowBlock, a block
            // behind; in the first block it starts only once i+j reaches kWindowBlock.
            if (i + j + 1 > kWindowBlock) done(i + j + 1 - kWindowBlock);
        }
    }
    // The last ends, too few to fill a block, each with its window scanned bar by bar.
    for (; i < n; ++i) {
        float high = 0, low = 1000000.0f;
        for (std::size_t k = i + 1 - window; k <= i; ++k) {
            high = h[k] > high ? h[k] : high;
            low = l[k] < low ? l[k] : low;
        }
        raw(i, high, low);
    }
    // The final call lets the smoothing finish every bar.
    done(n);
}

float Clamp100(float x) {
    // A NaN fails both tests and passes through unchanged.
    return x > 100 ? 100.0f : (x < 0 ? 0.0f : x);
}

// One RSI line's smoothing state.
struct TRsiLine {
    // The line the smoothing writes, its period as a double for the recurrence, and the smoothed
    // gains and losses.
    PFloatArray* Line;
    double P;
    float Up = 0, Down = 0;
};

} // namespace

void CalcKDJ(const TTechInput& in, TTechValue& result) {
    const THistoryData& d = in.Data;
    const std::size_t n = d.Count();
    const int32_t p = in.P[0];
    // From p-1 on every line reads the bar before.
    if (Refused(result, p < 2 || !Reaches(n, p))) return;
    PFloatArray& rsv = in.Scratch.Zeroed(0, n);
    Sized(result, 3, n);
    PFloatArray &k = result[0], &dd = result[1], &j = result[2];
    std::size_t i = 0;
    // Bars before p-1 hold 50 on all three lines; i ends at p-1, where the smoothing continues.
    for (; i + 1 < static_cast<std::size_t>(p); ++i) k[i] = dd[i] = j[i] = 50;
    // The smoothing follows the raw values; K and D stay in registers rather than being read back from the
    // lines just written.
    float kk = 50, dv = 50;
    // i is shared with the callback, which only moves it forward to each end it is given.
    RawStochastic(d, p, rsv, [&](std::size_t end) {
        for (; i < end; ++i) {
            // Example: K 50, D 50 and a raw value of 80 give K 60, D 53.33 and J 73.33. Each stage
            // is clamped to 0..100 before the next reads it.
            kk = Clamp100(F(rsv[i] / 3.0 + double{kk} * 2 / 3));
            dv = Clamp100(F(kk / 3.0 + double{dv} * 2 / 3));
            k[i] = kk;
            dd[i] = dv;
            j[i] = Clamp100(F(3.0 * kk - 2.0 * dv));
        }
    });
}

void CalcSLOWKD(const TTechInput& in, TTechValue& result) {
    const THistoryData& d = in.Data;
    const std::size_t n = d.Count();
    const int32_t p0 = in.P[0];
    // The longest of the four periods must have a bar.
    if (Refused(result, p0 < 2 || !Reaches(n, std::max({p0, in.P[1], in.P[2], in.P[3]})))) return;
    PFloatArray& rsv = in.Scratch.Zeroed(0, n);
    // The callback does nothing: the averages below run only after all raw values exist.
    RawStochastic(d, p0, rsv, [](std::size_t) {});
    PFloatArray& fast = in.Scratch.Zeroed(1, n);
    // Three averages in a row: fast over the raw values, K over fast, D over K.
    SimpleAverageInto(rsv, fast, in.P[1], 0, Last(n));
    Fresh(result, 2, n);
    SimpleAverageInto(fast, result[0], in.P[2], 0, Last(n));
    SimpleAverageInto(result[0], result[1], in.P[3], 0, Last(n));
}

void CalcRSI(const TTechInput& in, TTechValue& result) {
    const THistoryData& d = in.Data;
    const std::size_t n = d.Count();
    // Only the periods refuse; a series too short for one of them empties that line.
    if (Refused(result, in.P[0] < 1 || in.P[1] < 1)) return;
    const PFloatArray& c = d.Close;
    auto advance = [&c](TRsiLine& line, std::size_t i) {
        const float gain = F(std::max(double{c[i]} - c[i - 1], 0.0));
        const float loss = F(std::max(double{c[i - 1]} - c[i], 0.0));
        // Smoothing with weight 1/p: with p = 14, Up = (13·Up + gain)/14.
        line.Up = F(((line.P - 1) * line.Up + gain) / line.P);
        line.Down = F(((line.P - 1) * line.Down + loss) / line.P);
        const double sum = double{line.Up} + line.Down;
        (*line.Line)[i] = sum != 0 ? F(line.Up / sum * 100) : 0.0f;
    };
    Fresh(result, 2, n);
    std::array<TRsiLine, 2> lines;
    std::size_t active = 0, together = 0;
    for (std::size_t k = 0; k < 2; ++k) {
        const int32_t p = in.P[k];
        if (!Reaches(n, p)) {
            result[k].clear();
            continue;
        }
        float up = 0, down = 0;
        // The seed sums the p changes of bars 1..p. Its first value, at bar p, uses the sums
        // rather than their averages: up 6 and down 2 give 75.
        for (std::size_t i = 1; i <= static_cast<std::size_t>(p); ++i) {
            const double change = double{c[i]} - c[i - 1];
            if (change > 0) up = F(up + change);
            if (change < 0) down = F(down - change);
        }
        // lines holds only the periods that fit, packed from the front; active counts them.
        TRsiLine& line = lines[active++];
        line = TRsiLine{&result[k], static_cast<double>(p)};
        line.Up = F(up / line.P);
        line.Down = F(down / line.P);
        // With no change at all, the first value stays at the 0 of Fresh.
        if (double{line.Up} + line.Down != 0) result[k][p] = F(100.0 * up / (double{up} + down));
        // together ends as one past the longest fitting period.
        together = std::max<std::size_t>(together, static_cast<std::size_t>(p) + 1);
    }
    // The line with the shorter period runs alone up to the other's first value, then both advance
    // together: their four smoothing chains are independent and overlap.
    for (std::size_t k = 0; k < active; ++k)
        for (std::size_t i = static_cast<std::size_t>(lines[k].P) + 1; i < together; ++i)
            advance(lines[k], i);
    for (std::size_t i = together; i < n; ++i)
        for (std::size_t k = 0; k < active; ++k) advance(lines[k], i);
}

void CalcWR(const TTechInput& in, TTechValue& result) {
    const THistoryData& d = in.Data;
    const std::size_t n = d.Count();
    const int32_t p = in.P[0];
    if (Refused(result, p < 1 || !Reaches(n, p))) return;
    const PFloatArray &h = d.High, &l = d.Low, &c = d.Close;
    Fresh(result, 1, n);
    PFloatArray& wr = result[0];
    // A flat window leaves 0, it does not repeat the previous value.
    auto percent = [&](std::size_t i, float hh, float ll) {
        // Example: highest 12, lowest 8 and close 11 give 25.
        if (hh != ll) wr[i] = F((double{hh} - c[i]) * 100 / (double{hh} - ll));
    };
    const std::size_t window = static_cast<std::size_t>(p);
    const TWindowBlocks& blocks = WindowBlocks();
    std::size_t i = window - 1;
    for (; i + kWindowBlock <= n; i += kWindowBlock) {
        const std::size_t from = i + 1 - window;
        std::array<float, kWindowBlock> hh, ll;
        // Each window starts from its own first bar.
        blocks.Extremes(h.data() + from, l.data() + from, 1, window, h.data() + from, l.data() + from,
                        hh.data(), ll.data());
        for (std::size_t j = 0; j < kWindowBlock; ++j) percent(i + j, hh[j], ll[j]);
    }
    for (; i < n; ++i) {
        const std::size_t from = i + 1 - window;
        // Starts from the window's first bar and compares the rest, as the block call above does.
        float hh = h[from], ll = l[from];
        for (std::size_t k = from + 1; k <= i; ++k) {
            hh = h[k] > hh ? h[k] : hh;
            ll = l[k] < ll ? l[k] : ll;
        }
        percent(i, hh, ll);
    }
}

void CalcPSY(const TTechInput& in, TTechValue& result) {
    const THistoryData& d = in.Data;
    const std::size_t n = d.Count();
    const int32_t p = in.P[0];
    if (Refused(result, p < 1 || !Reaches(n, p))) return;
    const PFloatArray& c = d.Close;
    // 1 for a close above the one before; a level close counts as no rise.
    auto rose = [&c](std::size_t k) { return c[k] > c[k - 1] ? 1 : 0; };
    int32_t count = 0;
    // The first count covers the p changes of bars 1..p; bar p itself is not written and stays 0.
    for (std::size_t k = 1; k <= static_cast<std::size_t>(p); ++k) count += rose(k);
    Fresh(result, 1, n);
    for (std::size_t i = static_cast<std::size_t>(p) + 1; i < n; ++i) {
        // The newest change enters and the one p bars back leaves, so the count again spans p
        // changes. Example: p = 12 with 7 rises gives 58.33.
        count += rose(i) - rose(i - p);
        result[0][i] = F(count * 100.0 / p);
    }
}

void CalcBRAR(const TTechInput& in, TTechValue& result) {
    const THistoryData& d = in.Data;
    const std::size_t n = d.Count();
    const int32_t p = in.P[0];
    if (Refused(result, p < 1 || !Reaches(n, p))) return;
    const PFloatArray &o = d.Open, &h = d.High, &l = d.Low, &c = d.Close;
    PFloatArray& up = in.Scratch.Zeroed(0, n);
    PFloatArray& down = in.Scratch.Zeroed(1, n);
    PFloatArray& rise = in.Scratch.Zeroed(2, n);
    PFloatArray& fall = in.Scratch.Zeroed(3, n);
    // The tests look at the bar's own close, the differences at the previous one.
    for (std::size_t i = 1; i < n; ++i) {
        // up takes the high's distance to the previous close only when the high is above the bar's
        // own close; down does the same for the low.
        up[i] = h[i] > c[i] ? h[i] - c[i - 1] : 0.0f;
        down[i] = c[i] > l[i] ? c[i - 1] - l[i] : 0.0f;
        rise[i] = h[i] - o[i];
        fall[i] = o[i] - l[i];
    }
    Fresh(result, 2, n);
    // Windows end at p .. n-1 and hold bars i-p+1 .. i, so bar 0, where every term is 0, never
    // counts.
    PFloatArray &br = result[0], &ar = result[1];
    // Every term is a single, so a single-precision addition is the rounded double sum.
    ForEachWindow<4>(
        p, p, n - 1,
        [&](TLanes<4>& s, std::size_t j, std::size_t k, std::size_t) {
            s[0][j] += up[k];
            s[1][j] += down[k];
            s[2][j] += rise[k];
            s[3][j] += fall[k];
        },
        [&](std::size_t k, const std::array<float, 4>& s) {
            // BR is the ratio of the two sums times 2 and 100: an up sum of 3 over a down sum of 2
            // gives 300. A zero down sum repeats the previous value, which is 0 at the first end.
            br[k] = s[1] != 0 ? F(double{s[0]} / s[1] * 2 * 100) : br[k - 1];
            ar[k] = s[3] != 0 ? F(double{s[2]} / s[3] * 2 * 100) : ar[k - 1];
        });
}

void CalcCR(const TTechInput& in, TTechValue& result) {
    const THistoryData& d = in.Data;
    const std::size_t n = d.Count();
    const int32_t p = in.P[0];
    if (Refused(result, p < 1 || !Reaches(n, p))) return;
    const PFloatArray &h = d.High, &l = d.Low;
    PFloatArray& up = in.Scratch.Zeroed(0, n);
    PFloatArray& down = in.Scratch.Zeroed(1, n);
    for (std::size_t i = 1; i < n; ++i) {
        // The previous bar's midpoint; up and down measure how far this bar's high and low reach
        // past it, never below 0.
        const float middle = F((double{h[i - 1]} + l[i - 1]) / 2);
        up[i] = std::max(h[i] - middle, 0.0f);
        down[i] = std::max(middle - l[i], 0.0f);
    }
    Fresh(result, 5, n);
    PFloatArray& cr = result[0];
    ForEachWindow<2>(
        p, p, n - 1,
        [&](TLanes<2>& s, std::size_t j, std::size_t k, std::size_t) {
            s[0][j] += up[k];
            s[1][j] += down[k];
        },
        [&](std::size_t j, const std::array<float, 2>& s) {
            // Example: an up sum of 6 and a down sum of 4 give 150. Here j is the window end.
            cr[j] = s[1] != 0 ? F(double{s[0]} / s[1] * 100) : cr[j - 1];
        });
    for (std::size_t k = 1; k < 5; ++k) SimpleAverageInto(cr, result[k], in.P[k], 0, Last(n));
}

void CalcVR(const TTechInput& in, TTechValue& result) {
    const THistoryData& d = in.Data;
    const std::size_t n = d.Count();
    const int32_t p = in.P[0];
    if (Refused(result, p < 1 || in.P[1] < 1 || !Reaches(n, std::min(p, in.P[1])))) return;
    const PFloatArray& c = d.Close;
    // The amount in 10,000s goes to one of the three sums by the close's move; the others get 0,
    // which leaves them as they are.
    std::vector<double>& rising = in.Scratch.Wide(0, n);
    std::vector<double>& level = in.Scratch.Wide(1, n);
    std::vector<double>& falling = in.Scratch.Wide(2, n);
    for (std::size_t j = 1; j < n; ++j) {
        // The amount in units of 10,000, kept in double.
        const double share = d.Amount[j] / 10000.0;
        rising[j] = c[j] > c[j - 1] ? share : 0.0;
        level[j] = c[j] == c[j - 1] ? share : 0.0;
        falling[j] = c[j] < c[j - 1] ? share : 0.0;
    }
    Fresh(result, 2, n);
    PFloatArray& vr = result[0];
    ForEachWindow<3>(
        p, p, n - 1,
        [&](TLanes<3>& s, std::size_t j, std::size_t k, std::size_t) {
            s[0][j] = F(s[0][j] + rising[k]);
            s[1][j] = F(s[1][j] + level[k]);
            s[2][j] = F(s[2][j] + falling[k]);
        },
        [&](std::size_t i, const std::array<float, 3>& s) {
            const double uv = s[0], ev = s[1], dv = s[2];
            // Example: rising 30, level 10 and falling 15 give (5 + 30)·100/(15 + 5) = 175. When
            // level and falling are both 0, the previous value repeats.
            vr[i] = (dv + ev) / 2 != 0 ? F((ev / 2 + uv) * 100 / (dv + ev / 2)) : vr[i - 1];
        });
    // The second line averages VR over P[1].
    Sma(vr, result[1], in.P[1], n);
}

void CalcOBV(const TTechInput& in, TTechValue& result) {
    const THistoryData& d = in.Data;
    const std::size_t n = d.Count();
    const PFloatArray& c = d.Close;
    // No refusal: an empty series gives an empty line, and a single bar gives one 0.
    Fresh(result, 1, n);
    PFloatArray& obv = result[0];
    for (std::size_t i = 1; i < n; ++i) {
        const double share = d.Amount[i] / 10000.0;
        const double change = c[i] > c[i - 1] ? share : (c[i] < c[i - 1] ? -share : 0.0);
        // Example: amounts of 20,000 on a rise and then 10,000 on a fall move the total to 2 and
        // then to 1.
        obv[i] = F(obv[i - 1] + change);
    }
}

void CalcEMV(const TTechInput& in, TTechValue& result) {
    const THistoryData& d = in.Data;
    const std::size_t n = d.Count();
    if (Refused(result, !Reaches(n, in.P[0]) || !Reaches(n, in.P[1]))) return;
    const PFloatArray &h = d.High, &l = d.Low, &v = d.Volume;
    PFloatArray& e = in.Scratch.Zeroed(0, n);
    // Bars with zero volume keep 0.
    for (std::size_t i = 1; i < n; ++i)
        if (v[i] != 0)
            e[i] = F(((double{h[i]} + l[i]) - (double{h[i - 1]} + l[i - 1])) * 10000000 *
                     (double{h[i]} - l[i]) / 2 / v[i]);
    Fresh(result, 2, n);
    // The first line averages the raw values over P[0]; the second averages the first line over
    // P[1].
    SimpleAverageInto(e, result[0], in.P[0], 0, Last(n));
    SimpleAverageInto(result[0], result[1], in.P[1], 0, Last(n));
}

void CalcTAPI(const TTechInput& in, TTechValue& result) {
    const THistoryData& d = in.Data;
    const std::size_t n = d.Count();
    if (Refused(result, !Reaches(n, in.P[0]))) return;
    Fresh(result, 2, n);
    PFloatArray& t = result[0];
    for (std::size_t i = 0; i < n; ++i) {
        if (d.Close[i] != 0) t[i] = F(double{d.Amount[i]} * 100 / d.Close[i]);
        // Values below 10 are scaled by 100: an amount of 0.05 over a close of 1 gives 5 and then
        // 500, and a zero close leaves 0, which scaling keeps at 0.
        if (t[i] < 10) t[i] = F(double{t[i]} * 100);
    }
    SimpleAverageInto(t, result[1], in.P[0], 0, Last(n));
}

void CalcWVAD(const TTechInput& in, TTechValue& result) {
    const THistoryData& d = in.Data;
    const std::size_t n = d.Count();
    const int32_t p = in.P[0];
    if (Refused(result, p < 1 || !Reaches(n, p))) return;
    PFloatArray& w = in.Scratch.Zeroed(0, n);
    // A flat bar keeps 0; the amount enters in units of 1,000.
    for (std::size_t i = 0; i < n; ++i)
        if (d.High[i] != d.Low[i])
            w[i] =
                F((double{d.Close[i]} - d.Open[i]) * (d.Amount[i] / 1000.0) / (double{d.High[i]} - d.Low[i]));
    Fresh(result, 1, n);
    // Window sums of p bars from bar p-1 on, times 100.
    ForEachWindow<1>(
        p, p - 1, n - 1, [&](TLanes<1>& s, std::size_t j, std::size_t k, std::size_t) { s[0][j] += w[k]; },
        [&](std::size_t i, const std::array<float, 1>& s) { result[0][i] = F(double{s[0]} * 100); });
}

void CalcCHAIKIN(const TTechInput& in, TTechValue& result) {
    const THistoryData& d = in.Data;
    const std::size_t n = d.Count();
    if (Refused(result, !Reaches(n, in.P[0]) || !Reaches(n, in.P[1]))) return;
    const PFloatArray &h = d.High, &l = d.Low, &c = d.Close;
    auto flow = [&](std::size_t i) {
        // Equal to (2c - h - l)/(h - l) times volume/100: high 12, low 8, close 11 and volume
        // 1,000 give 5.
        return (double{h[i]} + l[i] - 2.0 * c[i]) * (d.Volume[i] / 100.0) / (double{l[i]} - h[i]);
    };
    PFloatArray& ad = in.Scratch.Zeroed(0, n);
    PFloatArray& fast = in.Scratch.Zeroed(1, n);
    PFloatArray& slow = in.Scratch.Zeroed(2, n);
    if (n > 0 && h[0] != l[0]) ad[0] = F(flow(0));
    // A flat bar carries the total over unchanged.
    for (std::size_t i = 1; i < n; ++i) ad[i] = h[i] != l[i] ? F(ad[i - 1] + flow(i)) : ad[i - 1];
    ExponentialAverageInto(ad, fast, in.P[0], 0, Last(n));
    ExponentialAverageInto(ad, slow, in.P[1], 0, Last(n));
    // An average left empty, which this code takes as one that does not fit, refuses the whole
    // result.
    if (Refused(result, fast.empty() || slow.empty())) return;
    Fresh(result, 1, n);
    // A single float subtraction, with no double step.
    for (std::size_t k = 0; k < n; ++k) result[0][k] = fast[k] - slow[k];
}

void CalcMASS(const TTechInput& in, TTechValue& result) {
    const THistoryData& d = in.Data;
    const std::size_t n = d.Count();
    const int32_t p1 = in.P[1];
    if (Refused(result, p1 < 1 || !Reaches(n, std::max(in.P[0], p1)))) return;
    PFloatArray& range = in.Scratch.Zeroed(0, n);
    PFloatArray& average = in.Scratch.Zeroed(1, n);
    for (std::size_t i = 0; i < n; ++i) range[i] = d.High[i] - d.Low[i];
    ExponentialAverageInto(range, average, in.P[0], 0, Last(n));
    // An empty average, like a refusal, leaves no lines.
    if (Refused(result, average.empty())) return;
    PFloatArray& ratio = in.Scratch.Zeroed(2, n);
    // Bars where the average is 0 get a ratio of 0.
    for (std::size_t i = 0; i < n; ++i) ratio[i] = average[i] != 0 ? range[i] / average[i] : 0.0f;
    Fresh(result, 1, n);
    PFloatArray& mass = result[0];
    const std::size_t first = static_cast<std::size_t>(p1) - 1;
    // The first total sums ratios 0 .. p1-1 with single rounding. Each later bar adds the newest
    // ratio and drops the one p1 back, in double rounded once. Example: p1 = 25 gives mass[25] =
    // mass[24] + ratio[25] - ratio[0].
    mass[first] = WindowSum(ratio, 0, static_cast<int64_t>(first));
    for (std::size_t i = first + 1; i < n; ++i) mass[i] = F(double{mass[i - 1]} + ratio[i] - ratio[i - p1]);
}

} // namespace sorvik
