/*
 * Keeps the live market's local files under the root: whole-market snapshot arrays, sort data,
 * each security's minute file and deal list, and the deletion of the day's files. Record files are
 * raw images of their structs, read back as whole records and written through
 * WriteFileAtomicOrThrow. A minute file has a fixed layout of snapshot, point count, points, trade
 * date and LastTime; a load accepts only that exact size, and a save stamps tradeDate_. The
 * constructor creates the folders and removes temporary files that interrupted atomic writes left
 * behind.
 */
#include "datacenter/LocalData.h"

#include "platform/FileUtil.h"
#include "platform/Log.h"

#include <cstring>
#include <filesystem>
#include <span>
#include <system_error>

namespace fs = std::filesystem;

namespace sorvik {
namespace {

// Far beyond a whole market's snapshots or a busy stock's deals of one day.
constexpr std::size_t kMaxRecordFileBytes = 64u << 20;

// Every whole record of the file into records; false, records unchanged, when the file is missing.
template <typename Record> bool LoadRecords(const std::string& path, std::vector<Record>& records) {
    // A trailing partial record is dropped: 100 bytes of 24-byte records load 4 records. Record
    // must be trivially copyable for the memcpy.
    std::vector<uint8_t> bytes;
    if (!ReadExistingFile(path, kMaxRecordFileBytes, bytes)) return false;
    records.resize(bytes.size() / sizeof(Record));
    if (!records.empty()) std::memcpy(records.data(), bytes.data(), records.size() * sizeof(Record));
    return true;
}

// An empty vector writes an empty file; SaveAllStockNow and SaveAllIndexNow avoid this, SaveDeals
// does not.
template <typename Record> void SaveRecords(const std::string& path, const std::vector<Record>& records) {
    WriteFileAtomicOrThrow(
        path, std::span(reinterpret_cast<const uint8_t*>(records.data()), records.size() * sizeof(Record)));
}

void PutInt(std::vector<uint8_t>& bytes, std::size_t offset, int32_t value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// The minute file of a security: its snapshot, the point count, the points, the trade date, LastTime.
template <typename NowRecord>
std::vector<uint8_t> MinuteFileBytes(const NowRecord& now, const TMinutePoint (&minutes)[kMinutesPerDay],
                                     int32_t tradeDate, int32_t lastTime) {
    // Offsets: snapshot at 0, point count at sizeof(NowRecord), points 4 bytes later, then trade
    // date and LastTime. kStockMinFileSize and kIndexMinFileSize must equal this size, or every
    // load fails.
    constexpr std::size_t pointsAt = sizeof(NowRecord) + 4;
    constexpr std::size_t dateAt = pointsAt + sizeof minutes;
    std::vector<uint8_t> bytes(dateAt + 8);
    std::memcpy(bytes.data(), &now, sizeof now);
    // The count is always kMinutesPerDay; all points are written, including those past LastTime.
    PutInt(bytes, sizeof(NowRecord), kMinutesPerDay);
    std::memcpy(bytes.data() + pointsAt, minutes, sizeof minutes);
    PutInt(bytes, dateAt, tradeDate);
    PutInt(bytes, dateAt + 4, lastTime);
    return bytes;
}

// Only the snapshot, the points and LastTime are read back; the point count and the trade date are
// skipped (the + 4 steps over the date).
template <typename NowRecord>
bool ReadMinuteFile(const std::string& path, std::size_t size, NowRecord& now,
                    TMinutePoint (&minutes)[kMinutesPerDay], int32_t& lastTime) {
    std::vector<uint8_t> bytes;
    // One byte more than the layout, so that a longer file is told apart from a whole one.
    if (!ReadExistingFile(path, size + 1, bytes) || bytes.size() != size) return false;
    constexpr std::size_t pointsAt = sizeof(NowRecord) + 4;
    std::memcpy(&now, bytes.data(), sizeof now);
    std::memcpy(minutes, bytes.data() + pointsAt, sizeof minutes);
    std::memcpy(&lastTime, bytes.data() + pointsAt + sizeof minutes + 4, sizeof lastTime);
    return true;
}

// A stock's or an index's Now, Minutes and LastTime from its minute file; false, record unchanged, when the
// file is missing or not of the exact size.
template <typename Security> bool LoadMinuteFile(const std::string& path, std::size_t size, Security& security) {
    // Reading into locals leaves the security unchanged on failure; all three parts are copied
    // only after a whole read.
    decltype(security.Now) now;
    TMinutePoint minutes[kMinutesPerDay];
    int32_t lastTime = 0;
    if (!ReadMinuteFile(path, size, now, minutes, lastTime)) return false;
    security.Now = now;
    std::memcpy(security.Minutes, minutes, sizeof minutes);
    security.LastTime = lastTime;
    return true;
}

// Comparison is exact and case-sensitive, with the leading dot, so ".DAT" does not match ".dat".
bool HasExtension(const fs::path& file, std::initializer_list<const char*> extensions) {
    std::string ext = file.extension().string();
    for (const char* wanted : extensions)
        if (ext == wanted) return true;
    return false;
}

} // namespace

// create_directory makes only the last level, so a folder is created only when its parent exists.
// Its errors are ignored.
TLocalData::TLocalData(std::string root) : root_(std::move(root)) {
    if (root_.empty() || root_.back() != '/') root_ += '/';
    int removed = 0;
    for (const char* dir : kDirectories) {
        std::error_code ec;
        fs::create_directory(root_ + dir, ec);
        removed += RemoveAtomicWriteTemps(root_ + dir);
    }
    if (removed > 0) LogNote("removed " + std::to_string(removed) + " temporary files of interrupted writes");
}

std::string TLocalData::MinuteFile(int32_t code) const {
    return root_ + "data/min/" + DisplayCode(code) + ".min";
}

std::string TLocalData::DealFile(int32_t code) const {
    return root_ + "data/deal/" + DisplayCode(code) + ".dat";
}

TAllStockNowData TLocalData::LoadAllStockNow() const {
    TAllStockNowData records;
    LoadRecords(Path("data/now/allstock.dat"), records);
    return records;
}

// An empty list is not written, so it never replaces a stored snapshot.
void TLocalData::SaveAllStockNow(const TAllStockNowData& records) const {
    if (!records.empty()) SaveRecords(Path("data/now/allstock.dat"), records);
}

TAllIndexNowData TLocalData::LoadAllIndexNow() const {
    TAllIndexNowData records;
    LoadRecords(Path("data/now/allindex.dat"), records);
    return records;
}

void TLocalData::SaveAllIndexNow(const TAllIndexNowData& records) const {
    if (!records.empty()) SaveRecords(Path("data/now/allindex.dat"), records);
}

// Same exact-size rule as minute files; buffer is unchanged on failure.
bool TLocalData::LoadSortData(TSortData& buffer) const {
    std::vector<uint8_t> bytes;
    if (!ReadExistingFile(Path("data/now/sortdata.dat"), sizeof(TSortData) + 1, bytes) ||
        bytes.size() != sizeof(TSortData))
        return false;
    std::memcpy(&buffer, bytes.data(), sizeof buffer);
    return true;
}

void TLocalData::SaveSortData(const TSortData& data) const {
    WriteFileAtomicOrThrow(Path("data/now/sortdata.dat"),
                           std::span(reinterpret_cast<const uint8_t*>(&data), sizeof data));
}

bool TLocalData::LoadMinutes(TStockData& stock) const {
    return LoadMinuteFile(MinuteFile(stock.Code), kStockMinFileSize, stock);
}

void TLocalData::SaveMinutes(const TStockData& stock) const {
    WriteFileAtomicOrThrow(MinuteFile(stock.Code),
                           MinuteFileBytes(stock.Now, stock.Minutes, tradeDate_, stock.LastTime));
}

bool TLocalData::LoadIndexMinutes(TIndexData& index) const {
    return LoadMinuteFile(MinuteFile(index.Code), kIndexMinFileSize, index);
}

void TLocalData::SaveIndexMinutes(const TIndexData& index) const {
    WriteFileAtomicOrThrow(MinuteFile(index.Code),
                           MinuteFileBytes(index.Now, index.Minutes, tradeDate_, index.LastTime));
}

// A missing file returns false and leaves stock.Deals as it was.
bool TLocalData::LoadDeals(TStockData& stock) const {
    return LoadRecords(DealFile(stock.Code), stock.Deals);
}

void TLocalData::SaveDeals(const TStockData& stock) const {
    SaveRecords(DealFile(stock.Code), stock.Deals);
}

// A missing or unreadable folder ends the loop quietly. Only regular files are removed, and a
// failed removal is ignored.
void TLocalData::DeleteMatching(const char* folder, std::initializer_list<const char*> extensions) const {
    std::error_code ec;
    for (fs::directory_iterator it(root_ + folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fileEc;
        if (it->is_regular_file(fileEc) && HasExtension(it->path(), extensions))
            fs::remove(it->path(), fileEc);
    }
}

void TLocalData::DeleteDayFiles() const {
    DeleteMatching("data/now", {".dat", ".zip"});
    DeleteMatching("data/min", {".min"});
    DeleteMatching("data/deal", {".dat"});
}

void TLocalData::DeleteSettingsCache() const {
    DeleteMatching("data/sys", {".cfg"});
}

} // namespace sorvik
