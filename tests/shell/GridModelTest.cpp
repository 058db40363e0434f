// The quote table's model: the item-model contract under refreshes and sorts, the sort order of
// padded numeric texts (negative changes included), and refreshes that keep persistent rows.
#include "shell/GridModel.h"
#include "market/DataConvert.h"
#include "platform/GbkText.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorvik {
namespace {

struct Row {
    int32_t code;
    float prevClose, last, volume;
};

TRawGridData Grid(const std::vector<Row>& rows) {
    TRawGridData grid;
    grid.Header = TDataConvert::StockGridHeader();
    for (const Row& r : rows) {
        TStockData s;
        s.Code = r.code;
        SetField(s.Name, sizeof s.Name, Utf8ToGbk("股" + std::to_string(r.code % 100)));
        s.Now.PrevClose = r.prevClose;
        s.Now.Last = s.Now.Open = s.Now.High = s.Now.Low = r.last;
        s.Now.Volume = r.volume;
        grid.Rows.push_back(TDataConvert::FormatStockRow(s, s.Now));
    }
    return grid;
}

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
    TRawGridData grid = Grid(kRows);
    model.SetRows(grid, false);
    for (const Case& c : cases) {
        model.sort(c.column, c.order);
        EXPECT_EQ(Codes(model), c.codes) << "column " << c.column << " order " << c.order;
    }
}

TEST(GridModel, CellsAndValues) {
    TGridModel model;
    TRawGridData grid = Grid(kRows);
    model.SetRows(grid, false);
    EXPECT_DOUBLE_EQ(model.data(model.index(2, 6)).toDouble(), -60.0); // change percent of 600003
    EXPECT_DOUBLE_EQ(model.data(model.index(2, 5)).toDouble(), -12.0);
    EXPECT_EQ(model.data(model.index(1, 11)).toLongLong(), 1234568);
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("股1"));
    EXPECT_FALSE(model.data(model.index(0, 20)).isValid()); // index-only column on a stock row
    EXPECT_EQ(model.FindCode("600006"), 5);
    EXPECT_EQ(model.FindCode("600099"), -1);
    EXPECT_DOUBLE_EQ(TGridModel::CellValue("099990.00", TGridModel::ckChange), -9.0);
    EXPECT_DOUBLE_EQ(TGridModel::CellValue("junk", TGridModel::ckPrice), 0.0);
}

TEST(GridModel, RefreshKeepsPersistentRowsAndResetsOnlyForANewList) {
    TGridModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    TRawGridData grid = Grid(kRows);
    model.SetRows(grid, false);
    model.sort(6, Qt::DescendingOrder);
    ASSERT_EQ(resets.count(), 1);
    const QPersistentModelIndex tracked = model.index(1, 3); // 600001, +5%
    ASSERT_EQ(model.CodeText(tracked.row()), "600001");

    std::vector<Row> moved = kRows;
    moved[0].last = 7.0f; // 600001 drops to -30%
    grid = Grid(moved);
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
    grid = TRawGridData{};
    model.SetRows(grid, true);
    EXPECT_EQ(model.rowCount(), 0);
    model.sort(-1);
    grid = Grid(kRows);
    model.SetRows(grid, false);
    EXPECT_EQ(Codes(model).front(), "600001");
}

} // namespace
} // namespace sorvik
