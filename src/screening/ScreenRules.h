#pragma once
// The screening rules on numbers alone: the weekend moves of the decline windows, the composite index
// change over the chosen period, the oversold and weak-market tests on a stock's change, the long-term
// test on the 20/120/250-day averages, and the dates a long-term screen covers.
#include "market/BaseDataStruct.h"

#include <cstdint>
#include <vector>

namespace sorvik {

// Which result list a stock lands in.
enum class TScreenList : uint8_t { None, Fall, Strong, Potential, Long };

// How the composite index moved over the decline period.
enum class TIndexMove : uint8_t {
    Incomplete, // no index bar on the start or the end date
    BadData,    // the index closed at 0 on the start date
    Rose,       // X > 0: the period did not fall, no stock is examined
    Flat,       // -5 <= X <= 0: no stock is examined
    Fell,       // X < -5: every A share is examined
};

struct TIndexChange {
    TIndexMove Move = TIndexMove::Incomplete;
    float X = 0; // percent
};

class TScreenRules {
public:
    static constexpr int32_t kLongPeriods[3] = {20, 120, 250};
    // The bar of the screened date needs this many earlier bars.
    static constexpr int64_t kLongFirstBar = 251;

    // A Sunday becomes the Friday before (- 2 days), a Saturday the Friday before (- 1 day).
    static int32_t MoveOffWeekend(int32_t yyyymmdd);
    // Sunday 1 .. Saturday 7.
    static int WeekdayOf(int32_t yyyymmdd);

    // Index of the last bar dated exactly date, searched from the newest bar down; -1 when there is none.
    static int64_t FindLastBar(const PLongwordArray& dates, int32_t date);
    // (end - start) / start x 100, evaluated wide and stored as a single.
    static float ChangePercent(float startClose, float endClose);
    // X over the composite index series from start to end.
    static TIndexChange IndexChange(const THistoryData& index, int32_t start, int32_t end);

    // The oversold test: the stock fell more than twice as much as the index (strict).
    static bool FallHit(float x, float s) { return s < 2 * x; }
    // The weak-market bands: Strong, Potential or None; X must be below -5.
    static TScreenList WeakList(float x, float s);

    // Steps 3 to 10 of the long-term test at bar r (r >= kLongFirstBar) over the three averages, written
    // as TPMA leaves them (the first period - 1 entries hold the raw closes), and the shown closes.
    static bool LongAccept(const float* ma20, const float* ma120, const float* ma250, const float* close,
                           int64_t r);

    // The dates of a long-term screen: the date itself, or every Monday to Friday of its month.
    static std::vector<int32_t> LongDates(int32_t yyyymmdd, bool byMonth);
};

} // namespace sorvik
