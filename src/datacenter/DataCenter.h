#pragma once
// The one owner of the day's market data: a record for every stock of the code table and every index,
// the grid and ranking data, and the lists the user pages through. It builds the downloads for the quote
// server, hands them to its HTTP worker, decodes the answers into its records under one lock, mirrors
// them into the local cache and tells its listener what arrived. Also: history and company information
// downloads and the user's stock groups (data/group/*.lst).
//
// Threads: the GUI thread reads and queues requests; the payload handlers run on the worker thread.
// Every change of Stocks, Indices, AllStockNow, AllIndexNow and SortData happens under the lock, and
// readers copy under it. OnDataArrived is raised on the worker thread after the lock is released.
#include "comm/Config.h"
#include "comm/HttpComm.h"
#include "datacenter/HistoryDataCenter.h"
#include "datacenter/LocalData.h"
#include "datacenter/MarketSource.h"
#include "market/BaseDataStruct.h"
#include "market/CodeTable.h"
#include "market/DataConvert.h"
#include "market/PayloadLimits.h"
#include "platform/ZipReader.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace sorvik {

// Kinds passed with OnDataArrived.
enum TDataKind : int32_t {
    dkSnapshot = 1,
    dkMinutes = 2,
    dkDeals = 3,
    dkHistory = 4,
    dkInfo = 5,
    dkGridPage = 6,
    dkRankings = 7,
};

// Outcome of a group operation that can fail; Message is the text to show.
struct TGroupResult {
    bool Ok = false;
    std::string Message;
};

class TDataCenter : public TMarketSource {
public:
    using DataArrivedFn = std::function<void(int32_t code, int32_t kind)>;
    using GroupsChangedFn = std::function<void()>;

    static constexpr int32_t kGridPageStocks = 150;
    static constexpr int32_t kIndexGridKind = 80;

    // root is the data root (the folder holding data/). Builds the tables, the worker (disabled) and
    // the records, then Reload.
    TDataCenter(TConfig& config, std::string root);
    // Stops the worker before anything it could call back into goes away.
    ~TDataCenter() override;
    TDataCenter(const TDataCenter&) = delete;
    TDataCenter& operator=(const TDataCenter&) = delete;

    // --- reading (GUI thread) ---
    TStockData GetStock(int32_t code, int32_t period);
    TIndexData GetIndex(int32_t code, int32_t period);
    void GetStock(int32_t code, int32_t period, TStockData& into) override;
    void GetIndex(int32_t code, int32_t period, TIndexData& into) override;
    // Moves on every write to the security's records or history, and on every change of them all (Reload,
    // clearing the day's files or the history cache).
    uint64_t Generation(int32_t code) const override;
    // An index's latest snapshot alone, as it stands in memory (no cache file is read); empty when unknown.
    TIndexNowRecord IndexSnapshot(int32_t code) const;
    int32_t FindRow(int32_t code) const;
    std::string NameOf(int32_t code) const;
    static std::string DisplayCodeOf(int32_t code) { return DisplayCode(code); }
    static bool IsIndex(int32_t code) { return IsIndexCode(code); }
    // The grid list's rows as numbers (all indices when the list starts with an index).
    TGridRows GetGridData();
    // The same into the caller's rows, reusing them.
    void GetGridData(TGridRows& into);
    // Keys "81".."84" pick a market block; any other key leaves block unchanged.
    void GetRankings(const std::string& key, TSortDataBlock& block);
    const std::string& AppDir() const { return root_; }

    // --- requests ---
    void RequestNow(int32_t code);
    void RequestMinutes(int32_t code);
    void RequestDeals(int32_t code);
    void RequestGridPage();
    void RequestRankings();
    void ResetLogin();
    // False when nothing had to be asked: the stored series is already complete.
    bool RequestHistory(int32_t code, int32_t period);
    void RequestInfo(int32_t code);

    // --- lists the user pages through ---
    void SetCurrent(int32_t code);
    // Returns CurrentCode afterwards, 0 for an empty list (which changes nothing).
    int32_t SetNavList(const std::vector<int32_t>& codes, int32_t current);
    int32_t Next();
    int32_t Prev();
    std::vector<int32_t> GetNavList() const { return navList_; }
    int32_t NavPos() const { return navPos_; }
    int32_t CurrentCode() const { return currentCode_; }
    int32_t MarkedDate() const override { return markedDate_; }
    void SetMarkedDate(int32_t yyyymmdd) { markedDate_ = yyyymmdd; }

    // --- quote grid ---
    void SetGridKind(int32_t kind);
    void SetGridList(const std::vector<int32_t>& codes) { gridList_ = codes; }
    int32_t GridCount() const { return static_cast<int32_t>(gridList_.size()); }
    int32_t GridKind() const { return gridKind_; }
    const std::vector<int32_t>& GridList() const { return gridList_; }
    void SetGridPage(int32_t tab);
    int32_t GridPage() const { return gridPage_; }

    // --- life cycle and state ---
    void Reload();
    void SetOnline(bool on);
    bool Online() const { return online_; }
    void SetBaseUrl(std::string url) { baseUrl_ = std::move(url); }
    const std::string& BaseUrl() const { return baseUrl_; }
    void ServerChanged();
    void ResumeWorker() { worker_->Reset(); }
    // TFileError when a file cannot be written.
    void SaveNow();
    void ClearLocalNow();
    void DeleteSettingsCache() { local_.DeleteSettingsCache(); }
    void ClearHistoryCache();
    void Lock() { lock_.lock(); }
    void Unlock() { lock_.unlock(); }

    // Records in place: hold Lock while reading them.
    const std::vector<TStockData>& Stocks() const { return stocks_; }
    const std::vector<TIndexData>& Indices() const { return indices_; }
    const TAllStockNowData& AllStockNow() const { return allStockNow_; }
    const TAllIndexNowData& AllIndexNow() const { return allIndexNow_; }
    const TSortData& SortData() const { return sortData_; }

    const TCodeTable& CodeTable() const { return codeTable_; }
    const TIndexCodeTable& IndexTable() const { return indexTable_; }
    TCmdTable& CmdTable() { return cmdTable_; }
    int32_t TradeDate() const override { return tradeDate_; }
    THttpComm& Worker() { return *worker_; }
    const TLocalData& LocalData() const { return local_; }

    // --- payload handlers (worker thread) ---
    // Each gets the code the request was made for and the key it was sent with. A key that does not
    // belong to the code, an unknown code or a short payload changes nothing and returns true (nothing to
    // retry); false means the payload was damaged (a zip that does not open or lacks its entry, a file
    // that could not be written) and nothing changed either.
    bool OnStockNow(int32_t code, const std::string& key, TBytes payload);
    bool OnIndexNow(int32_t code, const std::string& key, TBytes payload);
    bool OnStockMinutes(int32_t code, const std::string& key, TBytes payload);
    bool OnIndexMinutes(int32_t code, const std::string& key, TBytes payload);
    bool OnDeals(int32_t code, const std::string& key, TBytes payload);
    bool OnIndexGrid(const std::string& key, TBytes payload);
    bool OnGridPage(const std::string& key, TBytes payload);
    // The extracted page (market header, then 36-byte stock records) applied under the lock.
    void ApplyGridPage(TBytes page);
    bool OnRankings(const std::string& key, TBytes payload);
    bool OnHistory(int32_t code, const std::string& key, TBytes payload);
    bool OnInfo(int32_t code, const std::string& key, TBytes payload);

    // --- stock groups (GUI thread) ---
    void ScanGroups();
    const std::vector<std::string>& GroupNames() const { return groupNames_; }
    std::vector<int32_t> LoadGroup(const std::string& name);
    bool SaveGroup(const std::string& name, const std::vector<int32_t>& codes);
    TGroupResult NewGroup(std::string& name);
    TGroupResult RenameGroup(const std::string& oldName, const std::string& newName);
    TGroupResult DeleteGroup(const std::string& name);
    std::string GroupFile(const std::string& name) const;
    // A group name that stays a plain file name inside data/group on every platform.
    static bool IsValidGroupName(const std::string& name);

    // Slots: set them before going online and leave them while requests run.
    DataArrivedFn OnDataArrived;
    GroupsChangedFn OnGroupsChanged;
    // Worker thread: the account host answered the end of the session (ResetLogin).
    std::function<void()> OnLoginReset;

private:
    using Handler = bool (TDataCenter::*)(int32_t, const std::string&, TBytes);

    void Queue(std::string key, std::string url, int32_t code, Handler handler,
               std::size_t maxBytes = TPayloadLimits::kArchive);
    void Notify(int32_t code, int32_t kind);
    void CopyStock(const TStockData& from, TStockData& into) const;
    void ApplyStockRecord(TStockData& stock, const TStockNowRecord& record, int32_t time);
    // Saves bytes under data/now/name; false when it could not be written.
    bool SaveNowFile(const std::string& name, TBytes bytes) const;
    // Names and previous closes of the decoded rankings from the records; entries of unknown codes cleared.
    void CompleteRankings(TSortData& data) const;
    void LoadHistorySeries(int32_t code, int32_t period, THistoryData& into);
    // Under the lock: a write to one stock's or index's records (by row), or to all of them.
    void TouchStock(std::size_t row) { stockWrites_[row] = ++writes_; }
    void TouchIndex(std::size_t row) { indexWrites_[row] = ++writes_; }
    void TouchCode(int32_t code);
    void TouchAll() { allWritten_ = ++writes_; }

    TConfig& config_;
    std::string root_;
    std::string baseUrl_;
    bool online_ = false;
    // Offline, the cached files of a security are read once, when it is requested; readers (paints) only copy.
    void ReadCacheOnce(int32_t code);
    std::unordered_set<int32_t> cacheRead_;
    bool sortDataRead_ = false;
    TLocalData local_;
    TZipReader unzipper_;               // worker thread only
    std::vector<uint8_t> entry_;        // worker thread only: the extracted entry, reused
    std::vector<TGridPageRecord> gridRecords_; // worker thread only: the decoded grid page, reused
    mutable std::recursive_mutex lock_; // callers of Lock may call readers while they hold it
    std::unique_ptr<THttpComm> worker_;

    std::vector<int32_t> navList_;
    int32_t navPos_ = 0;
    int32_t markedDate_ = 0;
    int32_t currentCode_ = 1000001;
    int32_t tradeDate_ = 0;
    int32_t gridKind_ = kIndexGridKind;
    std::vector<int32_t> gridList_;

    TCmdTable cmdTable_;
    TCodeTable codeTable_;
    TIndexCodeTable indexTable_;
    std::vector<TStockData> stocks_;
    std::unordered_map<int32_t, int32_t> stockRows_;
    std::vector<TIndexData> indices_;
    // The write count at each record's last write (rows as stocks_ and indices_) and at the last change of
    // them all: a security's generation is the later of its own and the common one.
    uint64_t writes_ = 0;
    uint64_t allWritten_ = 0;
    std::vector<uint64_t> stockWrites_;
    std::vector<uint64_t> indexWrites_;
    THistoryDataCenter history_;
    THistoryData historyScratch_; // RequestHistory's look at the stored series, reused
    std::vector<std::string> groupNames_;
    TAllStockNowData allStockNow_;
    TAllIndexNowData allIndexNow_;
    int32_t gridPage_ = 0;
    TSortData sortData_{};
};

// The data center of the process, created on first use and freed when the program ends.
class TDataFactory {
public:
    static TDataCenter& GetDataCenter();
};

} // namespace sorvik
