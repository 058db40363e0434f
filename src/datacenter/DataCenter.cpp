/*
 * Keeps the in-memory quotes of every stock and index in the code tables, fed by downloads and
 * local cache files and read by the windows as copies. Request methods queue HTTP requests whose
 * completion calls a member handler. Each handler first checks that the payload is plausible, then
 * updates the rows and their snapshot mirrors under lock_ and bumps the row's write generation. It
 * writes cache files after the lock is released and then notifies the listener. A handler that
 * returns false makes the completion throw, so the worker counts that download as failed. Reload
 * rebuilds every table and row. The navigation and grid lists are plain members set by the
 * window-side calls.
 */
#include "datacenter/DataCenter.h"

#include "market/PayloadCheck.h"
#include "market/TimeUtils.h"
#include "platform/DamagedFiles.h"
#include "platform/FileUtil.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <type_traits>

namespace sorvik {

namespace {

constexpr std::size_t kMarketHeaderSize = sizeof(TWireMarketHeader);
// A stock snapshot answer is the market header followed by one stock record; anything shorter is
// rejected before decoding.
constexpr std::size_t kStockNowPayloadSize = kMarketHeaderSize + sizeof(TWireStockRecord);
// Grid and ranking archives hold a few kilobytes; anything far larger is not ours.
constexpr std::size_t kMaxGridEntryBytes = 1 << 20;
// A path that never exists: the tables start empty and Reload fills them.
constexpr const char* kNoTable = "data/sys/.none";

// Raised inside a completion callback so the worker counts a damaged payload as a failed download.
class TPayloadError : public std::runtime_error {
public:
    TPayloadError() : std::runtime_error("the answer is too short or damaged") {}
};

// memcpy reads a value at any offset without an alignment requirement. The caller must already
// have checked that offset plus sizeof(T) lies within bytes.
template <typename T> T ReadAt(TBytes bytes, std::size_t offset) {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// Copies at most width - 1 characters and zero-fills the rest, so the field is always terminated.
// For example, width 8 and a 10-character source give 7 characters and one zero. Width must be at
// least 1.
void CopyField(char* to, std::size_t width, const char* from) {
    std::size_t n = strnlen(from, width - 1);
    std::memcpy(to, from, n);
    std::memset(to + n, 0, width - n);
}

// Today on a stored series: the day bar from the snapshot, or the five-minute bars from the minutes.
template <typename Security>
void AppendTodayBars(THistoryData& history, int32_t tradeDate, int32_t period, const Security& security) {
    const auto& n = security.Now;
    // Day storage gets one bar built from the snapshot, and five-minute storage gets bars rebuilt
    // from the minute array. Any other storage kind gets no bar for today.
    const uint8_t storage = THistoryDataCenter::StorageKindOf(period);
    if (storage == THistoryDataCenter::kDayStorage)
        THistoryDataCenter::AppendToday(history, tradeDate, n.Open, n.High, n.Low, n.Last, n.Amount, n.Volume);
    else if (storage == THistoryDataCenter::kMin5Storage) {
        // if constexpr picks the stock or index builder at compile time, so each branch only has
        // to compile for its own type.
        if constexpr (std::is_same_v<Security, TStockData>)
            THistoryDataCenter::BuildTodayBars(history, tradeDate, security);
        else
            THistoryDataCenter::BuildTodayIndexBars(history, tradeDate, security);
    }
}

} // namespace

// Both code tables start from a path that never exists, so they are empty until Reload, which runs
// at the end of this constructor.
TDataCenter::TDataCenter(TConfig& config, std::string root)
    : config_(config), root_(std::move(root)), local_(root_),
      cmdTable_(local_.Root() + TCmdTable::kDefaultFile), codeTable_(local_.Root() + kNoTable),
      indexTable_(local_.Root() + kNoTable), history_(local_.Root()) {
    // From here on every path is built from the root that the local store reports, so cache files
    // and table files share one base.
    root_ = local_.Root();
    baseUrl_ = config_.ServerUrl();
    worker_ = std::make_unique<THttpComm>(config_);
    // Requests sent through Queue are dropped until SetOnline(true) enables the worker.
    worker_->SetEnabled(false);
    SetGridKind(kIndexGridKind);
    Reload();
}

TDataCenter::~TDataCenter() {
    // The worker is stopped first because every queued completion captures this.
    worker_->Stop();
    worker_.reset();
}

// ---------------------------------------------------------------------------------------------------------
// Life cycle

void TDataCenter::Reload() {
    const std::string tableFile = root_ + TCodeTable::kDefaultFile;
    // The whole rebuild runs under lock_, so readers never see tables and rows that disagree.
    // cacheRead_ is cleared so each code's cache files are read again.
    std::lock_guard guard(lock_);
    cacheRead_.clear();
    sortDataRead_ = false;
    try {
        codeTable_.Load(tableFile);
    } catch (const TCodeTableReadError&) {
        // A cut-short table is read as no stocks at all rather than half of them; set aside, it is fetched
        // again at the next login.
        TDamagedFiles::SetAside(tableFile);
        // The damaged file is moved aside first, so the empty table loaded here is what a later
        // Reload also finds until a new file arrives.
        codeTable_.Load(root_ + kNoTable);
    }
    indexTable_ = TIndexCodeTable(tableFile);

    // Row i of indices_ is entry i of the index table; every EntryOf lookup below relies on that
    // order.
    indices_.assign(static_cast<std::size_t>(indexTable_.Count()), TIndexData{});
    for (int32_t i = 0; i < indexTable_.Count(); ++i) {
        const TIndexEntry e = indexTable_.EntryAt(i);
        TIndexData& d = indices_[static_cast<std::size_t>(i)];
        d.Code = e.Code;
        d.Market = e.Market;
        CopyField(d.ShortCode, sizeof d.ShortCode, e.ShortCode);
        CopyField(d.Name, sizeof d.Name, e.Name);
        CopyField(d.FullName, sizeof d.FullName, e.FullName);
        d.Now.PrevClose = e.PrevClose;
    }

    // stocks_ follows the code table's order, and stockRows_ maps a code to its row. With a
    // duplicate code, emplace keeps the first row.
    const auto count = static_cast<std::size_t>(codeTable_.Count());
    stocks_.assign(count, TStockData{});
    stockRows_.clear();
    stockRows_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const TCodeEntry e = codeTable_.EntryAt(static_cast<int32_t>(i));
        TStockData& s = stocks_[i];
        s.Code = e.Code;
        CopyField(s.Name, sizeof s.Name, e.Name);
        s.Kind = e.Kind;
        s.ThreeDecimals = KindHasThreeDecimals(e.Kind) ? 1 : 0;
        CopyField(s.Pinyin, sizeof s.Pinyin, e.Pinyin);
        s.AvgDailyVolume = e.AvgDailyVolume;
        s.TradableShares = e.TradableShares;
        s.Now.PrevClose = e.PrevClose;
        stockRows_.emplace(e.Code, static_cast<int32_t>(i));
    }

    const TQuan quan = THistoryDataCenter::LoadQuan(root_ + "data/sys/quan.dat");
    for (const TDiskQuanData& entry : quan) {
        // Entries whose code text reads as 0, or whose code is not in the table, are skipped. A
        // match replaces the stock's events instead of adding to them.
        const int32_t key = IntOfText(entry.Code, 0);
        if (key == 0) continue;
        const auto it = stockRows_.find(QuanCodeOfKey(key));
        if (it == stockRows_.end()) continue;
        TQuanData& events = stocks_[static_cast<std::size_t>(it->second)].Quans;
        events = entry.Items;
        // Date order, whatever the file's: the adjustment and the screens take the newest as the last.
        std::stable_sort(events.begin(), events.end(),
                         [](const TQuanItem& a, const TQuanItem& b) { return a.EventDate < b.EventDate; });
    }

    // Saved snapshots are matched to rows by position, so they are used only when the counts
    // agree. For example, a cache of 2999 stocks against a table of 3000 is ignored, and every
    // stock keeps only its previous close.
    allStockNow_.resize(count);
    allIndexNow_.resize(indices_.size());
    TAllStockNowData savedStocks;
    TAllIndexNowData savedIndices;
    // An unreadable cache is treated like a mismatching one: start from the table.
    try {
        savedStocks = local_.LoadAllStockNow();
    } catch (const TFileError& e) {
        TDamagedFiles::SetAside(e.Path());
    }
    try {
        savedIndices = local_.LoadAllIndexNow();
    } catch (const TFileError& e) {
        TDamagedFiles::SetAside(e.Path());
    }
    if (savedStocks.size() == count)
        for (std::size_t i = 0; i < count; ++i) stocks_[i].Now = savedStocks[i];
    if (savedIndices.size() == indices_.size())
        for (std::size_t i = 0; i < indices_.size(); ++i) indices_[i].Now = savedIndices[i];
    for (std::size_t i = 0; i < count; ++i) allStockNow_[i] = stocks_[i].Now;
    for (std::size_t i = 0; i < indices_.size(); ++i) allIndexNow_[i] = indices_[i].Now;

    tradeDate_ = codeTable_.TradeDate();
    local_.SetTradeDate(tradeDate_);
    // Every row's counter starts at 0; TouchAll then raises them through allWritten_.
    stockWrites_.assign(stocks_.size(), 0);
    indexWrites_.assign(indices_.size(), 0);
    TouchAll();
    ScanGroups();
}

// The read-once marks are cleared only on a real change, so that toggling online and back makes
// the caches be read again.
void TDataCenter::SetOnline(bool on) {
    {
        std::lock_guard guard(lock_);
        if (on != online_) {
            cacheRead_.clear();
            sortDataRead_ = false;
        }
    }
    // online_ is set outside the lock.
    online_ = on;
    worker_->SetEnabled(on);
}

void TDataCenter::ReadCacheOnce(int32_t code) {
    std::lock_guard guard(lock_);
    // A code is marked as read before the lookup, so an unknown code or a failed read is not tried
    // again until the marks are cleared.
    if (!cacheRead_.insert(code).second) return;
    try {
        if (IsIndexCode(code)) {
            int32_t row = 0;
            indexTable_.EntryOf(code, &row);
            if (row < 0 || row >= static_cast<int32_t>(indices_.size())) return;
            TouchIndex(static_cast<std::size_t>(row));
            local_.LoadIndexMinutes(indices_[static_cast<std::size_t>(row)]);
            // Only the index snapshot mirror is refreshed here; the stock branch loads minutes and
            // deals and leaves the stock mirror as it was.
            allIndexNow_[static_cast<std::size_t>(row)] = indices_[static_cast<std::size_t>(row)].Now;
        } else {
            const auto it = stockRows_.find(code);
            if (it == stockRows_.end()) return;
            TouchStock(static_cast<std::size_t>(it->second));
            TStockData& stock = stocks_[static_cast<std::size_t>(it->second)];
            local_.LoadMinutes(stock);
            local_.LoadDeals(stock);
        }
    } catch (const TFileError&) {
        // An unreadable cache file leaves what is in memory.
    }
}

void TDataCenter::ServerChanged() {
    baseUrl_ = config_.ServerUrl();
    worker_->ApplyProxy();
}

// The mirrors are copied under the lock and written out without it, so file I/O never blocks
// readers.
void TDataCenter::SaveNow() {
    TAllStockNowData stocks;
    TAllIndexNowData indices;
    {
        std::lock_guard guard(lock_);
        stocks = allStockNow_;
        indices = allIndexNow_;
    }
    local_.SaveAllStockNow(stocks);
    local_.SaveAllIndexNow(indices);
}

void TDataCenter::ClearLocalNow() {
    // Deleting the files and zeroing LastTime are two steps, and only the second runs under the
    // lock.
    local_.DeleteDayFiles();
    std::lock_guard guard(lock_);
    for (TStockData& s : stocks_) s.LastTime = 0;
    for (TIndexData& d : indices_) d.LastTime = 0;
    TouchAll();
}

void TDataCenter::ClearHistoryCache() {
    std::lock_guard guard(lock_);
    history_.Clear();
    TouchAll();
}

// ---------------------------------------------------------------------------------------------------------
// Reading

int32_t TDataCenter::FindRow(int32_t code) const {
    // Returns -1 for a code not in the table.
    std::lock_guard guard(lock_);
    const auto it = stockRows_.find(code);
    return it == stockRows_.end() ? -1 : it->second;
}

std::string TDataCenter::NameOf(int32_t code) const {
    std::lock_guard guard(lock_);
    const auto it = stockRows_.find(code);
    if (it == stockRows_.end()) return {};
    // The name field is always zero-terminated by CopyField, so the string stops at the stored
    // name.
    return stocks_[static_cast<std::size_t>(it->second)].Name;
}

TStockData TDataCenter::GetStock(int32_t code, int32_t period) {
    TStockData result;
    GetStock(code, period, result);
    return result;
}

TIndexData TDataCenter::GetIndex(int32_t code, int32_t period) {
    TIndexData result;
    GetIndex(code, period, result);
    return result;
}

void TDataCenter::LoadHistorySeries(int32_t code, int32_t period, THistoryData& into) {
    try {
        history_.Get(code, period, into);
    } catch (const TFileError&) {
        // An unreadable history file shows as no history; the next download replaces it.
        into.Clear();
    }
}

// History is not copied; GetStock fills it separately for the requested period.
void TDataCenter::CopyStock(const TStockData& from, TStockData& into) const {
    into.Code = from.Code;
    std::memcpy(into.Name, from.Name, sizeof into.Name);
    into.Kind = from.Kind;
    into.ThreeDecimals = from.ThreeDecimals;
    std::memcpy(into.Pinyin, from.Pinyin, sizeof into.Pinyin);
    into.AvgDailyVolume = from.AvgDailyVolume;
    into.TradableShares = from.TradableShares;
    into.LastTime = from.LastTime;
    into.Now = from.Now;
    std::memcpy(into.Minutes, from.Minutes, sizeof into.Minutes);
    into.Deals.assign(from.Deals.begin(), from.Deals.end());
    into.Quans.assign(from.Quans.begin(), from.Quans.end());
}

// An unknown code sets Code to 0 and clears the snapshot, deals and history. The other fields of
// into keep whatever they held before.
void TDataCenter::GetStock(int32_t code, int32_t period, TStockData& into) {
    std::lock_guard guard(lock_);
    const auto it = stockRows_.find(code);
    if (it == stockRows_.end()) {
        into.Code = 0;
        into.Now = TStockNowRecord{};
        into.Deals.clear();
        into.History.Clear();
        return;
    }
    const auto row = static_cast<std::size_t>(it->second);
    TStockData& stock = stocks_[row];
    // A read also writes: the last-volume adjustment changes the stored row, so its mirror is
    // refreshed before copying.
    ApplyLastVolume(stock);
    allStockNow_[row] = stock.Now;
    CopyStock(stock, into);
    LoadHistorySeries(code, period, into.History);
    AppendTodayBars(into.History, tradeDate_, period, stock);
}

void TDataCenter::GetIndex(int32_t code, int32_t period, TIndexData& into) {
    std::lock_guard guard(lock_);
    int32_t row = 0;
    indexTable_.EntryOf(code, &row);
    if (row < 0 || row >= static_cast<int32_t>(indices_.size())) {
        into.Code = 0;
        into.Now = TIndexNowRecord{};
        into.History.Clear();
        return;
    }
    const TIndexData& index = indices_[static_cast<std::size_t>(row)];
    into.Code = index.Code;
    std::memcpy(into.ShortCode, index.ShortCode, sizeof into.ShortCode);
    std::memcpy(into.Name, index.Name, sizeof into.Name);
    std::memcpy(into.FullName, index.FullName, sizeof into.FullName);
    into.Market = index.Market;
    into.LastTime = index.LastTime;
    into.Now = index.Now;
    std::memcpy(into.Minutes, index.Minutes, sizeof into.Minutes);
    LoadHistorySeries(code, period, into.History);
    AppendTodayBars(into.History, tradeDate_, period, index);
}

// allWritten_ acts as a floor, so TouchAll raises every code's generation at once. For example,
// own 5 with allWritten_ 9 gives 9. An unknown code gets allWritten_ alone.
uint64_t TDataCenter::Generation(int32_t code) const {
    std::lock_guard guard(lock_);
    uint64_t own = 0;
    if (IsIndexCode(code)) {
        int32_t row = -1;
        indexTable_.EntryOf(code, &row);
        if (row >= 0 && row < static_cast<int32_t>(indexWrites_.size()))
            own = indexWrites_[static_cast<std::size_t>(row)];
    } else if (const auto it = stockRows_.find(code); it != stockRows_.end()) {
        own = stockWrites_[static_cast<std::size_t>(it->second)];
    }
    return std::max(own, allWritten_);
}

// Takes no lock itself.
void TDataCenter::TouchCode(int32_t code) {
    if (IsIndexCode(code)) {
        int32_t row = -1;
        indexTable_.EntryOf(code, &row);
        if (row >= 0 && row < static_cast<int32_t>(indexWrites_.size()))
            TouchIndex(static_cast<std::size_t>(row));
    } else if (const auto it = stockRows_.find(code); it != stockRows_.end()) {
        TouchStock(static_cast<std::size_t>(it->second));
    }
}

TIndexNowRecord TDataCenter::IndexSnapshot(int32_t code) const {
    std::lock_guard guard(lock_);
    int32_t row = -1;
    indexTable_.EntryOf(code, &row);
    // An unknown code gives an all-zero snapshot.
    if (row < 0 || row >= static_cast<int32_t>(allIndexNow_.size())) return TIndexNowRecord{};
    return allIndexNow_[static_cast<std::size_t>(row)];
}

TGridRows TDataCenter::GetGridData() {
    TGridRows grid;
    GetGridData(grid);
    return grid;
}

void TDataCenter::GetGridData(TGridRows& into) {
    // An index list is recognised by its first code; it then yields every index in table order,
    // whatever else gridList_ holds.
    if (gridList_.empty()) {
        into.clear();
        return;
    }
    std::lock_guard guard(lock_);
    if (IsIndexCode(gridList_.front())) {
        into.resize(indices_.size());
        for (std::size_t i = 0; i < indices_.size(); ++i)
            TDataConvert::IndexGridRow(indices_[i], allIndexNow_[i], into[i]);
        return;
    }
    into.resize(gridList_.size());
    for (std::size_t i = 0; i < gridList_.size(); ++i) {
        const auto it = stockRows_.find(gridList_[i]);
        if (it == stockRows_.end()) {
            // A code missing from the table gets a blank row, so row i still matches gridList_[i].
            into[i] = TGridRow{};
            continue;
        }
        const auto row = static_cast<std::size_t>(it->second);
        TDataConvert::StockGridRow(stocks_[row], allStockNow_[row], into[i]);
    }
}

// Keys "81" to "84" select blocks 0 to 3, so "83" gives Blocks[2]. Any other key leaves block
// untouched.
void TDataCenter::GetRankings(const std::string& key, TSortDataBlock& block) {
    static const char* const kKeys[] = {"81", "82", "83", "84"};
    const auto* found = std::find(std::begin(kKeys), std::end(kKeys), key);
    if (found == std::end(kKeys)) return;
    std::lock_guard guard(lock_);
    block = sortData_.Blocks[found - std::begin(kKeys)];
}

// ---------------------------------------------------------------------------------------------------------
// Requests

void TDataCenter::Queue(std::string key, std::string url, int32_t code, Handler handler, std::size_t maxBytes) {
    // Windows ask again on every tick (the day-line table every 10 ms): a request the worker would drop
    // costs no more than this look.
    if (!worker_->Enabled() || worker_->Holds(url)) return;
    THttpCommReq req;
    req.Key = std::move(key);
    req.Url = std::move(url);
    req.MaxBytes = maxBytes;
    // handler is a member-function pointer called on this; its false result becomes the exception
    // that marks the download as failed.
    req.OnDone = [this, code, handler](const std::string& k, std::span<const uint8_t> body) {
        if (!(this->*handler)(code, k, body)) throw TPayloadError();
    };
    worker_->Add(req);
}

void TDataCenter::RequestNow(int32_t code) {
    // Offline, the cache is read once and Queue then returns early because the worker is disabled.
    if (!online_) ReadCacheOnce(code);
    const std::string c = DisplayCode(code);
    if (IsIndexCode(code))
        Queue(c, baseUrl_ + "now/" + c + ".dat", code, &TDataCenter::OnIndexNow, TPayloadLimits::kFixedRecord);
    else
        Queue(c, baseUrl_ + "now/" + c + ".dat", code, &TDataCenter::OnStockNow, TPayloadLimits::kFixedRecord);
}

void TDataCenter::RequestMinutes(int32_t code) {
    if (!online_) ReadCacheOnce(code);
    const std::string c = DisplayCode(code);
    if (IsIndexCode(code))
        Queue(c, baseUrl_ + "min/" + c + ".min", code, &TDataCenter::OnIndexMinutes, TPayloadLimits::kFixedRecord);
    else
        Queue(c, baseUrl_ + "min/" + c + ".min", code, &TDataCenter::OnStockMinutes, TPayloadLimits::kFixedRecord);
}

void TDataCenter::RequestDeals(int32_t code) {
    if (!online_) ReadCacheOnce(code);
    if (IsIndexCode(code)) return;
    // The key is the plain decimal code, which OnDeals reads back with IntOfText.
    Queue(std::to_string(code), baseUrl_ + "deal/" + DisplayCode(code) + ".dat", code, &TDataCenter::OnDeals,
          TPayloadLimits::kDeals);
}

// Pages rotate: page 0 fetches the index archive and moves to 1, and page p fetches grddata(p-1).
// The next page is 0 once the table has fewer stocks than p pages hold, otherwise p+1. For
// example, with 2.5 pages' worth of stocks, pages 1 to 3 fetch grddata0 to grddata2, and the
// rotation then wraps to 0. Unlike Queue, this adds the request without checking whether the
// worker is enabled.
void TDataCenter::RequestGridPage() {
    THttpCommReq req;
    if (gridPage_ == 0) {
        req.Key = "grd_idx.zip";
        req.OnDone = [this](const std::string& k, std::span<const uint8_t> body) {
            if (!OnIndexGrid(k, body)) throw TPayloadError();
        };
        gridPage_ = 1;
    } else {
        req.Key = "grddata" + std::to_string(gridPage_ - 1) + ".zip";
        req.OnDone = [this](const std::string& k, std::span<const uint8_t> body) {
            if (!OnGridPage(k, body)) throw TPayloadError();
        };
        gridPage_ = codeTable_.Count() < gridPage_ * kGridPageStocks ? 0 : gridPage_ + 1;
    }
    req.Url = baseUrl_ + "grid/" + req.Key;
    req.MaxBytes = TPayloadLimits::kArchive;
    worker_->Add(req);
}

void TDataCenter::RequestRankings() {
    // Offline, the saved rankings are read once. The mark is set even when the read fails, and
    // only a successful read replaces sortData_.
    if (!online_ && !sortDataRead_) {
        auto loaded = std::make_unique<TSortData>();
        bool ok = false;
        try {
            ok = local_.LoadSortData(*loaded);
        } catch (const TFileError&) {
            ok = false;
        }
        std::lock_guard guard(lock_);
        sortDataRead_ = true;
        if (ok) sortData_ = *loaded;
    }
    THttpCommReq req;
    req.Key = "chart";
    req.Url = baseUrl_ + "grid/sortdata.zip";
    req.MaxBytes = TPayloadLimits::kArchive;
    req.OnDone = [this](const std::string& k, std::span<const uint8_t> body) {
        if (!OnRankings(k, body)) throw TPayloadError();
    };
    worker_->Add(req);
}

void TDataCenter::ResetLogin() {
    THttpCommReq req;
    req.Key = "ResetSeesionID";
    req.Url = config_.LoginUrl(config_.SessionUserName(), config_.SessionPassword(), -9999);
    // The body is ignored: any completion marks the login result and calls OnLoginReset.
    req.OnDone = [this](const std::string&, std::span<const uint8_t>) {
        config_.SetLoginResult(-3);
        if (OnLoginReset) OnLoginReset();
    };
    worker_->Add(req);
}

// Handlers call this after their lock scope has ended.
void TDataCenter::Notify(int32_t code, int32_t kind) {
    if (OnDataArrived) OnDataArrived(code, kind);
}

// ---------------------------------------------------------------------------------------------------------
// Lists the user pages through, quote grid

void TDataCenter::SetCurrent(int32_t code) {
    if (!online_) ReadCacheOnce(code);
    currentCode_ = code;
    markedDate_ = 0;
    // The list holds every index for an index code, and the codes of the same kind for a stock. A
    // code not found in it starts at position 0.
    if (IsIndexCode(code)) {
        navList_.clear();
        for (int32_t i = 0; i < indexTable_.Count(); ++i) navList_.push_back(indexTable_.EntryAt(i).Code);
    } else {
        navList_ = codeTable_.CodesOfKind(TCodeTable::KindOf(code));
    }
    const auto it = std::find(navList_.begin(), navList_.end(), code);
    navPos_ = it == navList_.end() ? 0 : static_cast<int32_t>(it - navList_.begin());
}

int32_t TDataCenter::SetNavList(const std::vector<int32_t>& codes, int32_t current) {
    markedDate_ = 0;
    // An empty list changes nothing except the marked date, and returns 0.
    if (codes.empty()) return 0;
    navList_ = codes;
    navPos_ = 0;
    currentCode_ = codes.front();
    // current is selected only when it is positive and in the list; otherwise the first code is.
    if (current > 0) {
        const auto it = std::find(navList_.begin(), navList_.end(), current);
        if (it != navList_.end()) {
            navPos_ = static_cast<int32_t>(it - navList_.begin());
            currentCode_ = current;
        }
    }
    return currentCode_;
}

int32_t TDataCenter::Next() {
    markedDate_ = 0;
    if (navList_.empty()) return currentCode_;
    // Wraps around: with three codes, position 2 moves to 0.
    navPos_ = navPos_ + 1 >= static_cast<int32_t>(navList_.size()) ? 0 : navPos_ + 1;
    currentCode_ = navList_[static_cast<std::size_t>(navPos_)];
    return currentCode_;
}

int32_t TDataCenter::Prev() {
    markedDate_ = 0;
    if (navList_.empty()) return currentCode_;
    // Wraps around: position 0 moves to the last code.
    navPos_ = navPos_ <= 0 ? static_cast<int32_t>(navList_.size()) - 1 : navPos_ - 1;
    currentCode_ = navList_[static_cast<std::size_t>(navPos_)];
    return currentCode_;
}

void TDataCenter::SetGridKind(int32_t kind) {
    gridKind_ = kind;
    if (kind == kIndexGridKind) {
        gridList_.clear();
        for (int32_t i = 0; i < indexTable_.Count(); ++i) gridList_.push_back(indexTable_.EntryAt(i).Code);
    } else {
        gridList_ = codeTable_.CodesOfKind(kind);
    }
}

void TDataCenter::SetGridPage(int32_t tab) {
    // Tabs outside 0 to 6 leave the next page unchanged.
    if (tab == 0)
        gridPage_ = 0;
    else if (tab >= 1 && tab <= 3)
        gridPage_ = 5;
    else if (tab >= 4 && tab <= 6)
        gridPage_ = 1;
}

// ---------------------------------------------------------------------------------------------------------
// Payload handlers

void TDataCenter::ApplyStockRecord(TStockData& stock, const TStockNowRecord& record, int32_t time) {
    // The previous close is saved before the record overwrites it, so the derived fields use the
    // close held before this update. LastTime never moves back.
    const float prevClose = stock.Now.PrevClose;
    stock.LastTime = std::max(stock.LastTime, time);
    stock.Now = record;
    ComputeStockDerivedFields(stock, prevClose);
}

bool TDataCenter::OnStockNow(int32_t code, const std::string& key, TBytes payload) {
    // An answer for another code is not an error: returning true keeps it from counting as a
    // failure.
    if (key != DisplayCode(code)) return true;
    if (payload.size() < kStockNowPayloadSize) return false;
    const TBytes header = payload.first(kMarketHeaderSize);
    const TBytes record = payload.subspan(kMarketHeaderSize, sizeof(TWireStockRecord));
    TStockNowRecord now{};
    TDataConvert::DecodeStockSnapshot(record, now);
    const auto time = ReadAt<int32_t>(record, offsetof(TWireStockRecord, Time));
    // Junk of the right length must not replace the record that the snapshot cache is written from.
    if (!TPayloadCheck::PlausibleSnapshot(now) || !TPayloadCheck::PlausibleTime(time)) return false;
    {
        std::lock_guard guard(lock_);
        const auto it = stockRows_.find(code);
        if (it == stockRows_.end()) return true;
        const auto row = static_cast<std::size_t>(it->second);
        TStockData& stock = stocks_[row];
        TouchStock(row);
        ApplyStockRecord(stock, now, time);
        TDataConvert::PutStockTick(record, stock.Minutes);
        // The market header carries indices 0 and 10, and is applied only when the table has more
        // than ten indices.
        if (indices_.size() > 10) {
            TDataConvert::DecodeMarketHeader(header, indices_[0].Now, indices_[10].Now);
            allIndexNow_[0] = indices_[0].Now;
            allIndexNow_[10] = indices_[10].Now;
            TouchIndex(0);
            TouchIndex(10);
        }
        TDataConvert::MergeSnapshotDeals(record, stock.Deals);
        ApplyLastVolume(stock);
        allStockNow_[row] = stock.Now;
    }
    Notify(code, dkSnapshot);
    return true;
}

bool TDataCenter::OnIndexNow(int32_t code, const std::string& key, TBytes payload) {
    // Index keys must be exactly six characters as well as match the code.
    if (key.size() != 6 || key != DisplayCode(code)) return true;
    if (payload.size() < sizeof(TWireIndexRecord)) return false;
    TIndexNowRecord now{};
    TDataConvert::DecodeIndexSnapshot(payload, now);
    const auto time = ReadAt<int32_t>(payload, offsetof(TWireIndexRecord, Time));
    if (!TPayloadCheck::PlausibleSnapshot(now) || !TPayloadCheck::PlausibleTime(time)) return false;
    {
        std::lock_guard guard(lock_);
        int32_t row = 0;
        indexTable_.EntryOf(code, &row);
        if (row < 0 || row >= static_cast<int32_t>(indices_.size())) return true;
        TIndexData& index = indices_[static_cast<std::size_t>(row)];
        TouchIndex(static_cast<std::size_t>(row));
        TDataConvert::PutIndexTick(payload, index.Minutes);
        index.LastTime = std::max(index.LastTime, time);
        index.Now = now;
        allIndexNow_[static_cast<std::size_t>(row)] = now;
    }
    Notify(code, dkSnapshot);
    return true;
}

bool TDataCenter::OnStockMinutes(int32_t code, const std::string& key, TBytes payload) {
    if (key != DisplayCode(code)) return true;
    if (payload.size() < kStockMinutePayloadSize) return false;
    TStockNowRecord now{};
    TDataConvert::DecodeStockSnapshot(payload, now);
    const auto time = ReadAt<int32_t>(payload, offsetof(TWireStockRecord, Time));
    TMinutePoint minutes[kMinutesPerDay] = {};
    TDataConvert::DecodeStockMinutes(payload, minutes);
    // Junk of the right length must not replace good minutes, in memory or in the cache.
    if (!TPayloadCheck::PlausibleMinutes(minutes) || !TPayloadCheck::PlausibleSnapshot(now) ||
        !TPayloadCheck::PlausibleTime(time))
        return false;
    // Only the fields the minute file needs are copied, so the save needs no lock.
    TStockData snapshot; // what the minute file gets, written after the lock is released
    {
        std::lock_guard guard(lock_);
        const auto it = stockRows_.find(code);
        if (it == stockRows_.end()) return true;
        const auto row = static_cast<std::size_t>(it->second);
        TStockData& stock = stocks_[row];
        TouchStock(row);
        ApplyStockRecord(stock, now, time);
        allStockNow_[row] = stock.Now;
        std::memcpy(stock.Minutes, minutes, sizeof minutes);
        snapshot.Code = stock.Code;
        snapshot.LastTime = stock.LastTime;
        snapshot.Now = stock.Now;
        std::memcpy(snapshot.Minutes, minutes, sizeof minutes);
    }
    try {
        local_.SaveMinutes(snapshot);
    } catch (const TFileError&) {
        // The cache is a mirror; the records in memory are already up to date.
    }
    Notify(code, dkMinutes);
    return true;
}

bool TDataCenter::OnIndexMinutes(int32_t code, const std::string& key, TBytes payload) {
    if (key.size() != 6 || key != DisplayCode(code)) return true;
    if (payload.size() < kIndexMinutePayloadSize) return false;
    TIndexNowRecord now{};
    TDataConvert::DecodeIndexSnapshot(payload, now);
    const auto time = ReadAt<int32_t>(payload, offsetof(TWireIndexRecord, Time));
    TMinutePoint minutes[kMinutesPerDay] = {};
    TDataConvert::DecodeIndexMinutes(payload, minutes);
    if (!TPayloadCheck::PlausibleMinutes(minutes) || !TPayloadCheck::PlausibleSnapshot(now) ||
        !TPayloadCheck::PlausibleTime(time))
        return false;
    TIndexData snapshot;
    {
        std::lock_guard guard(lock_);
        int32_t row = 0;
        indexTable_.EntryOf(code, &row);
        if (row < 0 || row >= static_cast<int32_t>(indices_.size())) return true;
        TIndexData& index = indices_[static_cast<std::size_t>(row)];
        TouchIndex(static_cast<std::size_t>(row));
        index.LastTime = std::max(index.LastTime, time);
        index.Now = now;
        allIndexNow_[static_cast<std::size_t>(row)] = now;
        std::memcpy(index.Minutes, minutes, sizeof minutes);
        snapshot.Code = index.Code;
        snapshot.LastTime = index.LastTime;
        snapshot.Now = now;
        std::memcpy(snapshot.Minutes, minutes, sizeof minutes);
    }
    try {
        local_.SaveIndexMinutes(snapshot);
    } catch (const TFileError&) {
        // The cache is a mirror; the records in memory are already up to date.
    }
    Notify(code, dkMinutes);
    return true;
}

bool TDataCenter::OnDeals(int32_t code, const std::string& key, TBytes payload) {
    const int32_t keyCode = IntOfText(key, 0);
    if (keyCode <= 0 || keyCode != code) return true;
    TStockDealData deals = TDataConvert::DecodeDeals(payload);
    if (!TPayloadCheck::PlausibleDeals(deals)) return false;
    TStockData snapshot;
    {
        std::lock_guard guard(lock_);
        const auto it = stockRows_.find(code);
        if (it == stockRows_.end()) return true;
        const auto row = static_cast<std::size_t>(it->second);
        TStockData& stock = stocks_[row];
        TouchStock(row);
        TStockDealData kept;
        // The last six stored deals are checked and the valid ones merged into the new list. With
        // 10 old deals, rows 4 to 9 are checked.
        const std::size_t from = stock.Deals.size() > 6 ? stock.Deals.size() - 6 : 0;
        for (std::size_t i = from; i < stock.Deals.size(); ++i)
            if (DealIsValid(stock.Deals[i])) kept.push_back(stock.Deals[i]);
        stock.Deals = std::move(deals);
        if (!kept.empty()) TDataConvert::MergeDeals(kept, stock.Deals);
        ApplyLastVolume(stock);
        allStockNow_[row] = stock.Now;
        snapshot.Code = stock.Code;
        snapshot.Deals = stock.Deals;
    }
    try {
        local_.SaveDeals(snapshot);
    } catch (const TFileError&) {
        // The cache is a mirror; the records in memory are already up to date.
    }
    Notify(code, dkDeals);
    return true;
}

bool TDataCenter::SaveNowFile(const std::string& name, TBytes bytes) const {
    // The name comes from a request key; OnGridPage checks it with IsSafeFileName before it gets
    // here.
    return WriteFileAtomic(root_ + "data/now/" + name, bytes);
}

bool TDataCenter::OnIndexGrid(const std::string& key, TBytes payload) {
    if (key != "grd_idx.zip") return true;
    // The archive is kept only once it opened and its entry holds index records.
    const bool ok = unzipper_.Open(payload) && unzipper_.Extract("grd_idx.dat", entry_, kMaxGridEntryBytes);
    unzipper_.Close();
    // The archive is saved before any row changes, and a failed save rejects the whole answer.
    if (!ok || TDataConvert::IndexGridCount(entry_) == 0 || !SaveNowFile(key, payload)) return false;
    {
        std::lock_guard guard(lock_);
        // Extra records beyond the table's indices are ignored.
        const std::size_t n = std::min(indices_.size(), TDataConvert::IndexGridCount(entry_));
        for (std::size_t i = 0; i < n; ++i) {
            TDataConvert::DecodeIndexGrid(entry_, i, indices_[i].Now);
            allIndexNow_[i] = indices_[i].Now;
            TouchIndex(i);
        }
    }
    Notify(0, dkGridPage);
    return true;
}

void TDataCenter::ApplyGridPage(TBytes bytes) {
    // The page is decoded before the lock is taken; a page that fails to decode changes nothing.
    if (!TDataConvert::DecodeGridPage(bytes, gridRecords_)) return;
    std::lock_guard guard(lock_);
    if (indices_.size() > 10) {
        TDataConvert::DecodeMarketHeader(bytes, indices_[0].Now, indices_[10].Now);
        allIndexNow_[0] = indices_[0].Now;
        allIndexNow_[10] = indices_[10].Now;
        TouchIndex(0);
        TouchIndex(10);
    }
    for (const TGridPageRecord& r : gridRecords_) {
        const int32_t code = r.Code; // a copy: the packed field may be misaligned
        const auto it = stockRows_.find(code);
        if (it == stockRows_.end()) continue;
        const auto row = static_cast<std::size_t>(it->second);
        TStockData& stock = stocks_[row];
        TDataConvert::ApplyGridPageRecord(r, stock.ThreeDecimals != 0, stock.Now);
        allStockNow_[row] = stock.Now;
        TouchStock(row);
    }
}

bool TDataCenter::OnGridPage(const std::string& key, TBytes payload) {
    if (!key.starts_with("grddata") || !key.ends_with(".zip") || !IsSafeFileName(key)) return true;
    // For example, grddata3.zip is read for its entry grddata3.dat.
    const std::string entryName = key.substr(0, key.size() - 4) + ".dat";
    // The archive is kept only once it opened and its entry reads as a page.
    const bool ok = unzipper_.Open(payload) && unzipper_.Extract(entryName, entry_, kMaxGridEntryBytes);
    unzipper_.Close();
    // A page is the market header and whole or no stock records.
    if (!ok || entry_.size() < kMarketHeaderSize || !SaveNowFile(key, payload)) return false;
    ApplyGridPage(entry_);
    Notify(0, dkGridPage);
    return true;
}

// Entries with code 0 are left as they are, codes missing from the table are blanked, and the rest
// get their name and previous close from the row. The caller holds lock_.
void TDataCenter::CompleteRankings(TSortData& data) const {
    for (TSortDataBlock& block : data.Blocks)
        for (TSortDataList& list : block.Lists)
            for (TSortDataEntry& entry : list.Entries) {
                const int32_t code = entry.Code; // a copy: the packed field may be misaligned
                if (code == 0) continue;
                const auto it = stockRows_.find(code);
                if (it == stockRows_.end()) {
                    entry = TSortDataEntry{};
                    continue;
                }
                const TStockData& stock = stocks_[static_cast<std::size_t>(it->second)];
                std::memcpy(entry.Name, stock.Name, sizeof entry.Name);
                entry.PrevClose = stock.Now.PrevClose;
            }
}

bool TDataCenter::OnRankings(const std::string& key, TBytes payload) {
    if (key != "chart") return true;
    const bool ok = unzipper_.Open(payload) && unzipper_.Extract("sortdata.dat", entry_, kMaxGridEntryBytes);
    unzipper_.Close();
    if (!ok) return false;
    // Decoding and completing work on a separate object, so sortData_ is replaced in a single
    // assignment under the lock.
    auto decoded = std::make_unique<TSortData>();
    if (!TDataConvert::DecodeRankings(entry_, *decoded)) return true;
    {
        std::lock_guard guard(lock_);
        CompleteRankings(*decoded);
    }
    try {
        // The saved file gets the completed rankings before memory is replaced.
        local_.SaveSortData(*decoded);
    } catch (const TFileError&) {
        // The cache is a mirror; the rankings in memory are still replaced.
    }
    {
        std::lock_guard guard(lock_);
        sortData_ = *decoded;
    }
    Notify(0, dkRankings);
    return true;
}

// ---------------------------------------------------------------------------------------------------------

TDataCenter& TDataFactory::GetDataCenter() {
    // A function-local static is built once, on the first call, and C++ makes that initialisation
    // run only once even when threads race to it.
    static TDataCenter center(TConfigFactory::GetConfig(), sorvik::AppDir());
    return center;
}

} // namespace sorvik
