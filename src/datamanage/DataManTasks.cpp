/*
 * Runs the data manager's download jobs on the calling thread: close-of-day import, history ranges
 * per security, finance tables, today's minutes, company information and ex-rights data. Each job
 * fetches through the shared TDataDownload into the reused body_ buffer, extracts into a folder
 * below root_, then converts or merges the files there. It reports through Status and the
 * OnItemStarted, OnItemDone and OnHistoryChanged callbacks. Loops test Stopped before each item,
 * so a stop takes effect between items.
 */
#include "datamanage/DataManTasks.h"

#include "datamanage/FinanceTables.h"

#include "datacenter/HistoryDataCenter.h"
#include "datacenter/LocalData.h"
#include "datacenter/MarketSource.h"
#include "market/DataConvert.h"
#include "market/PayloadCheck.h"
#include "market/TypeDefs.h"
#include "platform/FileBatch.h"
#include "platform/FileUtil.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

namespace sorvik {
namespace {

constexpr std::size_t kMaxDayFileBytes = 64u << 20;
constexpr std::size_t kMaxCloseFileBytes = 16u << 20;

// No bounds check; callers read only after comparing the payload size with the payload constants.
template <typename T> T ReadAt(std::span<const uint8_t> bytes, std::size_t offset) {
    T v{};
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

} // namespace

TDataManTasks::TDataManTasks(std::string root, TDataDownload& client, std::string dataUrl,
                             std::string historyUrl)
    : root_(std::move(root)), client_(client), dataUrl_(std::move(dataUrl)),
      historyUrl_(std::move(historyUrl)) {
    // Every path below is built as root_ + "data/...", which needs the trailing '/'.
    if (!root_.empty() && root_.back() != '/') root_ += '/';
}

// Close-of-day imports and history downloads both write this one file for a code.
std::string TDataManTasks::DayFile(int32_t code) const {
    return root_ + "data/his/" + DisplayCode(code) + ".day";
}

bool TDataManTasks::DownloadAndExtract(const std::string& url, const std::string& folder,
                                       const std::string& description) {
    Status("下载" + description + "，请稍等");
    // Failed and Aborted share one message; Get has cleared body_ for both.
    switch (client_.Get(url, body_)) {
    case TDownloadResult::Ok:
        break;
    case TDownloadResult::NotFound:
        Status("未找到" + description);
        return false;
    case TDownloadResult::Failed:
    case TDownloadResult::Aborted:
        Status("下载终止");
        return false;
    }
    const std::string dir = root_ + folder;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // The archive is saved under the URL's last path part: .../now/todayclose.zip becomes
    // data/now/todayclose.zip.
    const std::string zipPath = dir + "/" + std::filesystem::path(url).filename().string();
    // The archive is kept on disk until it is extracted, so one that cannot be opened stays for a look.
    if (!WriteFileAtomic(zipPath, body_)) {
        Status("下载终止");
        return false;
    }
    // Extraction works from body_ in memory; the saved copy matters only when extraction fails.
    if (TDataManFiles::ExtractArchive(body_, dir) != TExtractResult::Ok) {
        Status("解压" + description + "失败");
        return false;
    }
    std::remove(zipPath.c_str());
    return true;
}

bool TDataManTasks::CloseOfDay(int32_t tradeDate) {
    // A failed download or extraction has already set its own message; this adds the overall one.
    if (!DownloadAndExtract(dataUrl_ + "now/todayclose.zip", "data/now", "收盘数据")) {
        Status("操作失败");
        return false;
    }
    std::vector<uint8_t> file;
    try {
        // A read error ends the job with the error's text.
        ReadExistingFile(root_ + "data/now/todayclose.dat", kMaxCloseFileBytes, file);
    } catch (const TFileError& e) {
        Status(e.what());
        return false;
    }
    return ImportCloseFile(file, tradeDate);
}

bool TDataManTasks::ImportCloseFile(std::span<const uint8_t> file, int32_t tradeDate) {
    const int32_t date = TDataManFiles::CloseFileDate(file);
    // A file dated 0 or dated for another trade day imports nothing but still counts as success.
    if (date == 0 || date != tradeDate) return true;
    // Records of one code are gathered first, so each day file is read and written once.
    std::map<int32_t, std::vector<uint8_t>> records;
    TCloseRecord record;
    const std::size_t count = TDataManFiles::CloseRecordCount(file);
    // A stop ends the gathering early; the records gathered so far are still written below.
    for (std::size_t i = 0; i < count && !Stopped(); ++i) {
        Status("正在处理[" + TDataManFiles::CloseRecordCode(file, i) + "]");
        if (!TDataManFiles::ConvertCloseRecord(file, i, date, record)) continue;
        std::vector<uint8_t>& into = records[record.Code];
        into.insert(into.end(), record.Bytes.begin(), record.Bytes.end());
    }
    std::error_code ec;
    std::filesystem::create_directories(root_ + "data/his", ec);
    // New files first, made durable together, then renamed: a kill leaves every day file old or merged.
    TFileBatch batch;
    std::vector<uint8_t> old, merged;
    for (const auto& [code, bytes] : records) {
        const std::string path = DayFile(code);
        try {
            // A day file that cannot be read is skipped with its error; the other codes still go
            // into the batch.
            ReadExistingFile(path, kMaxDayFileBytes, old);
        } catch (const TFileError& e) {
            Status(e.what());
            continue;
        }
        // The record size comes from the code, as the layout of the converted bytes did.
        THistoryDataCenter::MergeDayBytes(old, bytes, THistoryDataCenter::RecordSizeOf(code), merged);
        // A staging failure returns before Commit, so no day file of this import is replaced.
        if (!batch.Stage(path, merged)) {
            Status("无法写入文件: " + path);
            return false;
        }
    }
    if (!batch.Commit()) {
        Status("无法写入日线文件");
        return false;
    }
    // Fires only after the commit has succeeded.
    if (OnHistoryChanged) OnHistoryChanged();
    return true;
}

bool TDataManTasks::HistoryItem(const TDataManItem& item, bool indices, const std::string& url,
                                const std::string& seed) {
    const std::string failed = "接受【" + item.Name + "】数据错误";
    // Each security's request starts on a new connection.
    client_.Disconnect();
    Status("下载【" + item.Name + "】历史数据，请稍等");
    // An error text arrives as a 2xx body, so IsErrorText is needed to treat it as a failed
    // download. No failure message is set after a stop.
    if (client_.Get(url, body_) != TDownloadResult::Ok || TDataManFiles::IsErrorText(body_)) {
        if (!Stopped()) Status(failed);
        return false;
    }
    const std::string dir = root_ + "data/his/";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // The archive and its .day1 live only until the merge: they need not reach the disk, the day file does.
    const std::string zipPath = dir + item.Text + ".zip";
    std::ofstream zip(zipPath, std::ios::binary | std::ios::trunc);
    zip.write(reinterpret_cast<const char*>(body_.data()), static_cast<std::streamsize>(body_.size()));
    zip.close();
    // Tested once after close, which covers a failed open as well as a failed write.
    if (!zip) {
        std::remove(zipPath.c_str());
        Status(failed);
        return false;
    }
    std::vector<std::string> names;
    // names collects what was written, so it can be deleted if the expected file is missing.
    if (TDataManFiles::ExtractArchive(body_, dir, &names, false) != TExtractResult::Ok) {
        Status(failed); // the archive stays for a look
        return false;
    }
    std::remove(zipPath.c_str());
    // The service names the file after the batch's seed; the stock's own name keeps two batches apart.
    const std::string day1 = dir + item.Text + ".day1";
    // When the rename fails, every file this archive wrote is removed, so nothing of a failed item
    // stays in data/his.
    if (std::rename((dir + seed + ".day1").c_str(), day1.c_str()) != 0) {
        for (const std::string& name : names) std::remove((dir + name).c_str());
        Status(failed);
        return false;
    }
    std::vector<uint8_t> records, old, merged;
    try {
        ReadExistingFile(day1, kMaxDayFileBytes, records);
        // The downloaded range is deleted as soon as it is in memory, whatever the merge then
        // does.
        std::remove(day1.c_str());
        const int32_t code = item.Code;
        const std::size_t size = indices ? sizeof(THisIndexRecord) : sizeof(THisStockRecord);
        ReadExistingFile(DayFile(code), kMaxDayFileBytes, old);
        // The downloaded range replaces the old records of its dates; old records before and after
        // it are kept.
        TDataManFiles::MergeByRange(old, records, size, merged);
        // merged is empty only when neither the old file nor the download holds a whole record;
        // that still counts as success.
        if (merged.empty()) return true;
        WriteFileAtomicOrThrow(DayFile(code), merged);
    } catch (const TFileError& e) {
        Status(e.what());
        return false;
    }
    return true;
}

void TDataManTasks::HistoryBatch(const std::vector<TDataManItem>& items, bool indices, int32_t start,
                                 int32_t end, const std::string& seed) {
    const std::string service = historyUrl_ + "hisdata/downhisdata.dll/";
    // Every item's URL shares the seed and the date range:
    // .../stockData?strCode=<Text>&RandomSeed=<seed>&StartDate=<start>&EndDate=<end>.
    const std::string query =
        "&RandomSeed=" + seed + "&StartDate=" + std::to_string(start) + "&EndDate=" + std::to_string(end);
    for (std::size_t i = 0; i < items.size() && !Stopped(); ++i) {
        if (OnItemStarted) OnItemStarted(i);
        const std::string url =
            service + (indices ? "indexData" : "stockData") + "?strCode=" + items[i].Text + query;
        // OnItemDone fires only for an item whose merge succeeded.
        if (HistoryItem(items[i], indices, url, seed) && OnItemDone) OnItemDone(i);
    }
    // The DelTree request with the seed goes out only when the batch was not stopped; its answer
    // is ignored.
    if (!Stopped()) {
        std::vector<uint8_t> ignored;
        client_.Get(service + "DelTree?RandomSeed=" + seed, ignored);
    }
    // Fires even after a stop or when every item failed.
    if (OnHistoryChanged) OnHistoryChanged();
}

void TDataManTasks::Finance(const std::vector<TDataManItem>& items) {
    TFinanceTables tables(root_ + "data/info");
    for (std::size_t i = 0; i < items.size() && !Stopped(); ++i) {
        if (OnItemStarted) OnItemStarted(i);
        const TDataManItem& item = items[i];
        const std::string description = "【" + item.Name + "】财务数据";
        // A failed download or extraction moves on to the next item, so Import runs only on a
        // freshly extracted archive.
        if (!DownloadAndExtract(dataUrl_ + "/info/finance/" + item.Text + "SFSJ.zip", "data/info",
                                description))
            continue;
        // An import failure is reported and the loop goes on.
        if (!tables.Import(item.Text)) Status(tables.LastError());
    }
}

void TDataManTasks::TodayMinutes(TMarketSource& source, int32_t tradeDate,
                                 const std::vector<TDataManItem>& stocks,
                                 const std::vector<TDataManItem>& indices) {
    // Minute files are saved through a TLocalData on the same root, with the trade date passed in.
    TLocalData local(root_);
    local.SetTradeDate(tradeDate);
    const std::string temp = root_ + "data/min/Temp/";
    std::vector<uint8_t> payload;
    // When the stock archive fails, stocks are skipped but indices are still tried.
    if (DownloadAndExtract(dataUrl_ + "min/allStockMinFile.zip", "data/min/Temp", "当日走势数据")) {
        TStockData stock;
        for (std::size_t i = 0; i < stocks.size() && !Stopped(); ++i) {
            const std::string file = temp + stocks[i].Text + ".min";
            try {
                // A file not in the archive is skipped. A file that was read is removed after it
                // is handled, saved or not, unless a TFileError comes first.
                if (!ReadExistingFile(file, 1u << 20, payload)) continue;
                Status("正在处理[" + stocks[i].Name + "]");
                // Shorter payloads are dropped without decoding.
                if (payload.size() >= kStockMinutePayloadSize) {
                    TStockNowRecord now{};
                    TDataConvert::DecodeStockSnapshot(payload, now);
                    const auto time = ReadAt<int32_t>(payload, offsetof(TWireStockRecord, Time));
                    // The source's record supplies what the payload does not carry, such as
                    // PrevClose and LastTime; its Minutes are then overwritten by the payload.
                    source.GetStock(stocks[i].Code, 0, stock);
                    TDataConvert::DecodeStockMinutes(payload, stock.Minutes);
                    // All three checks must pass; a rejected file leaves the saved minute file as
                    // it was.
                    if (TPayloadCheck::PlausibleSnapshot(now) && TPayloadCheck::PlausibleTime(time) &&
                        TPayloadCheck::PlausibleMinutes(stock.Minutes)) {
                        // Read before Now is overwritten by the decoded snapshot, then passed to
                        // ComputeStockDerivedFields.
                        const float prevClose = stock.Now.PrevClose;
                        // An unknown code comes back from the source with Code 0, so the code is
                        // set from the list.
                        stock.Code = stocks[i].Code;
                        stock.Now = now;
                        // LastTime never moves back: it is the later of the source's time and the
                        // payload's.
                        stock.LastTime = std::max(stock.LastTime, time);
                        ComputeStockDerivedFields(stock, prevClose);
                        local.SaveMinutes(stock);
                    }
                }
                std::remove(file.c_str());
            } catch (const TFileError&) {
                // One unreadable or unwritable file does not end the import.
            }
        }
    }
    // A stop between the two archives skips the indices.
    if (Stopped()) return;
    if (!DownloadAndExtract(dataUrl_ + "min/allIndexMinFile.zip", "data/min/Temp", "当日走势数据")) return;
    TIndexData index;
    for (std::size_t i = 0; i < indices.size() && !Stopped(); ++i) {
        const std::string file = temp + indices[i].Text + ".min";
        try {
            if (!ReadExistingFile(file, 1u << 20, payload)) continue;
            Status("正在处理[" + indices[i].Name + "]");
            if (payload.size() >= kIndexMinutePayloadSize) {
                TIndexNowRecord now{};
                TDataConvert::DecodeIndexSnapshot(payload, now);
                const auto time = ReadAt<int32_t>(payload, offsetof(TWireIndexRecord, Time));
                source.GetIndex(indices[i].Code, 0, index);
                TDataConvert::DecodeIndexMinutes(payload, index.Minutes);
                if (TPayloadCheck::PlausibleSnapshot(now) && TPayloadCheck::PlausibleTime(time) &&
                    TPayloadCheck::PlausibleMinutes(index.Minutes)) {
                    // Index records get no derived-field pass, unlike stocks.
                    index.Code = indices[i].Code;
                    index.Now = now;
                    index.LastTime = std::max(index.LastTime, time);
                    local.SaveIndexMinutes(index);
                }
            }
            std::remove(file.c_str());
        } catch (const TFileError&) {
            // As above.
        }
    }
}

void TDataManTasks::CompanyInfo(const std::vector<TDataManItem>& items) {
    for (std::size_t i = 0; i < items.size() && !Stopped(); ++i) {
        // Each archive is extracted into data/info; a failure sets a status only and the loop goes
        // on. OnItemStarted fires after the item's download here, unlike the other jobs.
        DownloadAndExtract(dataUrl_ + "info/" + items[i].Text + ".zip", "data/info",
                           "【" + items[i].Name + "】公司资料");
        if (OnItemStarted) OnItemStarted(i);
    }
}

bool TDataManTasks::ExRights() {
    // The archive is extracted into data/sys; the result is the download-and-extract result.
    return DownloadAndExtract(dataUrl_ + "sys/quan.zip", "data/sys", "分红配股数据");
}

} // namespace sorvik
