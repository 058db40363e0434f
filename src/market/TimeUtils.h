#pragma once
// Calendar dates, clock times and the 242-point minute axis of a trading day.
#include <cstdint>
#include <string>

namespace sorvik {

// A point in time as a day count since 1899-12-30 with the time of day as the fraction.
using TDateTime = double;

class TTimeUtil {
public:
    // Trading-period boundaries, minutes after midnight.
    static constexpr int kPreOpenStart = 560;      // 09:20
    static constexpr int kOpen = 570;              // 09:30
    static constexpr int kMorningClose = 690;      // 11:30
    static constexpr int kMorningGraceEnd = 695;   // 11:35
    static constexpr int kPreAfternoonStart = 775; // 12:55
    static constexpr int kAfternoonOpen = 780;     // 13:00
    static constexpr int kClose = 900;             // 15:00
    static constexpr int kCloseGraceEnd = 915;     // 15:15

    // Building and taking apart the date type.
    static TDateTime EncodeDate(int year, int month, int day);
    static TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second);
    static void DecodeDate(TDateTime date, int& year, int& month, int& day);
    static TDateTime Now();

    static int32_t DateToInt(TDateTime date);
    static TDateTime IntToDate(int32_t yyyymmdd);
    static int32_t NextDay(int32_t yyyymmdd);
    static int32_t PrevDay(int32_t yyyymmdd);
    static int32_t DaysBefore(int32_t yyyymmdd, int32_t n);
    static int64_t DaysBetween(int32_t a, int32_t b);
    static int32_t WeekdaysBetween(int32_t a, int32_t b);

    static int32_t TimeToInt(TDateTime time);
    static int32_t NowTime();
    static int64_t SecondsOfDay(TDateTime time);
    static int32_t SecondsBetween(TDateTime a, TDateTime b);

    static int32_t MinuteIndex(TDateTime time);
    static int32_t MinuteIndexOfTime(int32_t hhmmss);
    static int32_t MinuteToHHMM(int32_t index);
    static std::string MinuteToText(int32_t index, bool chinese);
    static std::string TimeIntToText(int32_t hhmmss);
    static std::string DateToText(TDateTime date, char separator);
    static std::string DateToChineseText(TDateTime date);

private:
    static int32_t MinuteIndexOfMinutes(int m);
};

} // namespace sorvik
