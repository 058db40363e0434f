#pragma once
// Byte encoders of every payload the quote server sends. Each writes one record at its
// fixed offsets (little-endian, packed, 32-bit IEEE floats, GBK text); the values come in
// plain structs so that the layouts can be checked against bytes written by hand.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorvik::quoted {

inline constexpr std::size_t kStockRecordSize = 166;
inline constexpr std::size_t kIndexRecordSize = 60;
inline constexpr std::size_t kMarketHeaderSize = 64;
inline constexpr std::size_t kStockMinuteWireSize = 10;
inline constexpr std::size_t kIndexMinuteWireSize = 12;
inline constexpr std::size_t kMinutePoints = 242;
inline constexpr std::size_t kGridStockSize = 36;
inline constexpr std::size_t kGridIndexSize = 42;
inline constexpr std::size_t kDealSize = 12;
inline constexpr std::size_t kRankingListSize = 124;
inline constexpr std::size_t kRankingBlockSize = 12 * kRankingListSize;
inline constexpr std::size_t kRankingPayloadSize = 4 * kRankingBlockSize;
inline constexpr std::size_t kCodeTableHeaderSize = 16;
inline constexpr std::size_t kCodeTableIndexSize = 34;
inline constexpr std::size_t kCodeTableStockSize = 25;
inline constexpr std::size_t kStockDayRecordSize = 20;
inline constexpr std::size_t kIndexDayRecordSize = 28;

struct WireDeal {
    int32_t time = 0; // HHMMSS, plus 1000000 for a sell
    float price = 0;
    float volume = 0;
};

struct BookLevel {
    float price = 0;
    float volume = 0;
};

struct StockRecordFields {
    int16_t kind = 0;
    int32_t time = 0;
    float last = 0, open = 0, high = 0, low = 0;
    float amount = 0, volume = 0, volumeBeforeLast = 0;
    std::array<BookLevel, 3> bid{}, ask{};
    float outerVolume = 0, innerVolume = 0;
    std::array<WireDeal, 6> deals{}; // oldest first, unused slots zero
};

struct IndexRecordFields {
    int32_t time = 0;
    float last = 0, prevClose = 0, open = 0, high = 0, low = 0;
    float amount = 0, volume = 0, bidVolume = 0, askVolume = 0;
    uint16_t rising = 0, falling = 0, flat = 0;
};

// One of the two index summaries inside the market header.
struct IndexSummary {
    float last = 0, amount = 0, volume = 0;
    uint16_t rising = 0, falling = 0, flat = 0;
    float bidVolume = 0, askVolume = 0;
};

struct StockMinuteWire {
    uint16_t price = 0; // scaled; 0 when nothing traded in that minute
    float avgPrice = 0;
    float volume = 0; // cumulative shares
};

struct IndexMinuteWire {
    float value = 0, volume = 0, amount = 0;
};

struct GridStockFields {
    int32_t code = 0; // internal numbering
    uint16_t last = 0, open = 0, high = 0, low = 0, bid1 = 0, ask1 = 0;
    float volume = 0, amount = 0, lastVolume = 0, bid1Volume = 0, ask1Volume = 0;
};

struct GridIndexFields {
    float prevClose = 0, last = 0, open = 0, high = 0, low = 0;
    float volume = 0, amount = 0, bidVolume = 0, askVolume = 0;
    uint16_t rising = 0, flat = 0, falling = 0;
};

struct RankingEntry {
    int32_t code = 0; // six-digit code, Shenzhen without the 1000000
    uint16_t price = 0;
    float value = 0;
};

struct RankingList {
    std::string titleGbk;
    int32_t tag = 0; // the four bytes after the title
    std::array<RankingEntry, 10> entries{};
};

struct CodeTableIndex {
    std::string shortCode; // ASCII, e.g. "1A0001"
    std::string nameGbk;
    float prevClose = 0;
    int32_t extra = 0;
};

struct CodeTableStock {
    int32_t code = 0;
    std::string nameGbk; // at most 8 bytes used
    float prevClose = 0, avgDailyLots = 0, tradableDivisor = 0;
};

struct StockDayRecord {
    int32_t stamp = 0; // YYYYMMDD or MMDDHHMM, plus 100000000 x marker on a first record
    uint16_t open = 0, high = 0, low = 0, close = 0;
    uint32_t amountThousands = 0, lots = 0;
};

struct IndexDayRecord {
    int32_t stamp = 0;
    uint32_t open = 0, high = 0, low = 0, close = 0; // x 100
    uint32_t amount = 0, volume = 0;
};

struct QuanEvent {
    int32_t date = 0;
    float bonusPer10 = 0, transferPer10 = 0, dividend = 0, rightsPer10 = 0, rightsPrice = 0;
};

struct QuanBlock {
    std::string code; // six digits
    std::vector<QuanEvent> events;
};

void PutStockRecord(uint8_t* out, const StockRecordFields& f);
void PutIndexRecord(uint8_t* out, const IndexRecordFields& f);
void PutMarketHeader(uint8_t* out, const IndexSummary& shanghai, const IndexSummary& shenzhen);
void PutStockMinute(uint8_t* out, const StockMinuteWire& m);
void PutIndexMinute(uint8_t* out, const IndexMinuteWire& m);
void PutGridStock(uint8_t* out, const GridStockFields& f);
void PutGridIndex(uint8_t* out, const GridIndexFields& f);
void PutDeal(uint8_t* out, const WireDeal& d);
void PutRankingList(uint8_t* out, const RankingList& list);
void PutStockDayRecord(uint8_t* out, const StockDayRecord& r);
void PutIndexDayRecord(uint8_t* out, const IndexDayRecord& r);

// Whole files.
std::string EncodeCodeTable(int32_t tradeDate, const std::vector<CodeTableIndex>& indices,
                            const std::vector<CodeTableStock>& stocks);
std::string EncodeDeals(const std::vector<WireDeal>& deals);
// Text of quan.dat: code line, count line, one line per event; CR LF line ends.
std::string EncodeQuan(const std::vector<QuanBlock>& blocks);

} // namespace sorvik::quoted
