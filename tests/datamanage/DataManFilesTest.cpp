// The data manager's file work without a network: close-of-day checks and records read by their byte
// offsets, the history range merge, error answers, archive extraction and the batch of file replacements.
#include "datamanage/DataManFiles.h"
#include "datacenter/HistoryDataCenter.h"
#include "platform/FileBatch.h"
#include "platform/FileUtil.h"
#include "support/ByteBuilder.h"
#include "support/TempDir.h"
#include "support/ZipBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace sorvik {
namespace {

namespace fs = std::filesystem;

struct CloseTimeCase {
    const char* what;
    int weekday, hhmm;
    TCloseCheck expected;
};

// Weekday runs 0 for Sunday to 6 for Saturday, and hhmm is 24-hour. 1530 is the first accepted
// time, and a weekend wins over the time check.
TEST(CloseOfDay, DayAndTimeChecks) {
    const CloseTimeCase cases[] = {
        {"weekday 15:10 is too early", 3, 1510, TCloseCheck::TooEarly},
        {"weekday 15:29", 1, 1529, TCloseCheck::TooEarly},
        {"weekday 15:30", 5, 1530, TCloseCheck::Ok},
        {"weekday evening", 2, 2200, TCloseCheck::Ok},
        {"Saturday 15:10 is a weekend first", 6, 1510, TCloseCheck::Weekend},
        {"Saturday evening", 6, 1800, TCloseCheck::Weekend},
        {"Sunday", 0, 1600, TCloseCheck::Weekend},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TDataManFiles::CheckCloseTime(c.weekday, c.hhmm), c.expected) << c.what;
}

// A todayclose.dat record at index i: short string code at 0, six floats from 7.
void PutClose(test::ByteBuilder& b, std::size_t i, std::string_view code, float open, float high, float low,
              float close, float volume, float amount) {
    // After the 4-byte date head, each 31-byte record holds a length byte plus up to six code
    // characters, then six floats at +7 to +30.
    const std::size_t at = 4 + i * 31;
    // Grows the builder so a record beyond its current end fits.
    b.Resize(std::max(b.Size(), at + 31));
    b.Bytes(at, std::string(1, static_cast<char>(code.size())) + std::string(code));
    b.F32(at + 7, open).F32(at + 11, high).F32(at + 15, low).F32(at + 19, close);
    b.F32(at + 23, volume).F32(at + 27, amount);
}

// Copies through memcpy, so offsets need no alignment.
template <typename T> T At(const std::vector<uint8_t>& bytes, std::size_t offset) {
    T v{};
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

struct StockCloseCase {
    const char* what;
    std::string_view code;
    float open, high, low, close;
    bool kept;
    int32_t internal;
    uint16_t openScaled, highScaled, lowScaled, closeScaled;
};

// Each kept record becomes 20 bytes: date, four 16-bit prices, then amount and volume as 32-bit.
// Worked values: 9876543/1000 rounds to 9877 and 123456/100 rounds to 1235. Shenzhen codes gain
// 1000000, so 200002 becomes 1200002.
TEST(CloseOfDay, StockRecordsScaledByTheirCodes) {
    // Prices are scaled by 100, and the B shares by 1000 (0.312 becomes 312).
    const StockCloseCase cases[] = {
        {"Shanghai A share", "600000", 10.5f, 10.99f, 10.2f, 10.87f, true, 600000, 1050, 1099, 1020, 1087},
        {"Shenzhen share below 399999", "000001", 8.0f, 8.3f, 7.9f, 8.12f, true, 1000001, 800, 830, 790, 812},
        {"Shanghai B share three decimals", "900901", 0.312f, 0.318f, 0.305f, 0.311f, true, 900901, 312, 318,
         305, 311},
        {"Shenzhen B share three decimals", "200002", 5.125f, 5.2f, 5.1f, 5.15f, true, 1200002, 5125, 5200,
         5100, 5150},
        {"no open price", "600001", 0, 10, 9, 9.5f, false, 0, 0, 0, 0, 0},
        {"no close price", "600001", 9, 10, 9, 0, false, 0, 0, 0, 0, 0},
        {"high below low", "600001", 9, 8, 9.5f, 9, false, 0, 0, 0, 0, 0},
        {"code zero", "000000", 9, 10, 8, 9, false, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        test::ByteBuilder b(4);
        b.I32(0, 20240315);
        PutClose(b, 0, c.code, c.open, c.high, c.low, c.close, 123456.0f, 9876543.0f);
        TCloseRecord out;
        ASSERT_EQ(TDataManFiles::CloseRecordCount(b.Vector()), 1u) << c.what;
        EXPECT_EQ(TDataManFiles::CloseRecordCode(b.Vector(), 0), c.code) << c.what;
        ASSERT_EQ(TDataManFiles::ConvertCloseRecord(b.Vector(), 0, 20240315, out), c.kept) << c.what;
        if (!c.kept) continue;
        EXPECT_EQ(out.Code, c.internal) << c.what;
        ASSERT_EQ(out.Bytes.size(), 20u) << c.what;
        EXPECT_EQ(At<int32_t>(out.Bytes, 0), 20240315) << c.what;
        EXPECT_EQ(At<uint16_t>(out.Bytes, 4), c.openScaled) << c.what;
        EXPECT_EQ(At<uint16_t>(out.Bytes, 6), c.highScaled) << c.what;
        EXPECT_EQ(At<uint16_t>(out.Bytes, 8), c.lowScaled) << c.what;
        EXPECT_EQ(At<uint16_t>(out.Bytes, 10), c.closeScaled) << c.what;
        EXPECT_EQ(At<uint32_t>(out.Bytes, 12), 9877u) << c.what; // amount / 1000, rounded
        EXPECT_EQ(At<uint32_t>(out.Bytes, 16), 1235u) << c.what; // volume / 100, rounded
    }
}

// The index codes give 28-byte records with 32-bit prices times 100. 999999 and 399999 give the
// 20-byte stock layout, and 399999 keeps its code without the 1000000.
TEST(CloseOfDay, IndexRecordsAndTheirRanges) {
    struct Case {
        std::string_view code;
        int32_t internal;
        std::size_t size;
    } cases[] = {{"999901", 999901, 28},
                 {"399001", 1399001, 28},
                 {"399998", 1399998, 28},
                 {"999999", 999999, 20},
                 {"399999", 399999, 20}};
    for (const auto& c : cases) {
        test::ByteBuilder b(4);
        b.I32(0, 20240315);
        PutClose(b, 0, c.code, 3012.25f, 3050.5f, 2990.0f, 3040.125f, 2.5e9f, 1.5e9f);
        TCloseRecord out;
        ASSERT_TRUE(TDataManFiles::ConvertCloseRecord(b.Vector(), 0, 20240315, out)) << c.code;
        EXPECT_EQ(out.Code, c.internal) << c.code;
        ASSERT_EQ(out.Bytes.size(), c.size) << c.code;
        if (c.size != 28) continue;
        EXPECT_EQ(At<uint32_t>(out.Bytes, 4), 301225u);
        EXPECT_EQ(At<uint32_t>(out.Bytes, 8), 305050u);
        EXPECT_EQ(At<uint32_t>(out.Bytes, 12), 299000u);
        EXPECT_EQ(At<uint32_t>(out.Bytes, 16), 304013u);   // 304012.5 rounds half away from zero
        EXPECT_EQ(At<uint32_t>(out.Bytes, 20), 1500000u);  // amount / 1000
        EXPECT_EQ(At<uint32_t>(out.Bytes, 24), 25000000u); // volume / 100
    }
}

TEST(CloseOfDay, PricesBeyondTheFieldSaturate) {
    test::ByteBuilder b(4);
    // 1700 * 100 = 170000 does not fit 16 bits, so the field is expected to clamp at 65535.
    PutClose(b, 0, "600519", 1700.0f, 1750.0f, 1690.0f, 1720.0f, 1e5f, 1e8f);
    TCloseRecord out;
    ASSERT_TRUE(TDataManFiles::ConvertCloseRecord(b.Vector(), 0, 20240315, out));
    EXPECT_EQ(At<uint16_t>(out.Bytes, 4), 65535) << "a price above the 16-bit field must not wrap round";
}

TEST(CloseOfDay, FileHeadAndPartialRecords) {
    test::ByteBuilder b(4);
    b.I32(0, 20240315);
    PutClose(b, 0, "600000", 1, 1, 1, 1, 1, 1);
    PutClose(b, 1, "600001", 1, 1, 1, 1, 1, 1);
    // 4 + 2*31 = 66 bytes, plus a 30-byte tail that is one byte short of a third record.
    b.Resize(b.Size() + 30);
    EXPECT_EQ(TDataManFiles::CloseFileDate(b.Vector()), 20240315);
    EXPECT_EQ(TDataManFiles::CloseRecordCount(b.Vector()), 2u) << "a trailing partial record is ignored";
    // Three bytes cannot hold the 4-byte date, so both date and count are expected to be 0.
    EXPECT_EQ(TDataManFiles::CloseFileDate(b.Span(3)), 0);
    EXPECT_EQ(TDataManFiles::CloseRecordCount(b.Span(3)), 0u);
}

// Stock day records with the given dates (close = date's day of month for identification).
std::vector<uint8_t> Days(const std::vector<int32_t>& stamps, uint16_t tag) {
    // The tag is written at offset 10 of each 20-byte record to show which input the record came
    // from.
    test::ByteBuilder b(stamps.size() * 20);
    for (std::size_t i = 0; i < stamps.size(); ++i) b.I32(i * 20, stamps[i]).U16(i * 20 + 10, tag);
    return b.Vector();
}

// Reads the date of each whole 20-byte record and, when asked, its tag.
std::vector<int32_t> Stamps(const std::vector<uint8_t>& bytes, std::vector<uint16_t>* tags = nullptr) {
    std::vector<int32_t> out;
    for (std::size_t at = 0; at + 20 <= bytes.size(); at += 20) {
        out.push_back(At<int32_t>(bytes, at));
        if (tags) tags->push_back(At<uint16_t>(bytes, at + 10));
    }
    return out;
}

TEST(MergeByRange, ReplacesExactlyTheRangeAndKeepsBothSides) {
    // 2002-2003, marker 1 on the first record; January 2003 replaced by a download of 20030101-20030131,
    // whose records run from the month's first to its last trading day.
    const std::vector<uint8_t> old =
        Days({120020104, 20021231, 20030102, 20030115, 20030130, 20030205, 20031231}, 1);
    const std::vector<uint8_t> fresh = Days({20030102, 20030110, 20030130}, 2);
    std::vector<uint8_t> out;
    // The fresh range is 20030102 to 20030130, inclusive. Old records inside it, including
    // 20030115, are dropped and the fresh ones are put in their place.
    TDataManFiles::MergeByRange(old, fresh, 20, out);
    std::vector<uint16_t> tags;
    EXPECT_EQ(Stamps(out, &tags),
              (std::vector<int32_t>{120020104, 20021231, 20030102, 20030110, 20030130, 20030205, 20031231}));
    EXPECT_EQ(tags, (std::vector<uint16_t>{1, 1, 2, 2, 2, 1, 1}));
}

TEST(MergeByRange, EdgesOfTheFile) {
    struct Case {
        const char* what;
        std::vector<int32_t> old, fresh, expected;
    } cases[] = {
        {"empty file takes the new records", {}, {20030103, 20030104}, {20030103, 20030104}},
        {"range after the file appends", {20020102, 20020103}, {20030103}, {20020102, 20020103, 20030103}},
        {"range before the file goes first", {20040102}, {20030103}, {20030103, 20040102}},
        {"range covering the file replaces it",
         {20030105, 20030106},
         {20030101, 20030110},
         {20030101, 20030110}},
        {"markers compared modulo 1e8",
         {120030105, 20030120},
         {220030101, 20030110},
         {220030101, 20030110, 20030120}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> out;
        TDataManFiles::MergeByRange(Days(c.old, 1), Days(c.fresh, 2), 20, out);
        EXPECT_EQ(Stamps(out), c.expected) << c.what;
    }
}

TEST(MergeByRange, IndexRecordsAreCopiedWhole) {
    test::ByteBuilder old(56), fresh(28);
    old.I32(0, 20030102).I32(4, 111).I32(28, 20030301).I32(32, 222);
    fresh.I32(0, 20030201).I32(4, 333).I32(24, 444);
    std::vector<uint8_t> out;
    // The record size is 28, so the fresh record dated 20030201 lands between the two old ones at
    // offset 28. Its values at 32 and 52 show all 28 bytes were copied, and the old second record
    // moves to 56.
    TDataManFiles::MergeByRange(old.Vector(), fresh.Vector(), 28, out);
    ASSERT_EQ(out.size(), 84u);
    EXPECT_EQ(At<int32_t>(out, 32), 333);
    EXPECT_EQ(At<int32_t>(out, 52), 444);
    EXPECT_EQ(At<int32_t>(out, 60), 222);
}

TEST(HistoryAnswer, ErrorTextsAndSeeds) {
    struct Case {
        std::string answer;
        bool error;
    } cases[] = {{"error: unknown code", true}, {"eXr", true}, {"er", false},
                 {"PK\x03\x04", false},         {"", false},   {"Error", false}};
    for (const auto& c : cases) {
        const std::vector<uint8_t> bytes(c.answer.begin(), c.answer.end());
        EXPECT_EQ(TDataManFiles::IsErrorText(bytes), c.error) << c.answer;
    }
    for (int i = 0; i < 20; ++i) {
        // A seed is "qmv" plus nine digits, and its number must stay below 999999999.
        const std::string seed = TDataManFiles::MakeSeed();
        ASSERT_EQ(seed.size(), 12u) << seed;
        EXPECT_EQ(seed.substr(0, 3), "qmv");
        EXPECT_TRUE(std::all_of(seed.begin() + 3, seed.end(), [](char c) { return c >= '0' && c <= '9'; }))
            << seed;
        EXPECT_LT(std::stoll(seed.substr(3)), 999999999);
    }
}

TEST(ExtractArchive, BaseNamesOnlyAndNothingHalfWritten) {
    test::TempDir dir;
    fs::create_directories(dir.File("out"));
    dir.Write("out/b.txt", "old");
    const auto good = test::MakeZip({{"a.dat", "AAA"}, {"b.txt", "new"}});
    std::vector<std::string> names;
    // Entries are written by their names into out, replacing b.txt, and the names come back in
    // archive order.
    ASSERT_EQ(TDataManFiles::ExtractArchive(good, dir.File("out"), &names), TExtractResult::Ok);
    EXPECT_EQ(names, (std::vector<std::string>{"a.dat", "b.txt"}));
    std::vector<uint8_t> bytes;
    ReadFileBytes(dir.File("out/b.txt"), 100, bytes);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "new");

    struct Case {
        const char* what;
        std::vector<test::ZipEntry> entries;
    } refused[] = {
        {"an entry in a folder", {{"c.dat", "C"}, {"sub/d.dat", "D"}}},
        {"an entry climbing out", {{"c.dat", "C"}, {"../d.dat", "D"}}},
        {"a backslash path", {{"c.dat", "C"}, {"..\\d.dat", "D"}}},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(TDataManFiles::ExtractArchive(test::MakeZip(c.entries), dir.File("out")),
                  TExtractResult::Refused)
            << c.what;
        EXPECT_FALSE(fs::exists(dir.File("out/c.dat")))
            << c.what << ": nothing of a refused archive is written";
    }
    EXPECT_FALSE(fs::exists(dir.File("d.dat")));
    const std::vector<uint8_t> junk = {'P', 'K', 1, 2, 3};
    // Bytes that only start with "PK", and an archive cut in half, both count as not a zip.
    EXPECT_EQ(TDataManFiles::ExtractArchive(junk, dir.File("out")), TExtractResult::NotZip);
    std::vector<uint8_t> cut = good;
    cut.resize(cut.size() / 2);
    EXPECT_EQ(TDataManFiles::ExtractArchive(cut, dir.File("out")), TExtractResult::NotZip);
}

TEST(FileBatch, ReplacesAllOnCommitAndNothingWithout) {
    test::TempDir dir;
    dir.Write("a.day", "old a");
    dir.Write("b.day", "old b");
    const std::string text = "new";
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    {
        // The batch is dropped without Commit, so nothing staged may reach the folder.
        TFileBatch abandoned;
        ASSERT_TRUE(abandoned.Stage(dir.File("a.day"), bytes));
        ASSERT_TRUE(abandoned.Stage(dir.File("c.day"), bytes));
    }
    std::vector<uint8_t> read;
    ReadFileBytes(dir.File("a.day"), 100, read);
    EXPECT_EQ(std::string(read.begin(), read.end()), "old a");
    EXPECT_FALSE(fs::exists(dir.File("c.day")));
    // Exactly the two original files remain.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2)
        << "an abandoned batch leaves no temporary file";

    TFileBatch batch;
    ASSERT_TRUE(batch.Stage(dir.File("a.day"), bytes));
    ASSERT_TRUE(batch.Stage(dir.File("c.day"), bytes));
    ReadFileBytes(dir.File("a.day"), 100, read);
    EXPECT_EQ(std::string(read.begin(), read.end()), "old a") << "staging does not touch the old file";
    ASSERT_TRUE(batch.Commit());
    for (const char* name : {"a.day", "c.day"}) {
        ReadFileBytes(dir.File(name), 100, read);
        EXPECT_EQ(std::string(read.begin(), read.end()), "new") << name;
    }
    // A target in a folder that does not exist cannot be staged.
    EXPECT_FALSE(batch.Stage(dir.File("missing/x.day"), bytes));
}

} // namespace
} // namespace sorvik
