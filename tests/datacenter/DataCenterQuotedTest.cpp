// The data center against the local quote service on loopback: what lands in the records must be what
// the service served, read here straight from its bytes by the payload offset tables.
#include "platform/FileUtil.h"
#include "platform/ZipReader.h"
#include "support/DataCenterFixture.h"
#include "support/QuotedProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>

namespace fs = std::filesystem;

namespace sorvik {
namespace {

using namespace std::chrono_literals;

// A fixed clock and date make every run see the same market day; 20240315 is also the date
// expected for today's history bar.
const std::vector<std::string> kMarket = {"--speed", "0",        "--clock",  "10:30:00",
                                          "--date",  "20240315", "--stocks", "400"};

template <typename T> T At(const std::vector<uint8_t>& bytes, std::size_t offset) {
    T value{};
    // memcpy avoids unaligned reads and uses the host's byte order. An offset whose value would
    // pass the end yields a zero-initialized T instead of reading out of bounds.
    if (offset + sizeof value <= bytes.size()) std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

std::vector<uint8_t> Fetch(const TConfig& config, const std::string& url) {
    // A one-shot download on its own THttpComm, independent of the data center. The promise is
    // fulfilled with the body, or with an empty vector on error. A wait longer than 10 s also
    // gives an empty vector.
    THttpComm comm(config);
    comm.SetEnabled(true);
    std::promise<std::vector<uint8_t>> done;
    comm.OnError = [&](THttpComm&) { done.set_value({}); };
    comm.Add({"fetch", url, [&](const std::string&, std::span<const uint8_t> body) {
                  done.set_value(std::vector<uint8_t>(body.begin(), body.end()));
              }});
    auto result = done.get_future();
    if (result.wait_for(10s) != std::future_status::ready) return {};
    return result.get();
}

std::vector<uint8_t> Entry(const std::vector<uint8_t>& zip, const std::string& name) {
    TZipReader reader;
    std::vector<uint8_t> out;
    // Empty when the archive cannot be opened or the entry cannot be extracted within 64 MiB.
    if (!reader.Open(zip) || !reader.Extract(name, out, 64u << 20)) out.clear();
    return out;
}

std::vector<uint8_t> FileBytes(const std::string& path) {
    std::vector<uint8_t> out;
    // The read's result is not checked; the caller gets whatever was read into out.
    ReadFileBytes(path, 64u << 20, out);
    return out;
}

// Notifications and failed downloads of the data center's worker, waited for from the test thread.
class Events {
public:
    void Attach(TDataCenter& dc) {
        dc.OnDataArrived = [this](int32_t code, int32_t kind) {
            // These callbacks run on the data center's worker thread, so every record is pushed
            // under mutex_ and then wakes the waiters.
            std::lock_guard lock(mutex_);
            arrived_.emplace_back(code, kind);
            changed_.notify_all();
        };
        dc.Worker().OnError = [this](THttpComm&) {
            std::lock_guard lock(mutex_);
            ++errors_;
            changed_.notify_all();
        };
    }
    // Waits until (code, kind) arrived count times in all.
    bool WaitArrived(int32_t code, int32_t kind, std::size_t count = 1) {
        std::unique_lock lock(mutex_);
        // Counts the matching (code, kind) pairs each time the waiter wakes. It returns false if
        // the count is not reached within 10 s.
        return changed_.wait_for(lock, 10s, [&] {
            return static_cast<std::size_t>(
                       std::count(arrived_.begin(), arrived_.end(), std::pair{code, kind})) >= count;
        });
    }
    bool WaitErrors(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return errors_ >= count; });
    }
    std::size_t Count(int32_t code, int32_t kind) {
        std::lock_guard lock(mutex_);
        return static_cast<std::size_t>(std::count(arrived_.begin(), arrived_.end(), std::pair{code, kind}));
    }
    std::size_t ArrivedCount() {
        std::lock_guard lock(mutex_);
        return arrived_.size();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::pair<int32_t, int32_t>> arrived_;
    int errors_ = 0;
};

// Core-only builds have no service of their own; they take it from SORVIK_QUOTED or the PATH.
bool ServiceInstalled() {
    const std::string binary = test::QuotedProcess::DefaultBinary();
    // A value containing '/' is taken as a path. Otherwise each PATH entry is tried, for example
    // "/usr/bin:/bin" checks /usr/bin/<binary> and then /bin/<binary>.
    if (binary.find('/') != std::string::npos) return fs::exists(binary);
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "";
    while (!dirs.empty()) {
        const std::size_t colon = dirs.find(':');
        if (fs::exists(fs::path(dirs.substr(0, colon)) / binary)) return true;
        // With no colon left, the last entry has just been checked and the loop ends.
        dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
    }
    return false;
}

// A data root holding the service's code table, and a data center logged in to the service.
class QuotedTest : public ::testing::Test {
protected:
    // One service process is shared by every test in the suite and started once, so no test may
    // leave the service in a changed state.
    static void SetUpTestSuite() { quoted = new test::QuotedProcess(kMarket); }
    static void TearDownTestSuite() {
        delete quoted;
        quoted = nullptr;
    }

    void SetUp() override {
        // The tests skip only when the service is neither running nor installed. An installed
        // service that failed to start fails the ASSERT below.
        if (!quoted->Running() && !ServiceInstalled())
            GTEST_SKIP() << "sorvik-quoted not found: set SORVIK_QUOTED to run these tests";
        ASSERT_TRUE(quoted->Running());
        dir.Write("data/sys/config.xml", "<Config/>");
        config = std::make_unique<TConfig>(dir.File("data/sys/config.xml"), dir.File("secret.key"));
        // The code table comes from the service itself, so the data center's codes are those the
        // service serves.
        const std::vector<uint8_t> table =
            Entry(Fetch(*config, quoted->DataUrl() + "sys/codetabl.zip"), "codetabl.dat");
        ASSERT_FALSE(table.empty());
        dir.Write("data/sys/codetabl.dat", std::string(table.begin(), table.end()));
        // The data center is built only after the code table file is written into the data root.
        center = std::make_unique<TDataCenter>(*config, dir.Path().string());
        events.Attach(*center);
        center->SetBaseUrl(quoted->DataUrl());
        center->SetOnline(true);
    }
    // Members are destroyed in reverse order, events before center. Resetting center here first
    // means the data center, whose callbacks point into events, is gone before events is.
    void TearDown() override { center.reset(); }

    // The first stock of a kind in the service's table.
    int32_t FirstOfKind(int32_t kind) const {
        const std::vector<int32_t> codes = center->CodeTable().CodesOfKind(kind);
        // Gives 0 when the table has no stock of that kind; callers assert against 0.
        return codes.empty() ? 0 : codes.front();
    }
    std::vector<uint8_t> Served(const std::string& path) const {
        // A fresh download straight from the service, to compare against what the data center
        // stored.
        return Fetch(*config, quoted->DataUrl() + path);
    }

    static test::QuotedProcess* quoted;
    test::TempDir dir;
    std::unique_ptr<TConfig> config;
    std::unique_ptr<TDataCenter> center;
    Events events;
};

test::QuotedProcess* QuotedTest::quoted = nullptr;

TEST_F(QuotedTest, StockSnapshotMinutesAndDealsMatchWhatWasServed) {
    for (int32_t kind : {10, 0, 1}) {
        // Each of the three kinds is checked with its first stock in the table.
        const int32_t code = FirstOfKind(kind);
        ASSERT_NE(code, 0) << kind;
        const std::string c = DisplayCode(code);
        SCOPED_TRACE(c);
        center->RequestNow(code);
        center->RequestMinutes(code);
        center->RequestDeals(code);
        // Waits for all three notifications for this code before reading the record.
        ASSERT_TRUE(events.WaitArrived(code, 3));
        ASSERT_TRUE(events.WaitArrived(code, 1));
        ASSERT_TRUE(events.WaitArrived(code, 2));

        const TStockData s = center->GetStock(code, 0);
        // Snapshot: market header (Shanghai Last@4), then the stock record (Time@6 Last@10 Volume@30).
        const std::vector<uint8_t> now = Served("now/" + c + ".dat");
        // 230 = the 64-byte market header + the 166-byte stock record.
        ASSERT_EQ(now.size(), 230u);
        EXPECT_EQ(s.LastTime, At<int32_t>(now, 64 + 6));
        EXPECT_FLOAT_EQ(s.Now.Last, At<float>(now, 64 + 10));
        EXPECT_FLOAT_EQ(s.Now.Volume, At<float>(now, 64 + 30));
        EXPECT_FLOAT_EQ(center->GetIndex(999901, 0).Now.Last, At<float>(now, 4));
        // Minutes: 242 points of (u16 price, f32 average, f32 volume) after the 166-byte record.
        const std::vector<uint8_t> min = Served("min/" + c + ".min");
        // 2586 = the 166-byte record + 242 points × 10 bytes.
        ASSERT_EQ(min.size(), 2586u);
        // Minute prices travel as u16. Kind 1 has three decimals, so, for example, 12345 reads as
        // 12.345 instead of 123.45.
        const float divisor = kind == 1 ? 1000.0f : 100.0f;
        for (int i : {0, 30, 59})
            EXPECT_FLOAT_EQ(s.Minutes[i].Price, At<uint16_t>(min, 166 + i * 10) / divisor) << i;
        // The local minute file always has the fixed stock size, whatever the served length.
        EXPECT_EQ(FileBytes(dir.File("data/min/" + c + ".min")).size(), TLocalData::kStockMinFileSize);
        // Deals: count, then (time, price, volume) records; the snapshot's six deals are among them.
        const std::vector<uint8_t> deals = Served("deal/" + c + ".dat");
        const auto n = static_cast<std::size_t>(At<int32_t>(deals, 0));
        ASSERT_GT(n, 0u);
        // GE because the stored deals may go past the n served ones.
        ASSERT_GE(s.Deals.size(), n);
        EXPECT_EQ(+s.Deals.front().Time, At<int32_t>(deals, 4));
        EXPECT_EQ(+s.Deals[n - 1].Time, At<int32_t>(deals, 4 + (n - 1) * 12));
        // Records are 12 bytes from offset 4, so record k has its time at 4 + 12k and its price at
        // 8 + 12k. For n = 3 the last price is at 32.
        EXPECT_FLOAT_EQ(s.Deals[n - 1].Price, At<float>(deals, 8 + (n - 1) * 12));
        // The local deal file is the bare 12-byte records, without the count header.
        EXPECT_EQ(FileBytes(dir.File("data/deal/" + c + ".dat")).size(), s.Deals.size() * 12);
    }
}

TEST_F(QuotedTest, IndexSnapshotAndMinutesMatchWhatWasServed) {
    for (int32_t code : {999901, 1399001}) {
        const std::string c = DisplayCode(code);
        center->RequestNow(code);
        center->RequestMinutes(code);
        ASSERT_TRUE(events.WaitArrived(code, 1));
        ASSERT_TRUE(events.WaitArrived(code, 2));
        const TIndexData d = center->GetIndex(code, 0);
        // Index record: Time@14 Last@18 PrevClose@22 Volume@42; points of 12 bytes after 60.
        const std::vector<uint8_t> now = Served("now/" + c + ".dat");
        // An index snapshot is a 60-byte record with no market header.
        ASSERT_EQ(now.size(), 60u);
        EXPECT_EQ(d.LastTime, At<int32_t>(now, 14)) << c;
        EXPECT_FLOAT_EQ(d.Now.Last, At<float>(now, 18)) << c;
        EXPECT_FLOAT_EQ(d.Now.PrevClose, At<float>(now, 22)) << c;
        const std::vector<uint8_t> min = Served("min/" + c + ".min");
        // Point 45 starts at 60 + 45 × 12 = 600, and its amount is at 608.
        EXPECT_FLOAT_EQ(d.Minutes[45].Price, At<float>(min, 60 + 45 * 12)) << c;
        EXPECT_FLOAT_EQ(d.Minutes[45].Amount, At<float>(min, 60 + 45 * 12 + 8)) << c;
    }
}

TEST_F(QuotedTest, FullGridCycleFillsEveryStockAndIndex) {
    const int32_t stocks = center->CodeTable().Count();
    // 150 stocks per page: 400 stocks give (400 + 149) / 150 = 3 pages.
    const int32_t pages = (stocks + 149) / 150;
    // pages + 1 requests make one full cycle, after which the page counter is back at 0.
    for (int32_t i = 0; i <= pages; ++i) center->RequestGridPage();
    EXPECT_EQ(center->GridPage(), 0);
    ASSERT_TRUE(events.WaitArrived(0, 6, static_cast<std::size_t>(pages) + 1));

    // Index grid: 42-byte records, Last@4, Rising@36, Flat@38, Falling@40.
    const std::vector<uint8_t> idx = Entry(Served("grid/grd_idx.zip"), "grd_idx.dat");
    // 39 records × 42 bytes = 1638 bytes.
    ASSERT_EQ(idx.size(), 39 * 42u);
    // AllIndexNow is shared with the worker, so it is read only between Lock and Unlock.
    center->Lock();
    for (std::size_t i = 0; i < 39; ++i) {
        EXPECT_FLOAT_EQ(center->AllIndexNow()[i].Last, At<float>(idx, i * 42 + 4)) << i;
        EXPECT_EQ(+center->AllIndexNow()[i].FallingCount, +At<uint16_t>(idx, i * 42 + 40)) << i;
    }
    center->Unlock();
    // Stock pages: market header, then 36-byte records: Code@0 Last@4 (u16) Volume@16.
    int32_t seen = 0;
    for (int32_t page = 0; page < pages; ++page) {
        const std::string name = "grddata" + std::to_string(page);
        const std::vector<uint8_t> data = Entry(Served("grid/" + name + ".zip"), name + ".dat");
        EXPECT_TRUE(fs::exists(dir.File("data/now/" + name + ".zip")));
        // Records start after the 64-byte header, and only whole 36-byte records are read. seen
        // counts every record, so the pages must hold as many records as the table has stocks.
        for (std::size_t at = 64; at + 36 <= data.size(); at += 36, ++seen) {
            const int32_t code = At<int32_t>(data, at);
            const int32_t row = center->FindRow(code);
            ASSERT_GE(row, 0) << code;
            // Grid prices are u16 as well, scaled by 1000 for kinds with three decimals and by 100
            // otherwise.
            const float divisor = KindHasThreeDecimals(KindOfCode(code)) ? 1000.0f : 100.0f;
            const TStockNowRecord now = center->GetStock(code, 0).Now;
            EXPECT_FLOAT_EQ(now.Last, At<uint16_t>(data, at + 4) / divisor) << code;
            EXPECT_FLOAT_EQ(now.Volume, At<float>(data, at + 16)) << code;
        }
    }
    EXPECT_EQ(seen, stocks);
}

TEST_F(QuotedTest, RankingsMatchWhatWasServed) {
    center->RequestRankings();
    ASSERT_TRUE(events.WaitArrived(0, 7));
    const std::vector<uint8_t> wire = Entry(Served("grid/sortdata.zip"), "sortdata.dat");
    // 5952 = 4 blocks × 1488 bytes, and 1488 = 12 lists × 124 bytes. Lists 0 and 11 are the first
    // and last of each block.
    ASSERT_EQ(wire.size(), 5952u);
    const char* keys[] = {"81", "82", "83", "84"};
    for (int b = 0; b < 4; ++b) {
        TSortDataBlock block{};
        center->GetRankings(keys[b], block);
        for (int l : {0, 11}) {
            const std::size_t list = b * 1488 + l * 124;
            // Each list starts with a 20-byte title; its first entry has the code at +24 and the
            // price at +28.
            EXPECT_EQ(std::memcmp(block.Lists[l].Title, wire.data() + list, 20), 0) << b << "/" << l;
            const int32_t wireCode = At<int32_t>(wire, list + 24);
            // An empty first entry has no code or price to compare.
            if (wireCode == 0) continue;
            // In blocks 2 and 3 the data center's code is the wire code plus 1000000. Odd blocks
            // carry three-decimal prices.
            const int32_t code = b >= 2 ? wireCode + 1000000 : wireCode;
            EXPECT_EQ(+block.Lists[l].Entries[0].Code, code) << b << "/" << l;
            EXPECT_FLOAT_EQ(block.Lists[l].Entries[0].Price,
                            At<uint16_t>(wire, list + 28) / (b % 2 ? 1000.0f : 100.0f));
        }
    }
    // The stored file is 13152 bytes, not the 5952 served, so it is not a byte copy of the wire.
    EXPECT_EQ(FileBytes(dir.File("data/now/sortdata.dat")).size(), 13152u);
}

TEST_F(QuotedTest, HistoryOfEveryKindAndInformation) {
    const int32_t code = FirstOfKind(10);
    const std::string c = DisplayCode(code);
    const std::string dayFile = dir.File("data/his/" + c + ".day");

    // H: the whole day history, stored as served; the snapshot gives today's bar.
    center->RequestNow(code);
    // Each of the four history requests below must add one more (code, 4) arrival, so the waits
    // count 1, 2, 3 and 4.
    center->RequestHistory(code, 1);
    ASSERT_TRUE(events.WaitArrived(code, 4, 1));
    const std::vector<uint8_t> whole = Entry(Served("his/" + c + ".zip"), c + ".day");
    // At least 40 bars of 20 bytes.
    ASSERT_GE(whole.size(), 40u * 20);
    EXPECT_EQ(FileBytes(dayFile), whole);
    const TStockData withToday = center->GetStock(code, 1);
    // For example, 800 bytes give 40 stored bars, plus 1 bar built from the snapshot.
    EXPECT_EQ(withToday.History.Count(), whole.size() / 20 + 1); // today's bar from the snapshot
    EXPECT_EQ(withToday.History.Dates.back(), 20240315u);

    // N: with the last 10 days cut off, the 20-day file closes the gap.
    std::vector<uint8_t> cut(whole.begin(), whole.end() - 10 * 20);
    ASSERT_TRUE(WriteFileAtomic(dayFile, cut));
    center->ClearHistoryCache();
    center->RequestHistory(code, 1);
    ASSERT_TRUE(events.WaitArrived(code, 4, 2));
    const std::vector<uint8_t> merged = FileBytes(dayFile);
    EXPECT_EQ(merged.size(), whole.size());
    // The last bar's first field must match the whole history's again.
    EXPECT_EQ(At<int32_t>(merged, merged.size() - 20), At<int32_t>(whole, whole.size() - 20));

    // Y: the history reaches the previous day, so the next earlier year is asked for.
    const int32_t firstBefore = At<int32_t>(merged, 0) % 100000000;
    center->RequestHistory(code, 1);
    ASSERT_TRUE(events.WaitArrived(code, 4, 3));
    const std::vector<uint8_t> extended = FileBytes(dayFile);
    EXPECT_GT(extended.size(), merged.size());
    EXPECT_LT(At<int32_t>(extended, 0) % 100000000, firstBefore);

    // M: the five-minute history lands in data/his/min.
    center->RequestHistory(code, 4);
    ASSERT_TRUE(events.WaitArrived(code, 4, 4));
    const std::vector<uint8_t> five = Entry(Served("his/min/" + c + ".zip"), c + ".dat");
    EXPECT_EQ(FileBytes(dir.File("data/his/min/" + c + ".dat")), five);
    // GE because today's bars may be added to the stored five-minute ones.
    EXPECT_GE(center->GetStock(code, 4).History.Count(), five.size() / 20);

    // Information text.
    center->RequestInfo(code);
    ASSERT_TRUE(events.WaitArrived(code, 5));
    const std::vector<uint8_t> info = Entry(Served("info/" + c + ".zip"), c + ".txt");
    ASSERT_FALSE(info.empty());
    EXPECT_EQ(FileBytes(dir.File("data/info/" + c + ".txt")), info);
}

// Average of value(i) over the bars [from, to) of a series.
template <typename Value> double Mean(std::size_t from, std::size_t to, Value value) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += value(i);
    // An empty range gives 0 instead of dividing by zero.
    return to > from ? sum / static_cast<double>(to - from) : 0;
}

// Today's bars are built in the units of the stored bars before them: the same trade gives the same
// height, so neither the volume nor the amount per unit of volume jumps at today.
TEST_F(QuotedTest, TodaysBarsHaveTheUnitsOfTheStoredBars) {
    struct Case {
        int32_t code;
        int32_t period;
        std::size_t storedPerDay; // stored bars of the last stored day compared with today's
    };
    const int32_t stock = FirstOfKind(10);
    // Three cases: a stock's five-minute bars, an index's five-minute bars and an index's daily
    // bars.
    for (const Case c : {Case{stock, 4, 48}, Case{999901, 4, 48}, Case{999901, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << c.code << " period " << c.period);
        const bool index = IsIndexCode(c.code);
        // 999901 appears in two cases, so the wait must be for one arrival beyond those already
        // counted.
        const std::size_t before = events.Count(c.code, 4);
        center->RequestNow(c.code);
        center->RequestMinutes(c.code);
        center->RequestHistory(c.code, c.period);
        ASSERT_TRUE(events.WaitArrived(c.code, 4, before + 1));
        ASSERT_TRUE(events.WaitArrived(c.code, 1));
        ASSERT_TRUE(events.WaitArrived(c.code, 2));
        const THistoryData h = index ? center->GetIndex(c.code, c.period).History
                                     : center->GetStock(c.code, c.period).History;
        const std::string file = c.period == 1 ? "data/his/" + DisplayCode(c.code) + ".day"
                                               : "data/his/min/" + DisplayCode(c.code) + ".dat";
        // Stored bars are 28 bytes for an index and 20 for a stock.
        const std::size_t stored = FileBytes(dir.File(file)).size() / (index ? 28 : 20);
        ASSERT_GT(stored, c.storedPerDay);
        ASSERT_GT(h.Count(), stored);
        // The last stored day: the last 48 five-minute bars, or the last daily bar.
        const std::size_t from = stored - c.storedPerDay;
        // Price per unit of volume, against the bar's close.
        auto unitPrice = [&](std::size_t i) { return h.Amount[i] / h.Volume[i] / h.Close[i]; };
        const double storedUnit = Mean(from, stored, unitPrice);
        const double todayUnit = Mean(stored, h.Count(), unitPrice);
        EXPECT_NEAR(todayUnit / storedUnit, 1.0, 0.2);
        // Volume per minute of trading, today's morning against the whole stored day.
        const double minutes = c.period == 1 ? 241.0 : 5.0;
        const double storedRate = Mean(from, stored, [&](std::size_t i) { return h.Volume[i]; }) / minutes;
        const double todayMinutes = c.period == 1 ? 61.0 : 5.0;
        const double todayRate =
            Mean(stored, h.Count(), [&](std::size_t i) { return h.Volume[i]; }) / todayMinutes;
        // Today's trading rate must be within a factor of 5 of the stored rate, either way.
        EXPECT_GT(todayRate / storedRate, 0.2);
        EXPECT_LT(todayRate / storedRate, 5.0);
    }
}

// A second service whose answers fail: the records keep what they had, and the same request to the
// healthy service then succeeds.
TEST_F(QuotedTest, FailedDownloadsChangeNothingAndTheNextRequestSucceeds) {
    // Each --fault entry sets how the paths matching its pattern are answered: stall, truncate,
    // corrupt or 404.
    test::QuotedProcess faulty({"--speed", "0", "--clock", "10:30:00", "--date", "20240315", "--stocks",
                                "400", "--fault", "stall=3000:/webdata3/now/*", "--fault",
                                "truncate:/webdata3/min/*", "--fault", "corrupt:/webdata3/grid/*.zip",
                                "--fault", "404:/webdata3/deal/*", "--fault", "corrupt:/webdata3/his/*.zip"});
    ASSERT_TRUE(faulty.Running());
    const int32_t code = FirstOfKind(10);
    // 300 ms is shorter than the 3000 ms stall, so the snapshot download times out.
    center->Worker().SetReadTimeout(300ms);
    center->SetBaseUrl(faulty.DataUrl());
    center->RequestNow(code);
    center->RequestMinutes(code);
    center->RequestDeals(code);
    center->RequestGridPage();
    center->RequestGridPage();
    // Five expected errors: snapshot, deals, two grid pages and history.
    center->RequestHistory(code, 1);
    // A truncated minute payload is short: ignored without a failure. The others fail the download.
    ASSERT_TRUE(events.WaitErrors(5));
    // No notification at all may come from the failed downloads.
    EXPECT_EQ(events.ArrivedCount(), 0u);
    const TStockData s = center->GetStock(code, 1);
    EXPECT_FLOAT_EQ(s.Now.Last, 0.0f);
    EXPECT_TRUE(s.Deals.empty());
    EXPECT_FLOAT_EQ(s.Minutes[10].Price, 0.0f);
    EXPECT_EQ(s.History.Count(), 0u);
    EXPECT_FALSE(fs::exists(dir.File("data/min/" + DisplayCode(code) + ".min")));
    EXPECT_FALSE(fs::exists(dir.File("data/his/" + DisplayCode(code) + ".day")));
    center->Lock();
    EXPECT_FLOAT_EQ(center->AllIndexNow()[0].Last, 0.0f);
    center->Unlock();

    // The same data center, pointed back at the healthy service, must recover without being
    // rebuilt.
    center->SetBaseUrl(quoted->DataUrl());
    center->RequestNow(code);
    center->RequestMinutes(code);
    center->RequestHistory(code, 1);
    ASSERT_TRUE(events.WaitArrived(code, 1));
    ASSERT_TRUE(events.WaitArrived(code, 2));
    ASSERT_TRUE(events.WaitArrived(code, 4));
    EXPECT_GT(center->GetStock(code, 0).Now.Last, 0.0f);
}

// Readers on this thread while payloads arrive on the worker: run under ThreadSanitizer.
TEST_F(QuotedTest, ReadersAndTheWorkerShareTheRecords) {
    const int32_t code = FirstOfKind(10);
    // In each round, all the requests are queued, then this thread reads the records 200 times
    // while the worker writes them.
    for (int round = 0; round < 3; ++round) {
        center->RequestNow(code);
        center->RequestMinutes(code);
        center->RequestDeals(code);
        center->RequestGridPage();
        center->RequestRankings();
        center->RequestHistory(code, 1);
        center->RequestNow(999901);
        TStockData s;
        TIndexData d;
        TSortDataBlock block{};
        for (int i = 0; i < 200; ++i) {
            // The filling overloads reuse the same s and d objects, alternating history periods 1
            // and 4.
            center->GetStock(code, i % 2 ? 1 : 4, s);
            center->GetIndex(999901, 1, d);
            center->GetRankings("81", block);
            (void)center->GetGridData();
        }
        // Each round waits only for its rankings arrival; round r needs r + 1 in all.
        ASSERT_TRUE(events.WaitArrived(0, 7, static_cast<std::size_t>(round) + 1));
    }
    // By the end, at least one snapshot for the stock has landed.
    EXPECT_GT(center->GetStock(code, 0).Now.Last, 0.0f);
}

} // namespace
} // namespace sorvik
