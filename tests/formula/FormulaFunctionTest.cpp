// Each function of the formula language against a plain loop over a small series with zeros, a negative
// value and windows at their edges; Begin and the warm-up zeros of every line; parameters at their limits.
#include "formula/Formula.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace sorvik {
namespace {

// Twelve bars: a zero close at 2 and 7, a negative one at 6, equal closes at 3-4 and 9-10.
const std::vector<float> kClose = {3, 5, 0, 4, 4, 8, -2, 0, 7, 6, 6, 1.5f};
// Opens equal the closes at bars 1, 3 and 7, and bar 7 is a zero open, so C/O divides by zero
// there and the comparison cases see every relation.
const std::vector<float> kOpen = {2, 5, 1, 4, 3, 9, -1, 0, 6, 7, 5, 2};
// Twelve bars. A reference with Begin 12 therefore means a line with no value at all.
const std::size_t kBars = kClose.size();

// Begin is the first bar that has a value. Values holds one entry per bar from there, so it has
// kBars - Begin entries.
struct TExpected {
    std::size_t Begin;
    std::vector<double> Values; // from Begin on
};

using TReference = std::function<TExpected()>;

// The bars of the fixture: high and low around open and close, volume and amount from them.
struct TFixtureBars {
    // High and low sit one above and one below the larger and smaller of open and close. Volume
    // cycles 0, 100, 200, 300, so it is zero at bars 0, 4 and 8.
    std::vector<float> High, Low, Volume, Amount;
    // Points into this object's vectors and the file's open and close arrays, so it is valid only
    // while this fixture lives.
    TFormulaBars Bars;
    TFixtureBars() {
        for (std::size_t i = 0; i < kBars; ++i) {
            High.push_back(std::max(kOpen[i], kClose[i]) + 1);
            Low.push_back(std::min(kOpen[i], kClose[i]) - 1);
            Volume.push_back(static_cast<float>(100 * (i % 4)));
            Amount.push_back(Volume.back() * kClose[i]);
        }
        // Field order is count, open, high, low, close, volume, amount.
        Bars = {kBars, kOpen.data(), High.data(), Low.data(), kClose.data(), Volume.data(), Amount.data()};
    }
};

// A failed compile is only reported, not fatal, so the caller still receives whatever Run returns.
std::vector<TFormulaLine> RunText(const std::string& text, const std::vector<int32_t>& params = {}) {
    TFormula f;
    TFormulaError err;
    EXPECT_TRUE(TFormula::Compile(text, f, err)) << text << " " << err.Text();
    // Each call builds its own fixture, so every case reads the same untouched bars.
    TFixtureBars bars;
    std::vector<TFormulaLine> lines;
    TFormulaWork work;
    // An empty parameter list passes null, and the inputs then take their defaults:
    // INPUT:N(5,1,20);A:N*2+C gives 5*2+3 = 13 at bar 0.
    f.Run(bars.Bars, params.empty() ? nullptr : params.data(), lines, work);
    return lines;
}

// A window function's reference: fn over x[i-w+1 .. i] for every i from begin + w - 1.
TExpected Windowed(const std::vector<float>& x, std::size_t w,
                   const std::function<double(std::size_t, std::size_t)>& fn) {
    // The first full window ends at bar w - 1. For w = 3, Begin is 2 and Values covers bars 2..11,
    // ten entries.
    TExpected e{w - 1, {}};
    // fn gets the inclusive first and last bar of the window. At i = 2 with w = 3 that is 0..2.
    for (std::size_t i = w - 1; i < x.size(); ++i) e.Values.push_back(fn(i + 1 - w, i));
    return e;
}

// One reference value per bar from begin to the last bar, computed from the bar index alone.
TExpected Each(std::size_t begin, const std::function<double(std::size_t)>& fn) {
    TExpected e{begin, {}};
    for (std::size_t i = begin; i < kBars; ++i) e.Values.push_back(fn(i));
    return e;
}

// Sums an inclusive range in double. The whole close series totals 42.5, the value SUM(C,99) must
// give once clamped to 12 bars.
double Total(const std::vector<float>& x, std::size_t from, std::size_t to) {
    double s = 0;
    for (std::size_t k = from; k <= to; ++k) s += x[k];
    return s;
}

// Mean of closes only, over to - from + 1 bars. For example, Mean(0, 2) = (3 + 5 + 0) / 3 = 8/3.
double Mean(std::size_t from, std::size_t to) {
    return Total(kClose, from, to) / static_cast<double>(to - from + 1);
}

// Reference is a callable, so the expected values are built only when the case runs.
struct TFunctionCase {
    std::string Text; // one output line A
    TReference Reference;
};

class FormulaFunctions : public ::testing::TestWithParam<TFunctionCase> {};

// Values are compared exactly after rounding the double reference to single, so each reference
// must round where the formula stores a value.
TEST_P(FormulaFunctions, MatchAPlainLoop) {
    const TFunctionCase& c = GetParam();
    const std::vector<TFormulaLine> lines = RunText(c.Text);
    ASSERT_EQ(lines.size(), 1U);
    const TExpected e = c.Reference();
    const TFormulaLine& line = lines[0];
    ASSERT_EQ(line.Values.size(), kBars) << c.Text;
    EXPECT_EQ(line.Begin, e.Begin) << c.Text;
    // min keeps a Begin of 12 in range. All twelve bars must then be zero.
    for (std::size_t i = 0; i < std::min(e.Begin, kBars); ++i)
        EXPECT_EQ(line.Values[i], 0.0f) << c.Text << " @" << i;
    // A reference of the wrong length fails here rather than being read past its end.
    ASSERT_EQ(e.Values.size(), kBars - std::min(e.Begin, kBars)) << c.Text;
    for (std::size_t k = 0; k < e.Values.size(); ++k)
        EXPECT_EQ(line.Values[e.Begin + k], static_cast<float>(e.Values[k])) << c.Text << " @" << e.Begin + k;
}

// Short aliases so each reference reads like its formula text.
const std::vector<float>& C = kClose;
const std::vector<float>& O = kOpen;

// Exponential average seeded with the first value at Begin 0, stored to single after every step.
TExpected Ema(const std::vector<float>& x, std::size_t n) {
    // The factor is rounded to single before use. For n = 4 that is float(0.4), and for n = 1 it
    // is exactly 1, so each step gives back the input.
    const double k = static_cast<float>(2.0 / (static_cast<double>(n) + 1));
    TExpected e{0, {x[0]}};
    float last = x[0];
    for (std::size_t i = 1; i < x.size(); ++i) {
        // Step order is (x - last)·k + last, computed in double and stored to single.
        last = static_cast<float>((double{x[i]} - last) * k + last);
        e.Values.push_back(last);
    }
    return e;
}

INSTANTIATE_TEST_SUITE_P(
    Small, FormulaFunctions,
    ::testing::Values(
        TFunctionCase{"A:MA(C,3);", [] { return Windowed(C, 3, Mean); }},
        TFunctionCase{"A:MA(C,1);", [] { return Windowed(C, 1, Mean); }},
        TFunctionCase{"A:MA(C,12);", [] { return Windowed(C, 12, Mean); }},
        TFunctionCase{"A:MA(C,13);",
                      [] {
                          // A 13-bar window never fills on 12 bars, so the line is zero everywhere
                          // with Begin 12.
                          return TExpected{12, {}};
                      }},
        TFunctionCase{"A:EMA(C,4);", [] { return Ema(C, 4); }},
        TFunctionCase{"A:EMA(C,1);", [] { return Ema(C, 1); }},
        TFunctionCase{"A:SMA(C,5,2);",
                      [] {
                          // SMA(X,N,M) steps as (M·X + (N−M)·last)/N from the first close. At bar
                          // 1: (2·5 + 3·3)/5 = 3.8.
                          TExpected e{0, {C[0]}};
                          float last = C[0];
                          for (std::size_t i = 1; i < kBars; ++i) {
                              last = static_cast<float>((2.0 * C[i] + 3.0 * last) / 5.0);
                              e.Values.push_back(last);
                          }
                          return e;
                      }},
        TFunctionCase{"A:WMA(C,3);",
                      [] {
                          // Weights 1, 2, 3 with the newest bar heaviest and divisor 1+2+3 = 6. At
                          // bar 2: (3 + 10 + 0)/6.
                          return Windowed(C, 3, [](std::size_t f, std::size_t) {
                              return (1.0 * C[f] + 2.0 * C[f + 1] + 3.0 * C[f + 2]) / 6.0;
                          });
                      }},
        TFunctionCase{"A:REF(C,2);", [] { return Each(2, [](std::size_t i) { return double{C[i - 2]}; }); }},
        TFunctionCase{"A:REF(C,0);", [] { return Each(0, [](std::size_t i) { return double{C[i]}; }); }},
        TFunctionCase{"A:REF(C,12);",
                      [] {
                          // A shift equal to the bar count reaches before the first bar
                          // everywhere, so there is no value.
                          return TExpected{12, {}};
                      }},
        TFunctionCase{"A:HHV(C,3);",
                      [] {
                          // The end iterator is hi + 1 because the window is inclusive.
                          return Windowed(C, 3, [](std::size_t f, std::size_t hi) {
                              return double{*std::max_element(C.begin() + f, C.begin() + hi + 1)};
                          });
                      }},
        TFunctionCase{"A:LLV(C,3);",
                      [] {
                          return Windowed(C, 3, [](std::size_t f, std::size_t hi) {
                              return double{*std::min_element(C.begin() + f, C.begin() + hi + 1)};
                          });
                      }},
        TFunctionCase{"A:HHV(C,0);",
                      [] {
                          // A window of 0 runs from the first bar: a running maximum with a value
                          // at every bar.
                          return Each(0, [](std::size_t i) {
                              return double{*std::max_element(C.begin(), C.begin() + i + 1)};
                          });
                      }},
        TFunctionCase{"A:LLV(C,0);",
                      [] {
                          // The running minimum drops to 0 at bar 2 and to −2 at bar 6.
                          return Each(0, [](std::size_t i) {
                              return double{*std::min_element(C.begin(), C.begin() + i + 1)};
                          });
                      }},
        TFunctionCase{
            "A:SUM(C,3);",
            [] { return Windowed(C, 3, [](std::size_t f, std::size_t hi) { return Total(C, f, hi); }); }},
        TFunctionCase{"A:SUM(C,0);", [] { return Each(0, [](std::size_t i) { return Total(C, 0, i); }); }},
        TFunctionCase{"A:COUNT(C>4,3);",
                      [] {
                          // Counts the bars in the window where the condition holds. Bars 3..5 (4,
                          // 4, 8) give 1.
                          return Windowed(C, 3, [](std::size_t f, std::size_t hi) {
                              return static_cast<double>(std::count_if(C.begin() + f, C.begin() + hi + 1,
                                                                       [](float v) { return v > 4; }));
                          });
                      }},
        TFunctionCase{"A:COUNT(C,0);",
                      [] {
                          // A bare series counts as true where it is nonzero. Bars 0..2 (3, 5, 0)
                          // give 2.
                          return Each(0, [](std::size_t i) {
                              return static_cast<double>(std::count_if(C.begin(), C.begin() + i + 1,
                                                                       [](float v) { return v != 0; }));
                          });
                      }},
        TFunctionCase{"A:CROSS(C,O);",
                      [] {
                          // Needs the previous bar, hence Begin 1. The first series must be at or
                          // below the second before and strictly above now: at bar 8, 0 ≤ 0 then 7
                          // > 6 gives 1.
                          return Each(1, [](std::size_t i) {
                              return C[i - 1] <= O[i - 1] && C[i] > O[i] ? 1.0 : 0.0;
                          });
                      }},
        TFunctionCase{
            "A:CROSS(C,4);",
            [] { return Each(1, [](std::size_t i) { return C[i - 1] <= 4 && C[i] > 4 ? 1.0 : 0.0; }); }},
        TFunctionCase{"A:IF(C>O,C,O-1);",
                      [] { return Each(0, [](std::size_t i) { return C[i] > O[i] ? C[i] : O[i] - 1.0; }); }},
        TFunctionCase{"A:ABS(C-O);",
                      [] { return Each(0, [](std::size_t i) { return std::fabs(C[i] - O[i]); }); }},
        TFunctionCase{"A:MAX(C,O);",
                      [] { return Each(0, [](std::size_t i) { return std::max(C[i], O[i]); }); }},
        TFunctionCase{"A:MIN(C,2);",
                      [] { return Each(0, [](std::size_t i) { return std::min(C[i], 2.0f); }); }},
        TFunctionCase{"A:STD(C,4);",
                      [] {
                          // Divides by w − 1 = 3, the sample deviation. The STD(C,1) case that
                          // follows expects 0 rather than a division by zero.
                          return Windowed(C, 4, [](std::size_t f, std::size_t hi) {
                              const double m = Mean(f, hi);
                              double s = 0;
                              for (std::size_t k = f; k <= hi; ++k) s += (C[k] - m) * (C[k] - m);
                              return std::sqrt(s / 3);
                          });
                      }},
        TFunctionCase{"A:STD(C,1);",
                      [] { return Windowed(C, 1, [](std::size_t, std::size_t) { return 0.0; }); }},
        TFunctionCase{"A:AVEDEV(C,4);",
                      [] {
                          // Divides by w = 4, unlike STD: the mean absolute distance from the
                          // window's mean.
                          return Windowed(C, 4, [](std::size_t f, std::size_t hi) {
                              const double m = Mean(f, hi);
                              double s = 0;
                              for (std::size_t k = f; k <= hi; ++k) s += std::fabs(C[k] - m);
                              return s / 4;
                          });
                      }},
        // The first zero close is bar 2: no value before it.
        TFunctionCase{"A:BARSLAST(C=0);",
                      [] {
                          // Counts bars since the condition last held, with that bar as 0. Bars
                          // 2..6 give 0..4, bar 7 resets, and bars 8..11 give 1..4.
                          return TExpected{2, {0, 1, 2, 3, 4, 0, 1, 2, 3, 4}};
                      }},
        TFunctionCase{"A:BARSLAST(C>100);",
                      [] {
                          // A condition that never holds leaves the line without values.
                          return TExpected{12, {}};
                      }},
        TFunctionCase{"A:EVERY(C>0,3);",
                      [] {
                          // All bars in the window must hold. Bar 2's zero close makes windows
                          // ending at 2..4 give 0.
                          return Windowed(C, 3, [](std::size_t f, std::size_t hi) {
                              return std::all_of(C.begin() + f, C.begin() + hi + 1,
                                                 [](float v) { return v > 0; })
                                         ? 1.0
                                         : 0.0;
                          });
                      }},
        TFunctionCase{"A:EVERY(C>-5,0);", [] { return Each(0, [](std::size_t) { return 1.0; }); }},
        TFunctionCase{"A:EXIST(C=0,3);",
                      [] {
                          // Any bar in the window suffices. Windows touching bar 2 or bar 7 give
                          // 1.
                          return Windowed(C, 3, [](std::size_t f, std::size_t hi) {
                              return std::any_of(C.begin() + f, C.begin() + hi + 1,
                                                 [](float v) { return v == 0; })
                                         ? 1.0
                                         : 0.0;
                          });
                      }},
        // Division by zero gives 0.
        TFunctionCase{
            "A:C/O;",
            [] { return Each(0, [](std::size_t i) { return O[i] == 0 ? 0.0 : double{C[i]} / O[i]; }); }},
        TFunctionCase{"A:C/0;", [] { return Each(0, [](std::size_t) { return 0.0; }); }},
        TFunctionCase{"A:NOT C;",
                      [] { return Each(0, [](std::size_t i) { return C[i] == 0 ? 1.0 : 0.0; }); }},
        TFunctionCase{"A:C AND O OR C<0;",
                      [] {
                          // AND binds tighter than OR. Bar 6 (close −2) is true through both
                          // sides, while bar 2 (close 0, open 1) is false.
                          return Each(0, [](std::size_t i) {
                              return (C[i] != 0 && O[i] != 0) || C[i] < 0 ? 1.0 : 0.0;
                          });
                      }},
        TFunctionCase{"A:(C>=O)+(C<=O)*2+(C=O)*4+(C<>O)*8;",
                      [] {
                          // Each comparison gives 1 or 0, so the sum is a bit mask: 9 for C > O,
                          // 10 for C < O, 7 for equal. Bar 0 (3 > 2) gives 9.
                          return Each(0, [](std::size_t i) {
                              return (C[i] >= O[i]) + (C[i] <= O[i]) * 2.0 + (C[i] == O[i]) * 4.0 +
                                     (C[i] != O[i]) * 8.0;
                          });
                      }},
        TFunctionCase{"A:-C*0.1+2;",
                      [] { return Each(0, [](std::size_t i) { return -double{C[i]} * double{0.1f} + 2; }); }},
        TFunctionCase{"A:7/2;", [] { return Each(0, [](std::size_t) { return 3.5; }); }},
        // Begin propagates: the later of both operands, a window after its input's first value.
        TFunctionCase{"A:MA(REF(C,2),3);",
                      [] { return Each(4, [](std::size_t i) { return Total(C, i - 4, i - 2) / 3; }); }},
        TFunctionCase{"A:MA(C,3)+REF(O,4);",
                      [] {
                          return Each(4, [](std::size_t i) {
                              // The average is stored to single before the sum. Begin 4 is the
                              // later of MA's 2 and REF's 4. At bar 4: float(8/3) + 2.
                              return double{static_cast<float>(Mean(i - 2, i))} + O[i - 4];
                          });
                      }},
        TFunctionCase{"A:CROSS(MA(C,2),MA(C,3));",
                      [] {
                          // MA(C,3) starts at 2 and CROSS needs one more bar, so Begin is 3. Each
                          // average is rounded to single before the comparison.
                          return Each(3, [](std::size_t i) {
                              const float a0 = static_cast<float>(Mean(i - 2, i - 1)),
                                          b0 = static_cast<float>(Mean(i - 3, i - 1)),
                                          a1 = static_cast<float>(Mean(i - 1, i)),
                                          b1 = static_cast<float>(Mean(i - 2, i));
                              return a0 <= b0 && a1 > b1 ? 1.0 : 0.0;
                          });
                      }},
        TFunctionCase{
            "A:IF(REF(C,1)>0,SUM(C,5),0);",
            [] { return Each(4, [](std::size_t i) { return C[i - 1] > 0 ? Total(C, i - 4, i) : 0.0; }); }},
        TFunctionCase{"A:EMA(REF(C,3),2);", [] {
                          // The shifted input has 9 values, C[0..8], which land on bars 3..11.
                          const std::vector<float> shifted(C.begin(), C.end() - 3);
                          TExpected e = Ema(shifted, 2);
                          // The seed is the shifted series' first value, C[0], placed at bar 3,
                          // not a value from bar 0.
                          e.Begin = 3;
                          return e;
                      }}));

// Params are the run's parameter values in INPUT order. Values starts at Begin.
struct TParamCase {
    std::string Text;
    std::vector<int32_t> Params;
    std::size_t Begin;
    std::vector<double> Values;
};

class FormulaParamEdges : public ::testing::TestWithParam<TParamCase> {};

TEST_P(FormulaParamEdges, SetWindowsAndEmptyLines) {
    const TParamCase& c = GetParam();
    const std::vector<TFormulaLine> lines = RunText(c.Text, c.Params);
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0].Begin, c.Begin) << c.Text;
    ASSERT_EQ(lines[0].Values.size(), kBars);
    for (std::size_t i = 0; i < kBars; ++i) {
        // Bars before Begin must read 0.
        const double expected = i < c.Begin ? 0.0 : c.Values[i - c.Begin];
        EXPECT_EQ(lines[0].Values[i], static_cast<float>(expected)) << c.Text << " @" << i;
    }
}

// Worked cases: N = 99 clamps to 12, so the sum's single value is 42.5 at bar 11. N = 4 halves to
// a 2-bar sum from bar 1 (3+5 = 8). N − 1 = 0 gives a running total. SMA(C,2,2) weights only the
// new value, so it equals the close. MA(C,0) and REF(C,−1) stay empty.
INSTANTIATE_TEST_SUITE_P(
    Windows, FormulaParamEdges,
    ::testing::Values(
        TParamCase{"INPUT:N(3,1,12);A:MA(C,N);", {1}, 0, {3, 5, 0, 4, 4, 8, -2, 0, 7, 6, 6, 1.5}},
        // Outside the range: clamped to the minimum, to the maximum.
        TParamCase{"INPUT:N(3,1,12);A:MA(C,N);", {-4}, 0, {3, 5, 0, 4, 4, 8, -2, 0, 7, 6, 6, 1.5}},
        TParamCase{"INPUT:N(3,1,12);A:SUM(C,N);", {99}, 11, {42.5}},
        // A window that is no whole number of bars gives a line without values.
        TParamCase{"INPUT:N(3,1,12);A:MA(C,N/2);", {3}, 12, {}},
        TParamCase{"INPUT:N(3,-2,12);A:MA(C,N);", {0}, 12, {}},
        TParamCase{"INPUT:N(3,-2,12);A:REF(C,N)+1;", {-1}, 12, {}},
        TParamCase{"INPUT:N(3,1,12);A:SUM(C,N/2);", {4}, 1, {8, 5, 4, 8, 12, 6, -2, 7, 13, 12, 7.5}},
        TParamCase{"INPUT:N(3,1,12);A:SUM(C,N-1);", {1}, 0, {3, 8, 8, 12, 16, 24, 22, 22, 29, 35, 41, 42.5}},
        TParamCase{
            "INPUT:N(2,1,12),M(1,1,12);A:SMA(C,N,M);", {2, 2}, 0, {3, 5, 0, 4, 4, 8, -2, 0, 7, 6, 6, 1.5}},
        TParamCase{"INPUT:N(5,1,20);A:N*2+C;", {}, 0, {13, 15, 10, 14, 14, 18, 8, 10, 17, 16, 16, 11.5}}));

// Steps counts the compiled operations. Equal sub-expressions, even with parameter windows or
// names in another case, are counted once. After 2+3 folds to 5, C*5 and C*(2+3) are one
// multiplication, plus the subtraction: 2.
TEST(FormulaRun, SharedSubExpressionsAreComputedOnce) {
    struct TStepCase {
        const char* Text;
        std::size_t Steps;
    };
    // Operators work in double. An operator read only where its value is stored writes singles itself;
    // one that is also read elsewhere keeps doubles and its stored value is a step of its own.
    const TStepCase cases[] = {
        {"A:MA(C,5)+MA(C,5);", 2},
        {"A:MA(C,5)+MA(C,6);", 3},
        {"A:MA(close,5);B:ma(C,5)*2;", 2},
        {"X:=C-O;A:X/X;B:ABS(C-O);", 4},
        {"INPUT:N(5,1,9);A:MA(C,N)+MA(C,N);", 2},
        // Constants fold: no step at all for them, and none for a bare data name.
        {"A:(1+2)*3;B:C;", 0},
        {"A:C*(2+3)-C*5;", 2},
        // A working value no output reads is not computed.
        {"X:=EMA(C,9);A:C+1;", 1},
        {"A:MA(C-O,5);", 2},
    };
    for (const TStepCase& c : cases) {
        TFormula f;
        TFormulaError err;
        ASSERT_TRUE(TFormula::Compile(c.Text, f, err)) << c.Text;
        // Each case is compiled on its own, so its count includes nothing from another formula.
        EXPECT_EQ(f.Steps(), c.Steps) << c.Text;
    }
}

// A constant line has Begin 0 and the same value at every bar. B uses the default N = 5, so it
// reads 10.
TEST(FormulaRun, ConstantLinesHaveAValueAtEveryBar) {
    const std::vector<TFormulaLine> lines = RunText("INPUT:N(5,1,20);A:1.5;B:N*2;");
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0].Begin, 0U);
    EXPECT_EQ(lines[0].Values, std::vector<float>(kBars, 1.5f));
    EXPECT_EQ(lines[1].Values, std::vector<float>(kBars, 10.0f));
}

// With no amount series the name reads 0, so AMOUNT+1 is 1 at every bar.
TEST(FormulaRun, AmountReadsZeroWithoutAnAmountSeries) {
    TFormula f;
    TFormulaError err;
    ASSERT_TRUE(TFormula::Compile("A:AMOUNT+1;", f, err));
    TFixtureBars bars;
    bars.Bars.Amount = nullptr;
    std::vector<TFormulaLine> lines;
    TFormulaWork work;
    f.Run(bars.Bars, nullptr, lines, work);
    EXPECT_EQ(lines[0].Values, std::vector<float>(kBars, 1.0f));
}

TEST(FormulaRun, TooManyBarsOrNoBarsGiveLinesWithoutValues) {
    TFormula f;
    TFormulaError err;
    ASSERT_TRUE(TFormula::Compile("A:MA(C,2);B:1;", f, err));
    std::vector<TFormulaLine> lines;
    TFormulaWork work;
    // The count alone decides: none of these bars is read.
    TFixtureBars bars;
    // One bar past the limit, although the fixture's arrays hold only 12.
    bars.Bars.Count = TFormula::kMaxBars + 1;
    f.Run(bars.Bars, nullptr, lines, work);
    ASSERT_EQ(lines.size(), 2U);
    // Each output still gets a line, but with no values.
    EXPECT_TRUE(lines[0].Values.empty());
    EXPECT_TRUE(lines[1].Values.empty());
    // An empty bar set also yields one empty line per output, replacing the previous run's lines.
    f.Run(TFormulaBars{}, nullptr, lines, work);
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_TRUE(lines[0].Values.empty());
    EXPECT_TRUE(lines[1].Values.empty());
}

// Runs with a reused work object and line vector. The unchanged data pointer shows the line's
// storage is kept between runs.
TEST(FormulaRun, ASecondRunReusesTheWorkAndGivesTheSameLines) {
    TFormula f;
    TFormulaError err;
    ASSERT_TRUE(TFormula::Compile("A:MA(C,3)-EMA(C,5);B:SUM(A,4)+STD(C,3);C1:CROSS(A,B);", f, err));
    TFixtureBars bars;
    std::vector<TFormulaLine> first, second;
    TFormulaWork work;
    f.Run(bars.Bars, nullptr, first, work);
    const float* before = first[0].Values.data();
    f.Run(bars.Bars, nullptr, first, work);
    EXPECT_EQ(first[0].Values.data(), before);
    TFormulaWork fresh;
    // A fresh work object must give identical lines, so the work carries nothing that changes a
    // result.
    f.Run(bars.Bars, nullptr, second, fresh);
    for (std::size_t k = 0; k < first.size(); ++k) {
        EXPECT_EQ(first[k].Begin, second[k].Begin);
        EXPECT_EQ(first[k].Values, second[k].Values);
    }
}

} // namespace
} // namespace sorvik

namespace sorvik {
namespace {

// Each pair is run separately. Only line A is compared, both its Begin and its values bit for bit.
TEST(FormulaRun, SharingASubExpressionDoesNotChangeAValue) {
    // Fractions make every rounding visible: the first line of each pair must come out the same whether
    // its sub-expressions are shared with another line or not.
    const std::pair<const char*, const char*> pairs[] = {
        {"A:(C-O)*0.3;", "A:(C-O)*0.3;B:C-O;"},
        {"A:MA(C*0.7,3)+C*0.7;", "X:=C*0.7;A:MA(X,3)+C*0.7;"},
        {"A:EMA(C/3,4)-EMA(C/3,6);", "A:EMA(C/3,4)-EMA(C/3,6);B:EMA(C/3,6);D:C/3;"},
        {"A:IF(C>O,C/7,O/7)*3;", "A:IF(C>O,C/7,O/7)*3;B:C/7;D:IF(C>O,C/7,O/7);"},
    };
    for (const auto& [alone, shared] : pairs) {
        const std::vector<TFormulaLine> a = RunText(alone), b = RunText(shared);
        ASSERT_FALSE(a.empty());
        ASSERT_FALSE(b.empty());
        EXPECT_EQ(a[0].Begin, b[0].Begin) << shared;
        EXPECT_EQ(a[0].Values, b[0].Values) << shared;
    }
}

// Copy and move each keep their own compiled plan when the moved-from original is compiled again.
TEST(FormulaRun, ACopyKeepsItsPlanWhenTheOriginalIsCompiledAgain) {
    TFormula original;
    TFormulaError err;
    ASSERT_TRUE(TFormula::Compile("A:C+1;", original, err));
    const TFormula copy = original;
    TFormula moved = std::move(original);
    // Compiling into the moved-from object must replace its state entirely: two outputs now.
    ASSERT_TRUE(TFormula::Compile("A:C+2;B:C;", original, err));
    ASSERT_EQ(original.Outputs().size(), 2U);
    EXPECT_EQ(copy.Outputs().size(), 1U);
    EXPECT_EQ(moved.Outputs().size(), 1U);
    TFixtureBars bars;
    std::vector<TFormulaLine> lines;
    TFormulaWork work;
    copy.Run(bars.Bars, nullptr, lines, work);
    ASSERT_EQ(lines.size(), 1U);
    // The copy still adds 1: 3 + 1 = 4 at bar 0.
    EXPECT_EQ(lines[0].Values[0], kClose[0] + 1);
    // A default formula has nothing to draw.
    TFormula none;
    // Running a default formula clears the line vector that held one line from the run before.
    none.Run(bars.Bars, nullptr, lines, work);
    EXPECT_TRUE(lines.empty());
}

} // namespace
} // namespace sorvik
