#pragma once
// Texts of the day-line table: the period word of a history period and the time text of a bar.
#include <cstdint>
#include <string>

namespace sorvik {

// 1 "日", 2 "周", 3 "月", 4 "5分钟", 5 "15分钟", 6 "30分钟", 7 "60分钟"; empty for any other period.
const char* PeriodWord(int period);
// Day, week and month bars: the date as "2004-01-05"; minute bars: the MMDDHHMM stamp as eight digits.
std::string BarTimeText(int period, uint32_t date);

} // namespace sorvik
