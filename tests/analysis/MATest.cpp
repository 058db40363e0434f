#include "analysis/MA.h"

#include <gtest/gtest.h>

#include <sstream>

namespace sorvik {
namespace {

std::string Show(const PFloatArray& values) {
    std::ostringstream out;
    out << "{";
    for (float v : values) out << v << " ";
    out << "}";
    return out.str();
}

TEST(MovingAverage, SimpleAverageObject) {
    struct Case {
        int32_t period;
        PFloatArray input;
        PFloatArray expected; // hand-computed; the first period-1 entries keep the input
    } cases[] = {
        {5, {1, 2, 3, 4, 5}, {}}, // exactly period values: nothing
        {5, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 3, 4}},
        {1, {4, 8}, {4, 8}},
        {2, {2, 4, 9}, {2, 3, 6.5f}},
        {0, {1, 2, 3}, {}},
        {-2, {1, 2, 3}, {}},
        {3, {}, {}},
    };
    for (const Case& c : cases) {
        TPMA ma(c.period);
        ma.Calc(c.input);
        EXPECT_EQ(ma.Values, c.expected) << "period " << c.period << " input " << Show(c.input);
    }
}

TEST(MovingAverage, ExponentialAverageObject) {
    struct Case {
        int32_t period;
        PFloatArray input;
        PFloatArray expected; // k = 2 / (period + 1), seeded with the first input
    } cases[] = {
        {2, {1, 2, 3, 4, 5, 6}, {}},                             // periods 1 and 2 are refused
        {3, {1, 2, 3, 4}, {}},                                   // needs period + 2 values
        {3, {1, 2, 3, 4, 5}, {1, 1.5f, 2.25f, 3.125f, 4.0625f}}, // k = 0.5
        {3, {8, 8, 0, 0, 8}, {8, 8, 4, 2, 5}},
        {7,
         {16, 0, 0, 0, 0, 0, 0, 0, 0},
         {16, 12, 9, 6.75f, 5.0625f, 3.796875f, 2.84765625f, 2.1357421875f, 1.601806640625f}}, // k = 0.25
        {3, {}, {}},
    };
    for (const Case& c : cases) {
        TEMA ma(c.period);
        ma.Calc(c.input);
        EXPECT_EQ(ma.Values, c.expected) << "period " << c.period << " input " << Show(c.input);
    }
}

TEST(MovingAverage, ObjectsRecomputeFromScratchAfterPeriodChange) {
    TPMA ma(2);
    ma.Calc({2, 4, 6});
    ASSERT_EQ(ma.Values, (PFloatArray{2, 3, 5}));
    ma.Period = 3;
    ma.Calc({3, 6, 9, 12});
    EXPECT_EQ(ma.Values, (PFloatArray{3, 6, 6, 9}));
    ma.Period = 0; // switched off: the owner recomputes over nothing
    ma.Calc({});
    EXPECT_TRUE(ma.Values.empty());
}

TEST(MovingAverage, SimpleAverageIntoLeavesEntriesBeforeTheFirstWindow) {
    PFloatArray values{1, 2, 3, 4, 5, 6};
    PFloatArray out{9, 9, 9, 9, 9, 9};
    SimpleAverageInto(values, out, 2, 2, 5);
    EXPECT_EQ(out, (PFloatArray{9, 9, 9, 3.5f, 4.5f, 5.5f}));

    PFloatArray zeros(6, 0.0f);
    SimpleAverageInto(values, zeros, 3, 1, 5);
    EXPECT_EQ(zeros, (PFloatArray{0, 0, 0, 3, 4, 5}));
}

TEST(MovingAverage, SimpleAverageIntoRefusals) {
    struct Case {
        const char* why;
        PFloatArray values;
        std::size_t outSize;
        int32_t n, s, last;
    } cases[] = {
        {"window reaches the last index", {1, 2, 3}, 3, 3, 0, 2},
        {"start pushes the window out", {1, 2, 3, 4}, 4, 2, 2, 3},
        {"empty values", {}, 3, 1, 0, 2},
        {"empty output", {1, 2, 3}, 0, 1, 0, 2},
        {"period 0", {1, 2, 3}, 3, 0, 0, 2},
        {"negative start", {1, 2, 3, 4}, 4, 2, -1, 3},
        {"last beyond the values", {1, 2, 3}, 5, 1, 0, 4},
        {"last beyond the output", {1, 2, 3, 4, 5}, 3, 1, 0, 4},
    };
    for (const Case& c : cases) {
        PFloatArray out(c.outSize, 7.0f);
        SimpleAverageInto(c.values, out, c.n, c.s, c.last);
        EXPECT_TRUE(out.empty()) << c.why;
    }
}

TEST(MovingAverage, RunningSumIsRoundedToSingleAtEveryStore) {
    // 2^24 + 1 rounds back to 2^24 in single precision, so each added 1 is lost: (2^24)/3, not (2^24+2)/3.
    PFloatArray values{16777216.0f, 1, 1, 0};
    PFloatArray out(4, 0.0f);
    SimpleAverageInto(values, out, 3, 0, 3);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[2], 5592405.5f);
    // The next window sum is 0 - 2^24 + (the stored 2^24) = 0: the lost ones stay lost.
    EXPECT_EQ(out[3], 0.0f);
}

// Averages run side by side give each window what a one-window loop gives: the raw input below the first
// window, then the single total moved by each bar's difference (through double where the difference is not
// a single) and divided by n. Ten windows, so they run in more than one group; those that do not fit are
// emptied without disturbing the rest. Values from 1e-3 to 1e7 make many differences inexact.
TEST(MovingAverage, AveragesSideBySideMatchAOneWindowLoop) {
    PFloatArray input(203);
    unsigned r = 17;
    for (float& v : input) {
        r = r * 1103515245 + 12345;
        v = static_cast<float>((r >> 8) % 100000) * (r % 3 == 0 ? 1e-3f : r % 3 == 1 ? 0.37f : 97.1f);
    }
    auto oneWindow = [&input](int32_t n) {
        const auto count = static_cast<int64_t>(input.size());
        if (n < 1 || n > count - 1) return PFloatArray();
        PFloatArray out = input;
        float sum = 0;
        for (int64_t k = 0; k < n; ++k) sum += input[k];
        out[n - 1] = sum / static_cast<float>(n);
        for (int64_t j = n; j < count; ++j) {
            const double exact = double{input[j]} - input[j - n];
            const float difference = input[j] - input[j - n];
            sum = double{difference} == exact ? difference + sum : static_cast<float>(exact + sum);
            out[j] = sum / static_cast<float>(n);
        }
        return out;
    };
    const int32_t periods[] = {5, 0, 1, 202, 203, 10, 20, 30, 60, -4, 120, 250, 3, 2, 7};
    std::vector<TPMA> averages;
    for (int32_t n : periods) averages.emplace_back(n);
    for (TPMA& ma : averages) ma.Values.assign(9, 42.0f); // whatever a previous series left
    SimpleAverages(input, averages);
    for (const TPMA& ma : averages) EXPECT_EQ(ma.Values, oneWindow(ma.Period)) << "period " << ma.Period;
}

TEST(MovingAverage, ExponentialAverageStartOnlyEntersTheLengthTest) {
    PFloatArray values{1, 2, 3, 4, 5, 6, 7};
    PFloatArray out(7, 0.0f);
    ExponentialAverageInto(values, out, 3, 2, 6); // 6 > 2 + 3: computed from index 0 anyway
    EXPECT_EQ(out, (PFloatArray{1, 1.5f, 2.25f, 3.125f, 4.0625f, 5.03125f, 6.015625f}));
    PFloatArray refused(7, 0.0f);
    ExponentialAverageInto(values, refused, 3, 3, 6); // 6 <= 3 + 3
    EXPECT_TRUE(refused.empty());
}

TEST(MovingAverage, RangeFunctions) {
    const PFloatArray series{3, 9, 1, 7};
    struct Case {
        int64_t from, to;
        float start, max, min;
    } cases[] = {
        {0, 3, 5, 9, 1},    {1, 2, 0, 9, 0},           {2, 3, 100, 100, 1}, {-5, 0, 0, 3, 0},
        {4, 9, 42, 42, 42}, {2, 100, -1e7f, 7, -1e7f}, {3, 1, 5, 5, 5},     {-3, -1, 6, 6, 6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RangeMax(series, c.from, c.to, c.start), c.max)
            << c.from << ".." << c.to << " from " << c.start;
        EXPECT_EQ(RangeMin(series, c.from, c.to, c.start), c.min)
            << c.from << ".." << c.to << " from " << c.start;
    }
    EXPECT_EQ(RangeMax({}, 0, 5, 2.5f), 2.5f);
}

} // namespace
} // namespace sorvik
