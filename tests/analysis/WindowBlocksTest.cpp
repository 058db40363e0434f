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
TEST(WindowBlocks, EveryExtremesLaneIsItsOwnWindowOnEveryKernelSet) {
    for (std::size_t p : {1u, 2u, 5u, 14u, 20u, 33u}) {
        SCOPED_TRACE(p);
        const std::vector<float> highs = Values(kWindowBlock + p, 11), lows = Values(kWindowBlock + p, 12);
        std::vector<float> high(kWindowBlock), low(kWindowBlock);
        for (std::size_t j = 0; j < kWindowBlock; ++j) {
            float hh = highs[j], ll = lows[j];
            for (std::size_t k = 1; k < p; ++k) {
                hh = highs[j + k] > hh ? highs[j + k] : hh;
                ll = lows[j + k] < ll ? lows[j + k] : ll;
            }
            high[j] = hh, low[j] = ll;
        }
        for (const TWindowBlocks* set : RunnableWindowBlocks()) {
            std::vector<float> gotHigh(kWindowBlock), gotLow(kWindowBlock);
            set->Extremes(highs.data(), lows.data(), 1, p, highs.data(), lows.data(), gotHigh.data(),
                          gotLow.data());
            EXPECT_EQ(Bits(gotHigh), Bits(high));
            EXPECT_EQ(Bits(gotLow), Bits(low));
        }
    }
}

// The directional lines over whole series, each window as its own loop and ADX as one recurrence behind
// them; the lengths end inside a block, on a block's end, and before ADX has a value. Ranges of zero over
// whole windows and junk past the end (which must be thrown away) are in the inputs.
TEST(WindowBlocks, DirectionalIsEachWindowsLoopWithAdxBehindOnEveryKernelSet) {
    constexpr float kJunk = -7.25f;
    for (std::size_t p : {2u, 5u, 14u, 20u, 33u})
        for (std::size_t count :
             {p + 1, 2 * p, 2 * p + 1, p + 3 * kWindowBlock, 3 * p + 2 * kWindowBlock + 7}) {
            SCOPED_TRACE(testing::Message() << "p=" << p << " count=" << count);
            const std::vector<float> x = Values(count + kWindowBlock, static_cast<unsigned>(p * 31 + count));
            std::vector<float> ranges = x;
            for (std::size_t k = 3; k < 3 + p + 4 && k < count; ++k) ranges[k] = 0;
            std::vector<double> plus(count + kWindowBlock), minus(count + kWindowBlock);
            for (std::size_t k = 0; k < plus.size(); ++k) {
                plus[k] = double{x[k]} - x[k + 1 < x.size() ? k + 1 : 0];
                minus[k] = plus[k] > 0 ? 0.0 : -plus[k] / 3;
            }
            for (std::size_t k = count; k < ranges.size(); ++k) ranges[k] = plus[k] = minus[k] = 1e30f;

            std::vector<float> up(count, kJunk), down(count, kJunk), dx(count, 0.0f), adx(count, kJunk);
            for (std::size_t e = p; e < count; ++e) {
                float r = 0, u = 0, dn = 0;
                for (std::size_t k = e + 1 - p; k <= e; ++k) {
                    r += ranges[k];
                    u = static_cast<float>(u + plus[k]);
                    dn = static_cast<float>(dn + minus[k]);
                }
                if (r != 0) {
                    u = static_cast<float>(100.0 * u / r);
                    dn = static_cast<float>(100.0 * dn / r);
                } else {
                    u = dn = 0;
                }
                const double sum = double{u} + dn;
                dx[e] =
                    sum != 0 ? static_cast<float>(std::fabs((double{u} - dn) * 100) / std::fabs(sum)) : 0.0f;
                up[e] = u, down[e] = dn;
            }
            if (2 * p < count) {
                float seed = 0;
                for (std::size_t e = p + 1; e <= 2 * p; ++e) seed = static_cast<float>(double{seed} + dx[e]);
                const double q = static_cast<double>(p);
                adx[2 * p] = static_cast<float>(seed / q);
                for (std::size_t e = 2 * p + 1; e < count; ++e)
                    adx[e] = static_cast<float>(((q - 1) * adx[e - 1] + dx[e]) / q);
            }

            for (const TWindowBlocks* set : RunnableWindowBlocks()) {
                std::vector<float> gotUp(count, kJunk), gotDown(count, kJunk), gotDx(count, 0.0f),
                    gotAdx(count, kJunk);
                set->Directional(ranges.data(), plus.data(), minus.data(), count, p, gotUp.data(),
                                 gotDown.data(), gotDx.data(), gotAdx.data());
                EXPECT_EQ(Bits(gotUp), Bits(up));
                EXPECT_EQ(Bits(gotDown), Bits(down));
                EXPECT_EQ(Bits(gotDx), Bits(dx));
                EXPECT_EQ(Bits(gotAdx), Bits(adx));
            }
        }
}

} // namespace
} // namespace sorvik
