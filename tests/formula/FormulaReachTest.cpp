// Reach(): the newest bars a run needs for the last bar's values. Running on exactly that tail gives the
// same bits as running on the whole series; a tail one bar shorter leaves some line without a value there.
#include "formula/Formula.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace sorvik {
namespace {

// A fixed seed for a linear congruential step makes every run see the same bars. Each step moves
// the price by (top byte - 128)/100, with a floor of 1, and volume comes from middle bits of the
// state.
struct TSeries {
    std::vector<float> Open, High, Low, Close, Volume;
    explicit TSeries(std::size_t n) {
        uint32_t state = 777;
        float price = 20;
        for (std::size_t i = 0; i < n; ++i) {
            state = state * 1664525U + 1013904223U;
            const float open = price;
            price = std::max(1.0f, price + static_cast<float>(static_cast<int>(state >> 24) - 128) / 100.0f);
            Open.push_back(open);
            Close.push_back(price);
            High.push_back(std::max(open, price) + 0.05f);
            Low.push_back(std::min(open, price) - 0.05f);
            Volume.push_back(static_cast<float>((state >> 8) % 10000));
        }
    }
    // The newest count bars.
    TFormulaBars Tail(std::size_t count) const {
        // count must not exceed the series length. Amount is null, and none of the reach formulas
        // below use AMOUNT.
        const std::size_t from = Close.size() - count;
        return {count,
                Open.data() + from,
                High.data() + from,
                Low.data() + from,
                Close.data() + from,
                Volume.data() + from,
                nullptr};
    }
};

struct TReachCase {
    std::string Text;
    std::vector<int32_t> Params; // empty: the defaults
    // 0 means no finite tail reproduces the last values, as with EMA, SMA, SUM(C,0) or BARSLAST.
    std::size_t Reach;
};

class FormulaReach : public ::testing::TestWithParam<TReachCase> {};

TEST_P(FormulaReach, TailOfReachBarsGivesTheLastValuesBitForBit) {
    const TReachCase& c = GetParam();
    TFormula f;
    TFormulaError err;
    ASSERT_TRUE(TFormula::Compile(c.Text, f, err)) << c.Text << " " << err.Text();
    // A null pointer runs with the parameters' defaults, and Reach() must give the same answer.
    const int32_t* params = c.Params.empty() ? nullptr : c.Params.data();
    ASSERT_EQ(f.Reach(params), c.Reach) << c.Text;
    if (c.Params.empty()) {
        EXPECT_EQ(f.Reach(), c.Reach) << c.Text;
    }
    // With Reach 0 there is no tail to compare, so only the value itself is checked.
    if (c.Reach == 0) return;

    const TSeries series(300);
    TFormulaWork work;
    std::vector<TFormulaLine> whole, tail, shorter;
    f.Run(series.Tail(300), params, whole, work);
    f.Run(series.Tail(c.Reach), params, tail, work);
    ASSERT_EQ(whole.size(), tail.size());
    for (std::size_t k = 0; k < whole.size(); ++k) {
        // Every line must have started by the last bar in both runs, or back() would not be a
        // computed value.
        ASSERT_LE(whole[k].Begin, 299U) << c.Text;
        ASSERT_LE(tail[k].Begin, c.Reach - 1) << c.Text << " line " << k;
        const float a = whole[k].Values.back(), b = tail[k].Values.back();
        // memcmp compares bits, so a NaN or a sign-of-zero difference also counts as a mismatch.
        EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a)) << c.Text << " line " << k << ": " << a << " vs " << b;
    }
    // A one-bar tail cannot be made shorter.
    if (c.Reach == 1) return;
    f.Run(series.Tail(c.Reach - 1), params, shorter, work);
    bool missing = false;
    // At least one line must begin after index Reach-2, the last bar of the shorter tail, which
    // shows the reach is the smallest tail that works.
    for (const TFormulaLine& line : shorter) missing = missing || line.Begin > c.Reach - 2;
    EXPECT_TRUE(missing) << c.Text << ": one bar fewer still gives every line";
}

// MA(REF(C,2),3) needs 3+2=5 bars. CROSS of MA(C,10) needs 10 bars plus the bar before, 11. An
// unused := line such as X:=EMA(C,3) does not count. N*2 with N=20 gives 40.
// IF(C>REF(C,N),SUM(V,N),0) with N=7 needs 8 bars for REF. A single unbounded line, such as
// HHV(C,0), makes the whole formula 0.
INSTANTIATE_TEST_SUITE_P(
    Formulas, FormulaReach,
    ::testing::Values(TReachCase{"A:MA(C,5);", {}, 5}, TReachCase{"A:REF(C,3);", {}, 4},
                      TReachCase{"A:MA(REF(C,2),3);", {}, 5},
                      TReachCase{"A:CROSS(MA(C,5),MA(C,10));", {}, 11},
                      TReachCase{"A:STD(C,4)+AVEDEV(H,6)+WMA(L,3);", {}, 6},
                      TReachCase{"A:HHV(H,20)-LLV(L,20);B:SUM(V,10)/COUNT(C>O,5);", {}, 20},
                      TReachCase{"A:EVERY(C>O,4) OR EXIST(C<O,7);", {}, 7},
                      TReachCase{"A:REF(C,0)+1;", {}, 1}, TReachCase{"A:1;", {}, 1},
                      TReachCase{"X:=EMA(C,3);A:MA(C,5);", {}, 5},
                      TReachCase{"INPUT:N(5,1,50);A:MA(C,N*2);", {}, 10},
                      TReachCase{"INPUT:N(5,1,50);A:MA(C,N*2);", {20}, 40},
                      TReachCase{"INPUT:N(5,1,50);A:IF(C>REF(C,N),SUM(V,N),0);", {7}, 8},
                      TReachCase{"A:EMA(C,5);", {}, 0}, TReachCase{"A:SMA(C,5,1);", {}, 0},
                      TReachCase{"A:SUM(C,0);", {}, 0}, TReachCase{"A:BARSLAST(C>O);", {}, 0},
                      TReachCase{"A:COUNT(C>O,0);", {}, 0}, TReachCase{"A:MA(C,5);B:HHV(C,0);", {}, 0}));

} // namespace
} // namespace sorvik
