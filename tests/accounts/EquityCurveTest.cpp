#include "accounts/EquityCurve.h"

#include <gtest/gtest.h>

namespace sorvik {
namespace {

TFundRecord Cash(int32_t date, int32_t direction, float amount) {
    TFundRecord row;
    row.Date = date;
    row.Direction = direction;
    row.Amount = amount;
    return row;
}

TStockReocrd Trade(int32_t date, int32_t code, int32_t direction, int32_t quantity, float price) {
    TStockReocrd row;
    row.Date = date;
    row.Code = code;
    row.Direction = direction;
    row.Quantity = quantity;
    row.Price = price;
    return row;
}

// An account created on the 4th with 10000; on the 5th it buys 100 of A at 10 (1000 and a 5 fee out),
// on the 7th it sells 50 at 12. A closes 10.5 on the 5th, nothing on the 6th, 11 on the 7th, 13 on the 8th;
// B, never traded, only adds its trading days.
TEST(EquityCurve, CashPlusHoldingsAtEachDaysLastKnownClose) {
    const TFundRecords funds = {Cash(20240304, 0, 10000), Cash(20240305, 1, 1000), Cash(20240305, 1, 5),
                                Cash(20240307, 0, 600)};
    const TStockRecords trades = {Trade(20240305, 1, 0, 100, 10), Trade(20240307, 1, 1, 50, 12)};
    std::map<int32_t, TDayCloses> closes;
    closes[1] = {{20240301, 20240305, 20240307, 20240308}, {9.0f, 10.5f, 11.0f, 13.0f}};
    closes[2] = {{20240306}, {5.0f}};

    const std::vector<TEquityPoint> curve = TEquityCurve::Compute(funds, trades, closes, 20240304, 20240307);
    const std::vector<TEquityPoint> expected = {
        {20240304, 10000},          // cash only; the close before creation is not a point
        {20240305, 8995 + 100 * 10.5}, // bought, valued at the day's close
        {20240306, 8995 + 100 * 10.5}, // no close of A that day: the last known one
        {20240307, 9595 + 50 * 11.0},  // sold half; the 8th is after today
    };
    ASSERT_EQ(curve.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(curve[i].Date, expected[i].Date);
        EXPECT_NEAR(curve[i].Value, expected[i].Value, 1e-6) << curve[i].Date;
    }
}

// Without any close the holding counts at its trade price; an account without rows has no curve.
TEST(EquityCurve, TradePriceBeforeAnyCloseAndNothingWithoutRows) {
    const std::vector<TEquityPoint> curve = TEquityCurve::Compute(
        {Cash(20240304, 0, 5000), Cash(20240304, 1, 2000)}, {Trade(20240304, 7, 0, 200, 10)}, {}, 20240304,
        20240310);
    ASSERT_EQ(curve.size(), 1u);
    EXPECT_DOUBLE_EQ(curve[0].Value, 3000 + 200 * 10.0);
    EXPECT_TRUE(TEquityCurve::Compute({}, {}, {}, 20240304, 20240310).empty());
}

} // namespace
} // namespace sorvik
