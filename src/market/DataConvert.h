#pragma once
// Decoders of the quote server's binary records, deal merging, and the text cells of the quote grid.
// Every decoder takes the received bytes with their length and never reads past them.
#include "market/BaseDataStruct.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace sorvik {

using TBytes = std::span<const uint8_t>;

#pragma pack(push, 1)

// A deal as it travels: the same 12 bytes as TStockDeal.
using TWireDeal = TStockDeal;

// Stock record, 166 bytes: a stock's snapshot payload and the head of its minute payload.
struct TWireStockRecord {
    uint8_t Unused[4];
    int16_t Kind;
    int32_t Time; // HHMMSS
    float Last;
    float Open;
    float High;
    float Low;
    float Amount;
    float Volume;
    float VolumeBeforeLast;
    float Bid1Price, Bid1Volume;
    float Ask1Price, Ask1Volume;
    float Bid2Price, Bid2Volume;
    float Ask2Price, Ask2Volume;
    float Bid3Price, Bid3Volume;
    float Ask3Price, Ask3Volume;
    float OuterVolume;
    float InnerVolume;
    TWireDeal Deals[6];
};

// Index record, 60 bytes.
struct TWireIndexRecord {
    uint8_t Unused[14];
    int32_t Time;
    float Last;
    float PrevClose;
    float Open;
    float High;
    float Low;
    float Amount;
    float Volume;
    float BidVolume;
    float AskVolume;
    uint16_t RisingCount;
    uint16_t FallingCount;
    uint16_t FlatCount;
};

// One market index inside the 64-byte market header.
struct TWireIndexSummary {
    float Last;
    uint8_t Unused[4];
    float Amount;
    float Volume;
    uint16_t RisingCount;
    uint16_t FallingCount;
    uint16_t FlatCount;
    float BidVolume;
    float AskVolume;
};

// Market header, 64 bytes: index rows 0 (999901) and 10 (1399001).
struct TWireMarketHeader {
    uint8_t Unused[4];
    TWireIndexSummary Shanghai;
    TWireIndexSummary Shenzhen;
};

struct TWireStockMinute {
    uint16_t Price; // scaled
    float AvgPrice;
    float Volume; // cumulative
};

// An index minute point travels in its in-memory layout.
using TWireIndexMinute = TMinutePoint;

// One stock of a grid page payload, after the market header.
struct TGridPageRecord {
    int32_t Code;
    uint16_t Last, Open, High, Low, Bid1Price, Ask1Price; // scaled
    float Volume;
    float Amount;
    float LastVolume;
    float Bid1Volume;
    float Ask1Volume;
};

// One index of the index grid payload. Note: unchanged comes before falling here.
struct TGridIndexRecord {
    float PrevClose;
    float Last;
    float Open;
    float High;
    float Low;
    float Volume;
    float Amount;
    float BidVolume;
    float AskVolume;
    uint16_t RisingCount;
    uint16_t FlatCount;
    uint16_t FallingCount;
};

// Ranking payload: 4 market blocks (SH A, SH B, SZ A, SZ B) of 12 lists of 10 entries.
struct TRankingWireEntry {
    int32_t Code;   // six digits, Shenzhen without the 1000000
    uint16_t Price; // /100 in the A-share blocks, /1000 in the B-share blocks
    float Value;
};
struct TRankingWireList {
    char Title[20];   // GBK
    uint8_t Value[4]; // copied unchanged
    TRankingWireEntry Entries[10];
};
struct TRankingWireBlock {
    TRankingWireList Lists[12];
};
struct TRankingPayload {
    TRankingWireBlock Blocks[4];
};

// The decoded rankings as held by the data center and stored in sortdata.dat.
struct TSortDataEntry {
    int32_t Code; // internal
    char Name[9];
    float Price;
    float PrevClose;
    float Value;
};
struct TSortDataList {
    char Title[20];
    uint8_t Value[4];
    TSortDataEntry Entries[10];
};
struct TSortDataBlock {
    TSortDataList Lists[12];
};
struct TSortData {
    TSortDataBlock Blocks[4];
};

#pragma pack(pop)

static_assert(sizeof(TWireStockRecord) == 166);
static_assert(offsetof(TWireStockRecord, Kind) == 4 && offsetof(TWireStockRecord, Time) == 6);
static_assert(offsetof(TWireStockRecord, Last) == 10 && offsetof(TWireStockRecord, VolumeBeforeLast) == 34);
static_assert(offsetof(TWireStockRecord, Bid1Price) == 38 && offsetof(TWireStockRecord, Ask1Price) == 46);
static_assert(offsetof(TWireStockRecord, Bid2Price) == 54 && offsetof(TWireStockRecord, Ask3Volume) == 82);
static_assert(offsetof(TWireStockRecord, OuterVolume) == 86 && offsetof(TWireStockRecord, Deals) == 94);
static_assert(sizeof(TWireIndexRecord) == 60);
static_assert(offsetof(TWireIndexRecord, Time) == 14 && offsetof(TWireIndexRecord, RisingCount) == 54);
static_assert(sizeof(TWireIndexSummary) == 30 && offsetof(TWireIndexSummary, RisingCount) == 16);
static_assert(sizeof(TWireMarketHeader) == 64 && offsetof(TWireMarketHeader, Shenzhen) == 34);
static_assert(sizeof(TWireStockMinute) == 10);
static_assert(sizeof(TGridPageRecord) == 36 && offsetof(TGridPageRecord, Volume) == 16);
static_assert(sizeof(TGridIndexRecord) == 42 && offsetof(TGridIndexRecord, RisingCount) == 36);
static_assert(sizeof(TRankingWireEntry) == 10 && sizeof(TRankingWireList) == 124);
static_assert(sizeof(TRankingWireBlock) == 1488 && sizeof(TRankingPayload) == 5952);
static_assert(sizeof(TSortDataEntry) == 25 && sizeof(TSortDataList) == 274);
static_assert(sizeof(TSortDataBlock) == 3288 && sizeof(TSortData) == 13152);

constexpr std::size_t kStockMinutePayloadSize =
    sizeof(TWireStockRecord) + kMinutesPerDay * sizeof(TWireStockMinute);
constexpr std::size_t kIndexMinutePayloadSize =
    sizeof(TWireIndexRecord) + kMinutesPerDay * sizeof(TWireIndexMinute);
static_assert(kStockMinutePayloadSize == 2586 && kIndexMinutePayloadSize == 2964);

class TDataConvert {
public:
    static constexpr int kStockColumns = 20;
    static constexpr int kIndexColumns = 17;

    // Each returns false, changing nothing, when the bytes are shorter than the record.
    static bool DecodeStockSnapshot(TBytes record, TStockNowRecord& now);
    static bool DecodeIndexSnapshot(TBytes record, TIndexNowRecord& now);
    static bool DecodeMarketHeader(TBytes header, TIndexNowRecord& shanghai, TIndexNowRecord& shenzhen);

    // Minute payloads: the record, then 242 points. Only whole points present are decoded;
    // returns how many (0 when even the record is missing).
    static int DecodeStockMinutes(TBytes payload, TMinutePoint (&minutes)[kMinutesPerDay]);
    static int DecodeIndexMinutes(TBytes payload, TMinutePoint (&minutes)[kMinutesPerDay]);

    // One point of the day's minutes from a snapshot record; false when outside trading hours.
    static bool PutStockTick(TBytes record, TMinutePoint (&minutes)[kMinutesPerDay]);
    static bool PutIndexTick(TBytes record, TMinutePoint (&minutes)[kMinutesPerDay]);

    // Index grid payload: one record per index in index-table order. IndexGridCount is the number of whole
    // records; DecodeIndexGrid sets the fields record i carries (false, nothing changed, beyond them).
    static std::size_t IndexGridCount(TBytes payload) { return payload.size() / sizeof(TGridIndexRecord); }
    static bool DecodeIndexGrid(TBytes payload, std::size_t i, TIndexNowRecord& now);
    // Grid page payload: the market header (decoded with DecodeMarketHeader), then stock records. The whole
    // records into records (reused); false, leaving records empty, when even the header is missing.
    static bool DecodeGridPage(TBytes page, std::vector<TGridPageRecord>& records);
    // The snapshot fields a grid page record carries; prices divided by 1000 with threeDecimals, else 100.
    static void ApplyGridPageRecord(const TGridPageRecord& record, bool threeDecimals, TStockNowRecord& now);
    // Ranking payload into out: titles, values, internal codes, prices and ranking values. Name and
    // PrevClose stay zero for the caller's records, as does every entry whose code is not a six-digit code.
    // False, out all zero, when the payload is short.
    static bool DecodeRankings(TBytes payload, TSortData& out);

    // Deal payload: i32 count, then that many deals; a count beyond the bytes keeps the whole deals present.
    static TStockDealData DecodeDeals(TBytes payload);
    static void MergeSnapshotDeals(TBytes record, TStockDealData& list);
    static void MergeDeals(const TStockDealData& newDeals, TStockDealData& list);

    static PMyStringArray FormatStockRow(const TStockData& stock, const TStockNowRecord& now);
    static PMyStringArray FormatIndexRow(const TIndexData& index, const TIndexNowRecord& now);
    // The same rows as numbers, each numeric cell rounded exactly as its text is.
    static void StockGridRow(const TStockData& stock, const TStockNowRecord& now, TGridRow& row);
    static void IndexGridRow(const TIndexData& index, const TIndexNowRecord& now, TGridRow& row);
    static const TGridDataHeaderInfo& StockGridHeader();
    static const TGridDataHeaderInfo& IndexGridHeader();

    // Delphi-style number pattern "000.00": at least intDigits digits before the point, rounded to
    // decimals after it; a negative value gets its sign in front of the padding.
    static std::string FormatPadded(double value, int intDigits, int decimals);
    // The digits FormatPadded shows as one signed whole number: value x 10^decimals (decimals 0..3) rounded
    // to nearest, ties to even, from the exact binary value. NaN gives 0; values beyond 2^50 units are
    // held at that bound.
    static int64_t RoundedUnits(double value, int decimals);
};

} // namespace sorvik
