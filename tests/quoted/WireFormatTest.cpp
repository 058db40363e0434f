// Each encoder against bytes put at the offsets of the record layouts by hand.
#include "WireFormat.h"
#include "platform/GbkText.h"
#include "support/ByteBuilder.h"

#include <gtest/gtest.h>

namespace sorvik::quoted {
namespace {

using test::ByteBuilder;

// Prefills the buffer with 0x7f, so any byte the encoder leaves unwritten keeps that value and
// fails the comparison unless the expected byte is 0x7f too. put is any callable taking the raw
// byte pointer.
std::string Encoded(std::size_t size, auto put) {
    std::string out(size, '\x7f'); // encoders must write every byte, also the unused ones
    put(reinterpret_cast<uint8_t*>(out.data()));
    return out;
}

// The expected 166 bytes: a 16-bit kind at 4, time and prices from 6, three book levels
// interleaved from 38, outer and inner volume at 86 and 90, then six 12-byte deals from 94.
TEST(WireFormat, StockRecordInterleavesBookAndPutsDealsAt94) {
    StockRecordFields f;
    f.kind = 11;
    f.time = 103015;
    f.last = 1.234f, f.open = 1.2f, f.high = 1.25f, f.low = 1.19f;
    f.amount = 5e6f, f.volume = 4e6f, f.volumeBeforeLast = 3.9e6f;
    f.bid = {{{1.233f, 100}, {1.232f, 200}, {1.231f, 300}}};
    f.ask = {{{1.234f, 400}, {1.235f, 500}, {1.236f, 600}}};
    f.outerVolume = 2.1e6f, f.innerVolume = 1.9e6f;
    f.deals[0] = {103001, 1.233f, 500};
    f.deals[5] = {1103015, 1.234f, 100000};
    ByteBuilder b(166);
    b.I16(4, 11).I32(6, 103015).F32(10, 1.234f).F32(14, 1.2f).F32(18, 1.25f).F32(22, 1.19f);
    b.F32(26, 5e6f).F32(30, 4e6f).F32(34, 3.9e6f);
    // Each level takes 16 bytes: bid price, bid volume, ask price, ask volume. Level two therefore
    // starts at 38 + 16 = 54.
    b.F32(38, 1.233f).F32(42, 100).F32(46, 1.234f).F32(50, 400);
    b.F32(54, 1.232f).F32(58, 200).F32(62, 1.235f).F32(66, 500);
    b.F32(70, 1.231f).F32(74, 300).F32(78, 1.236f).F32(82, 600);
    b.F32(86, 2.1e6f).F32(90, 1.9e6f);
    b.I32(94, 103001).F32(98, 1.233f).F32(102, 500);
    // deals[5] lands at 94 + 5 * 12 = 154 and ends at byte 166, the record's end; deals[1] to
    // deals[4] stay zero.
    b.I32(154, 1103015).F32(158, 1.234f).F32(162, 100000);
    EXPECT_EQ(Encoded(166, [&](uint8_t* p) { PutStockRecord(p, f); }), b.Str());
}

TEST(WireFormat, IndexRecordAndMarketHeader) {
    IndexRecordFields f{93500, 1510, 1500, 1501, 1520, 1490, 3.3e9f, 2.2e8f, 5e6f, 6e6f, 300, 200, 50};
    ByteBuilder b(60);
    // The index record starts its fields at 14 and ends with three 16-bit counts at 54, 56 and 58.
    b.I32(14, 93500).F32(18, 1510).F32(22, 1500).F32(26, 1501).F32(30, 1520).F32(34, 1490);
    b.F32(38, 3.3e9f).F32(42, 2.2e8f).F32(46, 5e6f).F32(50, 6e6f).U16(54, 300).U16(56, 200).U16(58, 50);
    EXPECT_EQ(Encoded(60, [&](uint8_t* p) { PutIndexRecord(p, f); }), b.Str());

    const IndexSummary sh{1510, 3.3e9f, 2.2e8f, 300, 200, 50, 5e6f, 6e6f};
    const IndexSummary sz{4200, 1.1e9f, 9e7f, 120, 130, 10, 1e6f, 2e6f};
    // The header holds two 30-byte summaries, the first at 4 and the second at 34. Each skips 4
    // bytes after its first float: 12 = 4 + 8 and 42 = 34 + 8.
    ByteBuilder h(64);
    h.F32(4, 1510)
        .F32(12, 3.3e9f)
        .F32(16, 2.2e8f)
        .U16(20, 300)
        .U16(22, 200)
        .U16(24, 50)
        .F32(26, 5e6f)
        .F32(30, 6e6f);
    h.F32(34, 4200)
        .F32(42, 1.1e9f)
        .F32(46, 9e7f)
        .U16(50, 120)
        .U16(52, 130)
        .U16(54, 10)
        .F32(56, 1e6f)
        .F32(60, 2e6f);
    EXPECT_EQ(Encoded(64, [&](uint8_t* p) { PutMarketHeader(p, sh, sz); }), h.Str());
}

TEST(WireFormat, MinutePointsGridRecordsAndDeals) {
    ByteBuilder stockMinute(10);
    // A stock minute point is 10 bytes: a 16-bit value, then two floats.
    stockMinute.U16(0, 23456).F32(2, 23.4f).F32(6, 120000);
    EXPECT_EQ(Encoded(10, [](uint8_t* p) { PutStockMinute(p, {23456, 23.4f, 120000}); }), stockMinute.Str());

    ByteBuilder indexMinute(12);
    indexMinute.F32(0, 1511.5f).F32(4, 3e8f).F32(8, 4e9f);
    EXPECT_EQ(Encoded(12, [](uint8_t* p) { PutIndexMinute(p, {1511.5f, 3e8f, 4e9f}); }), indexMinute.Str());

    ByteBuilder grid(36);
    // The grid stock record writes its six prices as 16-bit integers after a 32-bit code, then
    // five floats from 16, 36 bytes in all.
    grid.I32(0, 1000002).U16(4, 1050).U16(6, 1000).U16(8, 1080).U16(10, 990).U16(12, 1049).U16(14, 1051);
    grid.F32(16, 5e5f).F32(20, 5.2e6f).F32(24, 300).F32(28, 1000).F32(32, 2000);
    const GridStockFields g{1000002, 1050, 1000, 1080, 990, 1049, 1051, 5e5f, 5.2e6f, 300, 1000, 2000};
    EXPECT_EQ(Encoded(36, [&](uint8_t* p) { PutGridStock(p, g); }), grid.Str());

    // Unchanged before falling in the index grid record.
    ByteBuilder gi(42);
    gi.F32(0, 1500).F32(4, 1510).F32(8, 1501).F32(12, 1520).F32(16, 1490).F32(20, 2e8f).F32(24, 3e9f);
    gi.F32(28, 5e6f).F32(32, 6e6f).U16(36, 300).U16(38, 50).U16(40, 200);
    // The counts go out at 36, 38 and 40 in the struct's order 300, 50, 200, unlike the 300, 200,
    // 50 of the index record.
    GridIndexFields fi{1500, 1510, 1501, 1520, 1490, 2e8f, 3e9f, 5e6f, 6e6f, 300, 50, 200};
    EXPECT_EQ(Encoded(42, [&](uint8_t* p) { PutGridIndex(p, fi); }), gi.Str());

    ByteBuilder deals(28);
    // A 4-byte count of 2, then two 12-byte deals: 4 + 24 = 28 bytes.
    deals.I32(0, 2).I32(4, 93001).F32(8, 10.5f).F32(12, 300).I32(16, 1093002).F32(20, 10.49f).F32(24, 100);
    EXPECT_EQ(EncodeDeals({{93001, 10.5f, 300}, {1093002, 10.49f, 100}}), deals.Str());
}

TEST(WireFormat, RankingListTitleTagAndTenEntries) {
    RankingList list;
    // Titles travel as GBK bytes, so the expectation converts the same UTF-8 text.
    list.titleGbk = Utf8ToGbk("今日涨幅排名");
    list.tag = 103000;
    list.entries[0] = {600000, 1234, 9.98f};
    list.entries[9] = {2, 567, -1.5f};
    ByteBuilder b(124);
    // The 20-byte GBK title field and the tag at 20 are followed by ten 10-byte entries from 24.
    // Entry 9 starts at 24 + 9 * 10 = 114.
    b.Bytes(0, Utf8ToGbk("今日涨幅排名")).I32(20, 103000);
    b.I32(24, 600000).U16(28, 1234).F32(30, 9.98f);
    b.I32(114, 2).U16(118, 567).F32(120, -1.5f);
    EXPECT_EQ(Encoded(124, [&](uint8_t* p) { PutRankingList(p, list); }), b.Str());
}

TEST(WireFormat, CodeTableHeaderIndexBlockAndStockRecords) {
    // All 39 index slots are written even when default, since the block's size is fixed at 39 * 34
    // = 1326 bytes.
    std::vector<CodeTableIndex> indices(39);
    indices[0] = {"1A0001", Utf8ToGbk("上证指数"), 1500.5f, 7};
    indices[38] = {"399305", Utf8ToGbk("基金指数"), 950.25f, 3};
    const std::vector<CodeTableStock> stocks = {{600000, Utf8ToGbk("浦发银行"), 10.5f, 30000, 2e6f},
                                                {1000001, Utf8ToGbk("深发展Ａ"), 12.25f, 45000, 3e6f}};
    ByteBuilder b(16 + 1326 + 50);
    // The header is 16 bytes: the 2 at offset 0 matches the two stock records, followed by the
    // date.
    b.I32(0, 2).I32(4, 20240315);
    b.Bytes(16, "1A0001").Bytes(23, Utf8ToGbk("上证指数")).F32(16 + 26, 1500.5f).I32(16 + 30, 7);
    // Index records are 34 bytes: code at 0, GBK name at 7, a float at 26 and an int at 30. The
    // 39th starts at 16 + 38 * 34 = 1308.
    const std::size_t last = 16 + 38 * 34;
    b.Bytes(last, "399305").Bytes(last + 7, Utf8ToGbk("基金指数")).F32(last + 26, 950.25f).I32(last + 30, 3);
    const std::size_t s0 = 16 + 1326;
    b.I32(s0, 600000)
        .Bytes(s0 + 4, Utf8ToGbk("浦发银行"))
        .F32(s0 + 13, 10.5f)
        .F32(s0 + 17, 30000)
        .F32(s0 + 21, 2e6f);
    // Stock records are 25 bytes, so the second starts at s0 + 25, with its name at +4 and floats
    // at +13, +17 and +21.
    b.I32(s0 + 25, 1000001).Bytes(s0 + 29, Utf8ToGbk("深发展Ａ")).F32(s0 + 38, 12.25f);
    b.F32(s0 + 42, 45000).F32(s0 + 46, 3e6f);
    EXPECT_EQ(EncodeCodeTable(20240315, indices, stocks), b.Str());
}

TEST(WireFormat, HistoryRecordsOfStocksAndIndices) {
    ByteBuilder s(20);
    // A stock day is 20 bytes: a 32-bit value, four 16-bit prices and two 32-bit values.
    s.I32(0, 220030102).U16(4, 1000).U16(6, 1050).U16(8, 990).U16(10, 1020);
    s.I32(12, 5100).I32(16, 5000);
    EXPECT_EQ(Encoded(20,
                      [](uint8_t* p) {
                          PutStockDayRecord(p, {220030102, 1000, 1050, 990, 1020, 5100, 5000});
                      }),
              s.Str());
    ByteBuilder i(28);
    // An index day is 28 bytes of seven 32-bit integers.
    i.I32(0, 20030102).I32(4, 150000).I32(8, 151000).I32(12, 149000).I32(16, 150500);
    i.I32(20, 33000000).I32(24, 2200000);
    EXPECT_EQ(Encoded(28,
                      [](uint8_t* p) {
                          PutIndexDayRecord(p, {20030102, 150000, 151000, 149000, 150500, 33000000, 2200000});
                      }),
              i.Str());
}

TEST(WireFormat, QuanTextBlocks) {
    const std::vector<QuanBlock> blocks = {
        {"600000", {{20030715, 3, 2, 0.15f, 0, 0}, {20050601, 0, 0, 0, 3, 4.5f}}},
        {"000002", {{19990708, 10, 0, 0, 0, 0}}}};
    // Each block is its code line, a line with its row count, then one comma-separated line per
    // row, all ending in CRLF. Floats print in their shortest form, 0.15 and 4.5, and zeros as 0.
    EXPECT_EQ(EncodeQuan(blocks), "600000\r\n2\r\n20030715,3,2,0.15,0,0\r\n20050601,0,0,0,3,4.5\r\n"
                                  "000002\r\n1\r\n19990708,10,0,0,0,0\r\n");
}

} // namespace
} // namespace sorvik::quoted
