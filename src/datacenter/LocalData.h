#pragma once
// The file layer for the day's market data: the snapshot files of all stocks and indices, one minute
// file and one deal file per security, and the decoded rankings. Every file is rewritten through a
// temporary file renamed over the old one, so a crash or a full disk never leaves half a file.
// No lock of its own: loads and saves of one file must not overlap (the data center sees to that).
#include "market/BaseDataStruct.h"
#include "market/DataConvert.h"
#include "platform/AppDir.h"

#include <cstdint>
#include <initializer_list>
#include <string>

namespace sorvik {

class TLocalData {
public:
    // Folders below the data root created at start-up when missing, in this order.
    static constexpr const char* kDirectories[] = {
        "data",      "data/sys",  "data/now",    "data/min",   "data/his",      "data/his/min",
        "data/info", "data/deal", "data/report", "data/group", "data/personal",
    };

    static constexpr std::size_t kStockMinFileSize = 3044;
    static constexpr std::size_t kIndexMinFileSize = 2970;

    // root is the data root (the folder holding data/); a trailing '/' is added when missing.
    // Creates the folder tree; a folder that cannot be created shows up as a write error later. Removes the
    // temporary files that writes cut short by a kill or a crash left in those folders.
    explicit TLocalData(std::string root = sorvik::AppDir());

    const std::string& Root() const { return root_; }
    int32_t TradeDate() const { return tradeDate_; }
    // The trade date written into minute files; the data center sets it at every reload.
    void SetTradeDate(int32_t yyyymmdd) { tradeDate_ = yyyymmdd; }

    // Every load: a missing file is an empty result; a trailing partial record is ignored; a file that
    // exists but cannot be read raises TFileError and changes nothing. Every save raises TFileError
    // when the file cannot be written, leaving the old file whole.
    TAllStockNowData LoadAllStockNow() const;
    // Does nothing for an empty array.
    void SaveAllStockNow(const TAllStockNowData& records) const;
    TAllIndexNowData LoadAllIndexNow() const;
    void SaveAllIndexNow(const TAllIndexNowData& records) const;

    // Fills buffer and returns true when sortdata.dat holds the whole 13152 bytes.
    bool LoadSortData(TSortData& buffer) const;
    void SaveSortData(const TSortData& data) const;

    // Now, Minutes and LastTime from the security's .min file; false, record unchanged, when the file
    // is missing or not of the exact size. The stored point count and trade date are not checked.
    bool LoadMinutes(TStockData& stock) const;
    void SaveMinutes(const TStockData& stock) const;
    bool LoadIndexMinutes(TIndexData& index) const;
    void SaveIndexMinutes(const TIndexData& index) const;

    // Deals := every whole 12-byte record of the deal file; false, deals unchanged, when it is missing.
    bool LoadDeals(TStockData& stock) const;
    void SaveDeals(const TStockData& stock) const;

    // Deletes *.dat and *.zip in data/now, *.min in data/min and *.dat in data/deal.
    void DeleteDayFiles() const;
    // Deletes *.cfg in data/sys (the saved table layouts).
    void DeleteSettingsCache() const;

    std::string Path(const std::string& relative) const { return root_ + relative; }
    std::string MinuteFile(int32_t code) const;
    std::string DealFile(int32_t code) const;

private:
    void DeleteMatching(const char* folder, std::initializer_list<const char*> extensions) const;

    std::string root_;
    int32_t tradeDate_ = 0;
};

} // namespace sorvik
