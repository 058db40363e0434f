// The quote table's model: the item-model contract under refreshes and sorts, the numeric sort against
// the order of the padded grid texts (negative changes and rounding ties included), and refreshes that keep
// persistent rows.
#include "shell/GridModel.h"
#include "market/DataConvert.h"
#include "platform/GbkText.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace sorvik {
namespace {

// One quote per stock: previous close, last price and the day's volume in shares; Grid copies the
// last price into open, high and low as well, so only the change and volume columns differ between
// rows.
struct Row {
    int32_t code;
    float prevClose, last, volume;
};

// Builds exactly rows.size() grid rows in input order through TDataConvert::StockGridRow, so list
// row i of the model is rows[i] until a sort is applied.
TGridRows Grid(const std::vector<Row>& rows) {
    TGridRows grid(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        TStockData s;
        s.Code = r.code;
        // The name is "股" plus the code's last two digits: 600001 gives "股1", which CellsAndValues
        // reads back from column 1.
        SetField(s.Name, sizeof s.Name, Utf8ToGbk("股" + std::to_string(r.code % 100)));
        s.Now.PrevClose = r.prevClose;
        s.Now.Last = s.Now.Open = s.Now.High = s.Now.Low = r.last;
        s.Now.Volume = r.volume;
        TDataConvert::StockGridRow(s, s.Now, grid[i]);
    }
    return grid;
}

// Reads the code text of each model row in display order; comparing it with a whole vector checks
// the order and the row count together.
std::vector<std::string> Codes(const TGridModel& model) {
    std::vector<std::string> codes;
    for (int row = 0; row < model.rowCount(); ++row) codes.emplace_back(model.CodeText(row));
    return codes;
}

// Changes from +25% down to -60%, a price of 0 (no trade) and volumes that need more digits.
const std::vector<Row> kRows = {
    {600001, 10.0f, 10.5f, 900}, {600002, 10.0f, 9.7f, 123456789.0f}, {600003, 20.0f, 8.0f, 5},
    {600004, 10.0f, 0.0f, 0},    {600005, 4.0f, 5.0f, 10000},         {600006, 100.0f, 99.99f, 70},
    {600007, 10.0f, 9.0f, 1e9f},
};

TEST(GridModel, SortsPaddedNumbersNumerically) {
    struct Case {
        int column;
        Qt::SortOrder order;
        std::vector<std::string> codes;
    };
    // Worked values: 600005 goes from 4 to 5, which is +25% and +1; 600003 goes from 20 to 8,
    // which is -60% and -12. 600004 has a last price of 0 and counts as a change of 0, not -100%,
    // so it sits between +5% and -0.01%.
    const Case cases[] = {
        // 涨跌幅: +25, +5, 0 (no trade), -0.01, -3, -10, -60
        {6, Qt::DescendingOrder, {"600005", "600001", "600004", "600006", "600002", "600007", "600003"}},
        {6, Qt::AscendingOrder, {"600003", "600007", "600002", "600006", "600004", "600001", "600005"}},
        // 涨跌: +1, +0.5, 0, -0.01, -0.3, -1, -12
        {5, Qt::DescendingOrder, {"600005", "600001", "600004", "600006", "600002", "600007", "600003"}},
        // 现价: 0, 5, 8, 9, 9.7, 10.5, 99.99
        {4, Qt::AscendingOrder, {"600004", "600005", "600003", "600007", "600002", "600001", "600006"}},
        // 成交量 in whole lots: 0 (0.05 rounded), 0, 1 (0.7), 9, 100, 1234568, 10000000; equal values
        // keep list order
        {11, Qt::AscendingOrder, {"600003", "600004", "600006", "600001", "600005", "600002", "600007"}},
        {0, Qt::DescendingOrder, {"600007", "600006", "600005", "600004", "600003", "600002", "600001"}},
        // a column stock rows do not have: list order
        {20, Qt::AscendingOrder, {"600001", "600002", "600003", "600004", "600005", "600006", "600007"}},
    };
    TGridModel model;
    TGridRows grid = Grid(kRows);
    // The second argument is false for these stock rows; the index rows further down pass true.
    model.SetRows(grid, false);
    for (const Case& c : cases) {
        // Each case sorts whatever order the previous case left. In the volume case 600004 comes
        // before 600003 after the price sort, yet the expected order puts 600003 first. Both have
        // 0 lots (5 shares is 0.05 lots, rounded), so a tie falls back to list order, not to the
        // order on screen.
        model.sort(c.column, c.order);
        // The column and order go into the failure message because several cases share a column.
        EXPECT_EQ(Codes(model), c.codes) << "column " << c.column << " order " << c.order;
    }
}

// The display rows of a text sort of the grid texts: cells compared as strings, equal cells in list order.
std::vector<int> TextOrder(const std::vector<PMyStringArray>& rows, int cell, Qt::SortOrder order) {
    // Starts from the identity order 0..n-1, which is list order, so the stable sort below keeps
    // equal cells in list order.
    std::vector<int> result(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) result[i] = static_cast<int>(i);
    // Descending swaps the operands instead of negating the comparison. Equal strings then still
    // compare false both ways, and stable_sort keeps them in list order, which is the model's rule
    // for ties.
    std::stable_sort(result.begin(), result.end(), [&](int a, int b) {
        const std::string_view x = rows[static_cast<std::size_t>(a)][static_cast<std::size_t>(cell)].View();
        const std::string_view y = rows[static_cast<std::size_t>(b)][static_cast<std::size_t>(cell)].View();
        return order == Qt::AscendingOrder ? x < y : y < x;
    });
    return result;
}

// The list rows in the model's display order; list rows are told apart by a code unique to each.
std::vector<int> ModelOrder(const TGridModel& model, const std::vector<std::string>& codes) {
    // Maps each display row back to its list index through its code text. A code that is not in
    // codes maps to codes.size(), so an unknown row can never match a real index.
    std::vector<int> result;
    for (int row = 0; row < model.rowCount(); ++row)
        result.push_back(static_cast<int>(std::find(codes.begin(), codes.end(), model.CodeText(row)) - codes.begin()));
    return result;
}

// For every column that stock rows show, the model's numeric sort must give the same order as a
// plain byte-wise sort of the padded texts from FormatStockRow. Values that print the same, such
// as 10.231 and 10.234 shown as 10.23, must then tie and keep list order.
TEST(GridModel, NumericSortFollowsTheSortableTexts) {
    struct StockRow {
        float prevClose, last, high, low, lastVolume, volume, amount, outer, bid1Volume;
        bool three;
    };
    // Ties at the shown precision (10.231 / 10.234, 12345 / 12349 shares), changes of both signs, a stock
    // not yet traded, three-decimal prices, halves that round to even and values of every width.
    const std::vector<StockRow> stocks = {
        {10.0f, 10.231f, 10.5f, 9.9f, 100, 12345, 1.5e5f, 5e4f, 300, false},
        {10.0f, 10.234f, 10.3f, 10.0f, 250, 12349, 1.5e5f, 5e4f, 300, false},
        {20.0f, 18.0f, 20.5f, 17.9f, 50, 9.9e8f, 2.5e9f, 4e8f, 12.5f, false},
        {5.5f, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0, 0, false},
        {0.512f, 0.498f, 0.52f, 0.49f, 150, 2.5e6f, 1.25e6f, 1e6f, 12.5f, true},
        {0.5f, 0.625f, 0.625f, 0.5f, 50, 150, 93.75f, 50, 0.5f, true},
        {99.99f, 100.0f, 101.0f, 99.0f, 1e4f, 1e7f, 1e9f, 5e6f, 1.5f, false},
        {3.33f, 3.0f, 3.4f, 2.97f, 1, 1, 3, 1, 2.5f, false},
        {7.77f, 7.77f, 7.8f, 7.7f, 70, 700, 5439, 350, 3.5f, false},
        {12.0f, 12.125f, 12.25f, 12.0f, 125, 1250, 15156.25f, 625, 4.5f, false},
        {12.0f, 11.875f, 12.0f, 11.75f, 175, 1750, 20781.25f, 875, 1e5f, false},
    };
    std::vector<PMyStringArray> texts;
    // One row more than there are stocks. The last row is never filled and stands for a code the
    // table lacks.
    TGridRows numbers(stocks.size() + 1);
    std::vector<std::string> codes;
    for (std::size_t i = 0; i < stocks.size(); ++i) {
        const StockRow& r = stocks[i];
        TStockData s;
        // Three-decimal rows get 900901 + i and the others get 600001 + i, so each code is unique;
        // i = 4 gives 900905.
        s.Code = r.three ? 900901 + static_cast<int32_t>(i) : 600001 + static_cast<int32_t>(i);
        s.ThreeDecimals = r.three;
        // Names count down from 股11 to 股1, so a sort by name cannot pass just by keeping list
        // order.
        SetField(s.Name, sizeof s.Name, Utf8ToGbk("股" + std::to_string(stocks.size() - i)));
        TStockNowRecord& n = s.Now;
        n.PrevClose = r.prevClose;
        n.Last = n.Open = n.Bid1Price = r.last;
        // The ask sits one cent above the last price, which equals the bid.
        n.Ask1Price = r.last + 0.01f;
        n.High = r.high;
        n.Low = r.low;
        n.LastVolume = r.lastVolume;
        n.Volume = r.volume;
        n.Amount = r.amount;
        n.OuterVolume = r.outer;
        n.InnerVolume = r.volume - r.outer;
        n.Bid1Volume = r.bid1Volume;
        // The ask volume is twice the bid volume, so 12.5 on the bid gives 25 on the ask.
        n.Ask1Volume = r.bid1Volume * 2;
        // The text row and the numeric row come from the same s and n, so both orders describe the
        // same values.
        texts.push_back(TDataConvert::FormatStockRow(s, n));
        TDataConvert::StockGridRow(s, n, numbers[i]);
        codes.push_back(DisplayCode(s.Code));
    }
    // A code the table lacks: a row of empty cells, which the text sort puts first.
    texts.emplace_back(TDataConvert::kStockColumns, TGridCell{});
    // The empty code pairs with the unfilled last row of numbers, so ModelOrder finds it at the
    // last index.
    codes.emplace_back();

    TGridModel model;
    model.SetRows(numbers, false);
    for (int column = 0; column < TGridModel::kColumnCount; ++column) {
        // StockIndex is the text cell shown in this model column. It is negative where stock rows
        // have no such column, and those columns are skipped.
        const int cell = TGridModel::Column(column).StockIndex;
        if (cell < 0) continue;
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            model.sort(column, order);
            EXPECT_EQ(ModelOrder(model, codes), TextOrder(texts, cell, order)) << "column " << column;
        }
    }

    // Index rows: values, changes of both signs, counts.
    const float indexValues[][4] = {
        // previous close, last, volume, rising
        {3000.0f, 3012.35f, 2.5e9f, 600}, {1500.5f, 1499.25f, 2.5e9f, 45}, {980.0f, 981.005f, 7.5e8f, 600},
        {2000.0f, 0.0f, 0.0f, 0},         {4321.0f, 4300.0f, 1.25e5f, 1234},
    };
    std::vector<PMyStringArray> indexTexts;
    TGridRows indexNumbers(std::size(indexValues));
    std::vector<std::string> indexCodes;
    for (std::size_t i = 0; i < std::size(indexValues); ++i) {
        TIndexData index;
        index.Code = 999901 + static_cast<int32_t>(i);
        TIndexNowRecord& n = index.Now;
        n.PrevClose = indexValues[i][0];
        n.Last = n.Open = n.High = n.Low = indexValues[i][1];
        n.Volume = n.BidVolume = indexValues[i][2];
        n.Amount = n.AskVolume = indexValues[i][2] * 3;
        // The rising count is cast from the float table; the falling count is i * 7, so 0, 7, 14,
        // 21 and 28, and every index has 3 flat.
        n.RisingCount = static_cast<uint16_t>(indexValues[i][3]);
        n.FallingCount = static_cast<uint16_t>(i * 7);
        n.FlatCount = 3;
        indexTexts.push_back(TDataConvert::FormatIndexRow(index, n));
        TDataConvert::IndexGridRow(index, n, indexNumbers[i]);
        indexCodes.push_back(DisplayCode(index.Code));
    }
    // The model now holds index rows, so the loop below maps each column through IndexIndex
    // instead of StockIndex.
    model.SetRows(indexNumbers, true);
    for (int column = 0; column < TGridModel::kColumnCount; ++column) {
        const int cell = TGridModel::Column(column).IndexIndex;
        if (cell < 0) continue;
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            model.sort(column, order);
            EXPECT_EQ(ModelOrder(model, indexCodes), TextOrder(indexTexts, cell, order)) << "column " << column;
        }
    }
}

// No sort has been applied, so row 2 is 600003: from 20 to 8 is -12, or -60%. Row 1 shows
// 123456789 shares as 1234568 whole lots, rounded.
TEST(GridModel, CellsAndValues) {
    TGridModel model;
    TGridRows grid = Grid(kRows);
    model.SetRows(grid, false);
    EXPECT_DOUBLE_EQ(model.data(model.index(2, 6)).toDouble(), -60.0); // change percent of 600003
    EXPECT_DOUBLE_EQ(model.data(model.index(2, 5)).toDouble(), -12.0);
    EXPECT_EQ(model.data(model.index(1, 11)).toLongLong(), 1234568);
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("股1"));
    // Column 20 belongs only to index rows; on a stock row it returns an invalid QVariant, not
    // zero.
    EXPECT_FALSE(model.data(model.index(0, 20)).isValid()); // index-only column on a stock row
    // FindCode returns the display row of a code text, or -1 when no row has it.
    EXPECT_EQ(model.FindCode("600006"), 5);
    EXPECT_EQ(model.FindCode("600099"), -1);
}

TEST(GridModel, RefreshKeepsPersistentRowsAndResetsOnlyForANewList) {
    TGridModel model;
    // Fatal mode stops the test as soon as any later call breaks the item-model contract,
    // including the refresh and sort signals.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    TGridRows grid = Grid(kRows);
    model.SetRows(grid, false);
    model.sort(6, Qt::DescendingOrder);
    // One reset is counted after both the first SetRows and the sort, so the sort itself causes no
    // modelReset.
    ASSERT_EQ(resets.count(), 1);
    const QPersistentModelIndex tracked = model.index(1, 3); // 600001, +5%
    ASSERT_EQ(model.CodeText(tracked.row()), "600001");

    std::vector<Row> moved = kRows;
    // The new descending order is +25, 0, -0.01, -3, -10, -30 and -60, so 600001 moves from row 1
    // to row 5.
    moved[0].last = 7.0f; // 600001 drops to -30%
    grid = Grid(moved);
    // A list of the same length refreshes in place. There is no second reset, and the persistent
    // index follows its security to the new row while keeping column 3.
    model.SetRows(grid, false);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_GE(changes.count(), 1);
    ASSERT_TRUE(tracked.isValid());
    EXPECT_EQ(model.CodeText(tracked.row()), "600001");
    EXPECT_EQ(tracked.row(), 5);
    EXPECT_EQ(tracked.column(), 3);

    // Another list (another length) resets; index rows read their own strings.
    grid = Grid({{600001, 10, 10, 1}});
    model.SetRows(grid, false);
    EXPECT_EQ(resets.count(), 2);
    grid = TGridRows{};
    model.SetRows(grid, true);
    EXPECT_EQ(model.rowCount(), 0);
    // sort(-1) clears the sort. Without it the change sort set earlier would put 600005 first
    // instead of 600001.
    model.sort(-1);
    grid = Grid(kRows);
    model.SetRows(grid, false);
    EXPECT_EQ(Codes(model).front(), "600001");
}

} // namespace
} // namespace sorvik
