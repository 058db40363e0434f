/*
 * Turns plain field structs into wire bytes. Each Put* writes one fixed-size record with memcpy at
 * set offsets, and the Encode* functions size a whole buffer and fill it with such records. Field
 * widths come from the declared member types, so changing a member's type shifts the layout.
 * Writers whose records have gaps zero the whole record first; the others write every byte
 * themselves. In every case the caller's buffer must hold the matching k*Size bytes.
 */
#include "WireFormat.h"

#include "platform/GbkText.h"

#include <bit>
#include <cstdio>
#include <cstring>

namespace sorvik::quoted {
namespace {

// Put copies the host's bytes unchanged, so the output is little-endian only on a little-endian
// host.
static_assert(std::endian::native == std::endian::little, "the wire is little-endian");

// memcpy allows unaligned offsets, and the value's own type sets the byte count: 2 for a uint16_t,
// 4 for a float or int32_t.
template <typename T> void Put(uint8_t* out, std::size_t offset, T value) {
    std::memcpy(out + offset, &value, sizeof value);
}

// Fills 30 bytes: last at 0, bytes 4-7 left untouched, then amount, volume, the three 16-bit
// counts and the two book volumes ending at 30. PutMarketHeader zeroes the gap beforehand.
void PutSummary(uint8_t* out, const IndexSummary& s) {
    Put(out, 0, s.last);
    Put(out, 8, s.amount);
    Put(out, 12, s.volume);
    Put(out, 16, s.rising);
    Put(out, 18, s.falling);
    Put(out, 20, s.flat);
    Put(out, 22, s.bidVolume);
    Put(out, 26, s.askVolume);
}

// Shortest text of a small decimal: 3, 2.5, 0.15.
void AppendNumber(std::string& out, float v) {
    char buf[32];
    // Rounds to three decimals, then strips zeros. 2.5 prints as 2.500 and ends as 2.5; 10 prints
    // as 10.000, stripping stops at the dot, and the dot goes, leaving 10.
    std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(v));
    std::string_view s(buf);
    if (s.find('.') != std::string_view::npos) {
        while (s.back() == '0') s.remove_suffix(1);
        if (s.back() == '.') s.remove_suffix(1);
    }
    out.append(s);
}

} // namespace

void PutStockRecord(uint8_t* out, const StockRecordFields& f) {
    // Zeroing leaves bytes 0-3 at zero. The fields then cover 4-165 with no gap: three 16-byte
    // book levels from 38 to 85, the two volumes to 93, and six 12-byte deals from 94 to 165.
    std::memset(out, 0, kStockRecordSize);
    Put(out, 4, f.kind);
    Put(out, 6, f.time);
    Put(out, 10, f.last);
    Put(out, 14, f.open);
    Put(out, 18, f.high);
    Put(out, 22, f.low);
    Put(out, 26, f.amount);
    Put(out, 30, f.volume);
    Put(out, 34, f.volumeBeforeLast);
    // Bid and ask interleaved per level.
    for (std::size_t level = 0; level < 3; ++level) {
        const std::size_t at = 38 + level * 16;
        Put(out, at, f.bid[level].price);
        Put(out, at + 4, f.bid[level].volume);
        Put(out, at + 8, f.ask[level].price);
        Put(out, at + 12, f.ask[level].volume);
    }
    Put(out, 86, f.outerVolume);
    Put(out, 90, f.innerVolume);
    for (std::size_t i = 0; i < f.deals.size(); ++i) PutDeal(out + 94 + i * kDealSize, f.deals[i]);
}

void PutIndexRecord(uint8_t* out, const IndexRecordFields& f) {
    // Bytes 0-13 stay zero, and the three 16-bit counts end exactly at 60.
    std::memset(out, 0, kIndexRecordSize);
    Put(out, 14, f.time);
    Put(out, 18, f.last);
    Put(out, 22, f.prevClose);
    Put(out, 26, f.open);
    Put(out, 30, f.high);
    Put(out, 34, f.low);
    Put(out, 38, f.amount);
    Put(out, 42, f.volume);
    Put(out, 46, f.bidVolume);
    Put(out, 50, f.askVolume);
    Put(out, 54, f.rising);
    Put(out, 56, f.falling);
    Put(out, 58, f.flat);
}

void PutMarketHeader(uint8_t* out, const IndexSummary& shanghai, const IndexSummary& shenzhen) {
    std::memset(out, 0, kMarketHeaderSize);
    // Shanghai at 4 and Shenzhen at 34, 30 bytes each, fill the 64-byte header after 4 zero bytes.
    PutSummary(out + 4, shanghai);
    PutSummary(out + 34, shenzhen);
}

void PutStockMinute(uint8_t* out, const StockMinuteWire& m) {
    // Writes all 10 bytes, with the float at the unaligned offset 2, so no memset is needed.
    Put(out, 0, m.price);
    Put(out, 2, m.avgPrice);
    Put(out, 6, m.volume);
}

void PutIndexMinute(uint8_t* out, const IndexMinuteWire& m) {
    Put(out, 0, m.value);
    Put(out, 4, m.volume);
    Put(out, 8, m.amount);
}

void PutGridStock(uint8_t* out, const GridStockFields& f) {
    // Writes all 36 bytes: the 4-byte code, six 16-bit prices up to 16, then five floats up to 36.
    Put(out, 0, f.code);
    Put(out, 4, f.last);
    Put(out, 6, f.open);
    Put(out, 8, f.high);
    Put(out, 10, f.low);
    Put(out, 12, f.bid1);
    Put(out, 14, f.ask1);
    Put(out, 16, f.volume);
    Put(out, 20, f.amount);
    Put(out, 24, f.lastVolume);
    Put(out, 28, f.bid1Volume);
    Put(out, 32, f.ask1Volume);
}

void PutGridIndex(uint8_t* out, const GridIndexFields& f) {
    Put(out, 0, f.prevClose);
    Put(out, 4, f.last);
    Put(out, 8, f.open);
    Put(out, 12, f.high);
    Put(out, 16, f.low);
    Put(out, 20, f.volume);
    Put(out, 24, f.amount);
    Put(out, 28, f.bidVolume);
    Put(out, 32, f.askVolume);
    // Unchanged before falling in this record only.
    Put(out, 36, f.rising);
    Put(out, 38, f.flat);
    Put(out, 40, f.falling);
}

void PutDeal(uint8_t* out, const WireDeal& d) {
    Put(out, 0, d.time);
    Put(out, 4, d.price);
    Put(out, 8, d.volume);
}

void PutRankingList(uint8_t* out, const RankingList& list) {
    std::memset(out, 0, kRankingListSize);
    // Bytes 0-19 are the title field and 20-23 the tag, followed by ten 10-byte entries from 24 to
    // 123.
    SetField(reinterpret_cast<char*>(out), 20, list.titleGbk);
    Put(out, 20, list.tag);
    for (std::size_t i = 0; i < list.entries.size(); ++i) {
        uint8_t* e = out + 24 + i * 10;
        Put(e, 0, list.entries[i].code);
        Put(e, 4, list.entries[i].price);
        Put(e, 6, list.entries[i].value);
    }
}

void PutStockDayRecord(uint8_t* out, const StockDayRecord& r) {
    // Writes all 20 bytes: the stamp, four 16-bit prices, then the two 32-bit totals at 12 and 16.
    Put(out, 0, r.stamp);
    Put(out, 4, r.open);
    Put(out, 6, r.high);
    Put(out, 8, r.low);
    Put(out, 10, r.close);
    Put(out, 12, r.amountThousands);
    Put(out, 16, r.lots);
}

void PutIndexDayRecord(uint8_t* out, const IndexDayRecord& r) {
    Put(out, 0, r.stamp);
    Put(out, 4, r.open);
    Put(out, 8, r.high);
    Put(out, 12, r.low);
    Put(out, 16, r.close);
    Put(out, 20, r.amount);
    Put(out, 24, r.volume);
}

std::string EncodeCodeTable(int32_t tradeDate, const std::vector<CodeTableIndex>& indices,
                            const std::vector<CodeTableStock>& stocks) {
    // The index block always has 39 slots: extra indices are dropped and unused slots stay zero.
    // With 1000 stocks the file is 16 + 39 x 34 + 1000 x 25 = 26342 bytes.
    const std::size_t indexBlock = 39 * kCodeTableIndexSize;
    std::string file(kCodeTableHeaderSize + indexBlock + stocks.size() * kCodeTableStockSize, '\0');
    auto* out = reinterpret_cast<uint8_t*>(file.data());
    // The header holds the stock count and the trade date; bytes 8-15 stay zero.
    Put(out, 0, static_cast<int32_t>(stocks.size()));
    Put(out, 4, tradeDate);
    for (std::size_t i = 0; i < indices.size() && i < 39; ++i) {
        uint8_t* rec = out + kCodeTableHeaderSize + i * kCodeTableIndexSize;
        // Bytes 0-25 carry the short code and the name for a reader's eye only.
        SetField(reinterpret_cast<char*>(rec), 7, indices[i].shortCode);
        SetField(reinterpret_cast<char*>(rec) + 7, 9, indices[i].nameGbk);
        // The short code takes 7 bytes and the name 9, so bytes 16-25 stay zero before prevClose
        // at 26.
        Put(rec, 26, indices[i].prevClose);
        Put(rec, 30, indices[i].extra);
    }
    uint8_t* rec = out + kCodeTableHeaderSize + indexBlock;
    for (const CodeTableStock& s : stocks) {
        Put(rec, 0, s.code);
        // The name field is 9 bytes, at 4-12; prevClose follows at the unaligned offset 13.
        SetField(reinterpret_cast<char*>(rec) + 4, 9, s.nameGbk);
        Put(rec, 13, s.prevClose);
        Put(rec, 17, s.avgDailyLots);
        Put(rec, 21, s.tradableDivisor);
        rec += kCodeTableStockSize;
    }
    return file;
}

std::string EncodeDeals(const std::vector<WireDeal>& deals) {
    // A count prefix, then the deals: three deals give 4 + 36 = 40 bytes, and none gives four zero
    // bytes.
    std::string out(4 + deals.size() * kDealSize, '\0');
    auto* p = reinterpret_cast<uint8_t*>(out.data());
    Put(p, 0, static_cast<int32_t>(deals.size()));
    for (std::size_t i = 0; i < deals.size(); ++i) PutDeal(p + 4 + i * kDealSize, deals[i]);
    return out;
}

std::string EncodeQuan(const std::vector<QuanBlock>& blocks) {
    std::string out;
    // The reserve is only a size guess; the appends grow the string past it as needed.
    out.reserve(blocks.size() * 64);
    for (const QuanBlock& b : blocks) {
        out += b.code;
        out += "\r\n";
        out += std::to_string(b.events.size());
        out += "\r\n";
        for (const QuanEvent& e : b.events) {
            // An event line reads like 20230615,10,0,1.5,0,0. A block with no events still writes
            // its code line and a 0 count line.
            out += std::to_string(e.date);
            for (float v : {e.bonusPer10, e.transferPer10, e.dividend, e.rightsPer10, e.rightsPrice}) {
                out += ',';
                AppendNumber(out, v);
            }
            out += "\r\n";
        }
    }
    return out;
}

} // namespace sorvik::quoted
