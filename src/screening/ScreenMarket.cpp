/*
 * Builds the market a history screen reads, in one of two ways. FromRoot reads a data root
 * offline: the code table gives the rows, quan.dat gives each row its events, and the composite
 * index comes from the history data center. FromDataCenter copies the rows, events and today's
 * bars that a live data center holds, under its lock, and then asks it for the index. Both paths
 * keep the rows in their source order and leave each row's events sorted by date.
 */
#include "screening/ScreenMarket.h"

#include "datacenter/DataCenter.h"
#include "datacenter/HistoryDataCenter.h"
#include "market/CodeTable.h"
#include "market/TypeDefs.h"
#include "platform/FileUtil.h"
#include "screening/ScreenItems.h"

#include <algorithm>
#include <unordered_map>

namespace sorvik {

TTodayBar TScreenMarket::TodayBarOf(int32_t tradeDate, float open, float high, float low, float last,
                                    float amount, float volume) {
    // Any zero price, or a high below the low, means the snapshot is not a real bar; the empty bar
    // has date 0.
    if (open == 0 || high == 0 || low == 0 || last == 0 || high < low) return {};
    // The second field is Close, so last goes there; volume and amount are divided by 100, so a
    // volume of 12500 becomes 125.
    return {tradeDate, last, open, high, low, volume / 100, amount / 100};
}

void TScreenMarket::SortEvents(TQuanData& events) {
    // A stable sort keeps events of one date in the order the source gave them.
    std::stable_sort(events.begin(), events.end(),
                     [](const TQuanItem& a, const TQuanItem& b) { return a.EventDate < b.EventDate; });
}

TScreenMarket TScreenMarket::FromRoot(const std::string& root) {
    TScreenMarket market;
    // A trailing '/' lets paths be joined by plain concatenation; an empty root becomes "/".
    market.Root = root.empty() || root.back() != '/' ? root + '/' : root;
    const TCodeTable table(market.Root + TCodeTable::kDefaultFile);
    // Row i of Stocks is entry i of the code table.
    market.Stocks.resize(static_cast<std::size_t>(table.Count()));
    std::unordered_map<int32_t, std::size_t> rows;
    rows.reserve(market.Stocks.size());
    for (std::size_t i = 0; i < market.Stocks.size(); ++i) {
        const TCodeEntry& e = table.Entries()[i];
        TScreenStock& s = market.Stocks[i];
        s.Code = e.Code;
        s.Kind = e.Kind;
        s.Name = TScreenItems::NameText(e.Name, sizeof e.Name);
        // emplace does not overwrite, so for a duplicated code the lookup finds the first row.
        rows.emplace(e.Code, i);
    }
    // As the data center takes them: a later entry of the same code replaces an earlier one.
    for (TDiskQuanData& entry : THistoryDataCenter::LoadQuan(market.Root + "data/sys/quan.dat")) {
        // A code that parses to 0 has no row and is skipped.
        const int32_t key = IntOfText(entry.Code, 0);
        if (key == 0) continue;
        const auto it = rows.find(QuanCodeOfKey(key));
        if (it == rows.end()) continue;
        TQuanData& events = market.Stocks[it->second].Events;
        events = std::move(entry.Items);
        // Each replaced list is sorted again, because quan.dat gives no order guarantee here.
        SortEvents(events);
    }
    try {
        // Only a TFileError is caught here; any other failure leaves this function.
        THistoryDataCenter(market.Root).Get(kShanghaiIndex, 1, market.Index);
    } catch (const TFileError&) {
        // An unreadable index file is no index history: the screen reports it incomplete.
        market.Index.Clear();
    }
    return market;
}

TScreenMarket TScreenMarket::FromDataCenter(TDataCenter& center) {
    TScreenMarket market;
    market.Root = center.AppDir();
    {
        // The guard unlocks even if a copy throws, and its scope ends before GetIndex is called.
        struct TLocked {
            TDataCenter& Center;
            explicit TLocked(TDataCenter& c) : Center(c) { Center.Lock(); }
            ~TLocked() { Center.Unlock(); }
        } locked(center);
        const std::vector<TStockData>& stocks = center.Stocks();
        const int32_t tradeDate = center.TradeDate();
        market.Stocks.resize(stocks.size());
        for (std::size_t i = 0; i < stocks.size(); ++i) {
            const TStockData& from = stocks[i];
            TScreenStock& s = market.Stocks[i];
            s.Code = from.Code;
            s.Kind = from.Kind;
            // Rows of other kinds keep their code and kind, so row numbers still match the data
            // center, but they get no name, events or bar.
            if (!IsScreened(from.Kind)) continue;
            s.Name = TScreenItems::NameText(from.Name, sizeof from.Name);
            s.Events = from.Quans;
            s.Today = TodayBarOf(tradeDate, from.Now.Open, from.Now.High, from.Now.Low, from.Now.Last,
                                 from.Now.Amount, from.Now.Volume);
        }
    }
    TIndexData index;
    center.GetIndex(kShanghaiIndex, 1, index);
    market.Index = std::move(index.History);
    return market;
}

} // namespace sorvik
