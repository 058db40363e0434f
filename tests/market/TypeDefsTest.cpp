/*
 * Checks integer security codes. User text and server keys map to internal codes in which Shenzhen
 * codes carry an extra 1000000. Codes fall into kinds by ranges, and prices scale by a divisor
 * that depends on the kind. Snapshot fields are derived from a raw stock quote. TradingStock
 * supplies one quote for the derived-field tests, and each case changes only the fields its guard
 * depends on.
 */
#include "market/TypeDefs.h"
#include "market/BaseDataStruct.h"
#include "market/TimeUtils.h"

#include <gtest/gtest.h>

namespace sorvik {
namespace {

TEST(SecurityCode, UserTextConversion) {
    struct Case {
        const char* text;
        int32_t code;
    } cases[] = {
        {"000001", 1000001}, // Shenzhen by its first digit
        {"399001", 1399001},
        {"600000", 600000},
        {"999901", 999901},
        {"98765", 0}, // not six characters
        {"-5", -5},   // non-positive comes back as is
        {"0", 0},
        {"abc", 0},
        {"6000001", 0},
    };
    // The Shenzhen samples gain 1000000, as 399001 becomes 1399001. Shanghai codes such as 600000
    // stay as typed. Text of any other length or form gives 0.
    for (const Case& c : cases) EXPECT_EQ(CodeOfUserText(c.text), c.code) << c.text;
}

TEST(SecurityCode, ServerKeysAndMarkets) {
    EXPECT_EQ(StockCodeOfServerKey(1), 1000001);
    EXPECT_EQ(StockCodeOfServerKey(399998), 1399998);
    EXPECT_EQ(StockCodeOfServerKey(600000), 600000);
    EXPECT_EQ(IndexCodeOfServerKey(399001), 1399001);
    EXPECT_EQ(IndexCodeOfServerKey(999901), 999901);
    EXPECT_EQ(QuanCodeOfKey(399998), 1399998);
    // 399998 moves into the Shenzhen range but 399999 does not, so the boundary lies between them.
    EXPECT_EQ(QuanCodeOfKey(399999), 399999);
    EXPECT_EQ(QuanCodeOfKey(600000), 600000);

    EXPECT_TRUE(IsIndexCode(999901));
    EXPECT_TRUE(IsIndexCode(1399001));
    EXPECT_FALSE(IsIndexCode(999999));
    EXPECT_FALSE(IsShenzhenCode(999999));
    EXPECT_TRUE(IsShanghaiCode(999999));
    EXPECT_FALSE(IsIndexCode(1400000));
    // Display drops the extra 1000000 and pads to six digits.
    EXPECT_EQ(DisplayCode(1000001), "000001");
    EXPECT_EQ(DisplayCode(999901), "999901");
}

TEST(SecurityCode, KindByRangeFirstMatchWins) {
    struct Case {
        int32_t code;
        int32_t kind;
    } cases[] = {
        {1000001, 0}, {1009999, 0}, {1010000, -1}, {1200000, 1}, {1299999, 1}, {1184688, 2},
        {1100000, 3}, {1139999, 3}, {1399001, -1}, {600000, 10}, {699999, 10}, {900000, 11},
        {900999, 11}, {901000, -1}, {500000, 12},  {550999, 12}, {551000, -1}, {696, 13},
        {695, -1},    {299999, 13}, {700000, 14},  {799999, 14}, {999901, -1}, {1000000, -1},
    };
    // Edges are sampled on both sides, with -1 meaning no range matched. For example, 1009999 is
    // kind 0 while 1010000 matches nothing, and 900999 is kind 11 while 901000 matches nothing.
    for (const Case& c : cases) EXPECT_EQ(KindOfCode(c.code), c.kind) << c.code;
}

TEST(SecurityCode, PriceScaling) {
    // Kinds 1 and 11 divide by 1000 and kinds 0 and 10 by 100, so 23456 gives 23.456 and 2345
    // gives 23.45.
    EXPECT_FLOAT_EQ(23456 / PriceDivisorOfKind(1), 23.456f);
    EXPECT_FLOAT_EQ(23456 / PriceDivisorOfKind(11), 23.456f);
    EXPECT_FLOAT_EQ(2345 / PriceDivisorOfKind(10), 23.45f);
    EXPECT_FLOAT_EQ(2345 / PriceDivisorOfKind(0), 23.45f);
    EXPECT_TRUE(HistoryHasThreeDecimals(900001));
    EXPECT_TRUE(HistoryHasThreeDecimals(1200002));
    EXPECT_FALSE(HistoryHasThreeDecimals(1210000));
    EXPECT_FALSE(HistoryHasThreeDecimals(600000));
}

// A quote at 10:30 with 2000000 traded for 21000000, which makes the average price 10.5.
TStockData TradingStock() {
    TStockData s;
    s.Code = 600000;
    s.AvgDailyVolume = 50000; // lots
    s.TradableShares = 1e8f;
    s.LastTime = 103000; // minute index 60
    s.Now.Last = 10.5f;
    s.Now.Volume = 2000000;
    s.Now.Amount = 21000000;
    s.Now.BidVolumeSum = 3000;
    s.Now.AskVolumeSum = 1000;
    return s;
}

TEST(DerivedFields, StockSnapshot) {
    TStockData s = TradingStock();
    // With a previous close of 10, the change is 0.5, or 5 percent. The order difference is bids
    // minus asks, 3000 - 1000. The order ratio is that difference over their sum, 2000/4000, shown
    // as 50. Turnover is 2000000 over 1e8, or 0.02.
    ComputeStockDerivedFields(s, 10.0f);
    EXPECT_FLOAT_EQ(s.Now.PrevClose, 10.0f);
    EXPECT_FLOAT_EQ(s.Now.AvgPrice, 10.5f);
    EXPECT_FLOAT_EQ(s.Now.Change, 0.5f);
    EXPECT_FLOAT_EQ(s.Now.ChangePct, 5.0f);
    EXPECT_FLOAT_EQ(s.Now.OrderDiff, 2000);
    EXPECT_FLOAT_EQ(s.Now.OrderRatio, 50);
    // 20000 lots in 60 minutes projected to 241 minutes, over 50000 lots a day.
    EXPECT_NEAR(s.Now.VolumeRatio, 20000.0 * 241 / 60 / 50000, 1e-5);
    EXPECT_FLOAT_EQ(s.Now.Turnover, 0.02f);
}

TEST(DerivedFields, ZeroGuards) {
    TStockData s = TradingStock();
    s.Now.Volume = 0;
    // A zero volume gives a zero average price, and a zero previous close gives no change.
    ComputeStockDerivedFields(s, 0.0f);
    EXPECT_EQ(s.Now.AvgPrice, 0);
    EXPECT_EQ(s.Now.Change, 0); // no previous close, even with a last price
    EXPECT_EQ(s.Now.ChangePct, 0);

    for (int32_t outside : {91900, 151600, 92000, 92959}) { // minute index -1 or 0
        TStockData t = TradingStock();
        t.LastTime = outside;
        ComputeStockDerivedFields(t, 10.0f);
        // The volume ratio divides by the minute index, so indexes -1 and 0 give 0 instead.
        EXPECT_EQ(t.Now.VolumeRatio, 0) << outside;
    }
    TStockData u = TradingStock();
    u.Now.BidVolumeSum = u.Now.AskVolumeSum = 0;
    u.TradableShares = 0;
    ComputeStockDerivedFields(u, 10.0f);
    // With no bids or asks and no tradable shares, both ratios stay 0.
    EXPECT_EQ(u.Now.OrderRatio, 0);
    EXPECT_EQ(u.Now.Turnover, 0);
}

TEST(DerivedFields, LastVolumeFollowsNewestDeal) {
    TStockData s;
    s.Now.LastVolume = 777;
    // Without deals, the last volume is reset to 0. Otherwise it takes the volume of the last deal
    // in the list.
    ApplyLastVolume(s);
    EXPECT_EQ(s.Now.LastVolume, 0);
    s.Deals = {{100000, 10, 100}, {1100005, 10.1f, 300}};
    ApplyLastVolume(s);
    EXPECT_EQ(s.Now.LastVolume, 300);
    // 1100005 is 1000000 plus 100005, so this deal reads as a sell at 10:00:05.
    EXPECT_EQ(DealTimeOfDay(s.Deals[1]), 100005);
    EXPECT_TRUE(DealIsSell(s.Deals[1]));
}

TEST(DerivedFields, Index) {
    TIndexNowRecord n{};
    n.Last = 1010;
    ComputeIndexDerivedFields(n);
    // With no previous close the change stays 0. With 1000 and a last of 1010, it is 10, or 1
    // percent.
    EXPECT_EQ(n.Change, 0);
    n.PrevClose = 1000;
    ComputeIndexDerivedFields(n);
    EXPECT_FLOAT_EQ(n.Change, 10);
    EXPECT_FLOAT_EQ(n.ChangePct, 1);
}

} // namespace
} // namespace sorvik
