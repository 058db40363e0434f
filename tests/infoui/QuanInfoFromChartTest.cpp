// The chart window opens the ex-rights record dialog for the stock it shows, with the double-clicked
// marker's event selected; a code the data center does not know opens nothing.
#include "charts/fmGraph.h"
#include "charts/fmQuanInfo.h"
#include "support/ChartStand.h"

#include <gtest/gtest.h>

#include <cstring>

namespace sorvik {
namespace {

TEST(QuanInfoFromChart, OpensForAKnownStockWithTheMarkersEvent) {
    test::QuotedProcess quoted(test::ChartStand::MarketArgs());
    ASSERT_TRUE(quoted.Running());
    test::ChartStand stand(quoted);
    TfrmGraph graph(nullptr, stand.center.get(), stand.params.get());
    const int32_t stock = stand.center->CodeTable().CodesOfKind(10).front();
    int opened = 0;
    graph.OnShowQuanInfo = [&](TfrmQuanInfo& dialog) {
        ++opened;
        const TStockData record = stand.center->GetStock(stock, 0);
        EXPECT_EQ(dialog.StockCode, stock);
        EXPECT_EQ(std::memcmp(dialog.StockName, record.Name, sizeof record.Name), 0);
        EXPECT_EQ(dialog.Quans.size(), record.Quans.size());
        EXPECT_EQ(dialog.SelectedEvent, 2);
    };
    graph.Holder->ShowCode(stock);
    graph.ShowQuanInfo(2);
    EXPECT_EQ(opened, 1);
    graph.Holder->ShowCode(699999);
    graph.ShowQuanInfo(0);
    EXPECT_EQ(opened, 1) << "a code outside the code table";
}

} // namespace
} // namespace sorvik
