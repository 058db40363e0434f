#include "analysis/WindowBlocks.h"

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

// Each lane as one window's loop computes it, and the baseline and the chosen kernels alike.
TEST(WindowBlocks, EveryLaneIsItsOwnWindowOnEveryKernelSet) {
    const TWindowBlocks* sets[] = {&BaselineWindowBlocks(), &WindowBlocks()};
    for (std::size_t p : {1u, 2u, 5u, 14u, 20u, 33u}) {
        SCOPED_TRACE(p);
        const std::vector<float> x = Values(kBandBlock + p, static_cast<unsigned>(p)),
                                 mid = Values(kBandBlock, 7);
        const std::vector<float> highs = Values(kWindowBlock + p, 11), lows = Values(kWindowBlock + p, 12);
        std::vector<float> ranges = x;
        for (std::size_t k = 3; k < 9 && k < ranges.size(); ++k) ranges[k] = 0; // windows of no range at all
        std::vector<double> plus(kWindowBlock + p), minus(kWindowBlock + p);
        for (std::size_t k = 0; k < plus.size(); ++k) {
            plus[k] = double{x[k]} - x[k + 1 < x.size() ? k + 1 : 0];
            minus[k] = plus[k] > 0 ? 0.0 : -plus[k] / 3;
        }

        std::vector<float> upper(kBandBlock), lower(kBandBlock);
        for (std::size_t j = 0; j < kBandBlock; ++j) {
            float s = 0;
            for (std::size_t k = 0; k < p; ++k) {
                const double d = x[j + k] - double{mid[j]};
                s = static_cast<float>(s + d * d);
            }
            const float w = static_cast<float>(std::sqrt(s / static_cast<double>(p)) * 1.805f);
            upper[j] = static_cast<float>(double{mid[j]} + w);
            lower[j] = static_cast<float>(double{mid[j]} - w);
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

        for (const TWindowBlocks* set : sets) {
            std::vector<float> gotUpper(kBandBlock), gotLower(kBandBlock);
            set->Bands(x.data(), mid.data(), p, 1.805f, gotUpper.data(), gotLower.data());
            EXPECT_EQ(Bits(gotUpper), Bits(upper));
            EXPECT_EQ(Bits(gotLower), Bits(lower));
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
