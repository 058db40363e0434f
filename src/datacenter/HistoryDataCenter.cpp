/*
 * Serves each security's day and five-minute history from fixed-size binary records through a
 * bounded cache, and builds today's bars from live data. A request maps its period to a storage
 * kind. Fetch then either finds the entry or has LoadSpare read and decode the file into spare_,
 * which moves or swaps into cache_ so that arrays are recycled. MergeDayRecords combines
 * downloaded records with the day file by stamp and never touches the cache. AppendToday,
 * BuildTodayBars and BuildTodayIndexBars edit a caller's series in place, and ParseQuan reads the
 * ex-rights text line by line.
 */
#include "datacenter/HistoryDataCenter.h"

#include "market/TimeUtils.h"
#include "platform/DamagedFiles.h"
#include "platform/FileUtil.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

namespace sorvik {
namespace {

// Stamps keep a marker above their eighth digit, so the remainder is the date or time alone:
// 120240105 % 100000000 = 20240105, and 120240105 / 100000000 = 1 is the marker.
constexpr int32_t kStampModulus = 100000000;
// Decades of five-minute bars fit many times over; anything larger is not a history file.
constexpr std::size_t kMaxHistoryFileBytes = 64u << 20;
constexpr std::size_t kMaxQuanFileBytes = 32u << 20;

// The record is read with memcpy because packed records need not be aligned. The marker is
// stripped so that MergeDayBytes compares dates only.
int32_t StampAt(const uint8_t* record) {
    int32_t stamp;
    std::memcpy(&stamp, record, sizeof stamp);
    return stamp % kStampModulus;
}

// count must not exceed the whole records in bytes. Prices are divided by divisor (Open 1056 / 100
// = 10.56). Amount is multiplied by 10, turning thousands of yuan into the hundreds of yuan the
// series uses (1234 becomes 12340).
void ConvertStockRecords(const uint8_t* bytes, std::size_t count, double divisor, THistoryData& h) {
    h.Resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        THisStockRecord r;
        std::memcpy(&r, bytes + i * sizeof r, sizeof r);
        h.Dates[i] = static_cast<uint32_t>(r.Stamp % kStampModulus);
        h.Open[i] = static_cast<float>(r.Open / divisor);
        h.High[i] = static_cast<float>(r.High / divisor);
        h.Low[i] = static_cast<float>(r.Low / divisor);
        h.Close[i] = static_cast<float>(r.Close / divisor);
        h.Volume[i] = static_cast<float>(r.Volume);
        h.Amount[i] = static_cast<float>(r.Amount * 10.0);
    }
}

// Index prices are always divided by 100; amount and volume are taken as stored, with no factor of
// 10.
void ConvertIndexRecords(const uint8_t* bytes, std::size_t count, THistoryData& h) {
    h.Resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        THisIndexRecord r;
        std::memcpy(&r, bytes + i * sizeof r, sizeof r);
        h.Dates[i] = static_cast<uint32_t>(r.Stamp % kStampModulus);
        h.Open[i] = static_cast<float>(r.Open / 100.0);
        h.High[i] = static_cast<float>(r.High / 100.0);
        h.Low[i] = static_cast<float>(r.Low / 100.0);
        h.Close[i] = static_cast<float>(r.Close / 100.0);
        h.Volume[i] = static_cast<float>(r.Volume);
        h.Amount[i] = static_cast<float>(r.Amount);
    }
}

// Complete and NextYear from the marker of a day file's first record.
void ApplyMarker(int32_t firstStamp, THistoryDataInMemory& entry) {
    // year is the first four digits of the date, e.g. 20240105 → 2024. Marker 0 sets NextYear to
    // that year, 2 to the year before, 1 marks the file complete, and any other marker leaves both
    // at 0.
    int32_t year = firstStamp % kStampModulus / 10000;
    switch (firstStamp / kStampModulus) {
    case 0:
        entry.Complete = 0;
        entry.NextYear = year;
        break;
    case 1:
        entry.Complete = 1;
        entry.NextYear = 0;
        break;
    case 2:
        entry.Complete = 0;
        entry.NextYear = year - 1;
        break;
    default:
        entry.Complete = 0;
        entry.NextYear = 0;
        break;
    }
}

// The day's points reduced to what the bars need: price carried forward, and the volume and amount
// traded in each minute. Point 0 holds the opening values.
struct TMinuteSteps {
    // Only points 0 to n are filled and read; entries above n stay uninitialised.
    float Price[kMinutesPerDay];
    float Volume[kMinutesPerDay];
    float Amount[kMinutesPerDay];
};

// Replaces the series' bars of tradeDate's month and day with bars of points 0-4, 5-9, ..., 235-241
// up to point n; each bar is labelled with the minute after its last point.
void PutTodayBars(THistoryData& series, int32_t tradeDate, int32_t n, const TMinuteSteps& steps) {
    // Five-minute stamps are MMDDHHMM, so both tradeDate 20240105 and stamp 01050935 reduce to 105
    // (stamp % 100000000 / 10000). The walk back drops every trailing bar of that day so it can be
    // rebuilt.
    const uint32_t mmdd = static_cast<uint32_t>(tradeDate % 10000);
    std::size_t s = series.Count();
    while (s > 0 && series.Dates[s - 1] % kStampModulus / 10000 == mmdd) --s;
    // Count of bars after the first: n = 7 gives 1 (points 0-4 and 5-7), n = 4 gives 0, and n =
    // 240 or 241 gives 239 / 5 = 47, i.e. 48 bars.
    const int32_t opened = n >= 5 ? std::min(n, 239) / 5 : 0;
    series.Resize(s + 1 + static_cast<std::size_t>(opened));

    // mmdd 105 becomes 1050000; adding an HHMM forms the MMDDHHMM label.
    const uint32_t day = mmdd * 10000;
    series.Dates[s] = day + static_cast<uint32_t>(TTimeUtil::MinuteToHHMM(0));
    series.Open[s] = series.High[s] = series.Low[s] = series.Close[s] = steps.Price[0];
    series.Volume[s] = steps.Volume[0];
    series.Amount[s] = steps.Amount[0];
    for (int32_t j = 1; j <= n; ++j) {
        const float price = steps.Price[j];
        // Every point relabels the bar it lands in with minute j + 1, so a bar ends up labelled
        // with the minute after its last point.
        const uint32_t label = day + static_cast<uint32_t>(TTimeUtil::MinuteToHHMM(j + 1));
        // Point 240 is a multiple of five but stays in the last bar, so points 235-241 make one
        // bar, matching the cap of 239 in opened.
        if (j % 5 == 0 && j < 240) {
            ++s;
            series.Dates[s] = label;
            series.Open[s] = series.High[s] = series.Low[s] = series.Close[s] = price;
            series.Volume[s] = steps.Volume[j];
            series.Amount[s] = steps.Amount[j];
        } else {
            // A point that does not open a bar widens the current one and adds its traded volume
            // and amount.
            series.Dates[s] = label;
            series.High[s] = std::max(series.High[s], price);
            series.Low[s] = std::min(series.Low[s], price);
            series.Close[s] = price;
            series.Volume[s] += steps.Volume[j];
            series.Amount[s] += steps.Amount[j];
        }
    }
}

// All-blank text gives an empty view.
std::string_view Trim(std::string_view text) {
    constexpr std::string_view blanks = " \t\r";
    std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

int32_t IntOrZero(std::string_view text) {
    return IntOfText(std::string(Trim(text)), 0);
}

// The '+' is removed because std::from_chars rejects it. Leftover characters or a parse error give
// 0: "+2.5" gives 2.5, "1.5x" gives 0.
float FloatOrZero(std::string_view text) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    float value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return 0;
    return value;
}

// Takes the next line off text, trimmed, without copying; a final line break does not start another line.
bool NextLine(std::string_view& text, std::string_view& line) {
    // A blank line still returns true with an empty line, so ParseQuan counts it as a line. The
    // clamp lets a last line without '\n' consume the rest of the text.
    if (text.empty()) return false;
    std::size_t end = text.find('\n');
    if (end == std::string_view::npos) end = text.size();
    line = Trim(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
    return true;
}

// Splits at most six comma-separated fields and ignores anything after the sixth. Missing fields
// stay empty and read as 0, so "20240105,1,2" fills only EventDate, BonusPer10 and TransferPer10.
TQuanItem ParseQuanEvent(std::string_view line) {
    std::string_view fields[6];
    for (std::size_t k = 0; k < 6 && !line.empty(); ++k) {
        std::size_t comma = line.find(',');
        fields[k] = line.substr(0, comma);
        line = comma == std::string_view::npos ? std::string_view() : line.substr(comma + 1);
    }
    TQuanItem item{};
    item.EventDate = IntOrZero(fields[0]);
    item.BonusPer10 = FloatOrZero(fields[1]);
    item.TransferPer10 = FloatOrZero(fields[2]);
    item.Dividend = FloatOrZero(fields[3]);
    item.RightsPer10 = FloatOrZero(fields[4]);
    item.RightsPrice = FloatOrZero(fields[5]);
    return item;
}

} // namespace

// With the '/' guaranteed, paths are built by plain concatenation. Fetch never grows the cache
// past kCacheSize, so this reserve means the vector never reallocates.
THistoryDataCenter::THistoryDataCenter(std::string root) : root_(std::move(root)) {
    if (root_.empty() || root_.back() != '/') root_ += '/';
    cache_.reserve(kCacheSize);
}

// A result of 0 makes Get clear its output and Entry return an empty entry.
uint8_t THistoryDataCenter::StorageKindOf(int32_t period) {
    if (period >= hpDay && period <= hpMonth) return kDayStorage;
    if (period >= hpMin5 && period <= hpMin60) return kMin5Storage;
    return 0;
}

std::size_t THistoryDataCenter::RecordSizeOf(int32_t code) {
    return IsIndexCode(code) ? sizeof(THisIndexRecord) : sizeof(THisStockRecord);
}

std::string THistoryDataCenter::DayFile(int32_t code) const {
    return root_ + "data/his/" + DisplayCode(code) + ".day";
}

std::string THistoryDataCenter::MinuteFile(int32_t code) const {
    return root_ + "data/his/min/" + DisplayCode(code) + ".dat";
}

// Linear scan over at most kCacheSize entries.
int THistoryDataCenter::FindEntry(int32_t code, uint8_t storageKind) const {
    for (std::size_t i = 0; i < cache_.size(); ++i)
        if (cache_[i].Code == code && cache_[i].StorageKind == storageKind) return static_cast<int>(i);
    return -1;
}

// Only spare_ and buffer_ are written here; the caller decides where spare_ goes. count only
// decides whether a first record exists to carry the marker, and it is read raw, before the
// modulus. Minute files always get Complete and NextYear 0.
void THistoryDataCenter::LoadSpare(int32_t code, uint8_t storageKind) {
    const bool day = storageKind == kDayStorage;
    ReadExistingFile(day ? DayFile(code) : MinuteFile(code), kMaxHistoryFileBytes,
                     buffer_); // a missing file leaves buffer_ empty
    THistoryDataInMemory& entry = spare_;
    entry.Code = code;
    entry.StorageKind = storageKind;
    const std::size_t count = buffer_.size() / RecordSizeOf(code);
    DecodeRecords(buffer_, IsIndexCode(code), HistoryHasThreeDecimals(code), entry.History);
    entry.Complete = 0;
    entry.NextYear = 0;
    if (day && count > 0) {
        int32_t first;
        std::memcpy(&first, buffer_.data(), sizeof first);
        ApplyMarker(first, entry);
    }
}

void THistoryDataCenter::DecodeRecords(std::span<const uint8_t> bytes, bool index, bool threeDecimals,
                                       THistoryData& into) {
    if (index)
        ConvertIndexRecords(bytes.data(), bytes.size() / sizeof(THisIndexRecord), into);
    else
        ConvertStockRecords(bytes.data(), bytes.size() / sizeof(THisStockRecord),
                            threeDecimals ? 1000.0 : 100.0, into);
}

// A hit does not move the entry, so eviction follows load order, not last use. On a full cache
// [A,B,C] with D loaded: the swap gives [D,B,C] with A's arrays in spare_, and the rotate gives
// [B,C,D]. Either way the new entry is last.
std::size_t THistoryDataCenter::Fetch(int32_t code, uint8_t storageKind) {
    if (int i = FindEntry(code, storageKind); i >= 0) return static_cast<std::size_t>(i);
    LoadSpare(code, storageKind);
    if (cache_.size() < kCacheSize) {
        cache_.push_back(std::move(spare_));
        spare_ = {};
    } else {
        // The oldest entry gives its place and its arrays: the new one goes to the end.
        std::swap(spare_, cache_.front());
        std::rotate(cache_.begin(), cache_.begin() + 1, cache_.end());
    }
    return cache_.size() - 1;
}

THistoryData THistoryDataCenter::Get(int32_t code, int32_t period) {
    THistoryData series;
    Get(code, period, series);
    return series;
}

// assign reuses the capacity of into's arrays. The index from Fetch is valid after its rotate
// because it is computed afterwards.
void THistoryDataCenter::Get(int32_t code, int32_t period, THistoryData& into) {
    const uint8_t kind = StorageKindOf(period);
    if (kind == 0) {
        into.Clear();
        return;
    }
    const THistoryData& cached = cache_[Fetch(code, kind)].History;
    into.Dates.assign(cached.Dates.begin(), cached.Dates.end());
    into.Open.assign(cached.Open.begin(), cached.Open.end());
    into.High.assign(cached.High.begin(), cached.High.end());
    into.Low.assign(cached.Low.begin(), cached.Low.end());
    into.Close.assign(cached.Close.begin(), cached.Close.end());
    into.Volume.assign(cached.Volume.begin(), cached.Volume.end());
    into.Amount.assign(cached.Amount.begin(), cached.Amount.end());
}

// Unlike Get, a miss loads nothing; a hit copies the whole entry, arrays included.
THistoryDataInMemory THistoryDataCenter::Entry(int32_t code, int32_t period) const {
    const uint8_t kind = StorageKindOf(period);
    int i = kind == 0 ? -1 : FindEntry(code, kind);
    return i >= 0 ? cache_[static_cast<std::size_t>(i)] : THistoryDataInMemory{};
}

// The swap keeps the entry's place in the eviction order and leaves the old arrays in spare_ for
// reuse.
void THistoryDataCenter::Reload(int32_t code, uint8_t storageKind) {
    int i = FindEntry(code, storageKind);
    if (i < 0) return;
    LoadSpare(code, storageKind);
    std::swap(spare_, cache_[static_cast<std::size_t>(i)]);
}

void THistoryDataCenter::MergeDayBytes(std::span<const uint8_t> old, std::span<const uint8_t> records,
                                       std::size_t size, std::vector<uint8_t>& result) {
    result.clear();
    const std::size_t newCount = records.size() / size;
    const std::size_t oldCount = old.size() / size;
    if (newCount == 0) {
        // Only whole records are copied, so a trailing partial record of the old file is dropped.
        result.assign(old.begin(), old.begin() + static_cast<std::ptrdiff_t>(oldCount * size));
        return;
    }
    // 999999999 exceeds any stamp without its marker (at most 99999999), so an empty old file
    // never goes first.
    const int32_t firstOld = oldCount ? StampAt(old.data()) : 999999999;
    const int32_t lastOld = oldCount ? StampAt(old.data() + (oldCount - 1) * size) : 0;
    const int32_t firstNew = StampAt(records.data());
    const int32_t lastNew = StampAt(records.data() + (newCount - 1) * size);

    // The side reaching further back goes first, whole; the other adds only its later days.
    const bool oldFirst = firstOld < firstNew;
    const uint8_t* head = oldFirst ? old.data() : records.data();
    const std::size_t headCount = oldFirst ? oldCount : newCount;
    const uint8_t* tail = oldFirst ? records.data() : old.data();
    const std::size_t tailCount = oldFirst ? newCount : oldCount;
    const int32_t headEnd = oldFirst ? lastOld : lastNew;

    result.reserve((oldCount + newCount) * size);
    result.insert(result.end(), head, head + headCount * size);
    for (std::size_t i = 0; i < tailCount; ++i) {
        const uint8_t* record = tail + i * size;
        if (StampAt(record) > headEnd) result.insert(result.end(), record, record + size);
    }
}

// With no whole record the file is left untouched. The error from create_directories is ignored.
void THistoryDataCenter::MergeDayRecords(int32_t code, std::span<const uint8_t> records) const {
    const std::size_t size = RecordSizeOf(code);
    if (records.size() / size == 0) return;
    const std::string path = DayFile(code);
    std::vector<uint8_t> old;
    ReadExistingFile(path, kMaxHistoryFileBytes, old);
    std::vector<uint8_t> result;
    MergeDayBytes(old, records, size, result);
    // The folder may be gone when the first history of a security arrives; a failure shows in the write.
    std::error_code ec;
    std::filesystem::create_directories(root_ + "data/his", ec);
    WriteFileAtomicOrThrow(path, result);
}

// A bar with a zero price or high below low is skipped. An empty series counts as ending 19910101.
// Series ending 20240104 with tradeDate 20240105 appends; ending 20240105 overwrites. Example:
// 123400 shares become 1234 lots.
void THistoryDataCenter::AppendToday(THistoryData& series, int32_t tradeDate, float open, float high,
                                     float low, float last, float amount, float volume) {
    if (open == 0 || high == 0 || low == 0 || last == 0 || high < low) return;
    const int64_t lastDate = series.Count() ? series.Dates.back() : 19910101;
    if (tradeDate < lastDate) return;
    std::size_t i = series.Count();
    if (tradeDate == lastDate && i > 0)
        --i;
    else
        series.Resize(i + 1);
    series.Dates[i] = static_cast<uint32_t>(tradeDate);
    series.Open[i] = open;
    series.High[i] = high;
    series.Low[i] = low;
    series.Close[i] = last;
    series.Volume[i] = volume / 100;
    series.Amount[i] = amount / 100;
}

void THistoryDataCenter::BuildTodayBars(THistoryData& series, int32_t tradeDate, const TStockData& stock) {
    const int32_t n = TTimeUtil::MinuteIndexOfTime(stock.LastTime);
    const TStockNowRecord& now = stock.Now;
    // n = 0 means no minute has been reached, so no bars are built.
    if (n == 0 || !(now.Open > 0 && now.Last > 0 && now.High > 0 && now.Low > 0 && now.PrevClose > 0)) return;
    const TMinutePoint* m = stock.Minutes;
    TMinuteSteps steps;
    // A point with a zero price or average keeps the previous value, starting from the opening
    // price.
    float price = m[0].Price != 0 ? m[0].Price : now.Open;
    float avg = m[0].AvgPrice != 0 ? m[0].AvgPrice : now.Open;
    // The points count shares and yuan; stored five-minute bars hold lots and hundreds of yuan, the units
    // the bars of today must share with them.
    constexpr float kPerUnit = 100;
    steps.Price[0] = price;
    steps.Volume[0] = m[0].Volume / kPerUnit;
    steps.Amount[0] = m[0].Volume * avg / kPerUnit;
    for (int32_t j = 1; j <= n; ++j) {
        const float prevAvg = avg;
        if (m[j].Price != 0) price = m[j].Price;
        if (m[j].AvgPrice != 0) avg = m[j].AvgPrice;
        steps.Price[j] = price;
        // Minute amounts come from cumulative volume times average price: 10000 shares at 10.00
        // then 15000 at 10.10 gives (151500 − 100000) / 100 = 515. Volume gives (15000 − 10000) /
        // 100 = 50 lots. A negative difference is clamped to 0.
        if (m[j].Volume > m[j - 1].Volume) {
            steps.Volume[j] = (m[j].Volume - m[j - 1].Volume) / kPerUnit;
            steps.Amount[j] = std::max(0.0f, m[j].Volume * avg - m[j - 1].Volume * prevAvg) / kPerUnit;
        } else {
            steps.Volume[j] = 0;
            steps.Amount[j] = 0;
        }
    }
    PutTodayBars(series, tradeDate, n, steps);
}

// Indices carry a cumulative amount of their own, so each minute's amount is its rise, unscaled;
// volume is still divided by 100.
void THistoryDataCenter::BuildTodayIndexBars(THistoryData& series, int32_t tradeDate,
                                             const TIndexData& index) {
    const int32_t n = TTimeUtil::MinuteIndexOfTime(index.LastTime);
    const TIndexNowRecord& now = index.Now;
    if (n == 0 || !(now.Last > 0 && now.PrevClose > 0 && now.Open > 0 && now.High > 0 && now.Low > 0)) return;
    const TMinutePoint* m = index.Minutes;
    TMinuteSteps steps;
    float price = m[0].Price != 0 ? m[0].Price : now.Open;
    steps.Price[0] = price;
    steps.Volume[0] = m[0].Volume / 100;
    steps.Amount[0] = m[0].Amount;
    for (int32_t j = 1; j <= n; ++j) {
        if (m[j].Price != 0) price = m[j].Price;
        steps.Price[j] = price;
        steps.Volume[j] = m[j].Volume > m[j - 1].Volume ? (m[j].Volume - m[j - 1].Volume) / 100 : 0.0f;
        steps.Amount[j] = m[j].Amount > m[j - 1].Amount ? m[j].Amount - m[j - 1].Amount : 0.0f;
    }
    PutTodayBars(series, tradeDate, n, steps);
}

// Only TFileError is caught: the file is set aside and an empty result returned. Other exceptions
// propagate.
TQuan THistoryDataCenter::LoadQuan(const std::string& fileName) {
    std::vector<uint8_t> bytes;
    try {
        if (!ReadExistingFile(fileName, kMaxQuanFileBytes, bytes)) return {};
    } catch (const TFileError&) {
        // Ex-rights events only adjust the charts: the client goes on without them.
        TDamagedFiles::SetAside(fileName);
        return {};
    }
    return ParseQuan(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

TQuan THistoryDataCenter::ParseQuan(std::string_view text) {
    // Every entry and event takes a line of its own, so what is built stays in proportion to the file
    // whatever its counts claim.
    TQuan quan;
    std::string_view code;
    std::string_view countLine;
    std::string_view line;
    // Blocks are found only through their counts, e.g. "600000\n2\nA\nB\n" is one entry with two
    // events. The line after a block's last counted event is always taken as the next code, and a
    // count of 0 or a non-number gives an entry with no events.
    while (NextLine(text, code) && NextLine(text, countLine)) { // a code needs at least its count line
        TDiskQuanData& entry = quan.emplace_back();
        entry.Code = std::string(code);
        const int32_t count = IntOrZero(countLine);
        for (int32_t k = 0; k < count && NextLine(text, line); ++k)
            entry.Items.push_back(ParseQuanEvent(line));
    }
    return quan;
}

} // namespace sorvik
