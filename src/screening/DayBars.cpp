/*
 * Loads one stock's day file into a buffer reused from stock to stock, then serves its bars
 * straight from the raw records. The history folder is opened once, and each file is opened
 * relative to it. Load must run before any reader, and each Load drops the decoded dates. DateAt,
 * CloseAt, Closes and Columns copy fields out of the raw records, turning prices through one
 * shared lookup table. Decode builds the date array lazily and notes whether it is in order, so
 * that FindFirst can binary-search. FindLast reads dates one by one and never decodes.
 */
#include "screening/DayBars.h"

#include "datacenter/HistoryDataCenter.h"
#include "market/TypeDefs.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace sorvik {
namespace {

// A record's leading stamp holds the bar date in its low eight decimal digits; the remainder by
// this modulus keeps just those.
constexpr int32_t kStampModulus = 100000000;
// The history center's own bound on a history file.
constexpr std::size_t kMaxDayFileBytes = 64u << 20;
// The read buffer starts at 128 KiB and doubles whenever a file fills it.
constexpr std::size_t kFirstBuffer = 128u << 10;

// Every stored price as the history center decodes it (u16 / 100.0 rounded to single), looked up rather
// than divided for each of the millions of closes a scan reads.
const std::array<float, 65536>& PriceTable() {
    // A function-local static, built once even if several threads ask first.
    static const std::array<float, 65536> table = [] {
        std::array<float, 65536> t{};
        // Divides in double and then rounds to float, so 1234 becomes 12.34f, the same value the
        // history center produces.
        for (std::size_t v = 0; v < t.size(); ++v) t[v] = static_cast<float>(static_cast<double>(v) / 100.0);
        return t;
    }();
    return table;
}

} // namespace

TDayBars::TDayBars(const std::string& root) {
    std::string folder = root;
    // An empty root becomes "/", so the folder is then "/data/his".
    if (folder.empty() || folder.back() != '/') folder += '/';
    folder += "data/his";
    // If this open fails, folder_ stays -1 and every Load gives a series with no bars.
    folder_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Copies 11 bytes so the terminator is included; Load later overwrites only the first six
    // characters.
    std::memcpy(name_, "000000.day", 11);
    // Builds the price table now, so the first stock loaded does not pay for it.
    PriceTable();
}

// decoded_ is not taken over, so the new object decodes again on first use.
TDayBars::TDayBars(TDayBars&& other) noexcept
    : folder_(other.folder_), bytes_(std::move(other.bytes_)), stored_(other.stored_), count_(other.count_),
      dates_(std::move(other.dates_)), today_(other.today_), sorted_(other.sorted_) {
    std::memcpy(name_, other.name_, sizeof name_);
    // Only one of the two objects may close the descriptor.
    other.folder_ = -1;
}

TDayBars::~TDayBars() {
    if (folder_ >= 0) ::close(folder_);
}

void TDayBars::Load(int32_t code, const TTodayBar& today) {
    // Only the remainder by kShenzhenOffset names the file.
    int32_t digits = code % kShenzhenOffset;
    // Writes the digits from the last to the first with zero padding: code 1 gives "000001", and
    // digits above six are dropped.
    for (std::size_t k = 6; k-- > 0; digits /= 10) name_[k] = static_cast<char>('0' + digits % 10);
    std::size_t length = 0;
    // Non-blocking: a pipe or device under a day file's name must not hold up the scan.
    const int fd = folder_ >= 0 ? ::openat(folder_, name_, O_RDONLY | O_CLOEXEC | O_NONBLOCK) : -1;
    if (fd >= 0) {
        // The buffer only ever grows and is kept for the next stock.
        if (bytes_.size() < kFirstBuffer) bytes_.resize(kFirstBuffer);
        for (;;) {
            if (length == bytes_.size()) {
                if (length > kMaxDayFileBytes) break;
                bytes_.resize(length * 2);
            }
            const ssize_t n = ::read(fd, bytes_.data() + length, bytes_.size() - length);
            // A read cut short by a signal is simply retried.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // A read error (a folder, a device) shows as no history, as in the data center.
                if (n < 0) length = 0;
                break;
            }
            length += static_cast<std::size_t>(n);
        }
        ::close(fd);
        if (length > kMaxDayFileBytes) length = 0;
    }
    // A partial record at the end of the file is dropped by the integer division.
    stored_ = length / sizeof(THisStockRecord);
    count_ = stored_;
    decoded_ = false;
    today_ = {};
    if (today.Date != 0) {
        // With no stored bars, today's bar is compared against 19910101.
        const int64_t lastDate = stored_ > 0 ? int64_t{DateAt(stored_ - 1)} : 19910101;
        // A today's bar older than the last stored bar is ignored.
        if (today.Date >= lastDate) {
            today_ = today;
            // A date equal to the last stored one replaces that bar, leaving the count unchanged;
            // a later date, or an empty file, adds one bar.
            if (today.Date != lastDate || stored_ == 0) ++count_;
        }
    }
}

uint32_t TDayBars::DateAt(std::size_t i) const {
    // Any index at or beyond the stored bars reports today's date, which is 0 when none was laid
    // on.
    if (i >= stored_) return static_cast<uint32_t>(today_.Date);
    int32_t stamp;
    std::memcpy(&stamp, bytes_.data() + i * sizeof(THisStockRecord), sizeof stamp);
    return static_cast<uint32_t>(stamp % kStampModulus);
}

void TDayBars::Decode() {
    if (decoded_) return;
    decoded_ = true;
    // dates_ only grows, so it can be longer than count_.
    if (dates_.size() < count_) dates_.resize(count_);
    sorted_ = true;
    for (std::size_t i = 0; i < count_; ++i) {
        dates_[i] = DateAt(i);
        // Sorted means non-decreasing; equal neighbouring dates still count as in order.
        if (i > 0 && dates_[i] < dates_[i - 1]) sorted_ = false;
    }
}

float TDayBars::CloseAt(std::size_t i) const {
    // The last bar comes from today_ whether it replaced a stored bar or was appended after them.
    if (today_.Date != 0 && i == count_ - 1) return today_.Close;
    uint16_t close;
    std::memcpy(&close, bytes_.data() + i * sizeof(THisStockRecord) + offsetof(THisStockRecord, Close),
                sizeof close);
    return PriceTable()[close];
}

void TDayBars::Closes(float* out, std::size_t count) const {
    const std::array<float, 65536>& table = PriceTable();
    const uint8_t* p = bytes_.data() + offsetof(THisStockRecord, Close);
    const std::size_t stored = std::min(count, stored_);
    for (std::size_t i = 0; i < stored; ++i, p += sizeof(THisStockRecord)) {
        uint16_t close;
        std::memcpy(&close, p, sizeof close);
        out[i] = table[close];
    }
    // Today's bar replaces the last stored one or follows it.
    if (today_.Date != 0 && count == count_) out[count - 1] = today_.Close;
}

void TDayBars::Columns(std::size_t first, std::size_t count, float* open, float* high, float* low, float* close,
                       float* volume, float* amount) const {
    const std::array<float, 65536>& table = PriceTable();
    const std::size_t end = std::min(first + count, stored_);
    for (std::size_t i = first; i < end; ++i) {
        THisStockRecord r;
        std::memcpy(&r, bytes_.data() + i * sizeof r, sizeof r);
        const std::size_t k = i - first;
        open[k] = table[r.Open];
        high[k] = table[r.High];
        low[k] = table[r.Low];
        close[k] = table[r.Close];
        volume[k] = static_cast<float>(r.Volume);
        // The stored amount is scaled by ten as it is read.
        amount[k] = static_cast<float>(r.Amount * 10.0);
    }
    // Today's bar replaces the last stored one or follows it.
    if (today_.Date != 0 && first + count == count_) {
        const std::size_t k = count - 1;
        open[k] = today_.Open;
        high[k] = today_.High;
        low[k] = today_.Low;
        close[k] = today_.Close;
        volume[k] = today_.Volume;
        amount[k] = today_.Amount;
    }
}

int64_t TDayBars::FindFirst(int32_t date) {
    Decode();
    const auto key = static_cast<uint32_t>(date);
    if (sorted_) {
        std::size_t low = 0, high = count_;
        while (low < high) {
            const std::size_t mid = (low + high) / 2;
            // A lower-bound search: for dates {5,7,7,9} and key 7, low ends at 1, the first match.
            if (dates_[mid] < key)
                low = mid + 1;
            else
                high = mid;
        }
        return low < count_ && dates_[low] == key ? static_cast<int64_t>(low) : -1;
    }
    for (std::size_t i = 0; i < count_; ++i)
        if (dates_[i] == key) return static_cast<int64_t>(i);
    return -1;
}

int64_t TDayBars::FindLast(int32_t date) const {
    const auto key = static_cast<uint32_t>(date);
    // Searches from the newest bar down, so an appended today's bar is checked first.
    for (std::size_t i = count_; i-- > 0;)
        if (DateAt(i) == key) return static_cast<int64_t>(i);
    return -1;
}

} // namespace sorvik
