/*
 * Tests TLocalData, which keeps the client's binary data files under one root folder. Building one
 * creates the data tree and clears temporary files left by interrupted writes. Each Load/Save pair
 * then reads or writes a fixed byte layout: snapshot arrays, minute files, deal lists and sort
 * data. The tests place values with ByteBuilder at known offsets, load them, and save them back to
 * compare whole files byte for byte. They also check the failure cases: wrong sizes return false
 * and leave the target as it was, unreadable paths throw TFileError, and a save cut off part way
 * keeps the old file.
 */
#include "datacenter/LocalData.h"
#include "platform/FileUtil.h"
#include "support/ByteBuilder.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;

namespace sorvik {
namespace {

using test::ByteBuilder;

// Reads the whole file in binary mode so the test can compare it byte for byte with a
// ByteBuilder's output.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sorts the names because directory iteration order is unspecified, so two listings of the same
// folder compare equal.
std::vector<std::string> FilesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each test gets its own temporary root. dir is declared before local, and members are built in
// that order, so the folder exists before TLocalData is constructed inside it.
class LocalDataTest : public ::testing::Test {
protected:
    test::TempDir dir;
    TLocalData local{dir.Path().string()};
};

TEST_F(LocalDataTest, CreatesTheDataTreeAndKeepsWhatIsThere) {
    test::TempDir root;
    // The file is written before construction, so the test shows that building the tree keeps
    // existing content.
    root.Write("data/sys/config.xml", "<config/>");
    TLocalData fresh(root.Path().string());
    for (const char* folder : {"data", "data/sys", "data/now", "data/min", "data/his", "data/his/min",
                               "data/info", "data/deal", "data/report", "data/group", "data/personal"})
        EXPECT_TRUE(fs::is_directory(root.File(folder))) << folder;
    EXPECT_EQ(FileText(root.File("data/sys/config.xml")), "<config/>");
    // Root() is expected to carry a trailing slash after the folder path.
    EXPECT_EQ(fresh.Root(), root.Path().string() + "/");
}

// Kills in the middle of a write leave "<name>.tmp-XXXXXX" files; the next start removes those and only
// those, and only in the client's own data folders.
TEST_F(LocalDataTest, StartRemovesTheTemporaryFilesOfInterruptedWrites) {
    test::TempDir root;
    // Each removed name ends in ".tmp-" plus exactly six letters or digits and sits directly in
    // one of the listed data folders, including the nested data/his/min.
    const char* leftovers[] = {"data/now/allstock.dat.tmp-a1B2c3", "data/min/600000.min.tmp-ZZZZZZ",
                               "data/sys/userparam.xml.tmp-000000", "data/group/自选股.lst.tmp-q9w8e7",
                               "data/his/min/600000.dat.tmp-Abcdef"};
    // Each kept name breaks one rule: 3 or 7 characters after ".tmp-", a '!' among the six, a file
    // outside data, or a file one folder below data/report.
    const char* kept[] = {"data/now/allstock.dat",          "data/sys/notes.tmp-123",
                          "data/sys/report.tmp-1234567",     "data/sys/plain.tmp-abc!ef",
                          "data/his/600000.day",            "outside.dat.tmp-a1B2c3",
                          "data/report/sub/x.dat.tmp-a1B2c3"};
    for (const char* file : leftovers) root.Write(file, "half");
    for (const char* file : kept) root.Write(file, "keep");
    // A folder whose name matches the pattern survives, so only files are removed.
    fs::create_directories(root.Path() / "data/deal/folder.tmp-abcdef");

    TLocalData fresh(root.Path().string());
    for (const char* file : leftovers) EXPECT_FALSE(fs::exists(root.File(file))) << file;
    for (const char* file : kept) EXPECT_EQ(FileText(root.File(file)), "keep") << file;
    EXPECT_TRUE(fs::is_directory(root.File("data/deal/folder.tmp-abcdef")));
}

// allstock.dat holds 128-byte records and only whole ones count: 1280 bytes give 10, 1300 give 10
// and drop 20 bytes, 127 give 0.
TEST_F(LocalDataTest, StockSnapshotFileKeepsWholeRecordsOnly) {
    struct Case {
        std::size_t bytes;
        std::size_t records;
    };
    for (Case c : {Case{1280, 10}, Case{1300, 10}, Case{127, 0}, Case{0, 0}}) {
        ByteBuilder b(c.bytes);
        // Record k starts at k*128 with Last at +0, PrevClose at +4 and Turnover at +124, and the
        // loop writes only whole records.
        for (std::size_t k = 0; (k + 1) * 128 <= c.bytes; ++k)
            b.F32(k * 128 + 0, 10.0f + k).F32(k * 128 + 4, 9.5f).F32(k * 128 + 124, 0.25f * k);
        dir.Write("data/now/allstock.dat", b.Str());
        TAllStockNowData records = local.LoadAllStockNow();
        ASSERT_EQ(records.size(), c.records) << c.bytes << " bytes";
        if (c.records) {
            // Checking back() shows the last whole record was read and the trailing bytes did not
            // become an eleventh record.
            EXPECT_FLOAT_EQ(records.back().Last, 10.0f + (c.records - 1));
            EXPECT_FLOAT_EQ(records.back().PrevClose, 9.5f);
            EXPECT_FLOAT_EQ(records.back().Turnover, 0.25f * (c.records - 1));
        }
    }
    // A missing file loads as an empty array, unlike the unreadable path in the later test, which
    // throws.
    fs::remove(dir.File("data/now/allstock.dat"));
    EXPECT_TRUE(local.LoadAllStockNow().empty());
}

TEST_F(LocalDataTest, SnapshotFilesAreWrittenInTheirLayouts) {
    // Record 0 is left at its default, so it is written as 128 zero bytes and record 1 starts at
    // offset 128.
    TAllStockNowData stocks(2, TStockNowRecord{});
    stocks[1].Last = 12.5f;
    stocks[1].Bid1Volume = 300;
    local.SaveAllStockNow(stocks);
    ByteBuilder s(256);
    // Bid1Volume is stored as a float at offset 52 of its record.
    s.F32(128 + 0, 12.5f).F32(128 + 52, 300);
    EXPECT_EQ(FileText(dir.File("data/now/allstock.dat")), s.Str());

    // Index records are 54 bytes, so record 2 starts at 108. Volume is a float at +32, and
    // RisingCount and FlatCount are 16-bit fields at +48 and +52.
    TAllIndexNowData indices(3, TIndexNowRecord{});
    indices[2].Volume = 4.5e6f;
    indices[2].RisingCount = 321;
    indices[2].FlatCount = 7;
    local.SaveAllIndexNow(indices);
    ByteBuilder i(3 * 54);
    i.F32(108 + 32, 4.5e6f).U16(108 + 48, 321).U16(108 + 52, 7);
    EXPECT_EQ(FileText(dir.File("data/now/allindex.dat")), i.Str());
    TAllIndexNowData back = local.LoadAllIndexNow();
    ASSERT_EQ(back.size(), 3u);
    // The unary plus makes a plain integer copy to compare.
    EXPECT_EQ(+back[2].RisingCount, 321);

    // Empty arrays leave the files as they are.
    local.SaveAllIndexNow({});
    local.SaveAllStockNow({});
    EXPECT_EQ(FileText(dir.File("data/now/allindex.dat")), i.Str());
    EXPECT_EQ(FileText(dir.File("data/now/allstock.dat")), s.Str());
}

// A stock .min file from its offset table: Now at 0, 242 at 128, points at 132, date at 3036, LastTime at
// 3040.
ByteBuilder StockMinFile() {
    // The sizes add up as 128-byte record + 4-byte count + 242 points of 12 bytes: 132 + 2904 =
    // 3036, then date and LastTime make 3044.
    ByteBuilder b(3044);
    b.F32(0, 10.5f).F32(4, 10.0f).F32(124, 1.25f).I32(128, 242);
    b.F32(132, 10.1f).F32(136, 1000).F32(140, 10.05f); // point 0
    // Point 241 starts at 132 + 2892 = 3024, so its AvgPrice lies at 3032.
    b.F32(132 + 241 * 12 + 8, 10.3f);                  // point 241, AvgPrice
    b.I32(3036, 20040105).I32(3040, 150003);
    return b;
}

// An index .min file: Now at 0, 242 at 54, points at 58, date at 2962, LastTime at 2966.
ByteBuilder IndexMinFile() {
    // The index layout is the same after a 54-byte record: points run from 58 to 58 + 2904 = 2962,
    // then 8 bytes to 2970.
    ByteBuilder b(2970);
    // The 16-bit value at 52 is read back as Now.FlatCount.
    b.F32(0, 1523.5f).F32(32, 8.8e8f).U16(52, 12).I32(54, 242);
    // Point 120 starts at 58 + 120*12 = 1498.
    b.F32(58 + 120 * 12, 1520.0f).F32(58 + 120 * 12 + 8, 3.5e9f); // point 120: value, amount
    b.I32(2962, 20040105).I32(2966, 113000);
    return b;
}

TEST_F(LocalDataTest, StockMinuteFileMatchesItsOffsetTable) {
    ByteBuilder file = StockMinFile();
    dir.Write("data/min/600000.min", file.Str());
    TStockData stock;
    stock.Code = 600000;
    // Code 600000 reads data/min/600000.min.
    ASSERT_TRUE(local.LoadMinutes(stock));
    EXPECT_FLOAT_EQ(stock.Now.Last, 10.5f);
    EXPECT_FLOAT_EQ(stock.Now.Turnover, 1.25f);
    EXPECT_FLOAT_EQ(stock.Minutes[0].Price, 10.1f);
    EXPECT_FLOAT_EQ(stock.Minutes[0].Volume, 1000);
    EXPECT_FLOAT_EQ(stock.Minutes[241].AvgPrice, 10.3f);
    EXPECT_EQ(stock.LastTime, 150003);

    // Written back under another code with the same trade date, the bytes are the same.
    stock.Code = 1000001;
    // The date field at 3036 is written from the trade date set here; with 20040105 it matches the
    // loaded file.
    local.SetTradeDate(20040105);
    local.SaveMinutes(stock);
    EXPECT_EQ(FileText(dir.File("data/min/000001.min")), file.Str());
}

TEST_F(LocalDataTest, IndexMinuteFileMatchesItsOffsetTable) {
    ByteBuilder file = IndexMinFile();
    dir.Write("data/min/399001.min", file.Str());
    TIndexData index;
    // Code 1399001 reads 399001.min by the same six-digit rule.
    index.Code = 1399001;
    ASSERT_TRUE(local.LoadIndexMinutes(index));
    EXPECT_FLOAT_EQ(index.Now.Last, 1523.5f);
    EXPECT_FLOAT_EQ(index.Now.Volume, 8.8e8f);
    EXPECT_EQ(+index.Now.FlatCount, 12);
    EXPECT_FLOAT_EQ(index.Minutes[120].Price, 1520.0f);
    EXPECT_FLOAT_EQ(index.Minutes[120].Amount, 3.5e9f);
    EXPECT_EQ(index.LastTime, 113000);

    // A six-digit index code keeps its own name, so the file is 999901.min.
    index.Code = 999901;
    local.SetTradeDate(20040105);
    local.SaveIndexMinutes(index);
    EXPECT_EQ(FileText(dir.File("data/min/999901.min")), file.Str());
}

TEST_F(LocalDataTest, MinuteFileOfAnotherSizeLeavesTheRecordAlone) {
    std::string whole = StockMinFile().Str();
    // The sizes tried are one byte short (3043), one byte over (3045) and a valid 2970-byte index
    // file. Only the exact stock size of 3044 loads.
    for (std::string bytes : {whole.substr(0, 3043), whole + "x", IndexMinFile().Str()}) {
        dir.Write("data/min/600000.min", bytes);
        TStockData stock;
        stock.Code = 600000;
        stock.Now.Last = 7;
        stock.LastTime = 93100;
        EXPECT_FALSE(local.LoadMinutes(stock)) << bytes.size();
        EXPECT_EQ(stock.Now.Last, 7);
        EXPECT_EQ(stock.LastTime, 93100);
    }
    TStockData missing;
    missing.Code = 600001;
    // A missing minute file returns false rather than throwing.
    EXPECT_FALSE(local.LoadMinutes(missing));
}

TEST_F(LocalDataTest, DealFile) {
    ByteBuilder b;
    // Deals are 12-byte records: int Time, float price, float Volume. The 32 bytes written here
    // hold two whole deals.
    b.I32(0, 93015).F32(4, 10.5f).F32(8, 500);
    b.I32(12, 1103105).F32(16, 10.4f).F32(20, 1200);
    b.I32(24, 110000).F32(28, 10.6f); // partial third deal
    dir.Write("data/deal/000002.dat", b.Str());
    TStockData stock;
    stock.Code = 1000002;
    ASSERT_TRUE(local.LoadDeals(stock));
    ASSERT_EQ(stock.Deals.size(), 2u);
    EXPECT_EQ(stock.Deals[1].Time, 1103105);
    EXPECT_FLOAT_EQ(stock.Deals[1].Volume, 1200);

    local.SaveDeals(stock);
    // Saving writes only the two loaded deals, 24 bytes, so the partial tail is gone.
    EXPECT_EQ(FileText(dir.File("data/deal/000002.dat")), b.Str().substr(0, 24));

    stock.Code = 1000003;
    // Code 1000003 looks for 000003.dat, which is absent. The call returns false and leaves the
    // deals loaded earlier.
    EXPECT_FALSE(local.LoadDeals(stock));
    EXPECT_EQ(stock.Deals.size(), 2u);
}

TEST_F(LocalDataTest, SortDataNeedsTheWholeFile) {
    // Block 3, list 11, entry 9: the last entry of the file; its code sits at the entry's offset 0.
    const std::size_t lastEntry = 3 * 3288 + 11 * 274 + 24 + 9 * 25;
    ByteBuilder b(13152);
    // The title at the block's start reads back as list 0's title.
    b.I32(lastEntry, 1000002).Bytes(3 * 3288, "Title");
    dir.Write("data/now/sortdata.dat", b.Str());
    TSortData data{};
    ASSERT_TRUE(local.LoadSortData(data));
    EXPECT_EQ(+data.Blocks[3].Lists[11].Entries[9].Code, 1000002); // a packed field: copied, not bound
    EXPECT_EQ(std::string(data.Blocks[3].Lists[0].Title), "Title");

    local.SaveSortData(data);
    EXPECT_EQ(FileText(dir.File("data/now/sortdata.dat")), b.Str());

    // A file one byte short is refused and the target stays zeroed.
    dir.Write("data/now/sortdata.dat", b.Str().substr(0, 13151));
    TSortData untouched{};
    EXPECT_FALSE(local.LoadSortData(untouched));
    EXPECT_EQ(+untouched.Blocks[3].Lists[11].Entries[9].Code, 0);
}

TEST_F(LocalDataTest, UnreadableFilesRaiseAndChangeNothing) {
    // A folder where the file should be cannot be read, even by root.
    for (const char* name : {"data/now/allstock.dat", "data/now/allindex.dat", "data/min/600000.min",
                             "data/deal/600000.dat", "data/now/sortdata.dat"})
        fs::create_directories(dir.File(name));
    TStockData stock;
    stock.Code = 600000;
    stock.Now.Last = 7;
    stock.Deals.push_back({93000, 10, 100});
    TSortData sort{};
    EXPECT_THROW(local.LoadAllStockNow(), TFileError);
    EXPECT_THROW(local.LoadAllIndexNow(), TFileError);
    EXPECT_THROW(local.LoadMinutes(stock), TFileError);
    EXPECT_THROW(local.LoadDeals(stock), TFileError);
    EXPECT_THROW(local.LoadSortData(sort), TFileError);
    EXPECT_EQ(stock.Now.Last, 7);
    EXPECT_EQ(stock.Deals.size(), 1u);
    try {
        local.LoadAllStockNow();
    } catch (const TFileError& e) {
        // The error carries the file's path and a message containing "无法读取文件".
        EXPECT_EQ(e.Path(), dir.File("data/now/allstock.dat"));
        EXPECT_NE(std::string(e.what()).find("无法读取文件"), std::string::npos);
    }
}

TEST_F(LocalDataTest, AWriteCutOffHalfWayLeavesTheOldFileWhole) {
    TStockData stock;
    stock.Code = 600000;
    // 400 deals make a 4800-byte file.
    for (int k = 0; k < 400; ++k) stock.Deals.push_back({93000 + k, 10.0f, 100.0f + k});
    struct Case {
        const char* file;
        std::function<void()> save;
    };
    // Each new file exceeds the limit: 12800, 5400, 13152, 3044 and 4800 bytes.
    const Case cases[] = {
        {"data/now/allstock.dat", [&] { local.SaveAllStockNow(TAllStockNowData(100, TStockNowRecord{})); }},
        {"data/now/allindex.dat", [&] { local.SaveAllIndexNow(TAllIndexNowData(100, TIndexNowRecord{})); }},
        {"data/now/sortdata.dat", [&] { local.SaveSortData(TSortData{}); }},
        {"data/min/600000.min", [&] { local.SaveMinutes(stock); }},
        {"data/deal/600000.dat", [&] { local.SaveDeals(stock); }},
    };
    for (const Case& c : cases) {
        const std::string old = "the old file, whole";
        dir.Write(c.file, old);
        const fs::path folder = fs::path(dir.File(c.file)).parent_path();
        const std::vector<std::string> before = FilesIn(folder);
        bool raised = false;
        {
            // The limit lives only in this block, so the checks below read files without it.
            test::FileSizeLimit limit(1024); // every new file is larger than this
            try {
                c.save();
            } catch (const TFileError&) {
                raised = true;
            }
        }
        EXPECT_TRUE(raised) << c.file;
        EXPECT_EQ(FileText(dir.File(c.file)), old) << c.file;
        // The sorted listing must match, so the failed save's temporary file was removed too.
        EXPECT_EQ(FilesIn(folder), before) << c.file; // no temporary file left behind
    }
}

TEST_F(LocalDataTest, DeletesTheDayFilesAndTheLayoutFilesOnly) {
    struct Case {
        const char* file;
        bool afterDayFiles;
        bool afterSettings;
    };
    // afterDayFiles expects DeleteDayFiles to remove allstock.dat, grd_idx.zip, .min files
    // directly in data/min and deal files. afterSettings expects DeleteSettingsCache to remove
    // data/sys/Grid.cfg. Every other file stays.
    const Case cases[] = {
        {"data/now/allstock.dat", false, false}, {"data/now/grd_idx.zip", false, false},
        {"data/now/notes.txt", true, true},      {"data/min/600000.min", false, false},
        {"data/min/600000.dat", true, true},     {"data/min/temp/600000.min", true, true},
        {"data/deal/600000.dat", false, false},  {"data/his/600000.day", true, true},
        {"data/his/min/600000.dat", true, true}, {"data/info/600000.txt", true, true},
        {"data/group/mine.lst", true, true},     {"data/sys/Grid.cfg", true, false},
        {"data/sys/config.xml", true, true},
    };
    for (const Case& c : cases) dir.Write(c.file, "x");
    local.DeleteDayFiles();
    for (const Case& c : cases) EXPECT_EQ(fs::exists(dir.File(c.file)), c.afterDayFiles) << c.file;
    local.DeleteSettingsCache();
    for (const Case& c : cases) EXPECT_EQ(fs::exists(dir.File(c.file)), c.afterSettings) << c.file;
}

} // namespace
} // namespace sorvik
