/*
 * Tests TDataConvert, which decodes raw market payloads into records and turns records into grid
 * text and numbers. The payloads are stock and index snapshots, the two-market header, grid pages,
 * rankings, minute series and deal lists. Each payload is written with ByteBuilder at fixed byte
 * offsets and passed as a span. Some spans are cut short to show that a decoder refuses short
 * input or keeps only whole records. Later tests check deal merging, padded number text,
 * RoundedUnits against that text, and the stock and index row formatters with their headers.
 */
#include "market/DataConvert.h"
#include "platform/GbkText.h"
#include "support/ByteBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace sorvik {
namespace {

using test::ByteBuilder;

// Copies the cell's view into a std::string so EXPECT_EQ compares text and prints it on failure.
std::string Text(const TGridCell& cell) {
    return std::string(cell.View());
}

// A 166-byte stock record written from its offset table.
ByteBuilder StockRecord(int16_t kind, int32_t time, float last, float open) {
    // The stock record puts kind at 4, time at 6, last, open, high and low from 10 to 22, then
    // amount, volume and a previous volume at 26 to 34.
    ByteBuilder b(166);
    b.I16(4, kind).I32(6, time).F32(10, last).F32(14, open).F32(18, 10.8f).F32(22, 9.9f);
    // Volume 500000 against 499700 at offset 34 gives the LastVolume of 300 the first test
    // expects.
    b.F32(26, 5.25e6f).F32(30, 500000).F32(34, 499700);
    // The three order levels are interleaved: bid price, bid volume, ask price, ask volume,
    // sixteen bytes per level.
    b.F32(38, 10.49f).F32(42, 100).F32(46, 10.51f).F32(50, 400); // level 1: bid, ask
    b.F32(54, 10.48f).F32(58, 200).F32(62, 10.52f).F32(66, 500); // level 2
    b.F32(70, 10.47f).F32(74, 300).F32(78, 10.53f).F32(82, 600); // level 3
    b.F32(86, 260000).F32(90, 240000);
    return b;
}

// Deal slot k starts at 94 + 12k and holds time, price and volume; slot 3 ends at byte 142, inside
// the 166-byte record.
void PutDeal(ByteBuilder& b, int slot, int32_t time, float price, float volume) {
    std::size_t at = 94 + slot * 12;
    b.I32(at, time).F32(at + 4, price).F32(at + 8, volume);
}

// The index record puts time at 14, then last, prev close, open, high and low from 18 to 34.
// Amount, volume, bid volume and ask volume follow at 38 to 50, and the rising, falling and flat
// counts are 16-bit at 54 to 58.
ByteBuilder IndexRecord(int32_t time) {
    ByteBuilder b(60);
    b.I32(14, time).F32(18, 1510).F32(22, 1500).F32(26, 1501).F32(30, 1520).F32(34, 1490);
    b.F32(38, 3.3e9f).F32(42, 2.2e8f).F32(46, 5e6f).F32(50, 1e12f);
    b.U16(54, 300).U16(56, 200).U16(58, 50);
    return b;
}

TEST(DecodeStockSnapshot, FieldsFromWireOffsets) {
    TStockNowRecord n{};
    n.PrevClose = 10.0f;
    // The decoder must leave this 5 untouched.
    n.OrderRatio = 5; // computed later by the data center; the decoder leaves it
    ASSERT_TRUE(TDataConvert::DecodeStockSnapshot(StockRecord(10, 103000, 10.5f, 10.1f).Span(), n));
    EXPECT_FLOAT_EQ(n.Last, 10.5f);
    EXPECT_FLOAT_EQ(n.PrevClose, 10.0f);
    EXPECT_FLOAT_EQ(n.Open, 10.1f);
    EXPECT_FLOAT_EQ(n.High, 10.8f);
    EXPECT_FLOAT_EQ(n.Low, 9.9f);
    EXPECT_FLOAT_EQ(n.Amount, 5.25e6f);
    EXPECT_FLOAT_EQ(n.Volume, 500000);
    EXPECT_FLOAT_EQ(n.LastVolume, 300);
    // The wire interleaves bid and ask per level; the record groups bids, then asks.
    EXPECT_FLOAT_EQ(n.Bid1Price, 10.49f);
    EXPECT_FLOAT_EQ(n.Bid2Price, 10.48f);
    EXPECT_FLOAT_EQ(n.Bid3Volume, 300);
    EXPECT_FLOAT_EQ(n.Ask1Price, 10.51f);
    EXPECT_FLOAT_EQ(n.Ask2Volume, 500);
    EXPECT_FLOAT_EQ(n.Ask3Price, 10.53f);
    // BidVolumeSum 600 is 100 + 200 + 300, and AskVolumeSum 1500 is 400 + 500 + 600.
    EXPECT_FLOAT_EQ(n.BidVolumeSum, 600);
    EXPECT_FLOAT_EQ(n.AskVolumeSum, 1500);
    EXPECT_FLOAT_EQ(n.OuterVolume, 260000);
    EXPECT_FLOAT_EQ(n.InnerVolume, 240000);
    EXPECT_FLOAT_EQ(n.OrderRatio, 5);
}

TEST(DecodeStockSnapshot, NotYetTradedKeepsOnlyLastAndOpen) {
    TStockNowRecord n{};
    // Preset to 99 so that the decoder's zeroing is visible.
    n.High = n.Bid1Volume = n.InnerVolume = 99;
    n.PrevClose = 10.0f;
    // A record at 92500 with open 0: only Last and Open come from the wire, the other carried
    // fields become 0, and PrevClose is kept.
    ASSERT_TRUE(TDataConvert::DecodeStockSnapshot(StockRecord(10, 92500, 10.5f, 0).Span(), n));
    EXPECT_FLOAT_EQ(n.Last, 10.5f);
    EXPECT_EQ(n.Open, 0);
    EXPECT_EQ(n.High, 0);
    EXPECT_EQ(n.Bid1Volume, 0);
    EXPECT_EQ(n.InnerVolume, 0);
    EXPECT_FLOAT_EQ(n.PrevClose, 10.0f);
}

TEST(DecodeIndexSnapshot, FieldsAndOrderVolumeLimits) {
    TIndexNowRecord i{};
    ASSERT_TRUE(TDataConvert::DecodeIndexSnapshot(IndexRecord(103000).Span(), i));
    EXPECT_FLOAT_EQ(i.Last, 1510);
    EXPECT_FLOAT_EQ(i.PrevClose, 1500);
    EXPECT_FLOAT_EQ(i.Open, 1501);
    EXPECT_FLOAT_EQ(i.High, 1520);
    EXPECT_FLOAT_EQ(i.Low, 1490);
    EXPECT_FLOAT_EQ(i.Amount, 3.3e9f);
    EXPECT_FLOAT_EQ(i.Volume, 2.2e8f);
    EXPECT_FLOAT_EQ(i.BidVolume, 5e6f);
    // The bid volume of 5e6 is kept while the ask volume of 1e12 becomes 0.
    EXPECT_EQ(i.AskVolume, 0); // 1e12 is beyond the plausible
    EXPECT_EQ(i.RisingCount, 300);
    EXPECT_EQ(i.FallingCount, 200);
    EXPECT_EQ(i.FlatCount, 50);
    // Change is 1510 - 1500 = 10, and ChangePct is 10 / 1500 x 100, about 0.6667.
    EXPECT_FLOAT_EQ(i.Change, 10);
    EXPECT_NEAR(i.ChangePct, 0.6667, 1e-4);

    TIndexData index{};
    index.Code = 999901;
    // Cell 13 of an index row is the ask volume; the rejected value shows as nine zeros.
    EXPECT_EQ(Text(TDataConvert::FormatIndexRow(index, i)[13]), "000000000");
}

TEST(DecodeMarketHeader, SetsOnlyCarriedFields) {
    // The 64-byte header holds Shanghai fields at 4 to 30 and Shenzhen fields at 34 to 60, with
    // counts as 16-bit values.
    ByteBuilder b(64);
    b.F32(4, 1600).F32(12, 3e9f).F32(16, 2e8f).U16(20, 400).U16(22, 300).U16(24, 100).F32(26, 1e6f).F32(30,
                                                                                                        2e6f);
    b.F32(34, 4000)
        .F32(42, 1e9f)
        .F32(46, 1e8f)
        .U16(50, 11)
        .U16(52, 22)
        .U16(54, 33)
        .F32(56, 99999999999.0f)
        .F32(60, -1);
    TIndexNowRecord sh{}, sz{};
    // Preset to 1234 to show the header does not carry prev close or high.
    sh.PrevClose = sh.High = 1234;
    ASSERT_TRUE(TDataConvert::DecodeMarketHeader(b.Span(), sh, sz));
    EXPECT_FLOAT_EQ(sh.Last, 1600);
    EXPECT_FLOAT_EQ(sh.Amount, 3e9f);
    EXPECT_FLOAT_EQ(sh.Volume, 2e8f);
    EXPECT_EQ(sh.RisingCount, 400);
    EXPECT_EQ(sh.FallingCount, 300);
    EXPECT_EQ(sh.FlatCount, 100);
    EXPECT_FLOAT_EQ(sh.BidVolume, 1e6f);
    EXPECT_FLOAT_EQ(sh.AskVolume, 2e6f);
    EXPECT_FLOAT_EQ(sh.PrevClose, 1234);
    EXPECT_FLOAT_EQ(sh.High, 1234);
    EXPECT_FLOAT_EQ(sz.Last, 4000);
    EXPECT_EQ(sz.FlatCount, 33);
    // Both Shenzhen order volumes are dropped: 99999999999 is beyond the bound, and the ask volume
    // is -1.
    EXPECT_EQ(sz.BidVolume, 0); // the header's bound is exclusive
    EXPECT_EQ(sz.AskVolume, 0);
}

TEST(Decoders, ShortInputDecodesNothing) {
    TStockNowRecord n{};
    n.Last = 7;
    TIndexNowRecord i{};
    TIndexNowRecord j{};
    TMinutePoint minutes[kMinutesPerDay] = {};
    ByteBuilder stock = StockRecord(10, 100000, 1, 1);
    ByteBuilder index = IndexRecord(100000);
    // Each decoder gets one byte fewer than it needs: 165 of 166, 59 of 60 and 63 of 64.
    EXPECT_FALSE(TDataConvert::DecodeStockSnapshot(stock.Span(165), n));
    EXPECT_FALSE(TDataConvert::DecodeIndexSnapshot(index.Span(59), i));
    EXPECT_FALSE(TDataConvert::DecodeMarketHeader(ByteBuilder(63).Span(), i, j));
    EXPECT_FALSE(TDataConvert::PutStockTick(stock.Span(100), minutes));
    EXPECT_FALSE(TDataConvert::PutIndexTick(index.Span(0), minutes));
    EXPECT_EQ(TDataConvert::DecodeStockMinutes(stock.Span(165), minutes), 0);
    EXPECT_EQ(TDataConvert::DecodeIndexMinutes(index.Span(59), minutes), 0);
    // A failed decode writes nothing, so Last keeps its preset 7.
    EXPECT_EQ(n.Last, 7);
    EXPECT_EQ(i.Last, 0);
    EXPECT_EQ(minutes[0].Price, 0);
}

TEST(GridDecoders, OnlyWholeRecordsAreDecoded) {
    // Grid page: header, one stock record and a cut-off one.
    ByteBuilder page(64 + 36 + 20);
    // The grid page has a 64-byte header and 36-byte records. The first record holds code 900901,
    // a 16-bit last price of 1234 at 68, ask 1235 at 78, volume at 80 and ask volume at 96; code
    // 600000 at 100 starts a second record cut to 20 bytes.
    page.I32(64, 900901).U16(68, 1234).U16(78, 1235).F32(80, 5e5f).F32(96, 900).I32(100, 600000);
    // Presized to three; decoding resizes it to the one whole record.
    std::vector<TGridPageRecord> records(3);
    ASSERT_TRUE(TDataConvert::DecodeGridPage(page.Span(), records));
    ASSERT_EQ(records.size(), 1u);
    TStockNowRecord now{};
    now.PrevClose = 1.2f;
    // With true the 16-bit prices are read in thousandths (1234 to 1.234); with false in
    // hundredths (12.34). PrevClose is never touched.
    TDataConvert::ApplyGridPageRecord(records[0], true, now);
    EXPECT_FLOAT_EQ(now.Last, 1.234f);
    EXPECT_FLOAT_EQ(now.Ask1Price, 1.235f);
    EXPECT_FLOAT_EQ(now.Volume, 5e5f);
    EXPECT_FLOAT_EQ(now.Ask1Volume, 900);
    EXPECT_FLOAT_EQ(now.PrevClose, 1.2f);
    TDataConvert::ApplyGridPageRecord(records[0], false, now);
    EXPECT_FLOAT_EQ(now.Last, 12.34f);
    // Shorter than the header: the decoder returns false and clears the vector.
    EXPECT_FALSE(TDataConvert::DecodeGridPage(page.Span(63), records));
    EXPECT_TRUE(records.empty());

    // Index grid: counts in the order rising, unchanged, falling; a cut-off second record.
    ByteBuilder grid(42 + 41);
    // Index grid records are 42 bytes: prev close at 0, last at 4, counts at 36 to 40. A second
    // record cut to 41 bytes follows.
    grid.F32(0, 100).F32(4, 110).U16(36, 11).U16(38, 22).U16(40, 33).F32(42 + 4, 5);
    TIndexNowRecord index{};
    // 83 bytes hold one whole 42-byte record.
    ASSERT_EQ(TDataConvert::IndexGridCount(grid.Span()), 1u);
    ASSERT_TRUE(TDataConvert::DecodeIndexGrid(grid.Span(), 0, index));
    // (110 - 100) / 100 x 100 = 10 percent.
    EXPECT_FLOAT_EQ(index.ChangePct, 10.0f);
    EXPECT_EQ(+index.RisingCount, 11);
    EXPECT_EQ(+index.FlatCount, 22);
    EXPECT_EQ(+index.FallingCount, 33);
    // The cut second record is refused, and index keeps the first record's Last of 110.
    EXPECT_FALSE(TDataConvert::DecodeIndexGrid(grid.Span(), 1, index));
    EXPECT_FLOAT_EQ(index.Last, 110);

    // Rankings: a short payload leaves everything zero; codes outside six digits are skipped.
    auto rankings = std::make_unique<TSortData>();
    ByteBuilder wire(5952);
    // Rankings come in four blocks of 1488 bytes (5952 in all), with entries 10 bytes apart, each
    // a code followed by a 16-bit price in hundredths. Code 1000001 in the second entry is outside
    // six digits, so that entry stays zero, and block 2 starts at 2976.
    wire.I32(24, 600000).U16(28, 1050).I32(34, 1000001).U16(38, 5).I32(1488 * 2 + 24, 1).U16(1488 * 2 + 28, 7);
    // One byte short: false, with every entry still zero.
    EXPECT_FALSE(TDataConvert::DecodeRankings(wire.Span(5951), *rankings));
    EXPECT_EQ(+rankings->Blocks[0].Lists[0].Entries[0].Code, 0);
    ASSERT_TRUE(TDataConvert::DecodeRankings(wire.Span(), *rankings));
    EXPECT_EQ(+rankings->Blocks[0].Lists[0].Entries[0].Code, 600000);
    EXPECT_FLOAT_EQ(rankings->Blocks[0].Lists[0].Entries[0].Price, 10.5f);
    EXPECT_EQ(+rankings->Blocks[0].Lists[0].Entries[1].Code, 0);
    EXPECT_FLOAT_EQ(rankings->Blocks[0].Lists[0].Entries[1].Price, 0);
    EXPECT_EQ(+rankings->Blocks[2].Lists[0].Entries[0].Code, 1000001);
    EXPECT_FLOAT_EQ(rankings->Blocks[2].Lists[0].Entries[0].Price, 0.07f);
}

TEST(DecodeMinutes, StockPricesScaledByKind) {
    struct Case {
        int16_t kind;
        float price;
    } cases[] = {{11, 23.456f}, {1, 23.456f}, {10, 234.56f}, {0, 234.56f}};
    for (const Case& c : cases) {
        ByteBuilder b = StockRecord(c.kind, 150000, 1, 1);
        for (int k = 0; k < kMinutesPerDay; ++k) {
            std::size_t at = 166 + k * 10;
            // Minute point k starts at 166 + 10k: a 16-bit price, then float average price and
            // float volume.
            b.U16(at, static_cast<uint16_t>(23456 - k)).F32(at + 2, 23.4f).F32(at + 6, 1000.0f * (k + 1));
        }
        // 166 + 242 x 10 = 2586, so kMinutesPerDay is 242.
        ASSERT_EQ(b.Size(), 2586u);
        TMinutePoint minutes[kMinutesPerDay] = {};
        EXPECT_EQ(TDataConvert::DecodeStockMinutes(b.Span(), minutes), kMinutesPerDay);
        EXPECT_FLOAT_EQ(minutes[0].Price, c.price) << c.kind;
        EXPECT_FLOAT_EQ(minutes[0].AvgPrice, 23.4f);
        // Point 241 has volume 1000 x 242.
        EXPECT_FLOAT_EQ(minutes[241].Volume, 242000);

        // A payload cut inside point 100 decodes the 100 whole points before it.
        TMinutePoint partial[kMinutesPerDay] = {};
        // 166 + 1005 bytes hold 100 whole points; point 99 has volume 1000 x 100, and point 100
        // stays zero.
        EXPECT_EQ(TDataConvert::DecodeStockMinutes(b.Span(166 + 100 * 10 + 5), partial), 100);
        EXPECT_EQ(partial[100].Volume, 0);
        EXPECT_FLOAT_EQ(partial[99].Volume, 100000);
    }
}

TEST(DecodeMinutes, IndexPointsCopied) {
    ByteBuilder b = IndexRecord(150000);
    // Index points are 12 bytes from offset 60: float price, volume and amount; 60 + 242 x 12 =
    // 2964.
    for (int k = 0; k < kMinutesPerDay; ++k)
        b.F32(60 + k * 12, 1500.0f + k).F32(64 + k * 12, 10.0f * k).F32(68 + k * 12, 7.0f * k);
    ASSERT_EQ(b.Size(), 2964u);
    TMinutePoint minutes[kMinutesPerDay] = {};
    EXPECT_EQ(TDataConvert::DecodeIndexMinutes(b.Span(), minutes), kMinutesPerDay);
    // 1500 + 241 = 1741, 10 x 241 = 2410 and 7 x 241 = 1687.
    EXPECT_FLOAT_EQ(minutes[241].Price, 1741);
    EXPECT_FLOAT_EQ(minutes[241].Volume, 2410);
    EXPECT_FLOAT_EQ(minutes[241].Amount, 1687);
}

TEST(PutTick, MinutePointOfRecordTime) {
    struct Case {
        int32_t time;
        int index; // -1: no point changes
    } cases[] = {{121000, -1}, {150500, 241}, {93000, 0}, {92000, 0}, {130000, 121}, {100059, 30}};
    for (const Case& c : cases) {
        TMinutePoint minutes[kMinutesPerDay] = {};
        bool put = TDataConvert::PutStockTick(StockRecord(10, c.time, 10.5f, 10).Span(), minutes);
        // The tick functions return true only when they write a point.
        EXPECT_EQ(put, c.index >= 0) << c.time;
        if (c.index >= 0) {
            EXPECT_FLOAT_EQ(minutes[c.index].Price, 10.5f);
            EXPECT_FLOAT_EQ(minutes[c.index].Volume, 500000);
            EXPECT_FLOAT_EQ(minutes[c.index].AvgPrice, 10.5f);
        }
        TMinutePoint indexMinutes[kMinutesPerDay] = {};
        EXPECT_EQ(TDataConvert::PutIndexTick(IndexRecord(c.time).Span(), indexMinutes), c.index >= 0);
        if (c.index >= 0) {
            EXPECT_FLOAT_EQ(indexMinutes[c.index].Price, 1510);
            EXPECT_FLOAT_EQ(indexMinutes[c.index].Amount, 3.3e9f);
        }
    }
}

// Every deal is priced at 10. A volume of 0 or a time of 0 marks a deal the merges drop, as the
// cases show.
TStockDeal Deal(int32_t time, float volume = 100) {
    return TStockDeal{time, 10.0f, volume};
}

std::vector<int32_t> Times(const TStockDealData& deals) {
    std::vector<int32_t> times;
    for (const TStockDeal& d : deals) times.push_back(d.Time);
    return times;
}

TEST(MergeDeals, KeepsTimeOrderWithoutDuplicates) {
    struct Case {
        const char* what;
        TStockDealData list, fresh;
        std::vector<int32_t> expected;
    } cases[] = {
        {"list ends at the last new deal",
         {Deal(95000), Deal(100005)},
         {Deal(100001), Deal(100005)},
         {95000, 100005}},
        {"list ends before it",
         {Deal(95000), Deal(100003)},
         {Deal(100001), Deal(100005)},
         {95000, 100003, 100005}},
        {"empty list takes the valid new deals", {}, {Deal(100001), Deal(0), Deal(100002, 0)}, {100001}},
        {"new deals start earlier",
         {Deal(100003), Deal(100010)},
         {Deal(100001), Deal(100005)},
         {100001, 100005, 100010}},
        {"sell flag ignored when comparing",
         {Deal(100004)},
         {Deal(1100005), Deal(100006)},
         {100004, 1100005, 100006}},
        {"sell at the same second is not new", {Deal(1100005)}, {Deal(100005)}, {1100005}},
        {"nothing new", {Deal(100004)}, {}, {100004}},
        {"invalid listed deals dropped", {Deal(100001), Deal(100002, 0)}, {Deal(100003)}, {100001, 100003}},
    };
    for (Case& c : cases) {
        // The fresh deals come first and the list is changed in place.
        TDataConvert::MergeDeals(c.fresh, c.list);
        EXPECT_EQ(Times(c.list), c.expected) << c.what;
    }
}

TEST(MergeDeals, SnapshotDealsSkipEmptySlots) {
    ByteBuilder b = StockRecord(10, 100010, 10, 10);
    PutDeal(b, 0, 100001, 10.0f, 100);
    PutDeal(b, 1, 0, 10.0f, 100);       // empty time
    PutDeal(b, 2, 1100007, 10.1f, 200); // a sell
    PutDeal(b, 3, 100009, 0, 200);      // no price
    TStockDealData list{Deal(100000)};
    TDataConvert::MergeSnapshotDeals(b.Span(), list);
    // Slot 1 (time 0) and slot 3 (price 0) are skipped, while the sell in slot 2 keeps its price
    // of 10.1.
    EXPECT_EQ(Times(list), (std::vector<int32_t>{100000, 100001, 1100007}));
    EXPECT_FLOAT_EQ(list[2].Price, 10.1f);

    TStockDealData untouched{Deal(100000, 0)};
    // A record with no deals leaves even an invalid zero-volume deal in the list, unlike
    // MergeDeals, which dropped one.
    TDataConvert::MergeSnapshotDeals(StockRecord(10, 100010, 10, 10).Span(), untouched);
    EXPECT_EQ(untouched.size(), 1u); // no deal in the record: the list is not rebuilt
}

TEST(DecodeDeals, CountBoundedByPayload) {
    ByteBuilder b;
    // The payload is a count, then 12-byte deals of time, price and volume; 4 + 3 x 12 = 40 bytes.
    b.I32(0, 3).I32(4, 93001).F32(8, 10).F32(12, 100).I32(16, 1093002).F32(20, 10.1f).F32(24, 200);
    b.I32(28, 93003).F32(32, 10.2f).F32(36, 300);
    EXPECT_EQ(Times(TDataConvert::DecodeDeals(b.Span())), (std::vector<int32_t>{93001, 1093002, 93003}));
    // 39 bytes hold two whole deals.
    EXPECT_EQ(TDataConvert::DecodeDeals(b.Span(39)).size(), 2u); // truncated third deal
    b.I32(0, 1000000);
    // The count of a million is bounded by the three deals the bytes hold.
    EXPECT_EQ(TDataConvert::DecodeDeals(b.Span()).size(), 3u); // absurd count
    b.I32(0, -4);
    // A negative count, or a payload too short for the count itself, gives no deals.
    EXPECT_TRUE(TDataConvert::DecodeDeals(b.Span()).empty());
    EXPECT_TRUE(TDataConvert::DecodeDeals(b.Span(3)).empty());
}

TEST(FormatPadded, DelphiStylePatterns) {
    struct Case {
        double value;
        int intDigits, decimals;
        const char* text;
    } cases[] = {
        {99998.75, 6, 2, "099998.75"},
        {23.45, 3, 2, "023.45"},
        {23.456, 3, 3, "023.456"},
        {-1.5, 3, 2, "-001.50"},
        {-0.001, 3, 2, "000.00"},
        {1234.5678, 3, 2, "1234.57"},
        {7, 2, 0, "07"},
        {-1, 2, 0, "-01"},
        {0, 4, 0, "0000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TDataConvert::FormatPadded(c.value, c.intDigits, c.decimals), c.text) << c.value;
}

TEST(RoundedUnits, AreTheDigitsFormatPaddedShows) {
    auto digits = [](double value, int decimals) {
        // The reference is FormatPadded's text with the point removed, so 23.45 at two decimals
        // becomes 2345.
        std::string text = TDataConvert::FormatPadded(value, 1, decimals);
        std::erase(text, '.');
        return std::stoll(text);
    };
    // Exact halves round to even; near-halves by their exact binary value; float prices and volumes.
    std::vector<double> values = {0,      0.5,        1.5,          2.5,   0.125, 0.375, 0.0625, 1.005, 2.675,
                                  1.0005, 99998.875, 99998.745, 10.235f, 0.5125f, 1234567.5, 5e11, 9.995f};
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < 20000; ++i) {
        // i % 10 - 3 runs from -3 to 6, so magnitudes go from 0.001 to 1e6.
        const float magnitude = std::pow(10.0f, static_cast<float>(i % 10) - 3.0f);
        values.push_back(unit(random) * magnitude);
        // Values just above 99999 with small fractions check wide numbers with many decimals.
        values.push_back(static_cast<double>(unit(random) * magnitude) / 100.0 + 99999);
    }
    for (double value : values)
        for (int decimals = 0; decimals <= 3; ++decimals) {
            ASSERT_EQ(TDataConvert::RoundedUnits(value, decimals), digits(value, decimals)) << value << " " << decimals;
            // Negation must mirror exactly: RoundedUnits(-x) is -RoundedUnits(x).
            ASSERT_EQ(TDataConvert::RoundedUnits(-value, decimals), -digits(value, decimals)) << -value;
        }
    EXPECT_EQ(TDataConvert::RoundedUnits(std::nan(""), 2), 0);
    // Non-finite input gives 0, and huge values clamp to plus or minus 2^50.
    EXPECT_EQ(TDataConvert::RoundedUnits(1e300, 2), int64_t{1} << 50);
    EXPECT_EQ(TDataConvert::RoundedUnits(-1e300, 0), -(int64_t{1} << 50));
}

// Grid rows carry the code as DisplayCode shows it, for stocks and indices alike, odd codes included.
TEST(FormatRows, GridRowCodesAreTheDisplayCodes) {
    // The codes include zero, negatives, INT32_MAX and values above a million.
    for (int32_t code : {600000, 1000001, 1399001, 0, 5, 999999, 1999999, 2147483647, -1, -1000001}) {
        TStockData s{};
        s.Code = code;
        TGridRow stock;
        TDataConvert::StockGridRow(s, TStockNowRecord{}, stock);
        EXPECT_EQ(stock.CodeText(), DisplayCode(code)) << code;
        TIndexData i{};
        i.Code = code;
        TGridRow index;
        TDataConvert::IndexGridRow(i, TIndexNowRecord{}, index);
        EXPECT_EQ(index.CodeText(), DisplayCode(code)) << code;
    }
}

TEST(FormatRows, StockCellsSortAsText) {
    TStockData s{};
    s.Code = 1000001;
    SetField(s.Name, sizeof s.Name, Utf8ToGbk("深发展Ａ"));
    s.Kind = 0;
    TStockNowRecord n{};
    n.PrevClose = 10.25f;
    n.Open = 10.2f;
    n.Last = 10.0f;
    n.High = 10.3f;
    n.Low = 9.9f;
    n.LastVolume = 1500;
    n.Volume = 1234567;
    n.Amount = 12345678;
    n.OuterVolume = 600000;
    n.InnerVolume = 634567;
    n.Bid1Price = 9.99f;
    n.Ask1Price = 10.0f;
    n.Bid1Volume = 300;
    n.Ask1Volume = 4200;
    // Cells are padded text so that sorting them as strings follows their numeric order.
    PMyStringArray row = TDataConvert::FormatStockRow(s, n);
    ASSERT_EQ(row.size(), 20u);
    // Change -0.25 shows as 99999 - 0.25 = 099998.75, and -2.44 percent as 099996.56. Volumes are
    // in hundreds: 1500 shows as 15 and 1234567 as 12346. The amount is in ten-thousands: 12345678
    // shows as 1235. Order volumes 300 and 4200 are unscaled.
    std::vector<std::string> expected = {
        "000001",       Utf8ToGbk("深发展Ａ"), "00",           "010.25",    "010.20",     "010.00",
        "099998.75",    "099996.56",           "010.30",       "009.90",    "0000000015", "000000012346",
        "000000001235", "000000006000",        "000000006346", "100003.00", "009.99",     "010.00",
        "000000000300", "000000004200"};
    for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(Text(row[k]), expected[k]) << "cell " << k;

    // The same row as numbers: what the texts show, changes without the sort offset.
    TGridRow numbers;
    TDataConvert::StockGridRow(s, n, numbers);
    EXPECT_EQ(numbers.CodeText(), "000001");
    EXPECT_EQ(numbers.NameText(), Utf8ToGbk("深发展Ａ"));
    EXPECT_FALSE(numbers.Empty());
    // Units are the shown digits without the 99999 offset: prices in hundredths (1025), change
    // -25, percent -244.
    const int64_t units[] = {0,  0,    0,    1025, 1020, 1000, -25, -244, 1030, 990,
                             15, 12346, 1235, 6000, 6346, 400, 999, 1000, 300,  4200};
    for (int k = 2; k < TGridRow::kCells; ++k) EXPECT_EQ(numbers.Units[k], units[k]) << "cell " << k;
    // Value scales units by the cell's decimals: -244 becomes -2.44, while the unscaled amount
    // 1235 stays 1235.
    EXPECT_DOUBLE_EQ(numbers.Value(7), -2.44);
    EXPECT_DOUBLE_EQ(numbers.Value(12), 1235);

    // ThreeDecimals gives prices three decimals (010.250); Kind 1 shows as "01".
    s.ThreeDecimals = 1;
    s.Kind = 1;
    n.Last = 0; // no trade: change, percent and amplitude are 0
    row = TDataConvert::FormatStockRow(s, n);
    EXPECT_EQ(Text(row[2]), "01");
    EXPECT_EQ(Text(row[3]), "010.250");
    EXPECT_EQ(Text(row[6]), "099999.000");
    // With Last 0, change, percent and amplitude are 0, shown as 99999 at their own decimals.
    EXPECT_EQ(Text(row[15]), "099999.00");
    TDataConvert::StockGridRow(s, n, numbers);
    EXPECT_EQ(numbers.PriceDecimals, 3);
    EXPECT_EQ(numbers.Units[3], 10250);
    EXPECT_EQ(numbers.Units[6], 0);
    EXPECT_DOUBLE_EQ(numbers.Value(3), 10.25);
}

TEST(FormatRows, IndexCells) {
    TIndexData index{};
    index.Code = 1399001;
    SetField(index.Name, sizeof index.Name, Utf8ToGbk("深成指数"));
    TIndexNowRecord n{};
    n.PrevClose = 3000;
    n.Last = 3030;
    n.Open = 2999.5f;
    n.High = 3040;
    n.Low = 2990;
    n.Volume = 123456789;
    n.Amount = 9.87654e9f;
    n.BidVolume = 50000;
    n.AskVolume = 40000;
    n.RisingCount = 123;
    n.FallingCount = 45;
    n.FlatCount = 6;
    PMyStringArray row = TDataConvert::FormatIndexRow(index, n);
    ASSERT_EQ(row.size(), 17u);
    // Index prices get four integer digits, and the kind cell is empty. Change 30 shows as
    // 100029.00 and 1 percent as 100000.00. Volume, amount and order volumes are in ten-thousands
    // (123456789 shows as 12346), and counts take four digits.
    std::vector<std::string> expected = {
        "399001",    Utf8ToGbk("深成指数"), "",        "3000.00", "2999.50",   "3030.00",
        "100029.00", "100000.00",           "3040.00", "2990.00", "000012346", "000987654",
        "000000005", "000000004",           "0123",    "0045",    "0006"};
    for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(Text(row[k]), expected[k]) << "cell " << k;
    TGridRow numbers;
    TDataConvert::IndexGridRow(index, n, numbers);
    EXPECT_TRUE(numbers.Index);
    EXPECT_EQ(numbers.CodeText(), "399001");
    // Index prices are units of hundredths, so 3000 becomes 300000.
    const int64_t units[] = {0, 0, 0, 300000, 299950, 303000, 3000, 100, 304000, 299000, 12346, 987654, 5, 4, 123, 45, 6};
    for (int k = 2; k < TDataConvert::kIndexColumns; ++k) EXPECT_EQ(numbers.Units[k], units[k]) << "cell " << k;
}

TEST(FormatRows, HeadersCaptionsAndNumericFlags) {
    const TGridDataHeaderInfo& stock = TDataConvert::StockGridHeader();
    const TGridDataHeaderInfo& index = TDataConvert::IndexGridHeader();
    ASSERT_EQ(stock.size(), 20u);
    ASSERT_EQ(index.size(), 17u);
    // Captions are fixed 32-byte GBK fields, read with FieldText before conversion.
    EXPECT_EQ(GbkToUtf8(FieldText(stock[6].Caption, 32)), "涨跌");
    EXPECT_EQ(GbkToUtf8(FieldText(stock[19].Caption, 32)), "卖一量");
    EXPECT_EQ(GbkToUtf8(FieldText(index[16].Caption, 32)), "平盘家数");
    // Code, name and kind are text columns, and every stock column after them is numeric.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(stock[k].IsNumeric, 0);
    for (int k = 3; k < 20; ++k) EXPECT_EQ(stock[k].IsNumeric, 1);
    EXPECT_EQ(index[2].IsNumeric, 0);
    EXPECT_EQ(index[3].IsNumeric, 1);
}

} // namespace
} // namespace sorvik
