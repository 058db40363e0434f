/*
 * Converts YYYYMMDD dates to days since the Unix epoch and back with integer era arithmetic. The
 * weekday test, the neighbouring trade days and date validation are built on that pair.
 */
#include "Calendar.h"

namespace sorvik::quoted {

// Civil-from-days and days-from-civil over the proleptic Gregorian calendar.
int64_t DayNumber(int32_t yyyymmdd) {
    int64_t y = yyyymmdd / 10000;
    const int64_t m = yyyymmdd / 100 % 100;
    const int64_t d = yyyymmdd % 100;
    // Counts years from March so the leap day ends a year; January and February belong to the year
    // before.
    y -= m <= 2;
    // Floors toward minus infinity for negative years; each era is 400 years, or 146097 days.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

int32_t DateOfDayNumber(int64_t days) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    const int64_t y = yoe + era * 400 + (m <= 2);
    return static_cast<int32_t>(y * 10000 + m * 100 + d);
}

bool IsWeekday(int32_t yyyymmdd) {
    // 1970-01-01 was a Thursday: day number 0 -> weekday index 3 (Monday = 0).
    const int64_t w = ((DayNumber(yyyymmdd) % 7) + 7 + 3) % 7;
    return w < 5;
}

int32_t PrevTradeDay(int32_t yyyymmdd) {
    int64_t n = DayNumber(yyyymmdd) - 1;
    while (!IsWeekday(DateOfDayNumber(n))) --n;
    return DateOfDayNumber(n);
}

int32_t NextTradeDay(int32_t yyyymmdd) {
    int64_t n = DayNumber(yyyymmdd) + 1;
    while (!IsWeekday(DateOfDayNumber(n))) ++n;
    return DateOfDayNumber(n);
}

bool IsValidDate(int32_t yyyymmdd) {
    if (yyyymmdd < 19900101 || yyyymmdd > 20991231) return false;
    // The round trip catches impossible days, which roll over: a 30th of February comes back as a
    // March date.
    return DateOfDayNumber(DayNumber(yyyymmdd)) == yyyymmdd;
}

} // namespace sorvik::quoted
