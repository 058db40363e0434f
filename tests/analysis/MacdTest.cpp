#include "analysis/Macd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace sorvik {
namespace {

struct TLines {
    std::vector<float> Dif, Dea, Macd;
    explicit TLines(std::size_t n) : Dif(n, -7.0f), Dea(n, -7.0f), Macd(n, -7.0f) {}
};

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Closes of a walk whose steps mix magnitudes, so that some differences of dif are exact singles and some
// are not, with flat stretches (a dif equal to the one a window back) and a stretch of zeros.
std::vector<float> Closes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> step(-0.4f, 0.41f), scale(0.0f, 1.0f);
    std::vector<float> c(n);
    float close = 10 + static_cast<float>(seed % 7) * 13.7f;
    for (std::size_t i = 0; i < n; ++i) {
        if (i % 97 >= 80) {
            c[i] = i % 193 >= 185 ? 0.0f : close;
            continue;
        }
        close = std::max(0.01f, close + step(rng) * (scale(rng) < 0.1f ? 40.0f : 1.0f));
        c[i] = close;
    }
    return c;
}

// Four series side by side give each what it gives alone, bit for bit: equal and unequal lengths (the
// tails run on their own), the shortest lengths that are not refused, and periods where the signal window
// fills after the averages are seeded or before.
TEST(Macd, SeriesSideBySideGiveWhatEachGivesAlone) {
    struct Case {
        int32_t shortP, longP, signal;
        std::size_t lengths[4];
    } cases[] = {
        {12, 26, 9, {2500, 2500, 2500, 2500}},
        {12, 26, 9, {2500, 1200, 37, 613}},
        {12, 26, 9, {36, 36, 36, 36}},
        {12, 26, 9, {36, 37, 38, 39}},
        {26, 12, 9, {100, 90, 80, 70}},
        {5, 8, 30, {400, 61, 300, 60}},
        {2, 2, 1, {5, 4, 4, 300}},
        {3, 40, 2, {1000, 999, 998, 997}},
    };
    unsigned seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.shortP << "," << c.longP << "," << c.signal << " over " << c.lengths[0] << "/"
                     << c.lengths[1] << "/" << c.lengths[2] << "/" << c.lengths[3]);
        std::vector<std::vector<float>> closes;
        std::vector<TLines> together, alone;
        std::vector<TMacdSeries> series;
        for (std::size_t n : c.lengths) {
            ASSERT_FALSE(MacdRefused(n, c.shortP, c.longP, c.signal)) << n;
            closes.push_back(Closes(n, seed++));
            together.emplace_back(n);
            alone.emplace_back(n);
        }
        for (std::size_t l = 0; l < 4; ++l) {
            series.push_back({closes[l].data(), c.lengths[l], together[l].Dif.data(), together[l].Dea.data(),
                              together[l].Macd.data()});
            MacdLines(closes[l].data(), c.lengths[l], c.shortP, c.longP, c.signal, alone[l].Dif.data(),
                      alone[l].Dea.data(), alone[l].Macd.data());
        }
        MacdLinesSideBySide(series, c.shortP, c.longP, c.signal);
        for (std::size_t l = 0; l < 4; ++l) {
            EXPECT_TRUE(SameBits(together[l].Dif, alone[l].Dif)) << "dif of series " << l;
            EXPECT_TRUE(SameBits(together[l].Dea, alone[l].Dea)) << "dea of series " << l;
            EXPECT_TRUE(SameBits(together[l].Macd, alone[l].Macd)) << "macd of series " << l;
        }
        // Fewer series than lanes run one by one.
        TLines two(c.lengths[1]);
        MacdLinesSideBySide(std::vector<TMacdSeries>{{closes[1].data(), c.lengths[1], two.Dif.data(),
                                                      two.Dea.data(), two.Macd.data()}},
                            c.shortP, c.longP, c.signal);
        EXPECT_TRUE(SameBits(two.Dif, alone[1].Dif) && SameBits(two.Dea, alone[1].Dea) &&
                    SameBits(two.Macd, alone[1].Macd));
    }
}

// The fused steps round as the plain multiply and add do, bit for bit, over walks of mixed magnitudes and
// over series that make the products large or tiny against the running average.
TEST(Macd, FusedStepsGiveThePlainStepsValues) {
    if (!MacdFused()) GTEST_SKIP() << "no fused multiply-add on this processor";
    struct Case {
        int32_t shortP, longP, signal;
        std::size_t length;
        float scale;
    } cases[] = {
        {12, 26, 9, 2500, 1.0f}, {26, 12, 9, 600, 1.0f}, {2, 2, 1, 300, 1.0f},
        {3, 40, 2, 1000, 1e6f},  {5, 8, 30, 400, 1e-4f}, {12, 26, 9, 36, 3.0f},
    };
    unsigned seed = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shortP << "," << c.longP << "," << c.signal << " over " << c.length
                                        << " scaled by " << c.scale);
        std::vector<float> closes = Closes(c.length, seed++);
        for (float& x : closes) x *= c.scale;
        TLines fused(c.length), plain(c.length);
        MacdLinesWith(true, closes.data(), c.length, c.shortP, c.longP, c.signal, fused.Dif.data(),
                      fused.Dea.data(), fused.Macd.data());
        MacdLinesWith(false, closes.data(), c.length, c.shortP, c.longP, c.signal, plain.Dif.data(),
                      plain.Dea.data(), plain.Macd.data());
        EXPECT_TRUE(SameBits(fused.Dif, plain.Dif));
        EXPECT_TRUE(SameBits(fused.Dea, plain.Dea));
        EXPECT_TRUE(SameBits(fused.Macd, plain.Macd));
    }
}

TEST(Macd, RefusedWithoutEnoughBarsOrWithPeriodsOutOfRange) {
    struct Case {
        std::size_t count;
        int32_t shortP, longP, signal;
        bool refused;
    } cases[] = {
        {36, 12, 26, 9, false}, {35, 12, 26, 9, true}, {36, 1, 26, 9, true},   {36, 12, 1, 9, true},
        {36, 12, 26, 0, true},  {36, 40, 26, 9, true}, {41, 40, 26, 9, false}, {4, 2, 2, 1, false},
        {3, 2, 2, 1, true},     {59, 5, 8, 30, true},  {60, 5, 8, 30, false},  {0, 12, 26, 9, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MacdRefused(c.count, c.shortP, c.longP, c.signal), c.refused)
            << c.count << " bars, " << c.shortP << "," << c.longP << "," << c.signal;
}

} // namespace
} // namespace sorvik
