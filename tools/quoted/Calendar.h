#pragma once
// Calendar arithmetic on YYYYMMDD dates. Trading days are Monday to Friday: the synthetic
// market knows no holidays.
#include <cstdint>

namespace sorvik::quoted {

// Days since 1970-01-01 of a YYYYMMDD date, and back.
int64_t DayNumber(int32_t yyyymmdd);
int32_t DateOfDayNumber(int64_t days);

bool IsWeekday(int32_t yyyymmdd);
// The weekday before the date (the date itself is not counted).
int32_t PrevTradeDay(int32_t yyyymmdd);
int32_t NextTradeDay(int32_t yyyymmdd);

// Checks a YYYYMMDD value for a real calendar date between 1990 and 2099.
bool IsValidDate(int32_t yyyymmdd);

} // namespace sorvik::quoted
