#pragma once
// The past of every security: one day file (data/his/c.day) and one five-minute file (data/his/min/c.dat)
// per security, served as series through a small cache; merging of downloaded day records; today's day
// bar and five-minute bars built from the live record; the ex-rights file quan.dat.
//
// No lock of its own: the data center holds its lock around Get, Entry, Reload and Clear.
// MergeDayRecords touches only the day file, never the cache, so it may run outside that lock;
// readers see the old or the new file whole because the file is replaced by a rename.
#include "market/BaseDataStruct.h"
#include "platform/AppDir.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sorvik {

#pragma pack(push, 1)
// Day or five-minute record of a stock. Prices scaled by 100 (1000 for B shares), amount in thousands
// of yuan, volume in lots. Stamp: YYYYMMDD or MMDDHHMM, plus 100000000 x marker on a day file's first record.
struct THisStockRecord {
    int32_t Stamp;
    uint16_t Open, High, Low, Close;
    uint32_t Amount;
    uint32_t Volume;
};
// The same for an index: prices x 100 as u32, amount and volume as they are.
struct THisIndexRecord {
    int32_t Stamp;
    uint32_t Open, High, Low, Close;
    uint32_t Amount;
    uint32_t Volume;
};
#pragma pack(pop)
static_assert(sizeof(THisStockRecord) == 20 && offsetof(THisStockRecord, Amount) == 12);
static_assert(sizeof(THisIndexRecord) == 28 && offsetof(THisIndexRecord, Amount) == 20);

class THistoryDataCenter {
public:
    static constexpr std::size_t kCacheSize = 99;
    static constexpr uint8_t kDayStorage = 1;
    static constexpr uint8_t kMin5Storage = 4;

    // root is the data root (the folder holding data/); a trailing '/' is added when missing.
    explicit THistoryDataCenter(std::string root = sorvik::AppDir());

    // Periods 1-3 are served from the day file, 4-7 from the five-minute file; anything else stores nothing
    // (0).
    static uint8_t StorageKindOf(int32_t period);
    // 28 for an index, 20 for a stock.
    static std::size_t RecordSizeOf(int32_t code);

    // The whole records of a day or five-minute file as a series: the index layout (28 bytes) or the stock
    // layout (20 bytes, prices /1000 when threeDecimals, else /100); a trailing partial record is ignored.
    static void DecodeRecords(std::span<const uint8_t> bytes, bool index, bool threeDecimals,
                              THistoryData& into);

    // A copy of the cached series; a cache miss loads the file first (a missing file is an empty series,
    // an unreadable one raises TFileError and leaves the cache as it was). Period 0: an empty series.
    THistoryData Get(int32_t code, int32_t period);
    // The same into the caller's series, reusing its arrays: a caller that keeps its series allocates
    // nothing.
    void Get(int32_t code, int32_t period, THistoryData& into);
    // A copy of the cache entry, Code = 0 when it is not cached.
    THistoryDataInMemory Entry(int32_t code, int32_t period) const;
    // Rereads a cached entry from disk; nothing when it is not cached.
    void Reload(int32_t code, uint8_t storageKind);
    void Clear() { cache_.clear(); }
    std::size_t CachedCount() const { return cache_.size(); }

    // Merges downloaded day records (the code's layout; a trailing partial record is ignored) into the
    // day file: the records reaching further back come first, then the other side's later days.
    // The file is replaced atomically; TFileError when it cannot be read or written, the old file whole.
    void MergeDayRecords(int32_t code, std::span<const uint8_t> records) const;
    // The merge itself over the old file's bytes and the new records (size bytes each; trailing partial
    // records ignored), into result; with no new record the result is the old file's whole records.
    static void MergeDayBytes(std::span<const uint8_t> old, std::span<const uint8_t> records,
                              std::size_t size, std::vector<uint8_t>& result);

    // Today's day bar from a snapshot: replaces the last bar when it is dated tradeDate, appends one when
    // the series ends earlier, and does nothing when it ends later or the prices are not a real bar.
    // Snapshot volume in shares and amount in yuan become the series' lots and hundreds of yuan.
    static void AppendToday(THistoryData& series, int32_t tradeDate, float open, float high, float low,
                            float last, float amount, float volume);
    // Replaces today's five-minute bars at the end of the series with bars built from the day's minutes
    // up to LastTime; the open bar is labelled with the last minute reached.
    static void BuildTodayBars(THistoryData& series, int32_t tradeDate, const TStockData& stock);
    static void BuildTodayIndexBars(THistoryData& series, int32_t tradeDate, const TIndexData& index);

    // Reads quan.dat; a missing file gives an empty result, values that are missing or not numbers read
    // as 0, and a block cut short by the end of the file keeps the events it has.
    static TQuan LoadQuan(const std::string& fileName);
    // The same from the file's text.
    static TQuan ParseQuan(std::string_view text);

    std::string DayFile(int32_t code) const;
    std::string MinuteFile(int32_t code) const;

private:
    // Loads (code, storageKind) into spare_, reusing its arrays; the cache is untouched when this raises.
    void LoadSpare(int32_t code, uint8_t storageKind);
    // Index of the cached entry, loading it first on a miss.
    std::size_t Fetch(int32_t code, uint8_t storageKind);
    int FindEntry(int32_t code, uint8_t storageKind) const;

    std::string root_;
    std::vector<THistoryDataInMemory> cache_; // oldest first
    // The next entry to fill: after an eviction or a reload it holds the old arrays, so a full cache
    // cycles its memory instead of freeing and allocating it (fresh pages are slow to touch).
    THistoryDataInMemory spare_;
    std::vector<uint8_t> buffer_; // file bytes, kept for the next load
};

} // namespace sorvik
