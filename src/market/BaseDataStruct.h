#pragma once
// The market records shared by the whole client. The snapshot, minute, deal and ex-rights records are
// also file and wire formats: packed, little-endian, 32-bit floats, offsets fixed.
#include "market/GridData.h"
#include "market/Quan.h"
#include "market/TypeDefs.h"

#include <bit>
#include <cstddef>
#include <cstdint>

namespace sorvik {

static_assert(std::endian::native == std::endian::little,
              "records are read and written as little-endian bytes");

constexpr int kMinutesPerDay = 242;

#pragma pack(push, 1)

// Stock snapshot, 128 bytes: row of allstock.dat and head of a stock's .min file.
struct TStockNowRecord {
    float Last;
    float PrevClose;
    float Open;
    float High;
    float Low;
    float Volume;     // shares
    float Amount;     // yuan
    float LastVolume; // shares of the latest trade
    float AvgPrice;
    float Change;
    float ChangePct;
    float Reserved;
    float Bid1Price, Bid1Volume;
    float Bid2Price, Bid2Volume;
    float Bid3Price, Bid3Volume;
    float Ask1Price, Ask1Volume;
    float Ask2Price, Ask2Volume;
    float Ask3Price, Ask3Volume;
    float BidVolumeSum;
    float AskVolumeSum;
    float OuterVolume;
    float InnerVolume;
    float OrderRatio; // percent
    float OrderDiff;  // shares
    float VolumeRatio;
    float Turnover;
};

// Index snapshot, 54 bytes: row of allindex.dat and head of an index's .min file.
struct TIndexNowRecord {
    float Last;
    float PrevClose;
    float Open;
    float High;
    float Low;
    float Reserved;
    float Change;
    float ChangePct;
    float Volume;
    float Amount;
    float BidVolume;
    float AskVolume;
    uint16_t RisingCount;
    uint16_t FallingCount;
    uint16_t FlatCount;
};

// One point of the 242-point minute axis. Stocks: price, cumulative volume, average price;
// indices: value, cumulative volume, cumulative amount.
struct TMinutePoint {
    float Price;
    float Volume;
    union {
        float AvgPrice;
        float Amount;
    };
};

// A trade. Time is HHMMSS, plus 1000000 for a sell.
struct TStockDeal {
    int32_t Time;
    float Price;
    float Volume;
};

// A row of the per-price table of a deal window.
struct TDealPriceRow {
    float Price;
    float BuyVolume;
    float SellVolume;
    float TotalVolume;
    int32_t MaxSharePct;
};

#pragma pack(pop)

static_assert(sizeof(TStockNowRecord) == 128);
static_assert(offsetof(TStockNowRecord, LastVolume) == 28 && offsetof(TStockNowRecord, Reserved) == 44);
static_assert(offsetof(TStockNowRecord, Bid1Price) == 48 && offsetof(TStockNowRecord, Bid3Volume) == 68);
static_assert(offsetof(TStockNowRecord, Ask1Price) == 72 && offsetof(TStockNowRecord, Ask3Volume) == 92);
static_assert(offsetof(TStockNowRecord, BidVolumeSum) == 96 && offsetof(TStockNowRecord, Turnover) == 124);
static_assert(sizeof(TIndexNowRecord) == 54);
static_assert(offsetof(TIndexNowRecord, Change) == 24 && offsetof(TIndexNowRecord, Volume) == 32);
static_assert(offsetof(TIndexNowRecord, RisingCount) == 48 && offsetof(TIndexNowRecord, FlatCount) == 52);
static_assert(sizeof(TMinutePoint) == 12);
static_assert(sizeof(TStockDeal) == 12);
static_assert(sizeof(TDealPriceRow) == 20);

// Deals oldest first; only deals with non-zero time, price and volume are kept.
using TStockDealData = std::vector<TStockDeal>;
using TStockDealPriceData = std::vector<TDealPriceRow>;
using TAllStockNowData = std::vector<TStockNowRecord>;
using TAllIndexNowData = std::vector<TIndexNowRecord>;

// Time of day of a deal, without the sell flag.
inline int32_t DealTimeOfDay(const TStockDeal& deal) {
    return deal.Time % 1000000;
}
inline bool DealIsSell(const TStockDeal& deal) {
    return deal.Time >= 1000000;
}
inline bool DealIsValid(const TStockDeal& deal) {
    return deal.Time != 0 && deal.Price != 0 && deal.Volume != 0;
}

// A history series: seven parallel arrays of equal length, oldest first.
// Dates are YYYYMMDD for day series, MMDDHHMM for five-minute series.
struct THistoryData {
    PLongwordArray Dates;
    PFloatArray Open;
    PFloatArray High;
    PFloatArray Low;
    PFloatArray Close;
    PFloatArray Volume;
    PFloatArray Amount;

    std::size_t Count() const { return Dates.size(); }
    void Resize(std::size_t n);
    void Clear() { Resize(0); }
};

struct TStockData {
    int32_t Code = 0;
    char Name[9] = {};
    int32_t Kind = -1;
    uint8_t ThreeDecimals = 0;
    char Pinyin[7] = {};
    float AvgDailyVolume = 0; // lots, from the code table
    float TradableShares = 0; // divisor of Turnover, from the code table
    int32_t LastTime = 0;     // HHMMSS of the newest snapshot applied
    TStockNowRecord Now = {};
    TMinutePoint Minutes[kMinutesPerDay] = {};
    TStockDealData Deals;
    THistoryData History;
    TQuanData Quans;
};

struct TIndexData {
    int32_t Code = 0;
    char ShortCode[7] = {};
    char Name[9] = {};
    char FullName[13] = {};
    int32_t Market = 0; // 1 Shanghai, 0 Shenzhen
    int32_t LastTime = 0;
    TIndexNowRecord Now = {};
    TMinutePoint Minutes[kMinutesPerDay] = {};
    THistoryData History;
};

// One entry of the history cache.
struct THistoryDataInMemory {
    int32_t Code = 0;
    uint8_t StorageKind = 0; // 1 day series, 4 five-minute series
    THistoryData History;
    uint8_t Complete = 0; // the server has no earlier history
    int32_t NextYear = 0; // year of the next chunk to fetch backwards; 0 unknown
};

// Derived fields of a stock snapshot, in the order they depend on each other.
// prevClose is the code table's previous close.
void ComputeStockDerivedFields(TStockData& stock, float prevClose);

// LastVolume := volume of the newest deal, 0 without deals.
void ApplyLastVolume(TStockData& stock);

// Change and ChangePct of an index, 0 unless both PrevClose and Last are positive.
void ComputeIndexDerivedFields(TIndexNowRecord& now);

} // namespace sorvik
