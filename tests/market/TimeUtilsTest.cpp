/*
 * Checks the mapping from clock times to trading-minute indexes, the labels that map indexes back,
 * calendar arithmetic on yyyymmdd integers, and clock formatting. At builds a timestamp on one
 * fixed day, so only the clock part varies. MinuteIndex and MinuteIndexOfTime are checked against
 * the same table, so the two routes must agree.
 */
#include "market/TimeUtils.h"

#include <gtest/gtest.h>

namespace sorvik {
namespace {

TDateTime At(int h, int m, int s = 0) {
    return TTimeUtil::EncodeDateTime(2004, 1, 5, h, m, s);
}

// The samples show index 0 from 9:20 through 9:30:59, and 120 from 11:30 through 11:35:59. Index
// 121 covers 12:57 to 13:00, and 241 covers 15:00 to 15:15. The gaps give -1. For example, 9:31 is
// 1 and 13:01 is 122.
TEST(TimeUtil, MinuteIndexOfClockTimes) {
    struct Case {
        int h, m, s;
        int32_t index;
    } cases[] = {
        {9, 19, 59, -1},  {9, 20, 0, 0},    {9, 25, 0, 0},     {9, 30, 0, 0},   {9, 31, 0, 1},
        {11, 30, 0, 120}, {11, 33, 0, 120}, {11, 35, 59, 120}, {11, 36, 0, -1}, {12, 0, 0, -1},
        {12, 54, 0, -1},  {12, 57, 0, 121}, {13, 0, 0, 121},   {13, 1, 0, 122}, {15, 0, 0, 241},
        {15, 10, 0, 241}, {15, 15, 0, 241}, {15, 16, 0, -1},   {9, 30, 59, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TTimeUtil::MinuteIndex(At(c.h, c.m, c.s)), c.index) << c.h << ":" << c.m << ":" << c.s;
        EXPECT_EQ(TTimeUtil::MinuteIndexOfTime(c.h * 10000 + c.m * 100 + c.s), c.index) << c.h << ":" << c.m;
    }
    // Packed hhmmss values with hour 25 or minute 60 are rejected, and so is a negative value.
    EXPECT_EQ(TTimeUtil::MinuteIndexOfTime(256000), -1);
    EXPECT_EQ(TTimeUtil::MinuteIndexOfTime(96000), -1); // minute 60
    EXPECT_EQ(TTimeUtil::MinuteIndexOfTime(93059), 0);
    EXPECT_EQ(TTimeUtil::MinuteIndexOfTime(-1), -1);
}

TEST(TimeUtil, MinuteLabels) {
    struct Case {
        int32_t index;
        const char* text;
        int32_t hhmm;
    } cases[] = {
        {0, "09:30", 930},    {5, "09:35", 935},    {29, "09:59", 959},
        {30, "10:00", 1000},  {120, "11:30", 1130}, {121, "13:00", 1301},
        {125, "13:04", 1305}, {240, "14:59", 1500}, {241, "15:00", 1500},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TTimeUtil::MinuteToText(c.index, false), c.text) << c.index;
        // In the afternoon the HHMM value runs one minute ahead of the text. Index 125 reads 13:04
        // but gives 1305.
        EXPECT_EQ(TTimeUtil::MinuteToHHMM(c.index), c.hhmm) << c.index;
    }
    EXPECT_EQ(TTimeUtil::MinuteToHHMM(242), 1500);
    EXPECT_EQ(TTimeUtil::MinuteToHHMM(243), 0);
    EXPECT_EQ(TTimeUtil::MinuteToHHMM(-1), 0);
    // Out-of-range indexes clamp to the ends: 300 gives 15:00 and -3 gives 09:30. The true flag
    // picks the form with Chinese units.
    EXPECT_EQ(TTimeUtil::MinuteToText(300, false), "15:00");
    EXPECT_EQ(TTimeUtil::MinuteToText(-3, true), "09点30分");
    // MinuteToText inverts MinuteIndex on every trading minute.
    for (int k = 0; k <= 241; ++k) {
        std::string t = TTimeUtil::MinuteToText(k, false);
        // The text is hh:mm, so the two numbers sit at offsets 0 and 3.
        int h = std::stoi(t.substr(0, 2)), m = std::stoi(t.substr(3, 2));
        EXPECT_EQ(TTimeUtil::MinuteIndexOfTime(h * 10000 + m * 100), k) << t;
    }
}

TEST(TimeUtil, CalendarArithmetic) {
    EXPECT_EQ(TTimeUtil::DateToInt(TTimeUtil::IntToDate(20040105)), 20040105);
    // Dates before 1900, from 2100 on, or impossible ones all come back as 19000101. The
    // arithmetic below crosses month, leap-day and year ends.
    EXPECT_EQ(TTimeUtil::DateToInt(TTimeUtil::IntToDate(18991231)), 19000101);
    EXPECT_EQ(TTimeUtil::DateToInt(TTimeUtil::IntToDate(21000101)), 19000101);
    EXPECT_EQ(TTimeUtil::DateToInt(TTimeUtil::IntToDate(20040231)), 19000101); // impossible day, no crash
    EXPECT_EQ(TTimeUtil::NextDay(20041231), 20050101);
    EXPECT_EQ(TTimeUtil::NextDay(20040228), 20040229);
    EXPECT_EQ(TTimeUtil::PrevDay(20040301), 20040229);
    EXPECT_EQ(TTimeUtil::DaysBefore(20040110, 10), 20031231);
    EXPECT_EQ(TTimeUtil::DaysBetween(20040105, 20040101), 4);
    EXPECT_EQ(TTimeUtil::DaysBetween(20040101, 20050101), 366);

    EXPECT_EQ(TTimeUtil::WeekdaysBetween(20040102, 20040105), 0); // Friday to Monday
    EXPECT_EQ(TTimeUtil::WeekdaysBetween(20040105, 20040105), 0);
    // Only the weekdays strictly between the two dates are counted. Monday to Thursday leaves
    // Tuesday and Wednesday.
    EXPECT_EQ(TTimeUtil::WeekdaysBetween(20040105, 20040108), 2);
    // A reversed pair gives 0, not a negative count.
    EXPECT_EQ(TTimeUtil::WeekdaysBetween(20040108, 20040105), 0);
    // From Thursday to the Thursday two weeks later: one Friday, then five and three weekdays,
    // making 9.
    EXPECT_EQ(TTimeUtil::WeekdaysBetween(20040101, 20040115), 9);
}

TEST(TimeUtil, ClockAndTexts) {
    EXPECT_EQ(TTimeUtil::TimeToInt(At(10, 31, 5)), 103105);
    EXPECT_EQ(TTimeUtil::SecondsOfDay(At(1, 0, 1)), 3601);
    // Only the clock parts count. A minute earlier on a day years before still gives -60.
    EXPECT_EQ(TTimeUtil::SecondsBetween(At(10, 0, 0), TTimeUtil::EncodeDateTime(1999, 3, 3, 9, 59, 0)), -60);
    // Only the low six digits are read, so 1103105 reads 10:31:05.
    EXPECT_EQ(TTimeUtil::TimeIntToText(1103105), "10:31:05");
    EXPECT_EQ(TTimeUtil::TimeIntToText(93000), "09:30:00");
    EXPECT_EQ(TTimeUtil::DateToText(TTimeUtil::IntToDate(20040105), '-'), "2004-01-05");
    EXPECT_EQ(TTimeUtil::DateToText(TTimeUtil::IntToDate(20040105), '.'), "2004.01.05");
    EXPECT_EQ(TTimeUtil::DateToChineseText(TTimeUtil::IntToDate(20040105)), "2004年1月5日");
    int32_t now = TTimeUtil::NowTime();
    EXPECT_GE(now, 0);
    // The current clock is packed hhmmss, so it lies within 0 to 235959.
    EXPECT_LT(now, 240000);
}

} // namespace
} // namespace sorvik
