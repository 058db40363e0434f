#pragma once
// The total value of an account per trading day: its cash plus its holdings valued at each day's close.
#include "accounts/AccTypeDefs.h"

#include <cstdint>
#include <map>
#include <vector>

namespace sorvik {

// A security's day closes, dates ascending (YYYYMMDD).
struct TDayCloses {
    std::vector<int32_t> Dates;
    std::vector<float> Close;
};

struct TEquityPoint {
    int32_t Date = 0;
    double Value = 0;

    bool operator==(const TEquityPoint&) const = default;
};

class TEquityCurve {
public:
    // One point per day from created to today that is a trading day of any of the closes, or a day with a
    // movement of the account. Cash and quantities count every row dated on or before the day (rows in the
    // store's order: date, then ID). A holding is valued at its latest close on or before the day; before
    // its first close, at the price of its latest trade.
    static std::vector<TEquityPoint> Compute(const TFundRecords& funds, const TStockRecords& trades,
                                             const std::map<int32_t, TDayCloses>& closes, int32_t created,
                                             int32_t today);
};

} // namespace sorvik
