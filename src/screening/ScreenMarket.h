#pragma once
// What a history screen reads besides the day files: the code table's rows with their ex-rights events,
// the day bar the data center puts on a stored series for today, and the composite index series.
#include "market/BaseDataStruct.h"
#include "market/Quan.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sorvik {

class TDataCenter;

// Today's bar from the snapshot, laid on a stored day series as the data center does: it replaces a last
// bar of the same date, follows an earlier one, and is dropped after a later one. Date 0: none.
struct TTodayBar {
    int32_t Date = 0;
    float Close = 0;
    float Open = 0;
    float High = 0;
    float Low = 0;
    float Volume = 0; // hands, as the day files hold it
    float Amount = 0;
};

struct TScreenStock {
    int32_t Code = 0;
    int32_t Kind = -1;
    std::string Name; // UTF-8
    TQuanData Events; // date order
    TTodayBar Today;
};

class TScreenMarket {
public:
    // Only Shenzhen A shares (kind 0) and Shanghai A shares (kind 10) are screened.
    static bool IsScreened(int32_t kind) { return kind == 0 || kind == 10; }
    // Today's bar of a snapshot, or none when its prices are not a real bar (the data center's test);
    // volume and amount in the snapshot's units, scaled as the data center lays them on a day series.
    static TTodayBar TodayBarOf(int32_t tradeDate, float open, float high, float low, float last,
                                float amount = 0, float volume = 0);
    // Events in date order; events of one date keep their order.
    static void SortEvents(TQuanData& events);

    // The code table, quan.dat and the composite index of a data root (the folder holding data/), as the
    // data center reads them offline. TCodeTableReadError when the code table is damaged.
    static TScreenMarket FromRoot(const std::string& root);

    // The same as the data center holds it now: its rows, events and snapshots (today's bars) under its
    // lock, and the composite index as GetIndex gives it.
    static TScreenMarket FromDataCenter(TDataCenter& center);

    std::string Root;                 // ends with '/'
    std::vector<TScreenStock> Stocks; // code-table order
    THistoryData Index;               // the Shanghai composite day series
};

} // namespace sorvik
