/*
 * Turns an account's cash rows, trade rows and per-security closes into one value per day. The
 * days are collected first, then both row lists are walked once with forward-only cursors while
 * each holding's closes advance alongside. Both row lists must already be sorted by date, since a
 * cursor never steps back.
 */
#include "accounts/EquityCurve.h"

#include <algorithm>

namespace sorvik {

namespace {

// Next only moves forward because days are visited in ascending order, so each close series is
// read once in all.
struct THolding {
    int64_t Quantity = 0;
    double Price = 0;           // the price the holding is valued at
    const TDayCloses* Closes = nullptr;
    std::size_t Next = 0;       // the first close not yet taken
};

} // namespace

std::vector<TEquityPoint> TEquityCurve::Compute(const TFundRecords& funds, const TStockRecords& trades,
                                                const std::map<int32_t, TDayCloses>& closes, int32_t created,
                                                int32_t today) {
    // Closes of any code, even one never traded, add days. Dates outside created to today are
    // dropped, and sort plus unique leaves each day once.
    std::vector<int32_t> days;
    auto addDay = [&](int32_t date) {
        if (date >= created && date <= today) days.push_back(date);
    };
    for (const auto& [code, series] : closes)
        for (int32_t date : series.Dates) addDay(date);
    for (const TFundRecord& row : funds) addDay(row.Date);
    for (const TStockReocrd& row : trades) addDay(row.Date);
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());

    // Only traded codes get a holding, so closes of other codes add days but never value.
    std::map<int32_t, THolding> holdings;
    for (const TStockReocrd& row : trades) {
        THolding& holding = holdings[row.Code];
        if (const auto it = closes.find(row.Code); it != closes.end()) holding.Closes = &it->second;
    }

    std::vector<TEquityPoint> curve;
    curve.reserve(days.size());
    double cash = 0;
    std::size_t fund = 0, trade = 0;
    for (int32_t day : days) {
        for (; fund < funds.size() && funds[fund].Date <= day; ++fund)
            cash += funds[fund].Direction == 0 ? funds[fund].Amount : -double{funds[fund].Amount};
        for (; trade < trades.size() && trades[trade].Date <= day; ++trade) {
            const TStockReocrd& row = trades[trade];
            THolding& holding = holdings[row.Code];
            holding.Quantity += row.Direction == 0 ? row.Quantity : -int64_t{row.Quantity};
            holding.Price = row.Price;
        }
        double value = cash;
        for (auto& [code, holding] : holdings) {
            if (const TDayCloses* series = holding.Closes) {
                while (holding.Next < series->Dates.size() && series->Dates[holding.Next] <= day) {
                    // A close of zero or less, or a date with no close, keeps the previous price.
                    // For example, 100 shares bought at 10.0 whose first close is 10.5 count 1000
                    // before that close and 1050 from it on.
                    if (holding.Next < series->Close.size() && series->Close[holding.Next] > 0)
                        holding.Price = series->Close[holding.Next];
                    ++holding.Next;
                }
            }
            value += static_cast<double>(holding.Quantity) * holding.Price;
        }
        curve.push_back({day, value});
    }
    return curve;
}

} // namespace sorvik
