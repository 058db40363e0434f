// The deal, index minute and day-line tables with the control center, against the local quote service:
// which window each route brings to front, what it shows of the current security, which downloads it asks
// for, the held mouse, the column layouts and the CSV export.
#include "charts/GraphHolder.h"
#include "charts/PricePanelGraph.h"
#include "charts/fmGraph.h"
#include "market/CsvText.h"
#include "market/TimeUtils.h"
#include "shell/ControlCenter.h"
#include "support/ChartStand.h"
#include "tables/BandedTable.h"
#include "tables/SecurityName.h"
#include "tables/fmDayLine.h"
#include "tables/fmDeal.h"
#include "tables/fmIndexDeal.h"
#include "ui/MsgDefs.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTableView>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace sorvik {
namespace {

using namespace std::chrono_literals;
using enum TChildWindowType;

// The three table windows and a chart window are built on the stand's data center; building them
// is what registers them with the control center, as the first test checks.
class TableWindowTest : public test::ChartStandTest {
protected:

    void SetUp() override {
        ChartStandTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so this stops the
        // fixture before it uses a missing stand.
        ASSERT_FALSE(HasFatalFailure());
        TDataCenter* center = stand->center.get();
        deal = std::make_unique<TfrmDeal>(nullptr, center);
        indexDeal = std::make_unique<TfrmIndexDeal>(nullptr, center);
        dayLine = std::make_unique<TfrmDayLine>(nullptr, center, stand->params.get());
        graph = std::make_unique<TfrmGraph>(nullptr, center, stand->params.get());
        // Only the table windows are resized and left hidden; the chart window is shown, as the
        // routes under test start from it.
        for (QWidget* window : std::initializer_list<QWidget*>{deal.get(), indexDeal.get(), dayLine.get()})
            window->resize(1000, 600);
        graph->resize(800, 600);
        graph->show();
        stock = center->CodeTable().CodesOfKind(10).front();
    }
    // Windows go first, in reverse order of creation, then the stand whose center they were built
    // on.
    void TearDown() override {
        graph.reset();
        dayLine.reset();
        indexDeal.reset();
        deal.reset();
        stand.reset();
    }

    TControlCenter& cc() { return TControlCenterFactory::GetControlCenter(); }
    // Delivers the posted repaint messages.
    static void Pump() {
        // The predicate is always false, so this pumps for the whole 50 ms.
        test::ChartStand::PumpUntil([] { return false; }, 50ms);
    }
    QString NameOf(int32_t code) const { return SecurityName(*stand->center, code); }

    std::unique_ptr<TfrmDeal> deal;
    std::unique_ptr<TfrmIndexDeal> indexDeal;
    std::unique_ptr<TfrmDayLine> dayLine;
    std::unique_ptr<TfrmGraph> graph;
    int32_t stock = 0;
};

TEST_F(TableWindowTest, RegisterWithTheirRefreshIntervals) {
    EXPECT_EQ(cc().Window(cwtDeal), deal.get());
    EXPECT_EQ(cc().Window(cwtIndexDeal), indexDeal.get());
    EXPECT_EQ(cc().DayLine(), dayLine.get());
    // Deal and index-minute tables refresh every 12000 ms, the day-line table every 10 ms.
    EXPECT_EQ(deal->tmrRefresh.interval(), 12000);
    EXPECT_EQ(indexDeal->tmrRefresh.interval(), 12000);
    EXPECT_EQ(dayLine->tmrRefresh.interval(), 10);
    EXPECT_EQ(dayLine->Period, 1);
    // 121 rows are one per minute from 09:30 to 11:30 inclusive, as the index test below reads
    // from rows 0 and 120.
    EXPECT_EQ(indexDeal->dxTreeList->Model->rowCount(), 121) << "the rows stand from the start";
}

TEST_F(TableWindowTest, ShowDealsFromTheMinuteChartListsTheStocksDeals) {
    stand->center->SetCurrent(stock);
    cc().ShowMinuteChart(stock);
    // Clearing the relay's record first means the paths waited for below must have been asked for
    // by ShowDeals itself.
    stand->relay->Clear();
    cc().ShowDeals();
    // ShowDeals routes by the current window: from the minute chart of a stock it brings up the
    // deal window.
    ASSERT_EQ(cc().CurrentWindow, cwtDeal);
    const std::string s = DisplayCode(stock);
    EXPECT_TRUE(stand->WaitForPath("deal/" + s + ".dat"));
    // Besides the stock's deals, the deal window also asks for the two market indices' snapshots.
    EXPECT_TRUE(stand->WaitForPath("now/999901.dat"));
    EXPECT_TRUE(stand->WaitForPath("now/399001.dat"));
    ASSERT_TRUE(stand->WaitArrived(stock, 3));
    // Data arrival posts repaint messages; pumping delivers them so the tables are filled before
    // they are read.
    Pump();

    const TStockDealData deals = stand->center->GetStock(stock, 0).Deals;
    ASSERT_GT(deals.size(), 13u);
    EXPECT_EQ(deal->windowTitle(), QStringLiteral("成交明细 :: ") + NameOf(stock));
    EXPECT_EQ(deal->dxTreeListTime->BandCaption(0), NameOf(stock) + QStringLiteral(" :: 分时成交明细"));
    EXPECT_EQ(deal->dxTreeListPrice->BandCaption(0), NameOf(stock) + QStringLiteral(" :: 分价成交表"));
    const TTableModel& times = *deal->dxTreeListTime->Model;
    ASSERT_EQ(times.rowCount(), static_cast<int>(deals.size()));
    // Newest on top: the first row is the last deal.
    const TStockDeal& newest = deals.back();
    EXPECT_EQ(times.Value(0, TfrmDeal::colTime), DealTimeOfDay(newest));
    // The table shows volume in hundreds: a deal of 2500 reads as 25.
    EXPECT_EQ(times.Value(0, TfrmDeal::colVolume), newest.Volume / 100.0);
    EXPECT_EQ(times.CellText(0, TfrmDeal::colDirection),
              DealIsSell(newest) ? QStringLiteral("卖 出") : QStringLiteral("买 进"));
    // Non-strict order: deals in the same second may share a time.
    for (int row = 1; row < times.rowCount(); ++row)
        ASSERT_GE(times.Value(row - 1, TfrmDeal::colTime), times.Value(row, TfrmDeal::colTime)) << row;
    // The busiest price on top of the price list, its bar full.
    const TTableModel& prices = *deal->dxTreeListPrice->Model;
    ASSERT_EQ(prices.rowCount(), static_cast<int>(deal->PriceTable.size()));
    // The price table's bar column is scaled so its top row, the busiest price, reads 100.
    EXPECT_EQ(prices.Value(0, TfrmDeal::colVolumeImg), 100);
    double total = 0;
    for (int row = 0; row < prices.rowCount(); ++row) total += prices.Value(row, TfrmDeal::colStockVolume);
    double dealt = 0;
    for (const TStockDeal& d : deals) dealt += d.Volume / 100.0;
    // Summing the per-price volumes must give back the total of all deals, within 0.1 percent.
    EXPECT_NEAR(total, dealt, 1e-3 * dealt);
}

TEST_F(TableWindowTest, DoubleClickOnTheMinuteChartsDealPageOpensTheDealWindow) {
    stand->center->SetCurrent(stock);
    cc().ShowMinuteChart(stock);
    ASSERT_TRUE(stand->WaitArrived(stock, 2));
    // Page 0 of the price panel is the one whose double click opens the deals.
    graph->Holder->PricePanel->Page = 0;
    // A move to the same point comes first, so the chart has the pointer there before the double
    // click arrives.
    QMouseEvent move(QEvent::MouseMove, QPointF(700, 400), graph->mapToGlobal(QPointF(700, 400)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(graph.get(), &move);
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(700, 400), graph->mapToGlobal(QPointF(700, 400)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(graph.get(), &click);
    EXPECT_EQ(cc().CurrentWindow, cwtDeal);
    EXPECT_TRUE(stand->WaitForPath("deal/" + DisplayCode(stock) + ".dat"));
}

TEST_F(TableWindowTest, ShowDealsOnAnIndexListsItsMinutes) {
    cc().ShowIndex(kShanghaiIndex, 0);
    stand->relay->Clear();
    cc().ShowDeals();
    ASSERT_EQ(cc().CurrentWindow, cwtIndexDeal);
    EXPECT_TRUE(stand->WaitForPath("now/999901.dat"));
    ASSERT_TRUE(stand->WaitArrived(kShanghaiIndex, 2));
    // Refreshing by hand makes the window ask for the index's minute file, which is waited for
    // next.
    indexDeal->RefreshData();
    EXPECT_TRUE(stand->WaitForPath("min/999901.min"));
    // The repaint is posted and pumped, as the client's data arrival would post it.
    PostMessage(indexDeal.get(), WM_CHILD_REPAINT);
    Pump();

    const TIndexData index = stand->center->GetIndex(kShanghaiIndex, 0);
    const TTableModel& model = *indexDeal->dxTreeList->Model;
    ASSERT_EQ(model.rowCount(), 121);
    EXPECT_TRUE(indexDeal->windowTitle().startsWith(QStringLiteral("指数分钟明细 :: ")));
    EXPECT_TRUE(indexDeal->dxTreeList->BandCaption(0).endsWith(QStringLiteral(" :: 上午分钟明细")));
    EXPECT_TRUE(indexDeal->dxTreeList->BandCaption(2).endsWith(QStringLiteral(" :: 下午分钟明细")));
    EXPECT_EQ(model.CellText(0, TfrmIndexDeal::colTime), QStringLiteral("09:30"));
    EXPECT_EQ(model.CellText(120, TfrmIndexDeal::colTime), QStringLiteral("11:30"));
    // The second time column holds the afternoon, 13:00 to 15:00, in the same 121 rows.
    EXPECT_EQ(model.CellText(0, TfrmIndexDeal::colTime2), QStringLiteral("13:00"));
    EXPECT_EQ(model.CellText(120, TfrmIndexDeal::colTime2), QStringLiteral("15:00"));
    ASSERT_GT(index.Minutes[10].Volume, 0);
    // Compared as floats because the index minutes hold prices in single precision.
    EXPECT_FLOAT_EQ(static_cast<float>(model.Value(10, TfrmIndexDeal::colPrice)), index.Minutes[10].Price);
    // Minute volumes are cumulative, so a row shows the difference from the minute before in
    // ten-thousands: 1,000,000 then 1,250,000 reads as 25.
    EXPECT_NEAR(model.Value(10, TfrmIndexDeal::colVolume),
                (double(index.Minutes[10].Volume) - index.Minutes[9].Volume) / 10000.0, 1e-6);
}

TEST_F(TableWindowTest, ShowDealsOnTheKLineChartOpensTheDayLineTableInItsPeriod) {
    stand->center->SetCurrent(stock);
    cc().ShowKLineChart(stock);
    // The period is set on the chart before ShowDeals, and the day-line table opens in that same
    // period, 2, whose title word is 周.
    cc().SetPeriod(2);
    ASSERT_TRUE(stand->WaitArrived(stock, 4));
    cc().ShowDeals();
    ASSERT_EQ(cc().CurrentWindow, cwtDayLine);
    EXPECT_EQ(dayLine->Period, 2);
    Pump();
    EXPECT_EQ(dayLine->windowTitle(), QStringLiteral("周线报表 :: ") + NameOf(stock));
    EXPECT_EQ(dayLine->dxTreeListDayLine->BandCaption(0), NameOf(stock) + QStringLiteral(" :: 周线报表"));
    const TTableModel& model = *dayLine->dxTreeListDayLine->Model;
    ASSERT_GT(model.rowCount(), 10);
    ASSERT_EQ(model.rowCount(), static_cast<int>(dayLine->KLine.Count()));
    // Newest first, focused.
    const TKLineBar newest = dayLine->KLine.GetBar(static_cast<int64_t>(dayLine->KLine.Count()) - 1);
    EXPECT_EQ(dayLine->dxTreeListDayLine->FocusedRow(), 0);
    EXPECT_EQ(model.Value(0, TfrmDayLine::colClose), newest.Close);
    EXPECT_EQ(model.CellText(0, TfrmDayLine::colTime).toStdString(),
              TTimeUtil::DateToText(TTimeUtil::IntToDate(static_cast<int32_t>(newest.Date)), '-'));

    // The day-line window asks for the two market indices while in front.
    stand->relay->Clear();
    EXPECT_TRUE(stand->WaitForPath("now/999901.dat"));
    EXPECT_TRUE(stand->WaitForPath("now/399001.dat"));

    // F8 moves on to the next period and brings the K-line chart back.
    cc().CyclePeriod();
    EXPECT_EQ(cc().CurrentWindow, cwtGraph);
    EXPECT_EQ(graph->Holder->Period, 3);
    EXPECT_EQ(graph->Holder->ChartKind, 1);
}

TEST_F(TableWindowTest, DayLineTableForEveryPeriod) {
    cc().ShowIndex(kShanghaiIndex, 1);
    // Title words for periods 1 to 7 in order, looked up below as words[period - 1].
    const char* const words[] = {"日", "周", "月", "5分钟", "15分钟", "30分钟", "60分钟"};
    for (uint8_t period = 1; period <= 7; ++period) {
        SCOPED_TRACE(int(period));
        // History is asked for before the table switches period, then up to 5 s is allowed for it
        // to arrive.
        stand->center->RequestHistory(kShanghaiIndex, period);
        dayLine->SetPeriod(period);
        EXPECT_EQ(dayLine->Period, period);
        test::ChartStand::PumpUntil(
            [&] { return stand->center->GetIndex(kShanghaiIndex, period).History.Count() > 0; }, 5s);
        dayLine->FillList();
        const QString word = QString::fromUtf8(words[period - 1]);
        EXPECT_TRUE(dayLine->windowTitle().startsWith(word + QStringLiteral("线报表 :: ")));
        const TTableModel& model = *dayLine->dxTreeListDayLine->Model;
        ASSERT_GT(model.rowCount(), 0);
        const QString time = model.CellText(0, TfrmDayLine::colTime);
        // Periods 1 to 3 show a 10-character date with '-' at index 4; periods 4 to 7 show 8
        // digits only.
        if (period <= 3) {
            EXPECT_EQ(time.size(), 10);
            EXPECT_EQ(time[4], QLatin1Char('-'));
        } else {
            EXPECT_EQ(time.size(), 8);
            EXPECT_EQ(time.toStdString().find_first_not_of("0123456789"), std::string::npos);
        }
    }
}

TEST_F(TableWindowTest, AHeldMouseDefersTheRefreshUntilRelease) {
    stand->center->SetCurrent(stock);
    // Filling before any deals were fetched leaves the time list empty, the baseline for the
    // held-mouse check.
    deal->FillLists();
    ASSERT_EQ(deal->dxTreeListTime->Model->rowCount(), 0) << "no deals fetched yet";
    deal->dxTreeListTimeMouseDown();
    EXPECT_TRUE(deal->MouseHeld);
    stand->center->RequestDeals(stock);
    ASSERT_TRUE(stand->WaitArrived(stock, 3));
    // A repaint arriving while the button is held only marks PaintPending, and the rows stay as
    // they were.
    PostMessage(deal.get(), WM_CHILD_REPAINT);
    Pump();
    EXPECT_TRUE(deal->PaintPending);
    EXPECT_EQ(deal->dxTreeListTime->Model->rowCount(), 0) << "nothing changes under the held button";
    // Releasing clears both flags and runs the deferred refresh, so the rows appear now.
    deal->dxTreeListTimeMouseUp(true);
    EXPECT_FALSE(deal->MouseHeld);
    EXPECT_FALSE(deal->PaintPending);
    EXPECT_GT(deal->dxTreeListTime->Model->rowCount(), 0) << "the refresh shows on release";
}

TEST_F(TableWindowTest, ColumnLayoutsPersistUntilTheSettingsCacheIsCleared) {
    const std::string file = stand->dir.Path().string() + "/" + TfrmDayLine::kLayoutFile;
    dayLine->dxTreeListDayLine->View->horizontalHeader()->resizeSection(TfrmDayLine::colOpen, 140);
    // Destroying the window writes its column layout file, checked next.
    dayLine.reset();
    ASSERT_TRUE(std::filesystem::exists(file));
    dayLine = std::make_unique<TfrmDayLine>(nullptr, stand->center.get(), stand->params.get());
    // A new window reads the saved file and restores the 140 width.
    EXPECT_EQ(dayLine->dxTreeListDayLine->View->horizontalHeader()->sectionSize(TfrmDayLine::colOpen), 140);
    deal.reset();
    // The deal window saves its two lists' layouts in two files.
    EXPECT_TRUE(std::filesystem::exists(stand->dir.Path().string() + "/" + TfrmDeal::kTimeLayoutFile));
    EXPECT_TRUE(std::filesystem::exists(stand->dir.Path().string() + "/" + TfrmDeal::kPriceLayoutFile));
    // Clearing the settings cache deletes the saved layout files.
    stand->center->DeleteSettingsCache();
    EXPECT_FALSE(std::filesystem::exists(file));
    // Destroying the window would write the layout again, so the file is removed after it is gone,
    // and the new window starts from its default width, 62.
    dayLine.reset();
    std::filesystem::remove(file);
    dayLine = std::make_unique<TfrmDayLine>(nullptr, stand->center.get(), stand->params.get());
    EXPECT_EQ(dayLine->dxTreeListDayLine->View->horizontalHeader()->sectionSize(TfrmDayLine::colOpen), 62);
}

TEST_F(TableWindowTest, CsvExportRoundTripsTheShownNumbers) {
    stand->center->SetCurrent(stock);
    stand->center->RequestHistory(stock, 1);
    ASSERT_TRUE(test::ChartStand::PumpUntil(
        [&] { return stand->center->GetStock(stock, 1).History.Count() > 0; }, 5s));
    dayLine->SetPeriod(1);
    dayLine->FillList();
    TBandedTable& list = *dayLine->dxTreeListDayLine;
    const TTableModel& model = *list.Model;
    ASSERT_GT(model.rowCount(), 0);

    const std::string path = stand->dir.Path().string() + "/日线.csv";
    QString asked;
    // The file-choice hook gets the suggested name and returns the path to write, so no dialog
    // opens.
    list.OnChooseCsvFile = [&](const QString& name) {
        asked = name;
        return QString::fromStdString(path);
    };
    list.ExportCsvClick();
    EXPECT_EQ(asked, QString::fromStdString(DisplayCode(stock)) + QStringLiteral("_日线报表.csv"));
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string text = bytes.str();
    // The file starts with the UTF-8 byte order mark, EF BB BF, which is skipped before parsing.
    ASSERT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
    const auto rows = ParseCsv(std::string_view(text).substr(3));
    // One header row plus one line per table row.
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(model.rowCount()) + 1);
    EXPECT_EQ(rows[0],
              (std::vector<std::string>{"时间", "开盘", "收盘", "最高", "最低", "成交量", "成交额"}));
    for (int row = 0; row < model.rowCount(); ++row) {
        const auto& fields = rows[static_cast<std::size_t>(row) + 1];
        ASSERT_EQ(fields.size(), 7u);
        EXPECT_EQ(fields[0], model.CellText(row, TfrmDayLine::colTime).toStdString());
        // The close price is written rounded, so it must match the shown value within half a cent.
        EXPECT_NEAR(std::stod(fields[2]), model.Value(row, TfrmDayLine::colClose), 0.005) << row;
        // Volume is written as a whole number equal to the shown value rounded.
        EXPECT_EQ(std::stoll(fields[5]), std::llround(model.Value(row, TfrmDayLine::colVolume))) << row;
    }
    // An export that cannot be written says so.
    QString message;
    // The message hook catches what the table would say; the chosen path lies in a folder that
    // does not exist, so the write fails.
    list.OnMessage = [&](const QString& said) { message = said; };
    list.OnChooseCsvFile = [&](const QString&) {
        return QString::fromStdString(stand->dir.Path().string() + "/no/such/dir/x.csv");
    };
    list.ExportCsvClick();
    EXPECT_TRUE(message.startsWith(QStringLiteral("无法写入文件")));
}

} // namespace
} // namespace sorvik
