/*
 * Turns a history period number into its word and a bar's date into display text.
 */
#include "market/DayLineText.h"

#include "market/TimeUtils.h"

#include <cstdio>

namespace sorvik {

const char* PeriodWord(int period) {
    static const char* const kWords[] = {"日", "周", "月", "5分钟", "15分钟", "30分钟", "60分钟"};
    // Periods are 1-based: period 4 reads kWords[3].
    return period >= 1 && period <= 7 ? kWords[period - 1] : "";
}

std::string BarTimeText(int period, uint32_t date) {
    if (period >= 1 && period <= 3)
        return TTimeUtil::DateToText(TTimeUtil::IntToDate(static_cast<int32_t>(date)), '-');
    char text[16];
    // Zero-pads to eight digits, so 1051430 gives "01051430".
    std::snprintf(text, sizeof text, "%08u", date);
    return text;
}

} // namespace sorvik
