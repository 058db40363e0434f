// The K-line chart scrolled to its oldest bar asks for more history, and the request the holder makes of
// the data center reaches the local quote service: an earlier year arrives and the cursor keeps its day.
#include "charts/HistoryGraph.h"
#include "comm/Config.h"
#include "datacenter/DataCenter.h"
#include "platform/ZipReader.h"
#include "support/QuotedProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace sorvik {
namespace {

using namespace std::chrono_literals;

// Counts the data center's history notices, waited for from the test thread.
class HistoryArrivals {
public:
    void Attach(TDataCenter& center, int32_t code) {
        center.OnDataArrived = [this, code](int32_t c, int32_t kind) {
            std::lock_guard lock(mutex_);
            if (c == code && kind == 4) ++count_;
            changed_.notify_all();
        };
    }
    bool Wait(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return count_ >= count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

TEST(HistoryRequest, TheOldestBarAsksTheQuoteServiceForAnEarlierYear) {
    test::QuotedProcess quoted(
        {"--speed", "0", "--seed", "7", "--stocks", "100", "--date", "20240315", "--clock", "15:10:00"});
    ASSERT_TRUE(quoted.Running());
    test::TempDir dir;
    httplib::Client client("127.0.0.1", quoted.Port());
    auto archive = client.Get("/webdata3/sys/codetabl.zip");
    ASSERT_TRUE(archive && archive->status == 200);
    TZipReader zip;
    std::vector<uint8_t> table;
    ASSERT_TRUE(
        zip.Open(std::span(reinterpret_cast<const uint8_t*>(archive->body.data()), archive->body.size())) &&
        zip.Extract("codetabl.dat", table, 64u << 20));
    dir.Write("data/sys/codetabl.dat", std::string(table.begin(), table.end()));
    dir.Write("data/sys/config.xml", "<Config/>");
    std::filesystem::create_directories(dir.Path() / "params");
    const char* source = std::getenv("SORVIK_SOURCE_DIR");
    std::filesystem::copy_file(std::string(source ? source : ".") + "/data/sys/techparam.xml",
                               dir.Path() / "params" / "techparam.xml");
    TTechParam store(dir.File("params") + "/");

    TConfig config(dir.File("data/sys/config.xml"), dir.File("secret.key"));
    TDataCenter center(config, dir.Path().string());
    const std::vector<int32_t> stocks = center.CodeTable().CodesOfKind(10);
    ASSERT_FALSE(stocks.empty());
    const int32_t code = stocks.front();
    HistoryArrivals arrivals;
    arrivals.Attach(center, code);
    center.SetBaseUrl(quoted.DataUrl());
    center.SetOnline(true);
    center.RequestNow(code); // today's bar, so the newest bars leave no gap before the trade date
    center.RequestHistory(code, TBaseKLine::kDay);
    ASSERT_TRUE(arrivals.Wait(1));

    THistoryGraph graph(nullptr, code, &store);
    graph.DataCenter = &center;
    graph.SetBounds(QRect(0, 0, 800, 600));
    graph.Paint();
    graph.Paint();
    const int64_t count = static_cast<int64_t>(graph.KLine.Count());
    ASSERT_GT(count, graph.View.VisibleCount);
    EXPECT_FALSE(graph.NeedHistory) << "the newest bars need nothing";

    // Scrolled to the oldest bar, with the cursor on it.
    graph.ScrollOffset = -count;
    graph.Paint();
    graph.Paint();
    ASSERT_EQ(graph.View.FirstVisible, 0);
    EXPECT_TRUE(graph.NeedHistory);
    graph.StepLeft(0);
    graph.KeyHome();
    const int32_t oldest = graph.CursorDate;
    ASSERT_EQ(oldest, static_cast<int32_t>(graph.KLine.Shown.Dates[0]));

    // What the holder does with the flag.
    ASSERT_TRUE(center.RequestHistory(code, graph.PeriodKind));
    ASSERT_TRUE(arrivals.Wait(2));
    graph.Paint();
    const int64_t added = static_cast<int64_t>(graph.KLine.Count()) - count;
    EXPECT_GT(added, 100) << "about a year of older bars";
    EXPECT_LT(static_cast<int32_t>(graph.KLine.Shown.Dates[0]), oldest);
    EXPECT_EQ(graph.CursorDate, oldest);
    EXPECT_EQ(graph.CursorIndex, added) << "the cursor stays on its day";
    EXPECT_EQ(graph.View.FirstVisible, added) << "the view keeps showing the same bars";
}

} // namespace
} // namespace sorvik
