// The pure parts of the deal, index minute and day-line tables: the per-price table, the sortable
// number texts, the index table's per-minute differences, the day-line texts and the CSV rows.
#include "market/CsvText.h"
#include "market/DayLineText.h"
#include "market/DealPriceTable.h"
#include "market/IndexMinuteTable.h"
#include "market/SortableNumber.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sorvik {
namespace {

// Added to a deal's time to mark that deal as a sell, as in kSell + 93001. Such deals land in the
// sell volume column.
constexpr int32_t kSell = 1000000;

struct PriceTableCase {
    const char* Name;
    TStockDealData Deals;
    TStockDealPriceData Expected;
};

// Rows appear in first-traded order. MaxSharePct is a row's total as a whole percent of the
// largest row total, truncated. For example, totals 300, 200 and 1 give 100, 66 and 0, since
// 200*100/300 is 66.67. When every total is zero, every share is 0.
TEST(BuildPriceTable, Table) {
    const float price = 10.5f;
    // One float step above price, so only an exact float key keeps the two rows apart.
    const float nextFloat = std::nextafter(price, 11.0f);
    const PriceTableCase cases[] = {
        {"no deals", {}, {}},
        {"one price, buys and sells",
         {{93000, price, 300}, {kSell + 93001, price, 100}, {93002, price, 600}},
         {{price, 900, 100, 1000, 100}}},
        {"first-traded order, not sorted by price",
         {{93000, 10.6f, 100}, {93001, 10.4f, 300}, {kSell + 93002, 10.6f, 500}},
         {{10.6f, 100, 500, 600, 100}, {10.4f, 300, 0, 300, 50}}},
        {"prices differing in the last bit stay apart",
         {{93000, price, 100}, {93001, nextFloat, 300}},
         {{price, 100, 0, 100, 33}, {nextFloat, 300, 0, 300, 100}}},
        {"shares truncate",
         {{93000, 1.0f, 300}, {93001, 2.0f, 200}, {93002, 3.0f, 1}},
         {{1.0f, 300, 0, 300, 100}, {2.0f, 200, 0, 200, 66}, {3.0f, 1, 0, 1, 0}}},
        {"all volumes zero",
         {{93000, 1.0f, 0}, {kSell + 93001, 2.0f, 0}},
         {{1.0f, 0, 0, 0, 0}, {2.0f, 0, 0, 0, 0}}},
    };
    TStockDealPriceData table{{99, 9, 9, 9, 9}}; // reused buffer: cleared first
    for (const PriceTableCase& c : cases) {
        SCOPED_TRACE(c.Name);
        BuildPriceTable(c.Deals, table);
        ASSERT_EQ(table.size(), c.Expected.size());
        for (std::size_t i = 0; i < table.size(); ++i) {
            EXPECT_EQ(table[i].Price, c.Expected[i].Price) << i;
            EXPECT_EQ(table[i].BuyVolume, c.Expected[i].BuyVolume) << i;
            EXPECT_EQ(table[i].SellVolume, c.Expected[i].SellVolume) << i;
            EXPECT_EQ(table[i].TotalVolume, c.Expected[i].TotalVolume) << i;
            EXPECT_EQ(table[i].MaxSharePct, c.Expected[i].MaxSharePct) << i;
        }
    }
}

// The integer part is zero-padded to 24 digits, and whole numbers get no point. The value keeps up
// to 15 significant digits: 123456.789012345678 becomes 123456.789012346, and 10.53f widened to
// double shows its float error.
TEST(SortableNumberText, PadsTheIntegerPartTo24) {
    const struct {
        double Value;
        const char* Text;
    } cases[] = {
        {0, "000000000000000000000000"},
        {7, "000000000000000000000007"},
        {1234567, "000000000000000001234567"},
        {10.5, "000000000000000000000010.5"},
        {0.25, "000000000000000000000000.25"},
        {1.0 / 3.0, "000000000000000000000000.333333333333333"},
        {123456.789012345678, "000000000000000000123456.789012346"},
        {static_cast<double>(10.53f), "000000000000000000000010.5299997329712"},
        {2e14, "000000000200000000000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(SortableNumberText(c.Value), c.Text) << c.Value;
    EXPECT_EQ(SortableIntegerText(0), "000000000000000000000000");
    EXPECT_EQ(SortableIntegerText(100), "000000000000000000000100");
}

// Every value pads to the same integer width, so string order matches numeric order. For example,
// 9.99 sorts before 10 because ...009.99 compares below ...010.
TEST(SortableNumberText, TextOrderIsNumericOrder) {
    const double values[] = {0, 0.01, 0.5, 1, 1.5, 9.99, 10, 10.01, 99, 100, 1e6, 123456789.5};
    for (std::size_t i = 1; i < std::size(values); ++i)
        EXPECT_LT(SortableNumberText(values[i - 1]), SortableNumberText(values[i])) << values[i];
}

// Builds 242 zeroed minute points and fills the listed minutes with price 3000 plus the minute,
// the given volume, and an amount ten times that volume. These are cumulative totals for the table
// to difference.
std::vector<TMinutePoint> Cumulative(std::initializer_list<std::pair<int, float>> points) {
    std::vector<TMinutePoint> minutes(242, TMinutePoint{0, 0, {0}});
    for (const auto& [minute, value] : points) {
        minutes[static_cast<std::size_t>(minute)].Price = 3000.0f + static_cast<float>(minute);
        minutes[static_cast<std::size_t>(minute)].Volume = value;
        minutes[static_cast<std::size_t>(minute)].Amount = value * 10;
    }
    return minutes;
}

// Expected values are the cumulative differences divided by 10000. Minute 0's volume 50000 shows
// as 5, and 80000 minus 50000 shows as 3.
TEST(IndexMinuteTable, PerMinuteDifferences) {
    TIndexMinuteTable table;
    table.Build(
        Cumulative({{0, 50000}, {1, 80000}, {119, 1000000}, {120, 1200000}, {121, 1500000}, {122, 1400000}}));
    // The first morning row shows the first point itself.
    EXPECT_EQ(table.Morning(0).Minute, 0);
    EXPECT_FLOAT_EQ(table.Morning(0).Price, 3000.0f);
    EXPECT_DOUBLE_EQ(table.Morning(0).Volume, 5.0);
    EXPECT_DOUBLE_EQ(table.Morning(0).Amount, 50.0);
    EXPECT_DOUBLE_EQ(table.Morning(1).Volume, 3.0);
    // Minute 2 is still zero: a falling cumulative value shows 0; minute 119 then counts from zero.
    EXPECT_DOUBLE_EQ(table.Morning(2).Volume, 0.0);
    EXPECT_DOUBLE_EQ(table.Morning(119).Volume, 100.0);
    // 1200000 minus 1000000, divided by 10000.
    EXPECT_DOUBLE_EQ(table.Morning(120).Volume, 20.0);
    // The first afternoon row subtracts the last morning minute.
    EXPECT_EQ(table.Afternoon(0).Minute, 121);
    EXPECT_DOUBLE_EQ(table.Afternoon(0).Volume, 30.0);
    EXPECT_DOUBLE_EQ(table.Afternoon(0).Amount, 300.0);
    EXPECT_DOUBLE_EQ(table.Afternoon(1).Volume, 0.0);
    // Minute 241 was never filled, so the difference is zero minus zero.
    EXPECT_DOUBLE_EQ(table.Afternoon(120).Volume, 0.0);
    // Morning rows run from minute 0 to 120, and afternoon rows from 121 to 241.
    EXPECT_EQ(table.Afternoon(120).Minute, 241);
}

// An empty input leaves every row zero. Rebuilding the same table afterwards shows that Build
// replaces the earlier state rather than adding to it.
TEST(IndexMinuteTable, MissingPointsAreZero) {
    TIndexMinuteTable table;
    table.Build({});
    for (int r = 0; r < TIndexMinuteTable::kRows; ++r) {
        EXPECT_EQ(table.Morning(r).Price, 0.0f);
        EXPECT_EQ(table.Afternoon(r).Volume, 0.0);
    }
    table.Build(Cumulative({{0, 10000}}));
    EXPECT_DOUBLE_EQ(table.Morning(0).Volume, 1.0);
}

// Periods 1 to 3 write the value as a dashed calendar date. Periods 4 to 7 zero-pad the number to
// eight digits, so 1051035 becomes 01051035. Periods 0 and 8 give an empty word.
TEST(DayLineText, PeriodWordsAndTimeTexts) {
    const struct {
        int Period;
        const char* Word;
        uint32_t Date;
        const char* Time;
    } cases[] = {
        {1, "日", 20040105, "2004-01-05"},   {2, "周", 20040109, "2004-01-09"},
        {3, "月", 20040130, "2004-01-30"},   {4, "5分钟", 1051035, "01051035"},
        {5, "15分钟", 12311500, "12311500"}, {6, "30分钟", 3151000, "03151000"},
        {7, "60分钟", 3151100, "03151100"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(PeriodWord(c.Period), c.Word) << c.Period;
        EXPECT_EQ(BarTimeText(c.Period, c.Date), c.Time) << c.Period;
    }
    EXPECT_STREQ(PeriodWord(0), "");
    EXPECT_STREQ(PeriodWord(8), "");
}

// Rows end in CRLF. A field with a comma or quote is quoted, with its quotes doubled. ParseCsv
// must read back every row exactly, including an embedded newline and an empty last field. The
// first row is 25 bytes: three three-byte characters, then two, then three, plus two commas and
// CRLF.
TEST(CsvText, RowsRoundTrip) {
    const std::vector<std::vector<std::string>> rows = {
        {"时间", "价格", "成交量"},
        {"2004-01-05", "10.53", "1200"},
        {"a,b", "say \"hi\"", ""},
        {"two\nlines", "x"},
    };
    std::string text;
    for (const auto& row : rows) AppendCsvRow(text, row);
    EXPECT_EQ(text.substr(0, 25), "时间,价格,成交量\r\n");
    EXPECT_NE(text.find("\"a,b\",\"say \"\"hi\"\"\",\r\n"), std::string::npos);
    EXPECT_EQ(ParseCsv(text), rows);
}

} // namespace
} // namespace sorvik
