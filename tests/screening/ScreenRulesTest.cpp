/*
 * Checks the screening rules one function at a time on literal numbers and small series built in
 * the tests: weekend dates moved back to Friday, the index change that decides whether stocks are
 * examined, the strict fall test, the weak-list bands, the weekdays of a month, and the long-term
 * acceptance of a 20-day average crossing the long averages. Dates are yyyymmdd integers, and each
 * expected value can be traced by hand from its case.
 */
#include "screening/ScreenRules.h"

#include <gtest/gtest.h>

namespace sorvik {
namespace {

// Saturday goes back one day and Sunday two, so 20261213 gives 20261211; Friday and Monday come
// back unchanged.
TEST(ScreenRules, WeekendDatesMoveBackToFriday) {
    struct Case {
        int32_t date, moved;
    } cases[] = {
        {20261213, 20261211}, // Sunday - 2
        {20261212, 20261211}, // Saturday - 1
        {20261211, 20261211}, // Friday stays
        {20261214, 20261214}, // Monday stays
        {20270103, 20270101}, // across the year
    };
    for (const Case& c : cases) EXPECT_EQ(TScreenRules::MoveOffWeekend(c.date), c.moved) << c.date;
}

// Only Dates and Close are filled; Resize is called last with the bar count so the history's size
// matches the bars pushed.
THistoryData IndexOf(std::initializer_list<std::pair<uint32_t, float>> bars) {
    THistoryData h;
    for (auto [date, close] : bars) {
        h.Dates.push_back(date);
        h.Close.push_back(close);
    }
    h.Resize(h.Dates.size());
    return h;
}

// The change is (end - start) / start x 100: 1000 to 950 is exactly -5 and still Flat, so Fell
// needs a change below -5 such as 949.9 (-5.01); any rise, even +0.1, is Rose.
TEST(ScreenRules, IndexChangeDecidesWhetherStocksAreExamined) {
    struct Case {
        float start, end;
        TIndexMove move;
    } cases[] = {
        {1000, 950, TIndexMove::Flat},      // exactly -5: nothing examined
        {1000, 1001, TIndexMove::Rose},     // +0.1: the three-line explanation
        {1000, 1000, TIndexMove::Flat},     // 0
        {1000, 949.9f, TIndexMove::Fell},   // just below -5
        {1000, 920, TIndexMove::Fell},      // -8
    };
    for (const Case& c : cases) {
        const TIndexChange change = TScreenRules::IndexChange(IndexOf({{20261201, c.start}, {20261211, c.end}}),
                                                              20261201, 20261211);
        EXPECT_EQ(change.Move, c.move) << c.start << " -> " << c.end;
    }
    // X holds the percent itself: (920 - 1000) / 1000 x 100 = -8.
    EXPECT_FLOAT_EQ(TScreenRules::IndexChange(IndexOf({{20261201, 1000}, {20261211, 920}}), 20261201, 20261211).X, -8);
}

// A start or end date the index lacks gives Incomplete, the zero close on 20261201 gives BadData
// rather than a division by it, and 1000 on 20261202 to 900 is -10, a fall.
TEST(ScreenRules, IndexWithoutTheDatesOrWithAZeroStartIsAnError) {
    const THistoryData index = IndexOf({{20261201, 0}, {20261202, 1000}, {20261211, 900}});
    EXPECT_EQ(TScreenRules::IndexChange(index, 20261203, 20261211).Move, TIndexMove::Incomplete);
    EXPECT_EQ(TScreenRules::IndexChange(index, 20261202, 20261210).Move, TIndexMove::Incomplete);
    EXPECT_EQ(TScreenRules::IndexChange(index, 20261201, 20261211).Move, TIndexMove::BadData);
    EXPECT_EQ(TScreenRules::IndexChange(index, 20261202, 20261211).Move, TIndexMove::Fell);
}

// A hit needs the stock's change strictly below twice the index change: with -8 the line is -16,
// so -16 misses and -16.5 hits.
TEST(ScreenRules, FallTestIsStrict) {
    EXPECT_FALSE(TScreenRules::FallHit(-8, -16));
    EXPECT_TRUE(TScreenRules::FallHit(-8, -16.5f));
    EXPECT_FALSE(TScreenRules::FallHit(-8, -10));
}

// For x at or above -10, Strong is 0 <= s < 10 and Potential 0.2x <= s < 0; below -10 a bound of
// -2 (to -20), -3 (to -30) or -5 gives Strong as bound < s < 10 and Potential as 0.3x < s <=
// bound. With x = -15, bound -2 and 0.3x = -4.5: -1.9 Strong, -2 and -4.4 Potential, -4.6 None.
TEST(ScreenRules, WeakBands) {
    using L = TScreenList;
    struct Case {
        float x, s;
        L list;
    } cases[] = {
        {-15, -2, L::Potential}, {-15, -1.9f, L::Strong}, {-15, -4.4f, L::Potential}, {-15, -4.6f, L::None},
        {-15, 10, L::None},      {-15, 9.9f, L::Strong},  {-8, 0, L::Strong},         {-8, -1.5f, L::Potential},
        {-8, -1.7f, L::None},    {-8, 10, L::None},        {-10, -2, L::Potential},
        {-25, -3, L::Potential}, {-25, -2.9f, L::Strong}, {-25, -7.4f, L::Potential}, {-25, -7.6f, L::None},
        {-35, -5, L::Potential}, {-35, -4.9f, L::Strong}, {-35, -10.4f, L::Potential}, {-35, -10.6f, L::None},
        {-20, -2, L::Potential}, {-30, -3, L::Potential},
    };
    for (const Case& c : cases) EXPECT_EQ(TScreenRules::WeakList(c.x, c.s), c.list) << c.x << " / " << c.s;
}

// Without the month flag only the given date comes back; with it, each weekday of that month.
TEST(ScreenRules, LongDatesAreTheWeekdaysOfTheMonth) {
    EXPECT_EQ(TScreenRules::LongDates(20261214, false), std::vector<int32_t>{20261214});
    const std::vector<int32_t> month = TScreenRules::LongDates(20260215, true);
    ASSERT_EQ(month.size(), 20u); // February 2026: 1st a Sunday
    EXPECT_EQ(month.front(), 20260202);
    EXPECT_EQ(month.back(), 20260227);
    for (int32_t d : month) {
        EXPECT_NE(TScreenRules::WeekdayOf(d), 1);
        EXPECT_NE(TScreenRules::WeekdayOf(d), 7);
    }
}

// Averages as the K-line leaves them, with the closes of the shape each case needs.
struct LongSeries {
    std::vector<float> close, ma20, ma120, ma250;
    explicit LongSeries(std::size_t n, float level) : close(n, level), ma20(n, level), ma120(n, level), ma250(n, level) {}
};

// All long averages at 10 lie together; the 20-day average below them for 30 bars and at 10.05 on
// r crosses on r. A close of 11.6 exceeds 1.15 x 10.05 = 11.56.
TEST(ScreenRules, LongAcceptsACrossAboveLongAveragesLyingTogether) {
    LongSeries s(300, 10);
    const int64_t r = 280;
    for (int64_t k = r - 30; k < r; ++k) s.ma20[k] = 9.9f;
    s.ma20[r] = 10.05f;
    EXPECT_TRUE(TScreenRules::LongAccept(s.ma20.data(), s.ma120.data(), s.ma250.data(), s.close.data(), r));
    s.close[r] = 11.6f; // above 1.15 x the 20-day average
    EXPECT_FALSE(TScreenRules::LongAccept(s.ma20.data(), s.ma120.data(), s.ma250.data(), s.close.data(), r));
    s.close[r] = 10;
    s.ma20[r - 1] = 10.01f; // no cross on bar r
    EXPECT_FALSE(TScreenRules::LongAccept(s.ma20.data(), s.ma120.data(), s.ma250.data(), s.close.data(), r));
    s.ma20[r - 1] = 9.9f;
    s.ma250[r] = 0; // an average not above 0
    EXPECT_FALSE(TScreenRules::LongAccept(s.ma20.data(), s.ma120.data(), s.ma250.data(), s.close.data(), r));
}

TEST(ScreenRules, LongWithLongAveragesApartNeedsFlatnessOrderAndNoEarlierCross) {
    LongSeries s(300, 10);
    const int64_t r = 280;
    // 10 over 9.6 is about 4.2% apart, so the flatness, order and earlier-cross checks apply
    // instead of the quick acceptance.
    for (std::size_t k = 0; k < 300; ++k) s.ma250[k] = 9.6f; // 120 above 250 by about 4%
    for (int64_t k = r - 30; k < r; ++k) s.ma20[k] = 9.5f;
    s.ma20[r] = 10.05f;
    // The lambda reads the vectors at each call, and each change below is undone before the next
    // one is made.
    const auto accept = [&] {
        return TScreenRules::LongAccept(s.ma20.data(), s.ma120.data(), s.ma250.data(), s.close.data(), r);
    };
    EXPECT_TRUE(accept());
    // 10.6 is 6% off the 10 on bar r; the next change puts 9.1 about 5.2% off 9.6.
    s.ma120[r - 50] = 10.6f; // the 120-day average not flat within 50 bars
    EXPECT_FALSE(accept());
    s.ma120[r - 50] = 10;
    s.ma250[r - 50] = 9.1f; // the 250-day average not flat
    EXPECT_FALSE(accept());
    s.ma250[r - 50] = 9.6f;
    s.ma250[r - 40] = 10.1f; // order broken within 40 bars
    EXPECT_FALSE(accept());
    s.ma250[r - 40] = 9.6f;
    s.ma20[r - 10] = 9.7f; // the 20-day average above the 250-day one on r-10, below on r-11: an earlier cross
    EXPECT_FALSE(accept());
}

} // namespace
} // namespace sorvik
