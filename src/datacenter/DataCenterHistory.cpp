// History and company information downloads of the data center.
#include "datacenter/DataCenter.h"

#include "market/TimeUtils.h"
#include "platform/FileUtil.h"

namespace sorvik {

namespace {

// Largest history or information entry accepted from an archive.
constexpr std::size_t kMaxHistoryEntryBytes = 64u << 20;
constexpr std::size_t kMaxInfoEntryBytes = 4u << 20;

// The MMDD of a five-minute stamp (MMDDHHMM) or of a date (YYYYMMDD).
int32_t MonthDayOfStamp(uint32_t stamp) {
    return static_cast<int32_t>(stamp / 10000);
}
int32_t MonthDayOfDate(int32_t yyyymmdd) {
    return yyyymmdd % 10000;
}

} // namespace

bool TDataCenter::RequestHistory(int32_t code, int32_t period) {
    const uint8_t storage = THistoryDataCenter::StorageKindOf(period);
    if (storage == 0) return false;
    const std::string c = DisplayCode(code);
    const bool index = IsIndexCode(code);
    std::string key;
    std::string url;
    {
        std::lock_guard guard(lock_);
        THistoryData& h = historyScratch_;
        LoadHistorySeries(code, period, h);
        if (storage == THistoryDataCenter::kDayStorage) {
            const int32_t d =
                h.Count() == 0 ? 20
                               : TTimeUtil::WeekdaysBetween(static_cast<int32_t>(h.Dates.back()), tradeDate_);
            if (h.Count() == 0 || d >= 20) {
                key = "H" + c;
                url = baseUrl_ + "his/" + c + ".zip";
            } else if (d > 0) {
                key = "N" + c;
                url = baseUrl_ + "his/" + c + "_20.day";
            } else {
                const THistoryDataInMemory entry = history_.Entry(code, period);
                if (entry.Complete) return false;
                const std::string year = std::to_string(entry.NextYear);
                key = "Y" + c + "," + year;
                url = baseUrl_ + "his/" + c + "_" + year + ".zip";
            }
        } else {
            if (h.Count() > 0) {
                const int32_t last = MonthDayOfStamp(h.Dates.back());
                const int32_t prev = MonthDayOfDate(TTimeUtil::PrevDay(tradeDate_));
                if (index ? last == prev : last >= prev) return false;
            }
            key = "M" + c;
            url = baseUrl_ + "his/min/" + c + ".zip";
        }
    }
    Queue(std::move(key), std::move(url), code, &TDataCenter::OnHistory);
    return true;
}

void TDataCenter::RequestInfo(int32_t code) {
    if (IsIndexCode(code)) return;
    const std::string c = DisplayCode(code);
    Queue(c, baseUrl_ + "info/" + c + ".zip", code, &TDataCenter::OnInfo);
}

bool TDataCenter::OnHistory(int32_t code, const std::string& key, TBytes payload) {
    if (key.size() < 7) return true;
    const char kind = key[0];
    const std::size_t comma = key.find(',');
    const std::string text =
        kind == 'Y' ? key.substr(1, comma == std::string::npos ? 0 : comma - 1) : key.substr(1, 6);
    // The code the request was made for decides Shanghai or Shenzhen; the six digits must be its own.
    if (code == 0 || text != DisplayCode(code)) return true;
    try {
        switch (kind) {
        case 'H':
        case 'Y': {
            std::string entryName = text + ".day";
            if (kind == 'Y') {
                if (comma == std::string::npos || key.size() < comma + 5) return true;
                entryName = text + "_" + key.substr(comma + 1, 4) + ".day";
            }
            const bool ok =
                unzipper_.Open(payload) && unzipper_.Extract(entryName, entry_, kMaxHistoryEntryBytes);
            unzipper_.Close();
            if (!ok) return false;
            if (entry_.size() >= THistoryDataCenter::RecordSizeOf(code))
                history_.MergeDayRecords(code, entry_);
            break;
        }
        case 'N':
            history_.MergeDayRecords(code, payload);
            break;
        case 'M': {
            const bool ok =
                unzipper_.Open(payload) && unzipper_.Extract(text + ".dat", entry_, kMaxHistoryEntryBytes);
            unzipper_.Close();
            if (!ok) return false;
            if (!WriteFileAtomic(history_.MinuteFile(code), entry_)) return false;
            break;
        }
        default:
            return true;
        }
    } catch (const TFileError&) {
        return false;
    }
    {
        std::lock_guard guard(lock_);
        // Touched whether or not the cached series could be reread: the file on disk is new either way.
        TouchCode(code);
        try {
            history_.Reload(code,
                            kind == 'M' ? THistoryDataCenter::kMin5Storage : THistoryDataCenter::kDayStorage);
        } catch (const TFileError&) {
            // The cached series stays as it was; the file on disk is the new one.
        }
    }
    Notify(code, dkHistory);
    return true;
}

bool TDataCenter::OnInfo(int32_t code, const std::string& key, TBytes payload) {
    if (key != DisplayCode(code)) return true;
    {
        std::lock_guard guard(lock_);
        if (stockRows_.find(code) == stockRows_.end()) return true;
    }
    const bool ok = unzipper_.Open(payload) && unzipper_.Extract(key + ".txt", entry_, kMaxInfoEntryBytes);
    unzipper_.Close();
    // Written when the download arrived, so the text's time is the time it was fetched.
    if (!ok || !WriteFileAtomic(root_ + "data/info/" + key + ".txt", entry_)) return false;
    Notify(code, dkInfo);
    return true;
}

} // namespace sorvik
