// The data center's records and payload handlers, fed with payload bytes written from the offset tables.
#include "support/DataCenterFixture.h"
#include "platform/DamagedFiles.h"

#include "platform/FileUtil.h"
#include "platform/GbkText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

namespace fs = std::filesystem;

namespace sorvik {
namespace {

using test::ByteBuilder;
using test::DataCenterFixture;
using test::MakeZip;

// The same trade date is given to the fixture and appears in the expected dates and history bars.
constexpr int32_t kTradeDate = 20240315;

// Rows: Shanghai A, Shenzhen A, Shenzhen B (three decimals), a Shanghai bond whose six digits are also a
// Shenzhen A share's.
const std::vector<test::TableStock> kStocks = {
    {600000, 10.0f, "PFYH"}, {1000001, 8.0f, "SFZ"},   {1200002, 3.0f, "WKB"},
    {696, 100.0f, "BOND"},   {1000696, 5.0f, "SZ696"},
};

// Mirrors the 12-byte deal on the wire: i32 time, then f32 price and f32 volume.
struct Deal {
    int32_t time;
    float price;
    float volume;
};

// Stock record (166 bytes) at base: Kind@4 Time@6 Last@10 Open@14 High@18 Low@22 Amount@26 Volume@30
// VolumeBeforeLast@34 Bid1Price@38 Bid1Volume@42 Ask1Price@46 Ask1Volume@50 ... Deals@94 (6 x 12).
void PutStockRecord(ByteBuilder& b, std::size_t base, int32_t time, float last,
                    const std::vector<Deal>& deals = {}) {
    // Every price is derived from last (open last-0.5, high +0.5, low -1, bid/ask ±0.01), so with
    // last 10.5 the test can expect Open 10.0. Kind is written as 10 at offset 4.
    b.I16(base + 4, 10).I32(base + 6, time).F32(base + 10, last).F32(base + 14, last - 0.5f);
    b.F32(base + 18, last + 0.5f).F32(base + 22, last - 1.0f).F32(base + 26, 1.0e6f).F32(base + 30, 1.0e5f);
    b.F32(base + 34, 0.9e5f).F32(base + 38, last - 0.01f).F32(base + 42, 300).F32(base + 46, last + 0.01f);
    b.F32(base + 50, 100);
    // Deals go into the slots at 94 + i*12. Callers pass at most six, the number of slots the
    // record has.
    for (std::size_t i = 0; i < deals.size(); ++i)
        b.I32(base + 94 + i * 12, deals[i].time)
            .F32(base + 98 + i * 12, deals[i].price)
            .F32(base + 102 + i * 12, deals[i].volume);
}

// Snapshot payload: 64-byte market header (Shanghai summary Last@4, Shenzhen summary Last@34) + record.
ByteBuilder StockNowPayload(int32_t time, float last, const std::vector<Deal>& deals = {}) {
    // 230 bytes: the 64-byte market header, then one 166-byte record. The two summary values,
    // 3050.5 and 9800.25, turn up later in index rows 0 and 10.
    ByteBuilder b(64 + 166);
    b.F32(4, 3050.5f).F32(34, 9800.25f);
    PutStockRecord(b, 64, time, last, deals);
    return b;
}

ByteBuilder DealPayload(const std::vector<Deal>& deals) {
    // A count, then 12-byte records from offset 4. The count always equals the list size, so a
    // junk count has to be written by hand.
    ByteBuilder b(4 + deals.size() * 12);
    b.I32(0, static_cast<int32_t>(deals.size()));
    for (std::size_t i = 0; i < deals.size(); ++i)
        b.I32(4 + i * 12, deals[i].time).F32(8 + i * 12, deals[i].price).F32(12 + i * 12, deals[i].volume);
    return b;
}

std::string FileBytes(const std::string& path) {
    // Reads the whole file in binary. A missing file leaves the stream unopened and gives an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class DataCenterTest : public ::testing::Test {
protected:
    // f is declared before dc, so f.center exists when the reference is bound.
    DataCenterFixture f{kStocks, kTradeDate};
    TDataCenter& dc = *f.center;
};

TEST_F(DataCenterTest, ReloadBuildsOneRecordPerTableRow) {
    ASSERT_EQ(dc.Stocks().size(), kStocks.size());
    // The index count is 39, taken from the fixture's index table rather than from kStocks.
    ASSERT_EQ(dc.Indices().size(), 39u);
    EXPECT_EQ(dc.TradeDate(), kTradeDate);
    const TStockData b = dc.GetStock(1200002, 0);
    EXPECT_EQ(b.Code, 1200002);
    EXPECT_STREQ(b.Name, "WKB");
    EXPECT_EQ(b.Kind, 1);
    EXPECT_EQ(b.ThreeDecimals, 1);
    EXPECT_FLOAT_EQ(b.Now.PrevClose, 3.0f);
    EXPECT_FLOAT_EQ(b.Now.Last, 0.0f);
    EXPECT_FLOAT_EQ(b.TradableShares, 1e8f);
    const TIndexData sz = dc.GetIndex(1399001, 0);
    EXPECT_EQ(sz.Code, 1399001);
    EXPECT_FLOAT_EQ(sz.Now.PrevClose, 1000.0f + 10); // index row 10 of the table
    EXPECT_EQ(dc.FindRow(1000001), 1);
    EXPECT_EQ(dc.FindRow(600001), -1);
    EXPECT_EQ(dc.NameOf(600000), "PFYH");
    EXPECT_EQ(dc.NameOf(600001), "");
    // An unknown code does not fail: it returns a record whose Code is 0.
    EXPECT_EQ(dc.GetStock(600001, 1).Code, 0);
    EXPECT_EQ(dc.GetIndex(999950, 1).Code, 0);
}

TEST_F(DataCenterTest, ReloadRestoresSnapshotFilesOnlyWhenTheCountsMatch) {
    struct Case {
        std::size_t stockRecords;
        std::size_t indexRecords;
        bool stocksRestored;
        bool indicesRestored;
    };
    // A snapshot file is restored only when its record count equals the table's (5 stocks, 39
    // indices). Stocks and indices are judged separately, so six stock records are refused while
    // 39 index records are still restored.
    for (Case c : {Case{5, 39, true, true}, Case{4, 38, false, false}, Case{6, 39, false, true}}) {
        ByteBuilder stocks(c.stockRecords * 128), indices(c.indexRecords * 54);
        // Last sits at offset 0 of each 128-byte stock record and each 54-byte index record, so
        // row 1 reads 20 + 1 = 21 and index row 3 reads 2003.
        for (std::size_t i = 0; i < c.stockRecords; ++i) stocks.F32(i * 128, 20.0f + i);
        for (std::size_t i = 0; i < c.indexRecords; ++i) indices.F32(i * 54, 2000.0f + i);
        f.dir.Write("data/now/allstock.dat", stocks.Str());
        f.dir.Write("data/now/allindex.dat", indices.Str());
        dc.Reload();
        EXPECT_FLOAT_EQ(dc.AllStockNow()[1].Last, c.stocksRestored ? 21.0f : 0.0f) << c.stockRecords;
        EXPECT_FLOAT_EQ(dc.Stocks()[1].Now.Last, c.stocksRestored ? 21.0f : 0.0f) << c.stockRecords;
        EXPECT_FLOAT_EQ(dc.AllIndexNow()[3].Last, c.indicesRestored ? 2003.0f : 0.0f) << c.indexRecords;
    }
}

TEST_F(DataCenterTest, ReloadGivesExRightsEventsToTheirStocks) {
    // quan.dat: code line, event count, events; "000001" is the Shenzhen share by the ex-rights rule.
    f.dir.Write("data/sys/quan.dat", "600000\n1\n20230601,0,3,0.5,0,0\n000001\n1\n20220505,1,0,0,0,0\n"
                                     "600001\n1\n20220505,1,0,0,0,0\n");
    dc.Reload();
    const TStockData sh = dc.GetStock(600000, 0);
    const TStockData sz = dc.GetStock(1000001, 0);
    EXPECT_TRUE(dc.GetStock(1000696, 0).Quans.empty());
    ASSERT_EQ(sh.Quans.size(), 1u);
    EXPECT_EQ(sh.Quans[0].EventDate, 20230601);
    ASSERT_EQ(sz.Quans.size(), 1u);
    EXPECT_EQ(sz.Quans[0].EventDate, 20220505);
}

// A local file that cannot be read (over its size limit, or a folder of its name) must not stop the
// start: it is set aside under a ".damaged-<date>" name and the client goes on with what it has.
TEST_F(DataCenterTest, ReloadSetsAsideUnreadableLocalFilesAndGoesOn) {
    struct Case {
        const char* file;
        bool folder;
        std::size_t size; // a sparse file over the reader's limit when not a folder
    };
    const Case cases[] = {
        {"data/sys/quan.dat", false, (32u << 20) + 1},
        {"data/sys/quan.dat", true, 0},
        {"data/now/allstock.dat", true, 0},
        {"data/now/allindex.dat", false, (64u << 20) + 1},
        {"data/sys/codetabl.dat", false, 100}, // shorter than its header says
    };
    // Drains any notes left from earlier, so each case below sees only its own.
    TDamagedFiles::Take();
    for (const Case& c : cases) {
        const fs::path path = f.dir.Path() / c.file;
        // The good bytes are kept so the file can be put back after the case.
        const std::string good = fs::exists(path) ? FileBytes(path.string()) : std::string();
        fs::remove_all(path);
        if (c.folder) {
            fs::create_directories(path / "inside");
        } else {
            // A one-byte file is grown sparsely to one byte over the 32 MiB or 64 MiB limit
            // without writing that much data.
            std::ofstream(path).put('x');
            fs::resize_file(path, c.size);
        }
        EXPECT_NO_THROW(dc.Reload()) << c.file;
        EXPECT_FALSE(fs::exists(path)) << c.file;
        const auto noted = TDamagedFiles::Take();
        ASSERT_EQ(noted.size(), 1u) << c.file;
        EXPECT_EQ(noted[0].first, path.string());
        // rfind with position 0 matches only at the start, so this checks that the new name begins
        // with the old path plus ".damaged-".
        EXPECT_EQ(noted[0].second.rfind(path.string() + ".damaged-", 0), 0u) << noted[0].second;
        EXPECT_TRUE(fs::exists(noted[0].second)) << "set aside, never deleted";
        // Restoring and reloading gives the next case a full code table. After the codetabl case
        // this is also what lets the final row count match.
        if (!good.empty()) {
            std::ofstream(path, std::ios::binary) << good;
            dc.Reload();
        }
    }
    EXPECT_EQ(dc.Stocks().size(), kStocks.size());
}

TEST_F(DataCenterTest, StockSnapshotReplacesNowKeepsPreviousCloseAndFeedsIndexRows) {
    // The second deal carries the later time, 1103100, so it is taken as the newest.
    ByteBuilder p = StockNowPayload(103100, 10.5f, {{103055, 10.4f, 200}, {1103100, 10.5f, 300}});
    ASSERT_TRUE(dc.OnStockNow(600000, "600000", p.Span()));
    TStockData s = dc.GetStock(600000, 0);
    EXPECT_EQ(s.LastTime, 103100);
    EXPECT_FLOAT_EQ(s.Now.Last, 10.5f);
    EXPECT_FLOAT_EQ(s.Now.Open, 10.0f);
    EXPECT_FLOAT_EQ(s.Now.PrevClose, 10.0f); // the table's, not the record's
    // Change is measured against the table's close: 10.5 - 10.0 = 0.5.
    EXPECT_FLOAT_EQ(s.Now.Change, 0.5f);
    EXPECT_FLOAT_EQ(s.Now.Bid1Volume, 300);
    ASSERT_EQ(s.Deals.size(), 2u);
    EXPECT_EQ(+s.Deals[1].Time, 1103100);
    EXPECT_FLOAT_EQ(s.Now.LastVolume, 300); // the newest deal's
    const int minute = 60;                  // 10:30 is minute 60 of the axis
    EXPECT_FLOAT_EQ(s.Minutes[minute + 1].Price, 10.5f);
    // Besides the record, the header summaries reach index row 0 (Shanghai) and row 10 (Shenzhen),
    // and through row 0 the 999901 record too.
    EXPECT_FLOAT_EQ(dc.AllStockNow()[0].Last, 10.5f);
    EXPECT_FLOAT_EQ(dc.AllIndexNow()[0].Last, 3050.5f);
    EXPECT_FLOAT_EQ(dc.AllIndexNow()[10].Last, 9800.25f);
    EXPECT_FLOAT_EQ(dc.GetIndex(999901, 0).Now.Last, 3050.5f);

    // An older snapshot still replaces Now but lowers no time.
    p = StockNowPayload(103000, 10.2f);
    dc.OnStockNow(600000, "600000", p.Span());
    s = dc.GetStock(600000, 0);
    EXPECT_EQ(s.LastTime, 103100);
    EXPECT_FLOAT_EQ(s.Now.Last, 10.2f);
    // Each accepted snapshot adds one (code, 1) pair to arrived, including the older one.
    EXPECT_EQ(f.arrived, (std::vector<std::pair<int32_t, int32_t>>{{600000, 1}, {600000, 1}}));
}

TEST_F(DataCenterTest, ForeignOrDamagedSnapshotsChangeNothing) {
    const ByteBuilder good = StockNowPayload(103100, 10.5f);
    struct Case {
        const char* what;
        int32_t code;
        const char* key;
        std::size_t length;
        bool accepted; // a payload cut short is an error, one for another security is passed over
    } cases[] = {
        {"unknown code", 600001, "600001", good.Size(), true},
        {"key of another stock", 600000, "000001", good.Size(), true},
        {"short payload", 600000, "600000", good.Size() - 1, false},
        {"empty payload", 600000, "600000", 0, false},
    };
    for (const Case& c : cases) {
        // Span(length) cuts the payload to its first length bytes. An unknown code or a foreign
        // key is accepted with nothing changed, while a short or empty payload returns false.
        EXPECT_EQ(dc.OnStockNow(c.code, c.key, good.Span(c.length)), c.accepted) << c.what;
        EXPECT_FLOAT_EQ(dc.AllStockNow()[0].Last, 0.0f) << c.what;
        EXPECT_FLOAT_EQ(dc.AllIndexNow()[0].Last, 0.0f) << c.what;
    }
    ByteBuilder index(60);
    index.I32(14, 103000).F32(18, 3000.0f);
    // The five-digit key matches no security, so the index snapshot is accepted but ignored. The
    // 59-byte one is one byte short and fails.
    EXPECT_TRUE(dc.OnIndexNow(999901, "99990", index.Span()));
    EXPECT_FALSE(dc.OnIndexNow(999901, "999901", index.Span(59)));
    EXPECT_FLOAT_EQ(dc.AllIndexNow()[0].Last, 0.0f);
    EXPECT_TRUE(dc.OnDeals(1000001, "abc", DealPayload({{93000, 8.1f, 100}}).Span()));
    // The unknown code 1000002 is passed over without writing a deal file.
    EXPECT_TRUE(dc.OnDeals(1000002, "1000002", DealPayload({{93000, 8.1f, 100}}).Span()));
    EXPECT_FALSE(fs::exists(f.dir.File("data/deal/000002.dat")));
    EXPECT_TRUE(f.arrived.empty());
}

TEST_F(DataCenterTest, SnapshotOfAShanghaiBondReachesTheBondNotTheShenzhenShare) {
    // 000696 is both a Shanghai bond (696) and, by the key rule alone, the Shenzhen share 1000696: the
    // code the request was made for decides.
    const ByteBuilder p = StockNowPayload(100000, 101.5f);
    // The key "000696" fits both rows; the requested code 696 picks the bond.
    dc.OnStockNow(696, "000696", p.Span());
    EXPECT_FLOAT_EQ(dc.GetStock(696, 0).Now.Last, 101.5f);
    EXPECT_FLOAT_EQ(dc.GetStock(1000696, 0).Now.Last, 0.0f);
}

TEST_F(DataCenterTest, IndexSnapshotAndMinutes) {
    // Index record, 60 bytes: Time@14 Last@18 PrevClose@22 Open@26 High@30 Low@34 Amount@38 Volume@42
    // BidVolume@46 AskVolume@50 Rising@54 Falling@56 Flat@58; minute points follow (12 bytes each).
    ByteBuilder p(2964);
    p.I32(14, 103000).F32(18, 1010.0f).F32(22, 1000.0f).F32(26, 1001.0f).F32(30, 1012.0f).F32(34, 999.0f);
    p.F32(38, 5e9f).F32(42, 4e7f).U16(54, 300).U16(56, 200).U16(58, 50);
    // Point i has price 1000 + i, so point 241 reads 1241.
    for (int i = 0; i < 242; ++i) p.F32(60 + i * 12, 1000.0f + i).F32(64 + i * 12, 100.0f * i);
    ASSERT_TRUE(dc.OnIndexMinutes(1399001, "399001", p.Span()));
    const TIndexData d = dc.GetIndex(1399001, 0);
    EXPECT_EQ(d.LastTime, 103000);
    EXPECT_FLOAT_EQ(d.Now.Last, 1010.0f);
    EXPECT_EQ(+d.Now.RisingCount, 300);
    EXPECT_FLOAT_EQ(d.Minutes[241].Price, 1241.0f);
    EXPECT_EQ(FileBytes(f.dir.File("data/min/399001.min")).size(), TLocalData::kIndexMinFileSize);
    EXPECT_FLOAT_EQ(dc.AllIndexNow()[10].Last, 1010.0f);
    // The snapshot alone, as the ticker strip reads it; an unknown code gives an empty one.
    EXPECT_FLOAT_EQ(dc.IndexSnapshot(1399001).Last, 1010.0f);
    EXPECT_EQ(+dc.IndexSnapshot(1399001).RisingCount, 300);
    EXPECT_FLOAT_EQ(dc.IndexSnapshot(1234567).Last, 0.0f);

    // The first 60 bytes alone are accepted as an index snapshot, and arrival is reported with
    // kind 1.
    ASSERT_TRUE(dc.OnIndexNow(1399001, "399001", p.Span(60)));
    EXPECT_EQ(f.arrived.back(), (std::pair<int32_t, int32_t>{1399001, 1}));
}

TEST_F(DataCenterTest, StockMinutesReplaceTheDayAndAreCached) {
    // Minute payload: the 166-byte record, then 242 points of 10 bytes (u16 price x100, f32 avg, f32 volume).
    ByteBuilder p(2586);
    PutStockRecord(p, 0, 140000, 8.5f);
    // Prices are hundredths, so point 10 is 810 / 100 = 8.10, and its volume is 1000 × 10 = 10000.
    for (int i = 0; i < 242; ++i)
        p.U16(166 + i * 10, static_cast<uint16_t>(800 + i)).F32(172 + i * 10, 1000.0f * i);
    ASSERT_TRUE(dc.OnStockMinutes(1000001, "000001", p.Span()));
    const TStockData s = dc.GetStock(1000001, 0);
    EXPECT_EQ(s.LastTime, 140000);
    EXPECT_FLOAT_EQ(s.Now.Last, 8.5f);
    EXPECT_FLOAT_EQ(s.Now.PrevClose, 8.0f);
    EXPECT_FLOAT_EQ(s.Minutes[10].Price, 8.10f);
    EXPECT_FLOAT_EQ(s.Minutes[10].Volume, 10000.0f);
    EXPECT_EQ(FileBytes(f.dir.File("data/min/000001.min")).size(), TLocalData::kStockMinFileSize);
    // A payload cut short is rejected, so the caller can tell it from one that never came.
    EXPECT_FALSE(dc.OnStockMinutes(1000001, "000001", p.Span(2585)));
    // Only the good payload was reported; the rejected one adds nothing to arrived.
    EXPECT_EQ(f.arrived.size(), 1u);
}

// A payload of the right length with nonsense in it fails the handler and leaves the good minutes in
// memory and in the cache.
TEST_F(DataCenterTest, JunkMinutePayloadKeepsTheGoodMinutes) {
    ByteBuilder good(2586);
    PutStockRecord(good, 0, 140000, 8.5f);
    for (int i = 0; i < 242; ++i)
        good.U16(166 + i * 10, static_cast<uint16_t>(800 + i)).F32(172 + i * 10, 1000.0f * i);
    ASSERT_TRUE(dc.OnStockMinutes(1000001, "000001", good.Span()));
    const std::string cached = FileBytes(f.dir.File("data/min/000001.min"));
    struct Case {
        const char* what;
        void (*spoil)(ByteBuilder& p);
    };
    const Case cases[] = {
        {"negative volume", [](ByteBuilder& p) { p.F32(172 + 50 * 10, -5.0f); }},
        {"NaN average", [](ByteBuilder& p) { p.F32(168 + 7 * 10, std::nanf("")); }},
        {"infinite volume", [](ByteBuilder& p) { p.F32(172 + 9 * 10, INFINITY); }},
        {"time after the day", [](ByteBuilder& p) { p.I32(6, 235959); }},
        {"time that is no time", [](ByteBuilder& p) { p.I32(6, 109999); }},
    };
    for (const Case& c : cases) {
        ByteBuilder junk = good;
        c.spoil(junk);
        EXPECT_FALSE(dc.OnStockMinutes(1000001, "000001", junk.Span())) << c.what;
        EXPECT_EQ(FileBytes(f.dir.File("data/min/000001.min")), cached) << c.what;
        // Point 50 keeps 1000 × 50 from the good payload.
        EXPECT_FLOAT_EQ(dc.GetStock(1000001, 0).Minutes[50].Volume, 50000.0f) << c.what;
    }
}

// Deal lists and snapshots of the right length with nonsense in them fail the handler and change neither
// the records in memory nor the deal file.
TEST_F(DataCenterTest, JunkDealsAndSnapshotsKeepWhatTheClientHolds) {
    ASSERT_TRUE(dc.OnStockNow(1000001, "000001", StockNowPayload(103100, 8.3f).Span()));
    ASSERT_TRUE(dc.OnDeals(1000001, "1000001", DealPayload({{93000, 8.0f, 500}, {100000, 8.1f, 600}}).Span()));
    const std::string cached = FileBytes(f.dir.File("data/deal/000001.dat"));
    // Two deals of 12 bytes each.
    ASSERT_EQ(cached.size(), 2 * 12u);
    // Each junk deal spoils a single field: a negative or non-finite price or volume, or a time
    // outside the trading day.
    const Deal junkDeals[] = {
        {100000, -8.1f, 600},      {100000, 8.1f, std::nanf("")}, {100000, INFINITY, 600},
        {100000, 8.1f, -1},        {250000, 8.1f, 600},          {85959, 8.1f, 600},
        {106000, 8.1f, 600},       {2100000, 8.1f, 600},         {-100000, 8.1f, 600},
    };
    for (const Deal& d : junkDeals) {
        EXPECT_FALSE(dc.OnDeals(1000001, "1000001", DealPayload({{93000, 8.0f, 500}, d}).Span())) << d.time;
        EXPECT_EQ(FileBytes(f.dir.File("data/deal/000001.dat")), cached) << d.time;
        EXPECT_EQ(dc.GetStock(1000001, 0).Deals.size(), 2u) << d.time;
        // The same deal inside a snapshot is left out of the list.
        ASSERT_TRUE(dc.OnStockNow(1000001, "000001", StockNowPayload(103100, 8.3f, {d}).Span()));
        EXPECT_EQ(dc.GetStock(1000001, 0).Deals.size(), 2u) << d.time;
    }
    // A count field larger than a day can hold.
    ByteBuilder many(4);
    many.I32(0, 1 << 30);
    EXPECT_TRUE(dc.OnDeals(1000001, "1000001", many.Span())) << "no whole record: an empty list";

    struct Case {
        const char* what;
        void (*spoil)(ByteBuilder& p);
    };
    const Case snapshots[] = {
        {"NaN last", [](ByteBuilder& p) { p.F32(64 + 10, std::nanf("")); }},
        {"negative high", [](ByteBuilder& p) { p.F32(64 + 18, -1.0f); }},
        {"infinite volume", [](ByteBuilder& p) { p.F32(64 + 30, INFINITY); }},
        {"time after the day", [](ByteBuilder& p) { p.I32(64 + 6, 235959); }},
        {"time that is no time", [](ByteBuilder& p) { p.I32(64 + 6, 109999); }},
    };
    for (const Case& c : snapshots) {
        ByteBuilder junk = StockNowPayload(103200, 9.9f);
        c.spoil(junk);
        EXPECT_FALSE(dc.OnStockNow(1000001, "000001", junk.Span())) << c.what;
        // The Last of 8.3 from the first snapshot in this test survives every junk snapshot.
        EXPECT_FLOAT_EQ(dc.GetStock(1000001, 0).Now.Last, 8.3f) << c.what;
        EXPECT_FLOAT_EQ(dc.AllStockNow()[1].Last, 8.3f) << c.what;
    }
    const float indexLast = dc.IndexSnapshot(1399001).Last;
    ByteBuilder index(60);
    // Only the open at offset 26 is NaN, which alone makes the index snapshot fail.
    index.I32(14, 103000).F32(18, 1010.0f).F32(22, 1000.0f).F32(26, std::nanf("")).F32(30, 1012.0f);
    EXPECT_FALSE(dc.OnIndexNow(1399001, "399001", index.Span()));
    EXPECT_FLOAT_EQ(dc.IndexSnapshot(1399001).Last, indexLast);
}

TEST_F(DataCenterTest, DealListKeepsNewerSnapshotDealsAtTheEnd) {
    // The snapshot deals 103050 and 1103100 are newer than the list's last deal, 103000, so they
    // are appended after it.
    dc.OnStockNow(1000001, "000001",
                  StockNowPayload(103100, 8.3f, {{103050, 8.2f, 100}, {1103100, 8.3f, 400}}).Span());
    ASSERT_TRUE(
        dc.OnDeals(1000001, "1000001",
                   DealPayload({{93000, 8.0f, 500}, {100000, 8.1f, 600}, {103000, 8.2f, 700}}).Span()));
    const TStockData s = dc.GetStock(1000001, 0);
    std::vector<int32_t> times;
    for (const TStockDeal& d : s.Deals) times.push_back(d.Time);
    EXPECT_EQ(times, (std::vector<int32_t>{93000, 100000, 103000, 103050, 1103100}));
    EXPECT_FLOAT_EQ(s.Now.LastVolume, 400);
    // The deal file holds all five merged deals, 12 bytes each, and arrival is reported with kind
    // 3.
    EXPECT_EQ(FileBytes(f.dir.File("data/deal/000001.dat")).size(), 5 * 12u);
    EXPECT_EQ(f.arrived.back(), (std::pair<int32_t, int32_t>{1000001, 3}));
}

TEST_F(DataCenterTest, OfflineReadersGetTheCachedMinutesAndDeals) {
    ByteBuilder p(2586);
    // Only the record is written; the 242 points stay zero.
    PutStockRecord(p, 0, 140000, 8.5f);
    dc.OnStockMinutes(1000001, "000001", p.Span());
    dc.OnDeals(1000001, "1000001", DealPayload({{93000, 8.0f, 500}}).Span());
    dc.Reload(); // records zeroed, files stay
    EXPECT_FLOAT_EQ(dc.GetStock(1000001, 0).Now.Last, 0) << "a reader copies; it reads no file";
    // Requesting minutes loads both cache files into the record, which is why removing the files
    // afterwards changes nothing.
    dc.RequestMinutes(1000001);
    // Read once when requested, then kept: the files may go.
    fs::remove(f.dir.File("data/min/000001.min"));
    fs::remove(f.dir.File("data/deal/000001.dat"));
    const TStockData s = dc.GetStock(1000001, 0);
    EXPECT_FLOAT_EQ(s.Now.Last, 8.5f);
    EXPECT_EQ(s.Deals.size(), 1u);
}

TEST_F(DataCenterTest, GridPagesApplyScaledPricesToKnownStocks) {
    // Page: market header, then 36-byte records: Code@0 Last@4 Open@6 High@8 Low@10 Bid1@12 Ask1@14 (u16),
    // Volume@16 Amount@20 LastVolume@24 Bid1Volume@28 Ask1Volume@32.
    ByteBuilder page(64 + 3 * 36);
    page.F32(4, 3011.0f);
    const int32_t codes[] = {600000, 1200002, 600001};
    for (int i = 0; i < 3; ++i) {
        const std::size_t at = 64 + i * 36;
        // Prices are u16: 1234 is 12.34 for an A share and 1.234 for the B share 1200002. The
        // unknown 600001 is skipped.
        page.I32(at, codes[i]).U16(at + 4, 1234).U16(at + 6, 1200).U16(at + 8, 1250).U16(at + 10, 1190);
        page.U16(at + 12, 1233).U16(at + 14, 1235).F32(at + 16, 5e5f).F32(at + 20, 6e6f).F32(at + 24, 700);
        page.F32(at + 28, 800).F32(at + 32, 900);
    }
    const std::vector<uint8_t> zip = MakeZip({{"grddata0.dat", page.Str()}});
    ASSERT_TRUE(dc.OnGridPage("grddata0.zip", zip));
    EXPECT_FLOAT_EQ(dc.AllStockNow()[0].Last, 12.34f);
    EXPECT_FLOAT_EQ(dc.AllStockNow()[0].Ask1Price, 12.35f);
    EXPECT_FLOAT_EQ(dc.AllStockNow()[2].Last, 1.234f); // B share: three decimals
    EXPECT_FLOAT_EQ(dc.AllStockNow()[2].Ask1Volume, 900);
    EXPECT_FLOAT_EQ(dc.AllIndexNow()[0].Last, 3011.0f);
    EXPECT_TRUE(fs::exists(f.dir.File("data/now/grddata0.zip")));
    // A grid page reports arrival as (0, 6), with no code.
    EXPECT_EQ(f.arrived.back(), (std::pair<int32_t, int32_t>{0, 6}));

    // An archive that does not open, or lacks its entry, fails and changes nothing.
    page.U16(64 + 4, 999);
    EXPECT_FALSE(dc.OnGridPage("grddata0.zip", MakeZip({{"grddata1.dat", page.Str()}})));
    const std::vector<uint8_t> junk(100, 7);
    EXPECT_FALSE(dc.OnGridPage("grddata0.zip", junk));
    EXPECT_FALSE(dc.OnGridPage("grddata0.zip", MakeZip({{"grddata0.dat", "short"}})));
    EXPECT_FLOAT_EQ(dc.AllStockNow()[0].Last, 12.34f);
    // The archive kept is the last good one.
    EXPECT_EQ(FileBytes(f.dir.File("data/now/grddata0.zip")), std::string(zip.begin(), zip.end()));
    // A failed page that was never stored leaves no archive behind.
    EXPECT_FALSE(dc.OnGridPage("grddata1.zip", junk));
    EXPECT_FALSE(fs::exists(f.dir.File("data/now/grddata1.zip")));
    EXPECT_FALSE(dc.OnIndexGrid("grd_idx.zip", junk));
    EXPECT_FALSE(dc.OnIndexGrid("grd_idx.zip", MakeZip({{"grd_idx.dat", "short"}})));
    EXPECT_FALSE(fs::exists(f.dir.File("data/now/grd_idx.zip")));
}

TEST_F(DataCenterTest, IndexGridFillsRowsInOrder) {
    // 42-byte records: PrevClose Last Open High Low Volume Amount BidVolume AskVolume (f32),
    // Rising@36 Flat@38 Falling@40.
    ByteBuilder grid(2 * 42);
    // Fields are 4 bytes in the listed order, so Last is at 4 and Amount, the seventh, at 24.
    // Record 1 has Last 101 + 1 = 102, and row 2 receives nothing.
    for (int i = 0; i < 2; ++i)
        grid.F32(i * 42, 100.0f)
            .F32(i * 42 + 4, 101.0f + i)
            .F32(i * 42 + 24, 7e8f)
            .U16(i * 42 + 36, 11)
            .U16(i * 42 + 38, 22)
            .U16(i * 42 + 40, 33);
    ASSERT_TRUE(dc.OnIndexGrid("grd_idx.zip", MakeZip({{"grd_idx.dat", grid.Str()}})));
    EXPECT_FLOAT_EQ(dc.AllIndexNow()[1].Last, 102.0f);
    EXPECT_EQ(+dc.AllIndexNow()[1].FlatCount, 22);
    EXPECT_EQ(+dc.AllIndexNow()[1].FallingCount, 33);
    EXPECT_FLOAT_EQ(dc.AllIndexNow()[1].Amount, 7e8f);
    EXPECT_FLOAT_EQ(dc.AllIndexNow()[2].Last, 0.0f);
    EXPECT_TRUE(fs::exists(f.dir.File("data/now/grd_idx.zip")));
}

TEST_F(DataCenterTest, RankingsTakeNamesAndPreviousClosesFromTheRecords) {
    // 4 blocks x 12 lists x 124 bytes: title[20], value[4], 10 entries of (code i32, price u16, value f32).
    ByteBuilder wire(5952);
    wire.Bytes(0, "TOP").Bytes(20, "ab");
    wire.I32(24, 600000).U16(28, 1050).F32(30, 5.5f);         // block 0, list 0, entry 0
    wire.I32(34, 123456).U16(38, 999);                        // unknown code: entry stays zero
    wire.I32(1488 * 1 + 24, 696);                             // a Shanghai B block: 696 is the bond
    wire.I32(1488 * 3 + 24, 200002).U16(1488 * 3 + 28, 3100); // Shenzhen B: /1000
    // A block is read through GetRankings("81"), "82" and "84"; the entries show these give blocks
    // 0, 1 and 3. "85" leaves the block passed in untouched.
    ASSERT_TRUE(dc.OnRankings("chart", MakeZip({{"sortdata.dat", wire.Str()}})));
    TSortDataBlock block{};
    dc.SetOnline(true);
    dc.GetRankings("81", block);
    EXPECT_STREQ(block.Lists[0].Title, "TOP");
    EXPECT_EQ(+block.Lists[0].Entries[0].Code, 600000);
    EXPECT_STREQ(block.Lists[0].Entries[0].Name, "PFYH");
    // Price 1050 becomes 10.50, while name and previous close come from the 600000 record.
    EXPECT_FLOAT_EQ(block.Lists[0].Entries[0].Price, 10.5f);
    EXPECT_FLOAT_EQ(block.Lists[0].Entries[0].PrevClose, 10.0f);
    EXPECT_FLOAT_EQ(block.Lists[0].Entries[0].Value, 5.5f);
    EXPECT_EQ(+block.Lists[0].Entries[1].Code, 0);
    dc.GetRankings("82", block);
    EXPECT_EQ(+block.Lists[0].Entries[0].Code, 696);
    dc.GetRankings("84", block);
    EXPECT_EQ(+block.Lists[0].Entries[0].Code, 1200002);
    EXPECT_FLOAT_EQ(block.Lists[0].Entries[0].Price, 3.1f);
    EXPECT_EQ(FileBytes(f.dir.File("data/now/sortdata.dat")).size(), 13152u);

    const TSortDataBlock before = block;
    dc.GetRankings("85", block);
    EXPECT_EQ(std::memcmp(&before, &block, sizeof block), 0);

    // Offline, the rankings come from the file.
    dc.SetOnline(false);
    // Offline, RequestRankings reads data/now/sortdata.dat, and the code 1000001 at offset 24
    // shows up as the first entry. An archive without sortdata.dat fails.
    dc.Reload();
    ByteBuilder stored(13152);
    stored.I32(24, 1000001);
    f.dir.Write("data/now/sortdata.dat", stored.Str());
    dc.RequestRankings();
    dc.GetRankings("81", block);
    EXPECT_EQ(+block.Lists[0].Entries[0].Code, 1000001);
    EXPECT_FALSE(dc.OnRankings("chart", MakeZip({{"other.dat", wire.Str()}})));
}

TEST_F(DataCenterTest, GridCycleWalksIndexGridThenEveryPage) {
    // 5 stocks: the index grid, then one page, then back.
    std::vector<int32_t> pages;
    // With five stocks there is one page, so the cycle alternates between the index grid (0) and
    // page 1.
    for (int i = 0; i < 4; ++i) {
        pages.push_back(dc.GridPage());
        dc.RequestGridPage();
    }
    EXPECT_EQ(pages, (std::vector<int32_t>{0, 1, 0, 1}));
    struct Case {
        int32_t tab;
        int32_t page;
    };
    // Each case pairs a tab with the page that GridPage then reports.
    for (Case c : {Case{0, 0}, Case{2, 5}, Case{3, 5}, Case{5, 1}, Case{7, 1}}) {
        dc.SetGridPage(c.tab);
        EXPECT_EQ(dc.GridPage(), c.page) << c.tab;
    }
}

TEST_F(DataCenterTest, NavigationListWrapsAtBothEnds) {
    dc.SetCurrent(1000001);
    // Current 1000001 gives the Shenzhen A rows in table order. Prev from position 0 wraps to the
    // last entry, and Next wraps back to the first.
    EXPECT_EQ(dc.GetNavList(), (std::vector<int32_t>{1000001, 1000696}));
    EXPECT_EQ(dc.NavPos(), 0);
    EXPECT_EQ(dc.Prev(), 1000696);
    EXPECT_EQ(dc.Next(), 1000001);
    dc.SetCurrent(999901);
    EXPECT_EQ(dc.GetNavList().size(), 39u);
    EXPECT_EQ(dc.Prev(), dc.GetNavList().back());

    dc.SetMarkedDate(20240101);
    // An empty list returns 0, keeps the previous 39-entry list and clears the marked date.
    EXPECT_EQ(dc.SetNavList({}, 0), 0);
    EXPECT_EQ(dc.GetNavList().size(), 39u);
    EXPECT_EQ(dc.MarkedDate(), 0);
    EXPECT_EQ(dc.SetNavList({600000, 1000001, 696}, 696), 696);
    EXPECT_EQ(dc.Next(), 600000);
    // When the current code, 5, is not in the list, the first entry, 600000, becomes current.
    EXPECT_EQ(dc.SetNavList({600000, 1000001}, 5), 600000);
    EXPECT_EQ(dc.Next(), 1000001);
    EXPECT_EQ(dc.Next(), 600000);
}

TEST_F(DataCenterTest, GridDataRowsFollowTheList) {
    // A list holding an index code gives rows for all 39 indices.
    dc.SetGridList({999901});
    TGridRows grid = dc.GetGridData();
    ASSERT_EQ(grid.size(), 39u);
    EXPECT_TRUE(grid[0].Index);
    dc.SetGridList({1000001, 600001, 600000});
    grid = dc.GetGridData();
    ASSERT_EQ(grid.size(), 3u);
    EXPECT_FALSE(grid[0].Index);
    EXPECT_EQ(grid[0].CodeText(), "000001");
    // The unknown 600001 keeps its place as an empty row, so the rows line up with the list.
    EXPECT_EQ(grid[1].CodeText(), "");
    EXPECT_TRUE(grid[1].Empty());
    EXPECT_EQ(grid[2].CodeText(), "600000");
    dc.SetGridKind(10);
    EXPECT_EQ(dc.GridList(), (std::vector<int32_t>{600000}));
    dc.SetGridList({});
    grid = dc.GetGridData();
    EXPECT_TRUE(grid.empty());
}

TEST_F(DataCenterTest, SaveNowAndClearLocalNow) {
    dc.OnStockNow(600000, "600000", StockNowPayload(103100, 10.5f).Span());
    dc.SaveNow();
    // One 128-byte stock record per table row and one 54-byte record per index.
    EXPECT_EQ(FileBytes(f.dir.File("data/now/allstock.dat")).size(), kStocks.size() * 128);
    EXPECT_EQ(FileBytes(f.dir.File("data/now/allindex.dat")).size(), 39 * 54u);
    dc.ClearLocalNow();
    EXPECT_FALSE(fs::exists(f.dir.File("data/now/allstock.dat")));
    EXPECT_EQ(dc.Stocks()[0].LastTime, 0);
}

TEST_F(DataCenterTest, DayHistoryGetsTodaysBarFromTheSnapshot) {
    // Day file: 20-byte records (stamp, open/high/low/close u16 x100, amount u32, volume u32).
    ByteBuilder day(2 * 20);
    day.I32(0, 20240313).U16(4, 990).U16(6, 1010).U16(8, 980).U16(10, 1000);
    day.I32(20, 20240314).U16(24, 1000).U16(26, 1020).U16(28, 990).U16(30, 1000);
    f.dir.Write("data/his/600000.day", day.Str());
    // Online, the snapshot adds today's bar to the two stored days. GetStock with 1 returns that
    // history, while with 0 its Count() is 0.
    dc.SetOnline(true);
    dc.OnStockNow(600000, "600000", StockNowPayload(103100, 10.5f).Span());
    const TStockData s = dc.GetStock(600000, 1);
    ASSERT_EQ(s.History.Count(), 3u);
    EXPECT_EQ(s.History.Dates[2], 20240315u);
    EXPECT_FLOAT_EQ(s.History.Close[2], 10.5f);
    EXPECT_EQ(dc.GetStock(600000, 0).History.Count(), 0u);
}

// Readers that keep their copies ask for a security's generation: every write to its records or history
// moves it, a write to another security does not, a change of them all moves every one, reading moves none.
TEST_F(DataCenterTest, GenerationMovesWithEachWriteToTheSecurity) {
    ByteBuilder minutes(2586);
    PutStockRecord(minutes, 0, 140000, 8.5f);
    for (int i = 0; i < 242; ++i)
        minutes.U16(166 + i * 10, static_cast<uint16_t>(800 + i)).F32(172 + i * 10, 1000.0f * i);
    ByteBuilder index(60);
    index.I32(14, 103000).F32(18, 1010.0f).F32(22, 1000.0f).F32(26, 1001.0f).F32(30, 1012.0f);
    index.F32(34, 999.0f).F32(38, 5e9f).F32(42, 4e7f);
    ByteBuilder page(64 + 36);
    page.I32(64, 1000001).U16(64 + 4, 812).U16(64 + 6, 800).U16(64 + 8, 820).U16(64 + 10, 790);
    ByteBuilder day(20);
    day.I32(0, 20240314).U16(4, 800).U16(6, 820).U16(8, 790).U16(10, 810);
    // An index the market header of snapshots and pages does not carry.
    const int32_t otherIndex = dc.IndexTable().EntryAt(1).Code;
    ASSERT_NE(otherIndex, 0);
    struct Case {
        const char* what;
        std::function<bool(TDataCenter&)> write;
        std::vector<int32_t> moved;
        std::vector<int32_t> kept;
    };
    const std::vector<Case> cases = {
        {"snapshot",
         [](TDataCenter& d) { return d.OnStockNow(1000001, "000001", StockNowPayload(103100, 8.3f).Span()); },
         {1000001},
         {600000, otherIndex}},
        {"minutes",
         [&](TDataCenter& d) { return d.OnStockMinutes(1000001, "000001", minutes.Span()); },
         {1000001},
         {600000, 1399001}},
        {"deals",
         [](TDataCenter& d) {
             return d.OnDeals(1000001, "1000001", DealPayload({{93000, 8.1f, 100}}).Span());
         },
         {1000001},
         {600000, 1399001}},
        {"index snapshot",
         [&](TDataCenter& d) { return d.OnIndexNow(1399001, "399001", index.Span()); },
         {1399001},
         {600000, 1000001, 999901}},
        {"grid page",
         [&](TDataCenter& d) {
             return d.OnGridPage("grddata0.zip", MakeZip({{"grddata0.dat", page.Str()}}));
         },
         {1000001},
         {600000, 1200002, otherIndex}},
        {"history",
         [&](TDataCenter& d) { return d.OnHistory(1000001, "N000001", day.Span()); },
         {1000001},
         {600000, 1399001}},
        {"rejected snapshot",
         [](TDataCenter& d) {
             // The negative Last makes the snapshot fail; negating the result lets the case pass
             // only when it was rejected.
             return !d.OnStockNow(1000001, "000001", StockNowPayload(103100, -8.3f).Span());
         },
         {},
         {1000001, 600000}},
        {"reading",
         [](TDataCenter& d) {
             return d.GetStock(1000001, 1).Code == 1000001 && d.GetIndex(1399001, 1).Code == 1399001;
         },
         {},
         {1000001, 1399001}},
        {"history cache cleared",
         [](TDataCenter& d) {
             d.ClearHistoryCache();
             return true;
         },
         {600000, 1000001, 1399001, 4242},
         {}},
        {"day files cleared",
         [](TDataCenter& d) {
             d.ClearLocalNow();
             return true;
         },
         {600000, 1000001, 1399001},
         {}},
        {"reloaded",
         [](TDataCenter& d) {
             d.Reload();
             return true;
         },
         {600000, 1000001, 1399001},
         {}},
    };
    for (const Case& c : cases) {
        std::map<int32_t, uint64_t> before;
        // Generations are read for both lists before the write, so each is compared with its own
        // earlier value.
        for (const auto* codes : {&c.moved, &c.kept})
            for (int32_t code : *codes) before[code] = dc.Generation(code);
        ASSERT_TRUE(c.write(dc)) << c.what;
        for (int32_t code : c.moved) EXPECT_NE(dc.Generation(code), before[code]) << c.what << " " << code;
        for (int32_t code : c.kept) EXPECT_EQ(dc.Generation(code), before[code]) << c.what << " " << code;
    }
}

} // namespace
} // namespace sorvik
