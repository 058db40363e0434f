/*
 * Exercises THistoryDataCenter against files written into a fresh temporary folder. Binary day and
 * minute records are read into THistoryData series with per-code price scaling. Series are cached
 * per code and storage kind, with the oldest entry dropped when the cache is full. Downloaded day
 * records are merged into the day file, today's bars are built from live minute points of a stock
 * or index, and the quan event file is parsed. Records are laid down byte by byte with ByteBuilder
 * at their on-disk offsets, so each expectation follows from those bytes. Each fixture test has
 * its own center, so the order of Get, Reload and file rewrites within a test decides what the
 * cache holds.
 */
#include "datacenter/HistoryDataCenter.h"
#include "platform/FileUtil.h"
#include "support/ByteBuilder.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace sorvik {
namespace {

using test::ByteBuilder;

std::string FileText(const std::string& path) {
    // Opened in binary so the record bytes come back unchanged; the whole file is returned as one
    // string for byte comparisons and size checks.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A 20-byte stock record at position k: stamp, u16 open/high/low/close, u32 amount at 12, u32 volume at 16.
void StockRecord(ByteBuilder& b, std::size_t k, int32_t stamp, uint16_t open, uint16_t high, uint16_t low,
                 uint16_t close, uint32_t amount, uint32_t volume) {
    // Record k starts at k * 20, so several calls lay records end to end in one builder. Amount
    // and volume go through I32 with a cast; for the small values used here the bytes are those of
    // the unsigned number.
    std::size_t at = k * 20;
    b.I32(at, stamp).U16(at + 4, open).U16(at + 6, high).U16(at + 8, low).U16(at + 10, close);
    b.I32(at + 12, static_cast<int32_t>(amount)).I32(at + 16, static_cast<int32_t>(volume));
}

// A 28-byte index record: stamp, u32 open/high/low/close x 100, amount at 20, volume at 24.
void IndexRecord(ByteBuilder& b, std::size_t k, int32_t stamp, uint32_t close, uint32_t amount,
                 uint32_t volume) {
    std::size_t at = k * 28;
    // Open, high and low are fixed at 150000, 152000 and 149000, which the index test expects back
    // as 1500, 1520 and 1490, so index prices are read divided by 100.
    b.I32(at, stamp).I32(at + 4, 150000).I32(at + 8, 152000).I32(at + 12, 149000);
    b.I32(at + 16, static_cast<int32_t>(close)).I32(at + 20, static_cast<int32_t>(amount));
    b.I32(at + 24, static_cast<int32_t>(volume));
}

class HistoryTest : public ::testing::Test {
protected:
    test::TempDir dir;
    // Declared after dir so the folder exists before the center is built on its path; members are
    // constructed in declaration order.
    THistoryDataCenter center{dir.Path().string()};
};

TEST_F(HistoryTest, StockDayRecordsBecomeSeriesWithTheCodesScale) {
    struct Case {
        int32_t code;
        const char* file;
        float divisor;
    };
    // Each case names the code, the file its day records are read from and the price divisor.
    // Codes from 1000000 up drop their leading 1 in the file name, so 1200001 reads 200001.day.
    // Codes 900001-900999 and 1200001-1209999 scale by 1000, while 600000, 1210000 and 1000001
    // scale by 100.
    const Case cases[] = {
        {600000, "data/his/600000.day", 100},   {900001, "data/his/900001.day", 1000},
        {900999, "data/his/900999.day", 1000},  {1200001, "data/his/200001.day", 1000},
        {1209999, "data/his/209999.day", 1000}, {1210000, "data/his/210000.day", 100},
        {1000001, "data/his/000001.day", 100},
    };
    for (const Case& c : cases) {
        ByteBuilder b;
        StockRecord(b, 0, 20040105, 1234, 1300, 1200, 1250, 56789, 4321);
        // A close of 65535 checks that the u16 field is read unsigned: 65535 / 100 gives 655.35,
        // not a negative price.
        StockRecord(b, 1, 20040106, 1250, 1350, 1240, 65535, 1, 2);
        // Two records take 40 bytes; growing to 50 leaves a ten-byte tail that must not count as a
        // third record.
        b.Resize(50); // half a third record
        dir.Write(c.file, b.Str());
        THistoryData h = center.Get(c.code, hpDay);
        ASSERT_EQ(h.Count(), 2u) << c.code;
        EXPECT_EQ(h.Dates[0], 20040105u);
        EXPECT_FLOAT_EQ(h.Open[0], 1234 / c.divisor) << c.code;
        EXPECT_FLOAT_EQ(h.High[0], 1300 / c.divisor);
        EXPECT_FLOAT_EQ(h.Low[0], 1200 / c.divisor);
        EXPECT_FLOAT_EQ(h.Close[1], 65535 / c.divisor);
        EXPECT_FLOAT_EQ(h.Volume[0], 4321);   // lots
        EXPECT_FLOAT_EQ(h.Amount[0], 567890); // thousands of yuan x 10
    }
}

TEST_F(HistoryTest, IndexRecordsAreTwentyEightBytes) {
    ByteBuilder b;
    IndexRecord(b, 0, 4150935, 151234, 3000000, 7000000);
    IndexRecord(b, 1, 4150940, 151300, 123456789, 987654);
    dir.Write("data/his/min/399001.dat", b.Str());
    dir.Write("data/his/999901.day", b.Str().substr(0, 28));
    // Code 1399001 at fifteen minutes reads min/399001.dat, with the leading 1 dropped as in the
    // day file names.
    THistoryData h = center.Get(1399001, hpMin15);
    ASSERT_EQ(h.Count(), 2u);
    EXPECT_EQ(h.Dates[1], 4150940u);
    // Open 150000 / 100 = 1500 and close 151300 / 100 = 1513, while amount and volume are taken
    // unscaled.
    EXPECT_FLOAT_EQ(h.Open[1], 1500.0f);
    EXPECT_FLOAT_EQ(h.High[1], 1520.0f);
    EXPECT_FLOAT_EQ(h.Low[1], 1490.0f);
    EXPECT_FLOAT_EQ(h.Close[1], 1513.0f);
    EXPECT_FLOAT_EQ(h.Amount[1], 123456789.0f); // as it is
    EXPECT_FLOAT_EQ(h.Volume[1], 987654.0f);
    // The day file of code 999901 holds exactly one 28-byte record and yields one bar.
    EXPECT_EQ(center.Get(999901, hpDay).Count(), 1u);
}

TEST_F(HistoryTest, FirstRecordMarkerTellsHowFarBackTheServerGoes) {
    struct Case {
        int32_t firstStamp;
        bool complete;
        int32_t nextYear;
        uint32_t firstDate;
    };
    // A nine-digit first stamp carries a marker digit in front of the date. A marker of 1 marks
    // the history complete with NextYear 0, and 2 gives the year before the date (1999 -> 1998). A
    // marker of 3 gives NextYear 0 but not complete, and an unmarked stamp gives the year of its
    // own date (2003).
    const Case cases[] = {
        {119990104, true, 0, 19990104},
        {20030102, false, 2003, 20030102},
        {219990104, false, 1998, 19990104},
        {319990104, false, 0, 19990104},
    };
    // Each case uses a new code, so Get reads its own file instead of a series cached in the case
    // before.
    int32_t code = 600000;
    for (const Case& c : cases) {
        ByteBuilder b;
        StockRecord(b, 0, c.firstStamp, 100, 100, 100, 100, 1, 1);
        StockRecord(b, 1, 120040105, 100, 100, 100, 100, 1, 1); // only the first record's marker counts
        dir.Write("data/his/" + DisplayCode(code) + ".day", b.Str());
        // Fetched as a month series, yet the entry is found under the day period: day, week and
        // month share one entry of storage kind 1.
        THistoryData h = center.Get(code, hpMonth);
        ASSERT_EQ(h.Count(), 2u);
        EXPECT_EQ(h.Dates[0], c.firstDate);
        // The second record's marker is stripped from its date all the same, so it reads 20040105.
        EXPECT_EQ(h.Dates[1], 20040105u);
        THistoryDataInMemory entry = center.Entry(code, hpDay);
        EXPECT_EQ(entry.Code, code);
        EXPECT_EQ(entry.StorageKind, 1);
        EXPECT_EQ(entry.Complete != 0, c.complete) << c.firstStamp;
        EXPECT_EQ(entry.NextYear, c.nextYear) << c.firstStamp;
        ++code;
    }
    // A five-minute file has no marker.
    ByteBuilder five;
    StockRecord(five, 0, 4150935, 100, 100, 100, 100, 1, 1);
    dir.Write("data/his/min/600000.dat", five.Str());
    // Loaded as five minutes and looked up as sixty: these minute periods share the entry of
    // storage kind 4, and its unmarked stamp 4150935 sets no NextYear.
    center.Get(600000, hpMin5);
    EXPECT_EQ(center.Entry(600000, hpMin60).NextYear, 0);
    EXPECT_EQ(center.Entry(600000, hpMin60).StorageKind, 4);
}

TEST_F(HistoryTest, MissingFilesAreEmptyHistories) {
    // A missing file gives an empty series but still creates a cache entry, which is why two
    // entries are counted below.
    EXPECT_EQ(center.Get(600000, hpDay).Count(), 0u);
    EXPECT_EQ(center.Get(999901, hpMin5).Count(), 0u);
    // The week lookup finds the entry created by the day Get above, with Code filled in and
    // Complete and NextYear left at 0.
    THistoryDataInMemory entry = center.Entry(600000, hpWeek);
    EXPECT_EQ(entry.Code, 600000);
    EXPECT_EQ(entry.Complete, 0);
    EXPECT_EQ(entry.NextYear, 0);
    // Period 0 stores nothing and caches nothing.
    EXPECT_EQ(center.Get(600000, hpNone).Count(), 0u);
    // Entry returns Code 0 when no entry matches.
    EXPECT_EQ(center.Entry(600000, hpNone).Code, 0);
    EXPECT_EQ(center.CachedCount(), 2u);
}

TEST_F(HistoryTest, CacheServesDayPeriodsFromOneEntryUntilReloaded) {
    ByteBuilder three, one;
    for (std::size_t k = 0; k < 3; ++k)
        StockRecord(three, k, 20040105 + static_cast<int32_t>(k), 1, 1, 1, 1, 1, 1);
    StockRecord(one, 0, 20040105, 1, 1, 1, 1, 1, 1);
    dir.Write("data/his/600000.day", three.Str());
    ASSERT_EQ(center.Get(600000, hpDay).Count(), 3u);

    dir.Write("data/his/600000.day", one.Str());
    // The file now holds one record, yet the count stays 3 because the week period is served from
    // the day entry loaded above.
    EXPECT_EQ(center.Get(600000, hpWeek).Count(), 3u); // the cached series, the file is not read again
    EXPECT_EQ(center.Get(600000, hpMin5).Count(), 0u); // five-minute bars are another entry
    EXPECT_EQ(center.CachedCount(), 2u);

    center.Reload(600001, 1); // not cached: nothing happens
    EXPECT_EQ(center.CachedCount(), 2u);
    EXPECT_EQ(center.Entry(600001, hpDay).Code, 0);
    // The second argument picks the storage kind. A value of 4 reloads only the five-minute entry,
    // so the day series keeps its 3 cached records, while 1 rereads the day file and drops to its
    // single record.
    center.Reload(600000, 4);
    EXPECT_EQ(center.Get(600000, hpDay).Count(), 3u);
    center.Reload(600000, 1);
    EXPECT_EQ(center.Get(600000, hpMonth).Count(), 1u);

    // Into a series the caller keeps: every array takes the cached length.
    THistoryData kept;
    // Starts at ten bars, so the checks show the arrays are cut to the cached length, not only
    // written over.
    kept.Resize(10);
    center.Get(600000, hpDay, kept);
    EXPECT_EQ(kept.Count(), 1u);
    EXPECT_EQ(kept.Amount.size(), 1u);
    // With period hpNone the kept series is emptied rather than left with its earlier bar.
    center.Get(600000, hpNone, kept);
    EXPECT_EQ(kept.Close.size(), 0u);

    center.Clear();
    EXPECT_EQ(center.CachedCount(), 0u);
    EXPECT_EQ(center.Entry(600000, hpDay).Code, 0);
}

TEST_F(HistoryTest, FullCacheDropsItsOldestEntry) {
    ByteBuilder one;
    StockRecord(one, 0, 20040105, 1, 1, 1, 1, 1, 1);
    dir.Write("data/his/600000.day", one.Str());
    // Codes 600000 to 600098 make 99 entries, oldest first; only 600000 has a file, and the others
    // cache empty series.
    for (int32_t code = 600000; code < 600099; ++code) center.Get(code, hpDay);
    // NextYear 2004 comes from the unmarked first date 20040105.
    EXPECT_EQ(center.Entry(600000, hpDay).NextYear, 2004);
    // The 100th entry takes the place of the oldest; nothing of the old one may show through.
    EXPECT_EQ(center.Get(600099, hpDay).Count(), 0u);
    EXPECT_EQ(center.CachedCount(), 99u);
    // 600000, the oldest, is gone, and 600001 is now the oldest.
    EXPECT_EQ(center.Entry(600000, hpDay).Code, 0);
    EXPECT_EQ(center.Entry(600001, hpDay).Code, 600001);
    THistoryDataInMemory newest = center.Entry(600099, hpDay);
    EXPECT_EQ(newest.Code, 600099);
    // NextYear 0 and an empty history show that none of the dropped entry's values (2004, one bar)
    // carried over into the new entry.
    EXPECT_EQ(newest.NextYear, 0);
    EXPECT_EQ(newest.History.Count(), 0u);

    // The dropped entry comes back from disk.
    dir.Write("data/his/600000.day", "");
    // Reading 600000 again evicts 600001, now the oldest, and picks up the emptied file rather
    // than the one record cached before.
    EXPECT_EQ(center.Get(600000, hpDay).Count(), 0u);
    EXPECT_EQ(center.Entry(600001, hpDay).Code, 0);
}

TEST_F(HistoryTest, UnreadableFileRaisesAndLeavesTheCacheAlone) {
    ByteBuilder one;
    StockRecord(one, 0, 20040105, 1, 1, 1, 1, 1, 1);
    dir.Write("data/his/600000.day", one.Str());
    center.Get(600000, hpDay);
    fs::remove(dir.File("data/his/600000.day"));
    // Replacing the file by a folder of the same name makes the read fail while the path still
    // exists.
    fs::create_directories(dir.File("data/his/600000.day")); // a folder cannot be read as a file
    fs::create_directories(dir.File("data/his/min/600001.dat"));

    // A failed reload throws TFileError and keeps the day series cached before, one bar.
    EXPECT_THROW(center.Reload(600000, 1), TFileError);
    EXPECT_EQ(center.Get(600000, hpDay).Count(), 1u);
    // A failed first read throws without leaving an entry, so the count stays at one.
    EXPECT_THROW(center.Get(600001, hpMin5), TFileError);
    EXPECT_EQ(center.Entry(600001, hpMin5).Code, 0);
    EXPECT_EQ(center.CachedCount(), 1u);
    // Merging into a path that is a folder throws as well.
    EXPECT_THROW(center.MergeDayRecords(600000, one.Span()), TFileError);
}

// Reads back the stamps (with markers) and the close of every record of a stock day file.
std::vector<std::pair<int32_t, uint16_t>> DayFileRecords(const std::string& path, std::size_t size) {
    std::string bytes = FileText(path);
    std::vector<std::pair<int32_t, uint16_t>> out;
    // Reads whole records only, each of the given size; a trailing partial record is skipped. The
    // stamp at offset 0 keeps any marker digit, and the close is the u16 at offset 10.
    for (std::size_t at = 0; at + size <= bytes.size(); at += size) {
        int32_t stamp;
        uint16_t close;
        std::memcpy(&stamp, bytes.data() + at, 4);
        std::memcpy(&close, bytes.data() + at + 10, 2);
        out.emplace_back(stamp, close);
    }
    return out;
}

TEST_F(HistoryTest, MergePutsTheLongerPastFirstAndAddsOnlyLaterDays) {
    // Records of the old file close at 1, downloaded ones at 2; the result lists (stamp, close).
    using Records = std::vector<std::pair<int32_t, uint16_t>>;
    struct Case {
        const char* what;
        std::vector<int32_t> old, fresh;
        Records result;
    };
    // When the old file starts before the download, its records stay and only downloaded days
    // after its last day are appended. When the download starts on the same day or earlier, its
    // records come first and only old records after its last day follow. A marker moves with the
    // record that carries it, so the old 120040105 marker is lost when that record is replaced.
    const Case cases[] = {
        {"no file yet", {}, {20040105, 20040106}, {{20040105, 2}, {20040106, 2}}},
        {"recent days after a file ending three days ago",
         {20040101, 20040102, 20040105, 20040106, 20040107},
         {20040105, 20040106, 20040107, 20040108, 20040109, 20040112},
         {{20040101, 1},
          {20040102, 1},
          {20040105, 1},
          {20040106, 1},
          {20040107, 1},
          {20040108, 2},
          {20040109, 2},
          {20040112, 2}}},
        {"an earlier year goes in front and takes over the marker",
         {20040105, 20040106},
         {220030102, 20031230, 20031231},
         {{220030102, 2}, {20031230, 2}, {20031231, 2}, {20040105, 1}, {20040106, 1}}},
        {"a download reaching further back replaces the overlap",
         {120040105, 20040106, 20040107, 20040108},
         {20031231, 20040105, 20040106},
         {{20031231, 2}, {20040105, 2}, {20040106, 2}, {20040107, 1}, {20040108, 1}}},
        {"same first day: the download wins",
         {20040105, 20040106},
         {120040105},
         {{120040105, 2}, {20040106, 1}}},
        {"nothing newer in the download",
         {20040105, 20040106},
         {20040106, 20040106},
         {{20040105, 1}, {20040106, 1}}},
    };
    for (const Case& c : cases) {
        // All cases share code 600000, so the file is removed first; the no-file case then merges
        // into nothing.
        fs::remove(dir.File("data/his/600000.day"));
        if (!c.old.empty()) {
            ByteBuilder old;
            for (std::size_t k = 0; k < c.old.size(); ++k) StockRecord(old, k, c.old[k], 1, 1, 1, 1, 1, 1);
            dir.Write("data/his/600000.day", old.Str());
        }
        ByteBuilder fresh;
        for (std::size_t k = 0; k < c.fresh.size(); ++k) StockRecord(fresh, k, c.fresh[k], 2, 2, 2, 2, 2, 2);
        // Seven extra bytes form a partial record that must not reach the file; the size check
        // below confirms no stray bytes are written.
        fresh.Resize(fresh.Size() + 7); // a partial record is dropped
        center.MergeDayRecords(600000, fresh.Span());
        EXPECT_EQ(DayFileRecords(dir.File("data/his/600000.day"), 20), c.result) << c.what;
        EXPECT_EQ(FileText(dir.File("data/his/600000.day")).size(), c.result.size() * 20) << c.what;
    }
}

TEST_F(HistoryTest, MergeOfIndexRecordsAndOfNothing) {
    ByteBuilder old, fresh;
    IndexRecord(old, 0, 20040105, 150000, 1, 1);
    IndexRecord(old, 1, 20040106, 150100, 1, 1);
    IndexRecord(fresh, 0, 20040106, 160000, 2, 2);
    IndexRecord(fresh, 1, 20040107, 160100, 2, 2);
    dir.Write("data/his/999901.day", old.Str());
    // Code 999901 merges 28-byte index records. The old file starts first, so its 20040106 bar
    // (close 150100) stays and only the downloaded 20040107 is appended.
    center.MergeDayRecords(999901, fresh.Span());
    ByteBuilder expected;
    IndexRecord(expected, 0, 20040105, 150000, 1, 1);
    IndexRecord(expected, 1, 20040106, 150100, 1, 1);
    IndexRecord(expected, 2, 20040107, 160100, 2, 2);
    EXPECT_EQ(FileText(dir.File("data/his/999901.day")), expected.Str());

    // Nothing to merge: no file is created, none is changed.
    center.MergeDayRecords(600000, fresh.Span(19));
    EXPECT_FALSE(fs::exists(dir.File("data/his/600000.day")));
    // An empty span leaves the existing file byte for byte as it was.
    center.MergeDayRecords(999901, {});
    EXPECT_EQ(FileText(dir.File("data/his/999901.day")), expected.Str());
}

TEST_F(HistoryTest, MergeCutOffHalfWayLeavesTheOldDayFileWhole) {
    ByteBuilder old, fresh;
    // Old days run from 20040101 to 20040130 and the download from 20040120 to 20040179. The old
    // file starts first, so the 49 downloaded days after 20040130 are appended, giving 79 records
    // of 20 bytes, 1580 in all.
    for (std::size_t k = 0; k < 30; ++k)
        StockRecord(old, k, 20040101 + static_cast<int32_t>(k), 1, 1, 1, 1, 1, 1);
    for (std::size_t k = 0; k < 60; ++k)
        StockRecord(fresh, k, 20040120 + static_cast<int32_t>(k), 2, 2, 2, 2, 2, 2);
    dir.Write("data/his/600000.day", old.Str());
    bool raised = false;
    {
        // The limit holds only inside this block, so it is lifted before the file is read back.
        test::FileSizeLimit limit(1000); // the merged file needs 1580 bytes
        try {
            center.MergeDayRecords(600000, fresh.Span());
        } catch (const TFileError&) {
            raised = true;
        }
    }
    EXPECT_TRUE(raised);
    // The failed write leaves the day file exactly as before, and the listing below shows no other
    // file left in the folder.
    EXPECT_EQ(FileText(dir.File("data/his/600000.day")), old.Str());
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.File("data/his")))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"600000.day"});
}

TEST(AppendToday, AddsReplacesOrSkipsTodaysBar) {
    struct Case {
        const char* what;
        std::vector<uint32_t> dates;
        float open, high, low, last;
        std::vector<uint32_t> result;
        bool barSet;
    };
    // Today is 20040105. A series ending before it gets a new bar, one ending on it has its last
    // bar replaced, and one ending later is left alone. A zero open, last or low, or a high below
    // the low, leaves the series unchanged.
    const Case cases[] = {
        {"empty series", {}, 10, 11, 9, 10.5f, {20040105}, true},
        {"ends yesterday", {20040101, 20040102}, 10, 11, 9, 10.5f, {20040101, 20040102, 20040105}, true},
        {"ends today", {20040102, 20040105}, 10, 11, 9, 10.5f, {20040102, 20040105}, true},
        {"ends later", {20040102, 20040106}, 10, 11, 9, 10.5f, {20040102, 20040106}, false},
        {"high below low", {20040102}, 10, 9, 11, 10.5f, {20040102}, false},
        {"no open", {20040102}, 0, 11, 9, 10.5f, {20040102}, false},
        {"no last", {20040102}, 10, 11, 9, 0, {20040102}, false},
        {"no low", {20040102}, 10, 11, 0, 10.5f, {20040102}, false},
    };
    for (const Case& c : cases) {
        THistoryData h;
        h.Resize(c.dates.size());
        for (std::size_t k = 0; k < c.dates.size(); ++k) {
            h.Dates[k] = c.dates[k];
            // Close 1 on every old bar tells a replaced last bar (close 10.5) from an untouched
            // one.
            h.Close[k] = 1;
        }
        THistoryDataCenter::AppendToday(h, 20040105, c.open, c.high, c.low, c.last, 5678900, 123400);
        EXPECT_EQ(h.Dates, c.result) << c.what;
        // Close must change length together with Dates, keeping every array as long as the series.
        EXPECT_EQ(h.Close.size(), h.Count());
        EXPECT_EQ(h.Close.back() == c.last, c.barSet) << c.what;
        if (c.barSet) {
            EXPECT_EQ(h.Open.back(), c.open);
            EXPECT_EQ(h.High.back(), c.high);
            EXPECT_EQ(h.Low.back(), c.low);
            EXPECT_FLOAT_EQ(h.Volume.back(), 1234);  // shares -> lots
            EXPECT_FLOAT_EQ(h.Amount.back(), 56789); // yuan -> hundreds of yuan
        }
    }
}

// The labels of a full day's five-minute bars, from the clock: 09:35 ... 11:30, 13:05 ... 15:00.
std::vector<uint32_t> FullDayLabels(uint32_t mmdd) {
    // Minutes are stepped by five and written as mmdd * 10000 + hhmm. That gives 24 bars from
    // 09:35 to 11:30 and 24 from 13:05 to 15:00, 48 in all; mmdd 415 gives 4150935 first.
    std::vector<uint32_t> labels;
    for (int m = 9 * 60 + 35; m <= 11 * 60 + 30; m += 5)
        labels.push_back(mmdd * 10000 + m / 60 * 100 + m % 60);
    for (int m = 13 * 60 + 5; m <= 15 * 60; m += 5) labels.push_back(mmdd * 10000 + m / 60 * 100 + m % 60);
    return labels;
}

class TodayBarsTest : public ::testing::Test {
protected:
    // The fixture prices are all nonzero and the high is above the low, so bars get built unless a
    // test changes them.
    TodayBarsTest() {
        stock.Now.Open = 10;
        stock.Now.Last = 10.5f;
        stock.Now.High = 11;
        stock.Now.Low = 9.5f;
        stock.Now.PrevClose = 10;
        // Every point traded: price 10 + j/100, 100 shares a minute at an average of 10.
        for (int j = 0; j < kMinutesPerDay; ++j)
            stock.Minutes[j] = {10.0f + j / 100.0f, 100.0f * (j + 1), {10.0f}};
    }
    TStockData stock;
};

TEST_F(TodayBarsTest, FullDayGivesFortyEightBarsWithTheirLabels) {
    // LastTime 150000 is the close, so every bar is complete and the series carries the 48 clock
    // labels.
    stock.LastTime = 150000;
    THistoryData h;
    THistoryDataCenter::BuildTodayBars(h, 20040415, stock);
    ASSERT_EQ(h.Dates, FullDayLabels(415));
    // Bar 23 holds points 115-119, bar 24 (13:05) opens with the point at 11:30, bar 47 ends at 15:00.
    EXPECT_FLOAT_EQ(h.Open[23], 11.15f);
    EXPECT_FLOAT_EQ(h.Close[23], 11.19f);
    EXPECT_FLOAT_EQ(h.Open[24], 11.20f);
    EXPECT_FLOAT_EQ(h.Close[24], 11.24f);
    // Bar 47 opens at point 235 (10 + 2.35) and its high 12.41 is point 241, so the last bar takes
    // seven points rather than five.
    EXPECT_FLOAT_EQ(h.Open[47], 12.35f);
    EXPECT_FLOAT_EQ(h.High[47], 12.41f);
    EXPECT_FLOAT_EQ(h.Volume[47], 7); // points 235-241, in lots
    // Seven steps of 100 shares at an average of 10 make 7000 yuan, or 70 in hundreds.
    EXPECT_FLOAT_EQ(h.Amount[47], 70); // hundreds of yuan
    EXPECT_FLOAT_EQ(h.Volume[0], 5); // point 0's cumulative volume and four steps
}

TEST_F(TodayBarsTest, OpenBarCarriesTheLastMinuteReached) {
    stock.LastTime = 100000; // minute 30
    THistoryData h;
    THistoryDataCenter::BuildTodayBars(h, 20040415, stock);
    // Six finished bars end at 10:00, and the open bar holding point 30 is labelled 1001, one
    // minute after LastTime.
    EXPECT_EQ(h.Dates,
              (std::vector<uint32_t>{4150935, 4150940, 4150945, 4150950, 4150955, 4151000, 4151001}));
    EXPECT_FLOAT_EQ(h.Open[5], 10.25f); // points 25-29 form the 10:00 bar
    EXPECT_FLOAT_EQ(h.Close[5], 10.29f);
    EXPECT_FLOAT_EQ(h.Open[6], 10.30f);
    stock.LastTime = 100300;
    // Building again into the same series replaces today's bars rather than adding to them: the
    // open bar's label moves to 1004 and the count stays 7.
    THistoryDataCenter::BuildTodayBars(h, 20040415, stock);
    EXPECT_EQ(h.Dates.back(), 4151004u);
    EXPECT_EQ(h.Count(), 7u);
}

TEST_F(TodayBarsTest, GapsCarryPricesAndDropsGiveNoVolume) {
    // Hand-worked values for the first eight points.
    const TMinutePoint points[] = {
        {0, 100, {0}},          // no trade yet: price and average from the open (10)
        {10.5f, 300, {10.2f}},  // +200 shares, amount 300*10.2 - 100*10 = 2060
        {0, 300, {0}},          // nothing traded: 10.5 and 10.2 carried
        {9.8f, 250, {10.1f}},   // volume fell: no volume, no amount
        {10.2f, 400, {10.15f}}, // +150 shares, amount 400*10.15 - 250*10.1 = 1535
        {11, 500, {10.3f}},     // opens bar 2: +100, 500*10.3 - 400*10.15 = 1090
        {0, 500, {0}},          // carried
        {10.9f, 600, {5}},      // +100, 600*5 - 500*10.3 < 0, so amount 0
    };
    // The eight points overwrite minutes 0 to 7 of the fixture. Minute 7 is the last counted, so
    // bar 0 takes points 0-4 and the open bar, labelled 0938, takes points 5-7.
    std::memcpy(stock.Minutes, points, sizeof points);
    stock.LastTime = 93700; // minute 7
    THistoryData h;
    THistoryDataCenter::BuildTodayBars(h, 20040415, stock);
    ASSERT_EQ(h.Dates, (std::vector<uint32_t>{4150935, 4150938}));
    EXPECT_FLOAT_EQ(h.Open[0], 10);
    EXPECT_FLOAT_EQ(h.High[0], 10.5f);
    EXPECT_FLOAT_EQ(h.Low[0], 9.8f);
    EXPECT_FLOAT_EQ(h.Close[0], 10.2f);
    // Volume is 100 + 200 + 0 + 0 + 150 = 450 shares, or 4.5 lots. The rise at point 4 is taken
    // against the fallen point 3 (400 - 250), not against point 1.
    EXPECT_FLOAT_EQ(h.Volume[0], 4.5f);
    // Point 0 counts 100 shares at the open, 1000 yuan; with 2060 and 1535 that makes 4595, or
    // 45.95 in hundreds.
    EXPECT_NEAR(h.Amount[0], (1000 + 2060 + 1535) / 100.0, 0.001);
    EXPECT_FLOAT_EQ(h.Open[1], 11);
    EXPECT_FLOAT_EQ(h.High[1], 11);
    EXPECT_FLOAT_EQ(h.Low[1], 10.9f);
    EXPECT_FLOAT_EQ(h.Close[1], 10.9f);
    // Points 5 and 7 add 100 shares each, 2 lots. Only point 5's 1090 counts, since point 7's
    // negative amount becomes 0, giving 10.90.
    EXPECT_FLOAT_EQ(h.Volume[1], 2);
    EXPECT_NEAR(h.Amount[1], 10.90, 0.001);
}

TEST_F(TodayBarsTest, ReplacesTodaysBarsAndKeepsEarlierDays) {
    struct Case {
        const char* what;
        std::vector<uint32_t> dates;
        std::size_t kept;
    };
    // Bars of today (mmdd 415) are dropped and rebuilt while earlier days are kept: 4141455 and
    // 4141500 stay, and 4150935 to 4151005 go.
    const Case cases[] = {
        {"empty series", {}, 0},
        {"ends yesterday", {4141450, 4141455, 4141500}, 3},
        {"stale bars of today", {4141455, 4141500, 4150935, 4150940, 4150945, 4151005}, 2},
        {"only today's bars", {4150935, 4150940}, 0},
    };
    stock.LastTime = 93700;
    for (const Case& c : cases) {
        THistoryData h;
        h.Resize(c.dates.size());
        for (std::size_t k = 0; k < c.dates.size(); ++k) {
            h.Dates[k] = c.dates[k];
            // Close 99 marks the bars that must survive untouched.
            h.Close[k] = 99;
        }
        THistoryDataCenter::BuildTodayBars(h, 20040415, stock);
        ASSERT_EQ(h.Count(), c.kept + 2) << c.what;
        for (std::size_t k = 0; k < c.kept; ++k) {
            EXPECT_EQ(h.Dates[k], c.dates[k]) << c.what;
            EXPECT_EQ(h.Close[k], 99) << c.what;
        }
        EXPECT_EQ(h.Dates[c.kept], 4150935u) << c.what;
        EXPECT_EQ(h.Dates[c.kept + 1], 4150938u) << c.what;
    }
}

TEST_F(TodayBarsTest, OutsideTradingHoursOrWithoutPricesNothingOrOneBar) {
    const std::vector<uint32_t> stale = {4141500, 4150935, 4150940, 4150945};
    auto run = [&](const TStockData& s) {
        THistoryData h;
        h.Resize(stale.size());
        h.Dates = stale;
        THistoryDataCenter::BuildTodayBars(h, 20040415, s);
        return h;
    };
    // After 15:15 the minute index is -1: no minute counts, today's bars shrink to the opening bar.
    stock.LastTime = 152000;
    THistoryData late = run(stock);
    // 4141500 of the day before stays, and the stale 0935-0945 bars give way to one bar labelled
    // 4150930.
    EXPECT_EQ(late.Dates, (std::vector<uint32_t>{4141500, 4150930}));
    EXPECT_FLOAT_EQ(late.Open[1], 10.0f);
    EXPECT_FLOAT_EQ(late.Volume[1], 1); // point 0: 100 shares at 10, in lots and hundreds of yuan
    EXPECT_FLOAT_EQ(late.Amount[1], 10);

    struct Case {
        const char* what;
        int32_t lastTime;
        // A pointer to member lets one loop zero a different price of Now per case; nullptr leaves
        // all prices set.
        float TStockNowRecord::*field;
    };
    const Case unchanged[] = {
        {"before the open (minute 0)", 92500, nullptr},
        {"no open", 100000, &TStockNowRecord::Open},
        {"no last", 100000, &TStockNowRecord::Last},
        {"no high", 100000, &TStockNowRecord::High},
        {"no low", 100000, &TStockNowRecord::Low},
        {"no previous close", 100000, &TStockNowRecord::PrevClose},
    };
    for (const Case& c : unchanged) {
        // Copied so each case starts from the fixture prices and one change does not carry into
        // the next.
        TStockData s = stock;
        s.LastTime = c.lastTime;
        if (c.field) s.Now.*c.field = 0;
        // Before the open, or with any of the five prices at 0, the series comes back exactly as
        // given, stale bars included.
        EXPECT_EQ(run(s).Dates, stale) << c.what;
    }
}

TEST(TodayIndexBars, VolumeInHundredsAndAmountFromTheCumulativeRise) {
    TIndexData index;
    index.Now.Open = 1500;
    index.Now.Last = 1510;
    index.Now.High = 1512;
    index.Now.Low = 1495;
    index.Now.PrevClose = 1490;
    const TMinutePoint points[] = {
        {0, 10000, {5e6f}},      // price from the open
        {0, 30000, {7e6f}},      // +200 lots of 100, +2e6
        {1510, 25000, {6e6f}},   // both fell: nothing
        {1495, 35000, {6.5e6f}}, // +100, +0.5e6 against the point before
    };
    std::memcpy(index.Minutes, points, sizeof points);
    index.LastTime = 93300; // minute 3
    THistoryData h;
    THistoryDataCenter::BuildTodayIndexBars(h, 20040415, index);
    // LastTime 93300 is minute 3, so points 0-3 form one open bar labelled 0934.
    ASSERT_EQ(h.Dates, (std::vector<uint32_t>{4150934}));
    EXPECT_FLOAT_EQ(h.Open[0], 1500);
    EXPECT_FLOAT_EQ(h.High[0], 1510);
    EXPECT_FLOAT_EQ(h.Low[0], 1495);
    EXPECT_FLOAT_EQ(h.Close[0], 1495);
    // Index volume is read in hundreds: 10000 / 100 = 100, then 20000 / 100 = 200, nothing for the
    // fall to 25000, and 35000 - 25000 = 10000 gives 100.
    EXPECT_FLOAT_EQ(h.Volume[0], 100 + 200 + 100);
    // Amount starts from point 0's 5e6 and adds each rise over the point before: 2e6, nothing for
    // the fall, then 6.5e6 - 6e6 = 0.5e6.
    EXPECT_FLOAT_EQ(h.Amount[0], 5e6f + 2e6f + 0.5e6f);

    index.LastTime = 150000;
    THistoryDataCenter::BuildTodayIndexBars(h, 20040415, index);
    EXPECT_EQ(h.Dates, FullDayLabels(415));
    // With Low at 0 nothing is built, so the 48 bars of the full day stay in h.
    index.Now.Low = 0;
    index.LastTime = 93300;
    THistoryDataCenter::BuildTodayIndexBars(h, 20040415, index);
    EXPECT_EQ(h.Count(), 48u);
}

TEST(LoadQuan, BlocksOfEventsWithZerosForBadValues) {
    test::TempDir dir;
    // Each block is a code line, a count line and that many event lines holding a date and five
    // values. Both CR LF and LF line endings are accepted, as are spaces around fields.
    dir.Write("quan.dat", "600000\r\n2\r\n20040105,1,2,0.5,3,4.5\r\n20050601,,abc,0.25\r\n"
                          "000002\n1\n 20060101 , 10 ,0,0,0,0\n");
    TQuan quan = THistoryDataCenter::LoadQuan(dir.File("quan.dat"));
    ASSERT_EQ(quan.size(), 2u);
    // The code stays text, so the leading zeros of 000002 are kept.
    EXPECT_EQ(quan[0].Code, "600000");
    ASSERT_EQ(quan[0].Items.size(), 2u);
    const TQuanItem& a = quan[0].Items[0];
    EXPECT_EQ(a.EventDate, 20040105);
    EXPECT_FLOAT_EQ(a.BonusPer10, 1);
    EXPECT_FLOAT_EQ(a.TransferPer10, 2);
    EXPECT_FLOAT_EQ(a.Dividend, 0.5f);
    EXPECT_FLOAT_EQ(a.RightsPer10, 3);
    EXPECT_FLOAT_EQ(a.RightsPrice, 4.5f);
    const TQuanItem& b = quan[0].Items[1];
    EXPECT_EQ(b.EventDate, 20050601);
    EXPECT_EQ(b.BonusPer10, 0);    // missing
    EXPECT_EQ(b.TransferPer10, 0); // not a number
    EXPECT_FLOAT_EQ(b.Dividend, 0.25f);
    EXPECT_EQ(b.RightsPer10, 0);
    EXPECT_EQ(b.RightsPrice, 0);
    EXPECT_EQ(quan[1].Code, "000002");
    ASSERT_EQ(quan[1].Items.size(), 1u);
    EXPECT_EQ(quan[1].Items[0].EventDate, 20060101);
    EXPECT_FLOAT_EQ(quan[1].Items[0].BonusPer10, 10);
}

TEST(LoadQuan, ShortOrOddFilesEndTheReadCleanly) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::pair<std::string, std::size_t>> blocks; // code, number of events
    };
    // A block cut short keeps the events it has, and a code with no count line is dropped. A count
    // that is not a number, or is negative, gives a block with no events, and the next line is
    // read as a code. A count beyond the file reads only the events present.
    const Case cases[] = {
        {"empty", "", {}},
        {"truncated block keeps its events",
         "600000\n5\n20040105,1,0,0,0,0\n20050105,1,0,0,0,0",
         {{"600000", 2}}},
        {"code without a count", "600000\n1\n20040105,1,0,0,0,0\n600001\n", {{"600000", 1}}},
        {"count not a number", "600000\nxx\n600001\n1\n20040105,1,0,0,0,0\n", {{"600000", 0}, {"600001", 1}}},
        {"absurd count", "600000\n2000000000\n20040105,1,0,0,0,0\n", {{"600000", 1}}},
        {"negative count", "600000\n-3\n600001\n0\n", {{"600000", 0}, {"600001", 0}}},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        dir.Write("quan.dat", c.text);
        TQuan quan = THistoryDataCenter::LoadQuan(dir.File("quan.dat"));
        std::vector<std::pair<std::string, std::size_t>> blocks;
        for (const TDiskQuanData& d : quan) blocks.emplace_back(d.Code, d.Items.size());
        EXPECT_EQ(blocks, c.blocks) << c.what;
    }
    // A missing file gives an empty result rather than an error.
    EXPECT_TRUE(THistoryDataCenter::LoadQuan(dir.File("missing.dat")).empty());
}

} // namespace
} // namespace sorvik
