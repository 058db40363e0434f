/*
 * Implements the screening rules on numbers alone: weekday and weekend arithmetic on YYYYMMDD
 * dates, locating bars by date, the index change and its classification, the weak-market bands,
 * the long-term moving-average test and the date list of a month. Comparisons and quotients are
 * done in long double and only then stored back as single precision.
 */
#include "screening/ScreenRules.h"

#include "market/TimeUtils.h"

#include <algorithm>
#include <cmath>

namespace sorvik {
namespace {

// The rules compare in the wide format the windows always used; a double would move a few edge cases.
using TWide = long double;

} // namespace

int TScreenRules::WeekdayOf(int32_t yyyymmdd) {
    // Day 0 of the date type, 1899-12-30, was a Saturday.
    const auto number = static_cast<int64_t>(std::floor(TTimeUtil::IntToDate(yyyymmdd)));
    // The double modulo keeps dates before day 0 in the range 0..6: number 0 gives 7 (Saturday), 1
    // gives 1 (Sunday), and -1 gives (5 + 7) % 7 + 1 = 6 (Friday).
    return static_cast<int>(((number + 6) % 7 + 7) % 7) + 1;
}

int32_t TScreenRules::MoveOffWeekend(int32_t yyyymmdd) {
    switch (WeekdayOf(yyyymmdd)) {
    case 1:
        return TTimeUtil::DaysBefore(yyyymmdd, 2);
    case 7:
        return TTimeUtil::DaysBefore(yyyymmdd, 1);
    default:
        return yyyymmdd;
    }
}

int64_t TScreenRules::FindLastBar(const PLongwordArray& dates, int32_t date) {
    // Searching from the newest bar down means that when a date repeats, the later bar is the one
    // found.
    for (int64_t i = static_cast<int64_t>(dates.size()) - 1; i >= 0; --i)
        if (static_cast<int64_t>(dates[static_cast<std::size_t>(i)]) == date) return i;
    return -1;
}

float TScreenRules::ChangePercent(float startClose, float endClose) {
    // A start of 0 gives an infinity or NaN, so callers test for it first; a close going from 10
    // to 9 gives -10.
    return static_cast<float>((TWide{endClose} - startClose) / startClose * 100);
}

TIndexChange TScreenRules::IndexChange(const THistoryData& index, int32_t start, int32_t end) {
    TIndexChange change;
    const int64_t e = FindLastBar(index.Dates, end);
    const int64_t s = FindLastBar(index.Dates, start);
    // A missing bar leaves Move at Incomplete and X at 0.
    if (e < 0 || s < 0) return change;
    const float startClose = index.Close[static_cast<std::size_t>(s)];
    if (startClose == 0) {
        change.Move = TIndexMove::BadData;
        return change;
    }
    change.X = ChangePercent(startClose, index.Close[static_cast<std::size_t>(e)]);
    // Exactly -5 counts as Flat, and so does exactly 0.
    change.Move = change.X >= -5 ? (change.X > 0 ? TIndexMove::Rose : TIndexMove::Flat) : TIndexMove::Fell;
    return change;
}

TScreenList TScreenRules::WeakList(float x, float s) {
    const TWide wx = x, ws = s;
    // The first list's upper bound is 10 in every band; the bands below -10 share one shape.
    if (x >= -10) {
        if (ws >= 0 && ws < 10) return TScreenList::Strong;
        // With x = -8, s in [-1.6, 0) is Potential and s in [0, 10) is Strong.
        if (ws >= TWide{0.2L} * wx && ws < 0) return TScreenList::Potential;
        return TScreenList::None;
    }
    // With x = -25, the floor is -3: s in (-3, 10) is Strong and s in (-7.5, -3] is Potential.
    const TWide floor = x >= -20 ? -2 : (x >= -30 ? -3 : -5);
    if (ws > floor && ws < 10) return TScreenList::Strong;
    if (ws > TWide{0.3L} * wx && ws <= floor) return TScreenList::Potential;
    return TScreenList::None;
}

bool TScreenRules::LongAccept(const float* ma20, const float* ma120, const float* ma250, const float* close,
                              int64_t r) {
    const float m20 = ma20[r], m120 = ma120[r], m250 = ma250[r];
    if (!(m20 > 0 && m120 > 0 && m250 > 0)) return false;
    // A cross means ma20 is above ma120 on bar r and was below it on bar r - 1.
    const bool over120 = m20 > m120 && ma120[r - 1] > ma20[r - 1];
    const bool over250 = m20 > m250 && ma250[r - 1] > ma20[r - 1];
    if (!over120 && !over250) return false;
    // A close more than 15% above ma20 rejects the bar.
    if (TWide{close[r]} > TWide{1.15L} * m20) return false;

    bool apart = false;
    // The long averages count as apart if, on any of the 20 bars before r, they differ by more
    // than 1% of the lower one.
    for (int64_t k = r - 1; k >= r - 20 && !apart; --k) {
        const float low = std::min(ma120[k], ma250[k]);
        apart = ma120[k] != ma250[k] && low != 0 &&
                std::fabs(TWide{ma120[k]} - ma250[k]) / low > TWide{0.01L};
    }
    // Long averages lying together: a cross above the lower of them is enough.
    if (!apart && ((m250 <= m120 && over250) || (m120 < m250 && over120))) return true;

    // Each long average must stay within 5% of its current value over the 50 bars before r; the
    // loops read back to r - 50.
    for (int64_t k = r - 1; k >= r - 50; --k)
        if (std::fabs(TWide{ma120[k]} - m120) / m120 >= TWide{0.05L}) return false;
    for (int64_t k = r - 1; k >= r - 50; --k)
        if (std::fabs(TWide{ma250[k]} - m250) / m250 >= TWide{0.05L}) return false;
    // For 40 bars, ma250 must lie below ma120 and within 10% of ma250.
    for (int64_t k = r - 1; k >= r - 40; --k)
        if (!(ma250[k] < ma120[k] && TWide{ma120[k]} - ma250[k] <= TWide{0.1L} * ma250[k])) return false;
    // An upward cross of ma20 through ma250 within the previous 20 bars rejects the bar; this
    // reads bar r - 21.
    for (int64_t k = r - 1; k >= r - 20; --k)
        if (ma250[k] < ma20[k] && ma250[k - 1] > ma20[k - 1]) return false;
    return true;
}

std::vector<int32_t> TScreenRules::LongDates(int32_t yyyymmdd, bool byMonth) {
    if (!byMonth) return {yyyymmdd};
    std::vector<int32_t> dates;
    const int32_t month = yyyymmdd / 100;
    // d starts on day 1 of the month and steps forward by NextDay until the month part changes.
    for (int32_t d = month * 100 + 1; d / 100 == month; d = TTimeUtil::NextDay(d)) {
        const int weekday = WeekdayOf(d);
        if (weekday != 1 && weekday != 7) dates.push_back(d);
    }
    return dates;
}

} // namespace sorvik
