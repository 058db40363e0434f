#include "screening/DayBars.h"

#include "datacenter/HistoryDataCenter.h"
#include "market/TypeDefs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sorvik {
namespace {

constexpr int32_t kStampModulus = 100000000;
// The history center's own bound on a history file.
constexpr std::size_t kMaxDayFileBytes = 64u << 20;

// The whole file into bytes (grown, never shrunk); the length read, 0 for anything that is no file.
std::size_t ReadInto(const char* path, std::vector<uint8_t>& bytes) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st {};
    std::size_t done = 0;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= kMaxDayFileBytes) {
        const auto size = static_cast<std::size_t>(st.st_size);
        if (bytes.size() < size) bytes.resize(size);
        while (done < size) {
            const ssize_t n = ::read(fd, bytes.data() + done, size - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                // A read error shows as no history, as in the data center.
                done = 0;
                break;
            }
            if (n == 0) break;
            done += static_cast<std::size_t>(n);
        }
    }
    ::close(fd);
    return done;
}

} // namespace

TDayBars::TDayBars(const std::string& root) {
    path_ = root;
    if (path_.empty() || path_.back() != '/') path_ += '/';
    path_ += "data/his/";
    digitsAt_ = path_.size();
    path_ += "000000.day";
}

void TDayBars::Load(int32_t code, const TTodayBar& today) {
    int32_t digits = code % kShenzhenOffset;
    for (std::size_t k = 6; k-- > 0; digits /= 10) path_[digitsAt_ + k] = static_cast<char>('0' + digits % 10);
    const std::size_t length = ReadInto(path_.c_str(), bytes_);
    stored_ = length / sizeof(THisStockRecord);
    count_ = stored_;
    if (dates_.size() < stored_ + 1) dates_.resize(stored_ + 1);
    sorted_ = true;
    const uint8_t* p = bytes_.data();
    for (std::size_t i = 0; i < stored_; ++i, p += sizeof(THisStockRecord)) {
        int32_t stamp;
        std::memcpy(&stamp, p, sizeof stamp);
        dates_[i] = static_cast<uint32_t>(stamp % kStampModulus);
        if (i > 0 && dates_[i] < dates_[i - 1]) sorted_ = false;
    }
    today_ = {};
    if (today.Date != 0) {
        const int64_t lastDate = stored_ > 0 ? int64_t{dates_[stored_ - 1]} : 19910101;
        if (today.Date >= lastDate) {
            today_ = today;
            if (today.Date != lastDate || stored_ == 0) {
                dates_[count_++] = static_cast<uint32_t>(today.Date);
                if (count_ > 1 && dates_[count_ - 1] < dates_[count_ - 2]) sorted_ = false;
            }
        }
    }
}

float TDayBars::CloseAt(std::size_t i) const {
    if (today_.Date != 0 && i == count_ - 1) return today_.Close;
    uint16_t close;
    std::memcpy(&close, bytes_.data() + i * sizeof(THisStockRecord) + offsetof(THisStockRecord, Close),
                sizeof close);
    return static_cast<float>(close / 100.0);
}

void TDayBars::Closes(std::vector<float>& out) const {
    if (out.size() < count_) out.resize(count_);
    for (std::size_t i = 0; i < count_; ++i) out[i] = CloseAt(i);
}

int64_t TDayBars::FindFirst(int32_t date) const {
    const auto key = static_cast<uint32_t>(date);
    if (sorted_) {
        std::size_t low = 0, high = count_;
        while (low < high) {
            const std::size_t mid = (low + high) / 2;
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
    for (std::size_t i = count_; i-- > 0;)
        if (dates_[i] == key) return static_cast<int64_t>(i);
    return -1;
}

} // namespace sorvik
