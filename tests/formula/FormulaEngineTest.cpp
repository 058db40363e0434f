// MACD, KDJ, RSI and the exponential average written as formulas against the indicator engine's routines
// over a thousand bars of a random walk. Where both compute in the same order the values are identical;
// elsewhere they differ by rounding, measured in units of the last place of the line's scale (the price
// for MACD, 100 for the percent lines). The engine seeds some averages differently from the formula's
// plain reading; the comparison starts where that seed has decayed below rounding.
#include "analysis/Tech.h"
#include "formula/Formula.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace sorvik {
namespace {

// A day series whose closes wander around 10 in cents; high and low are always apart, so no stochastic
// window is flat.
THistoryData Walk(std::size_t n) {
    THistoryData d;
    d.Resize(n);
    uint32_t state = 12345;
    auto next = [&state](int range) {
        state = state * 1103515245U + 12345U;
        return static_cast<int>((state >> 16) % static_cast<uint32_t>(range));
    };
    int cents = 1000;
    for (std::size_t i = 0; i < n; ++i) {
        const int open = cents;
        cents = std::max(100, cents + next(41) - 20);
        d.Dates[i] = static_cast<uint32_t>(20200101 + i);
        d.Open[i] = static_cast<float>(open / 100.0);
        d.Close[i] = static_cast<float>(cents / 100.0);
        d.High[i] = static_cast<float>((std::max(open, cents) + 1 + next(10)) / 100.0);
        d.Low[i] = static_cast<float>((std::min(open, cents) - 1 - next(10)) / 100.0);
        d.Volume[i] = static_cast<float>(1000 + next(5000));
        d.Amount[i] = d.Volume[i] * d.Close[i];
    }
    return d;
}

std::vector<TFormulaLine> RunFormula(const std::string& text, const THistoryData& d,
                                     const std::vector<int32_t>& params) {
    TFormula f;
    TFormulaError err;
    EXPECT_TRUE(TFormula::Compile(text, f, err)) << err.Text();
    const TFormulaBars bars{d.Count(),      d.Open.data(),   d.High.data(),  d.Low.data(),
                            d.Close.data(), d.Volume.data(), d.Amount.data()};
    std::vector<TFormulaLine> lines;
    TFormulaWork work;
    f.Run(bars, params.data(), lines, work);
    return lines;
}

TTechValue RunEngine(TTechRoutine routine, const THistoryData& d, const std::vector<int32_t>& params) {
    TTechScratch scratch;
    TTechValue result;
    routine(TTechInput{d, params.data(), scratch}, result);
    return result;
}

// The largest difference from from on, in last places of scale.
double WorstUlps(const PFloatArray& engine, const PFloatArray& formula, std::size_t from, float scale) {
    const double ulp = std::nextafter(scale, 2 * scale) - scale;
    double worst = 0;
    for (std::size_t i = from; i < engine.size(); ++i)
        worst = std::max(worst, std::fabs(double{engine[i]} - formula[i]) / ulp);
    return worst;
}

constexpr std::size_t kBars = 1000;

TEST(FormulaEngine, ExponentialAverageIsTheEnginesBitForBit) {
    const THistoryData d = Walk(kBars);
    for (const int32_t n : {3, 12, 50}) {
        const TTechValue engine = RunEngine(CalcEXPMA, d, {n, n});
        const std::vector<TFormulaLine> lines = RunFormula("INPUT:N(12,1,200);EXP:EMA(CLOSE,N);", d, {n});
        EXPECT_EQ(lines[0].Begin, 0U);
        EXPECT_EQ(lines[0].Values, engine[0]) << n;
    }
}

TEST(FormulaEngine, AveragesOfOneSeriesComputedTogetherAreEachTheEngines) {
    // Four averages of the close side by side run in one pass; the fourth's window is no whole number.
    const THistoryData d = Walk(kBars);
    const std::vector<TFormulaLine> lines =
        RunFormula("INPUT:N1(3,1,200),N2(12,1,200),N3(50,1,200),N4(7,1,200);"
                   "A:EMA(C,N1);B:EMA(C,N2);D:EMA(C,N3);E:EMA(C,N4/2);F:EMA(C,N4);",
                   d, {3, 12, 50, 7});
    ASSERT_EQ(lines.size(), 5U);
    const int32_t windows[] = {3, 12, 50};
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_EQ(lines[k].Values, RunEngine(CalcEXPMA, d, {windows[k], windows[k]})[0]) << windows[k];
    EXPECT_EQ(lines[3].Begin, kBars);
    EXPECT_EQ(lines[3].Values, PFloatArray(kBars, 0.0f));
    EXPECT_EQ(lines[4].Values, RunEngine(CalcEXPMA, d, {7, 7})[0]);
}

TEST(FormulaEngine, MacdMatchesTheEngineOnceTheSeedsHaveDecayed) {
    // The engine's signal line is the simple average of DIF and its bar line DIF - DEA; its two averages
    // start from the mean of their first bars where EMA starts from the first close. By bar 400 the seed's
    // share of the long average is below (25/27)^370 < 1e-12. The engine's MACD averages step as
    // a·C + b·previous with a and b rounded apart (a + b is not exactly 1), where EMA is the engine's shared
    // form (C - previous)·k + previous: the two stay a few last places of the price apart, and the signal
    // line, a running single-precision total in the engine, adds its own rounding.
    const THistoryData d = Walk(kBars);
    const std::vector<int32_t> params = {12, 26, 9};
    const TTechValue engine = RunEngine(CalcMACD, d, params);
    const std::vector<TFormulaLine> lines =
        RunFormula("INPUT:SHORT(12,2,200),LONG(26,2,200),MID(9,2,200);"
                   "DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);DEA:MA(DIF,MID);MACD:DIF-DEA,COLORSTICK;",
                   d, params);
    ASSERT_EQ(engine.size(), 3U);
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[1].Begin, 8U);
    const float scale = 10;
    for (std::size_t k = 0; k < 3; ++k) {
        const double worst = WorstUlps(engine[k], lines[k].Values, 400, scale);
        EXPECT_LE(worst, 4.0) << "line " << k;
    }
}

TEST(FormulaEngine, KdjMatchesTheEngineOnceTheSeedsHaveDecayed) {
    // The engine starts K and D at 50 on the bar before the first full window; SMA starts from the first
    // value. By bar 100 the start's share is below (2/3)^90 < 1e-15. The engine keeps J within 0..100,
    // so the formula says so too. From there both compute the same operations in the same order (the raw
    // value and J in double, each stored once): the lines are identical.
    const THistoryData d = Walk(kBars);
    const TTechValue engine = RunEngine(CalcKDJ, d, {9});
    const std::vector<TFormulaLine> lines =
        RunFormula("INPUT:N(9,2,100);RSV:=(C-LLV(L,N))/(HHV(H,N)-LLV(L,N))*100;"
                   "K:SMA(RSV,3,1);D:SMA(K,3,1);J:MAX(MIN(3*K-2*D,100),0);",
                   d, {9});
    ASSERT_EQ(engine.size(), 3U);
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[0].Begin, 8U);
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_EQ(PFloatArray(engine[k].begin() + 100, engine[k].end()),
                  PFloatArray(lines[k].Values.begin() + 100, lines[k].Values.end()))
            << "line " << k;
}

TEST(FormulaEngine, RsiMatchesTheEngineOnceTheSeedsHaveDecayed) {
    // The engine seeds both smoothed moves with their mean over the first N changes; SMA starts from the
    // first change. By bar 500 the seed's share of the 12-bar line is below (11/12)^490 < 1e-18. The
    // engine divides by the sum of its two smoothed moves, the formula by a third smoothing of the absolute
    // move: equal in exact arithmetic, a last place or two apart in single precision.
    const THistoryData d = Walk(kBars);
    const std::vector<int32_t> params = {6, 12};
    const TTechValue engine = RunEngine(CalcRSI, d, params);
    const std::vector<TFormulaLine> lines =
        RunFormula("INPUT:N1(6,2,100),N2(12,2,100);LC:=REF(CLOSE,1);"
                   "RSI1:SMA(MAX(CLOSE-LC,0),N1,1)/SMA(ABS(CLOSE-LC),N1,1)*100;"
                   "RSI2:SMA(MAX(CLOSE-LC,0),N2,1)/SMA(ABS(CLOSE-LC),N2,1)*100;",
                   d, params);
    ASSERT_EQ(engine.size(), 2U);
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0].Begin, 1U);
    for (std::size_t k = 0; k < 2; ++k) {
        const double worst = WorstUlps(engine[k], lines[k].Values, 500, 100);
        EXPECT_LE(worst, 2.0) << "line " << k;
    }
}

} // namespace
} // namespace sorvik
