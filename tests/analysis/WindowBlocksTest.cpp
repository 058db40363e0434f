#include "analysis/WindowBlocks.h"

#include "analysis/MA.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <vector>

namespace sorvik {
namespace {

// Inputs of mixed magnitudes, so that lanes round differently and a lane mixed up with its neighbour shows.
std::vector<float> Values(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<float> v(n);
    for (float& x : v) x = static_cast<float>(rng() % 200000) / 1000.0f * (rng() % 7 == 0 ? 1000.0f : 1.0f);
    return v;
}

template <class T> std::vector<uint64_t> Bits(const std::vector<T>& v) {
    std::vector<uint64_t> bits;
    for (T x : v) bits.push_back(std::bit_cast<std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>(x));
    return bits;
}

// The bands over whole series: the middle line as SimpleAverageInto gives it everywhere, each band as one
// window's loop computes it up to the returned end, nothing written past it; on every kernel set the
// processor runs. The lengths leave no block, one block exactly, and blocks with a tail.
TEST(WindowBlocks, BollingerIsTheAverageAndOneWindowLoopOnEveryKernelSet) {
    ASSERT_EQ(RunnableWindowBlocks().front(), &BaselineWindowBlocks());
    ASSERT_EQ(RunnableWindowBlocks().back(), &WindowBlocks());
    constexpr float kWidth = 1.805f, kJunk = -7.25f;
    for (std::size_t p : {1u, 2u, 5u, 14u, 20u, 33u})
        for (std::size_t n : {p + 1, 2 * p - 1 + kBandBlock, 2 * p + 3 * kBandBlock + 5}) {
            SCOPED_TRACE(testing::Message() << "p=" << p << " n=" << n);
            const std::vector<float> x = Values(n, static_cast<unsigned>(p + n));
            std::vector<float> mid(n, 0.0f);
            SimpleAverageInto(x, mid, static_cast<int32_t>(p), 0, static_cast<int32_t>(n) - 1);
            const std::size_t first = 2 * p - 1;
            const std::size_t end = n < first ? first : first + (n - first) / kBandBlock * kBandBlock;
            std::vector<float> upper(n, kJunk), lower(n, kJunk);
            for (std::size_t e = first; e < end; ++e) {
                float s = 0;
                for (std::size_t k = e + 1 - p; k <= e; ++k) {
                    const double d = x[k] - double{mid[e]};
                    s = static_cast<float>(s + d * d);
                }
                const float w = static_cast<float>(std::sqrt(s / static_cast<double>(p)) * kWidth);
                upper[e] = static_cast<float>(double{mid[e]} + w);
                lower[e] = static_cast<float>(double{mid[e]} - w);
            }
            for (const TWindowBlocks* set : RunnableWindowBlocks()) {
                std::vector<float> gotMid(n, 0.0f), gotUpper(n, kJunk), gotLower(n, kJunk);
                EXPECT_EQ(
                    set->Bollinger(x.data(), n, p, kWidth, gotMid.data(), gotUpper.data(), gotLower.data()),
                    end);
                EXPECT_EQ(Bits(gotMid), Bits(mid));
                EXPECT_EQ(Bits(gotUpper), Bits(upper));
                EXPECT_EQ(Bits(gotLower), Bits(lower));
            }
        }
}

// Each lane as one window's loop computes it, on every kernel set the processor runs.
TEST(WindowBlocks, EveryLaneIsItsOwnWindowOnEveryKernelSet) {
    for (std::size_t p : {1u, 2u, 5u, 14u, 20u, 33u}) {
        SCOPED_TRACE(p);
        const std::vector<float> x = Values(kWindowBlock + p, static_cast<unsigned>(p));
        const std::vector<float> highs = Values(kWindowBlock + p, 11), lows = Values(kWindowBlock + p, 12);
        std::vector<float> ranges = x;
        for (std::size_t k = 3; k < 9 && k < ranges.size(); ++k) ranges[k] = 0; // windows of no range at all
        std::vector<double> plus(kWindowBlock + p), minus(kWindowBlock + p);
        for (std::size_t k = 0; k < plus.size(); ++k) {
            plus[k] = double{x[k]} - x[k + 1 < x.size() ? k + 1 : 0];
            minus[k] = plus[k] > 0 ? 0.0 : -plus[k] / 3;
        }

        std::vector<float> high(kWindowBlock), low(kWindowBlock), dx(kWindowBlock), up(kWindowBlock),
            down(kWindowBlock);
        for (std::size_t j = 0; j < kWindowBlock; ++j) {
            float hh = highs[j], ll = lows[j], r = 0, u = 0, dn = 0;
            for (std::size_t k = 1; k < p; ++k) {
                hh = highs[j + k] > hh ? highs[j + k] : hh;
                ll = lows[j + k] < ll ? lows[j + k] : ll;
            }
            for (std::size_t k = 0; k < p; ++k) {
                r += ranges[j + k];
                u = static_cast<float>(u + plus[j + k]);
                dn = static_cast<float>(dn + minus[j + k]);
            }
            if (r != 0) {
                u = static_cast<float>(100.0 * u / r);
                dn = static_cast<float>(100.0 * dn / r);
            } else {
                u = dn = 0;
            }
            const double sum = double{u} + dn;
            dx[j] = sum != 0 ? static_cast<float>(std::fabs((double{u} - dn) * 100) / std::fabs(sum)) : 0.0f;
            high[j] = hh, low[j] = ll, up[j] = u, down[j] = dn;
        }

        for (const TWindowBlocks* set : RunnableWindowBlocks()) {
            std::vector<float> gotHigh(kWindowBlock), gotLow(kWindowBlock);
            set->Extremes(highs.data(), lows.data(), 1, p, highs.data(), lows.data(), gotHigh.data(),
                          gotLow.data());
            EXPECT_EQ(Bits(gotHigh), Bits(high));
            EXPECT_EQ(Bits(gotLow), Bits(low));
            std::vector<float> gotPlus(kWindowBlock), gotMinus(kWindowBlock), gotDx(kWindowBlock);
            set->Directional(ranges.data(), plus.data(), minus.data(), p, gotPlus.data(), gotMinus.data(),
                             gotDx.data());
            EXPECT_EQ(Bits(gotPlus), Bits(up));
            EXPECT_EQ(Bits(gotMinus), Bits(down));
            EXPECT_EQ(Bits(gotDx), Bits(dx));
        }
    }
}

} // namespace
} // namespace sorvik
