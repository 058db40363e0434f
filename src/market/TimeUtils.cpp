/*
 * Works with a day count since 1899-12-30 stored as a double, whose fraction is the time of day.
 * Calendar work goes through std::chrono civil dates, and most helpers pass through YYYYMMDD and
 * HHMMSS integers. The minute-axis functions map clock times to and from the trading day's indices
 * 0..241.
 */
#include "market/TimeUtils.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace sorvik {
namespace {

using namespace std::chrono;

// Day 0 of the date type.
constexpr sys_days kEpoch = sys_days(year{1899} / December / 30);

int64_t DayNumber(TDateTime date) {
    // floor, not truncation, so a negative value such as -0.5 falls on day -1.
    return static_cast<int64_t>(std::floor(date));
}

year_month_day CivilOf(TDateTime date) {
    return year_month_day(kEpoch + days(DayNumber(date)));
}

} // namespace

TDateTime TTimeUtil::EncodeDate(int y, int m, int d) {
    year_month_day ymd(year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)});
    // Impossible dates such as 19000231 give 1900-01-01, which is day 2.
    if (!ymd.ok()) return EncodeDate(1900, 1, 1);
    return static_cast<double>((sys_days(ymd) - kEpoch).count());
}

TDateTime TTimeUtil::EncodeDateTime(int y, int mo, int d, int h, int mi, int s) {
    return EncodeDate(y, mo, d) + (h * 3600 + mi * 60 + s) / 86400.0;
}

void TTimeUtil::DecodeDate(TDateTime date, int& y, int& m, int& d) {
    year_month_day ymd = CivilOf(date);
    y = static_cast<int>(ymd.year());
    m = static_cast<int>(static_cast<unsigned>(ymd.month()));
    d = static_cast<int>(static_cast<unsigned>(ymd.day()));
}

TDateTime TTimeUtil::Now() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                          local.tm_sec);
}

int32_t TTimeUtil::DateToInt(TDateTime date) {
    int y, m, d;
    DecodeDate(date, y, m, d);
    return y * 10000 + m * 100 + d;
}

TDateTime TTimeUtil::IntToDate(int32_t v) {
    // Out of range, and impossible months or days, give 1900-01-01 rather than an error.
    if (v < 19000101 || v > 20991231) return EncodeDate(1900, 1, 1);
    return EncodeDate(v / 10000, v / 100 % 100, v % 100);
}

int32_t TTimeUtil::NextDay(int32_t v) {
    return DateToInt(IntToDate(v) + 1);
}

int32_t TTimeUtil::PrevDay(int32_t v) {
    return DateToInt(IntToDate(v) - 1);
}

int32_t TTimeUtil::DaysBefore(int32_t v, int32_t n) {
    return DateToInt(IntToDate(v) - n);
}

int64_t TTimeUtil::DaysBetween(int32_t a, int32_t b) {
    // The order of a and b does not matter; only whole-day differences are expected.
    return static_cast<int64_t>(std::fabs(IntToDate(b) - IntToDate(a)));
}

int32_t TTimeUtil::WeekdaysBetween(int32_t a, int32_t b) {
    // Counts Monday to Friday strictly between the two dates, leaving out both ends; for example a
    // Friday and the following Monday give 0.
    if (a >= b) return 0;
    int64_t first = DayNumber(IntToDate(a)) + 1;
    int64_t last = DayNumber(IntToDate(b)) - 1;
    int32_t count = 0;
    for (int64_t dn = first; dn <= last; ++dn) {
        unsigned wd = weekday(kEpoch + days(dn)).c_encoding(); // 0 Sunday .. 6 Saturday
        if (wd >= 1 && wd <= 5) ++count;
    }
    return count;
}

int64_t TTimeUtil::SecondsOfDay(TDateTime time) {
    double fraction = time - std::floor(time);
    // Rounded to the nearest second, so a time just before midnight can round to 86400.
    return std::llround(fraction * 86400.0);
}

int32_t TTimeUtil::TimeToInt(TDateTime time) {
    int64_t s = SecondsOfDay(time);
    // 86400 is capped to 86399, which gives 235959. A normal value such as 45296 seconds gives
    // 123456.
    if (s >= 86400) s = 86399;
    return static_cast<int32_t>(s / 3600 * 10000 + s % 3600 / 60 * 100 + s % 60);
}

int32_t TTimeUtil::NowTime() {
    return TimeToInt(Now());
}

int32_t TTimeUtil::SecondsBetween(TDateTime a, TDateTime b) {
    // Only the times of day are compared; the dates are ignored, and the result is negative when a
    // is later in the day.
    return static_cast<int32_t>(SecondsOfDay(b) - SecondsOfDay(a));
}

int32_t TTimeUtil::MinuteIndexOfMinutes(int m) {
    // From 09:20 to 09:29 maps to 0, and from 09:30 to 11:30 maps to 0..120. 11:31 to 11:35 stays
    // at 120, 12:55 to 12:59 is 121, and 13:00 to 15:00 maps to 121..241. 15:01 to 15:15 stays at
    // 241, and all other times give -1. For example 10:00 is minute 600, which gives 30.
    if (m >= kPreOpenStart && m < kOpen) return 0;
    if (m >= kOpen && m <= kMorningClose) return m - kOpen;
    if (m > kMorningClose && m <= kMorningGraceEnd) return 120;
    if (m >= kPreAfternoonStart && m < kAfternoonOpen) return 121;
    if (m >= kAfternoonOpen && m <= kClose) return m - kAfternoonOpen + 121;
    if (m > kClose && m <= kCloseGraceEnd) return 241;
    return -1;
}

int32_t TTimeUtil::MinuteIndex(TDateTime time) {
    // Seconds are ignored: truncate to the minute rather than round.
    int64_t s = static_cast<int64_t>(std::floor((time - std::floor(time)) * 86400.0 + 1e-6));
    return MinuteIndexOfMinutes(static_cast<int>(s / 60));
}

int32_t TTimeUtil::MinuteIndexOfTime(int32_t hhmmss) {
    // Seconds are ignored: 93000 gives 9 hours and 30 minutes, which is index 0.
    if (hhmmss < 0) return -1;
    int hh = hhmmss / 10000;
    int mm = hhmmss % 10000 / 100;
    if (hh > 23 || mm > 59) return -1;
    return MinuteIndexOfMinutes(hh * 60 + mm);
}

int32_t TTimeUtil::MinuteToHHMM(int32_t k) {
    // For example index 0 gives 930 and index 30 gives 1000.
    if (k >= 0 && k <= 120) return (k + 30) / 60 * 100 + (k + 30) % 60 + 900;
    if (k >= 121 && k <= 240) return (k - 120) / 60 * 100 + (k - 120) % 60 + 1300;
    if (k == 241 || k == 242) return 1500;
    return 0;
}

std::string TTimeUtil::MinuteToText(int32_t k, bool chinese) {
    if (k < 0) k = 0;
    if (k > 241) k = 241;
    int hour, minute;
    // The index is clamped to 0..241; 120 gives 11:30, 121 gives 13:00 and 241 gives 15:00.
    if (k <= 120) {
        hour = 9 + k / 60 + (k % 60 + 30) / 60;
        minute = (k % 60 + 30) % 60;
    } else {
        hour = 11 + (k - 1) / 60;
        minute = (k - 1) % 60;
    }
    char text[32];
    if (chinese)
        std::snprintf(text, sizeof text, "%02d点%02d分", hour, minute);
    else
        std::snprintf(text, sizeof text, "%02d:%02d", hour, minute);
    return text;
}

std::string TTimeUtil::TimeIntToText(int32_t v) {
    // Only the last six digits are kept, and the sign is dropped; 93000 gives "09:30:00".
    v %= 1000000;
    if (v < 0) v = -v;
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", v / 10000, v % 10000 / 100, v % 100);
    return text;
}

std::string TTimeUtil::DateToText(TDateTime date, char separator) {
    int y, m, d;
    DecodeDate(date, y, m, d);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%c%02d%c%02d", y, separator, m, separator, d);
    return text;
}

std::string TTimeUtil::DateToChineseText(TDateTime date) {
    int y, m, d;
    DecodeDate(date, y, m, d);
    char text[48];
    // Month and day are not zero-padded here, unlike DateToText.
    std::snprintf(text, sizeof text, "%04d年%d月%d日", y, m, d);
    return text;
}

} // namespace sorvik
