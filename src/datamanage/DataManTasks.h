#pragma once
// The tasks of the data manager, run one at a time on its worker: the close-of-day job, the history
// batch, the finance tables, today's minutes, company information and the ex-rights file. Each reports
// its progress through the callbacks (from the worker's thread) and ends before its next item once the
// client has been aborted.
#include "datamanage/DataDownload.h"
#include "datamanage/DataManFiles.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sorvik {

class TMarketSource;

// One line of the manager's code list.
struct TDataManItem {
    int32_t Code = 0;
    int32_t Kind = -1;
    std::string Text; // six digits
    std::string Name; // UTF-8
};

class TDataManTasks {
public:
    // dataUrl ends with '/' ("http://host/webdata3/"), historyUrl too ("http://host/").
    TDataManTasks(std::string root, TDataDownload& client, std::string dataUrl, std::string historyUrl);

    // Status texts, as shown.
    std::function<void(const std::string& text)> OnStatus;
    // A list item's turn begins (the window counts it off and scrolls to it).
    std::function<void(std::size_t index)> OnItemStarted;
    // A history item was merged (the window deselects it).
    std::function<void(std::size_t index)> OnItemDone;
    // The day files changed behind the history cache.
    std::function<void()> OnHistoryChanged;

    bool Stopped() const { return client_.Aborted(); }

    // GETs url, saves the archive in folder (relative to the root), extracts it there and deletes it. The
    // failures show "未找到" + description, "下载终止", or "解压" + description + "失败" (the archive stays).
    bool DownloadAndExtract(const std::string& url, const std::string& folder,
                            const std::string& description);

    // Steps 3 to 5 of the close-of-day job (the caller checked the day and the time). False when the
    // download failed ("操作失败").
    bool CloseOfDay(int32_t tradeDate);
    // Merges the records of a todayclose.dat of tradeDate into the day files, all files replaced together.
    // A file of another date imports nothing. False when the day files could not be written.
    bool ImportCloseFile(std::span<const uint8_t> file, int32_t tradeDate);
    // The history of each item for start..end (YYYYMMDD), merged by range.
    void HistoryBatch(const std::vector<TDataManItem>& items, bool indices, int32_t start, int32_t end,
                      const std::string& seed);
    void Finance(const std::vector<TDataManItem>& items);
    // Today's minutes of every listed stock and index into their minute files; the records of source are
    // read, never changed.
    void TodayMinutes(TMarketSource& source, int32_t tradeDate, const std::vector<TDataManItem>& stocks,
                      const std::vector<TDataManItem>& indices);
    void CompanyInfo(const std::vector<TDataManItem>& items);
    bool ExRights();

    std::string DayFile(int32_t code) const;

private:
    void Status(const std::string& text) const {
        if (OnStatus) OnStatus(text);
    }
    bool HistoryItem(const TDataManItem& item, bool indices, const std::string& url, const std::string& seed);

    std::string root_;
    TDataDownload& client_;
    std::string dataUrl_, historyUrl_;
    std::vector<uint8_t> body_;
};

} // namespace sorvik
