#pragma once
// A stock's stored day series as a history screen needs it: the bar dates and, on request, the closes
// or every price column,
// read straight from the day file into buffers kept from one stock to the next, with today's bar laid
// on as the data center does. Only A-share files (two-decimal prices) are read. A scan opens thousands of
// files in a row, so each costs as few system calls as it can: opened relative to the history folder,
// read without asking for its size first.
#include "screening/ScreenMarket.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sorvik {

class TDayBars {
public:
    explicit TDayBars(const std::string& root);
    ~TDayBars();
    TDayBars(TDayBars&& other) noexcept;
    TDayBars(const TDayBars&) = delete;
    TDayBars& operator=(const TDayBars&) = delete;
    TDayBars& operator=(TDayBars&&) = delete;

    // A missing, unreadable or oversized file is a series without bars, as the data center shows it.
    void Load(int32_t code, const TTodayBar& today);

    std::size_t Count() const { return count_; }
    // The dates, decoded on first use: a decline rule on a stock without events looks only at the newest
    // bars (FindLast) and never needs them all.
    const uint32_t* Dates() {
        Decode();
        return dates_.data();
    }
    bool Sorted() {
        Decode();
        return sorted_;
    }
    // The stored close of bar i, before any adjustment.
    float CloseAt(std::size_t i) const;
    // The closes of bars 0 .. count - 1 into out.
    void Closes(float* out, std::size_t count) const;

    // Bars first .. first + count - 1, decoded as the data center decodes them, today's bar laid on.
    void Columns(std::size_t first, std::size_t count, float* open, float* high, float* low, float* close,
                 float* volume, float* amount) const;
    // The date of bar i.
    uint32_t DateAt(std::size_t i) const;

    // The first bar dated exactly date, or -1.
    int64_t FindFirst(int32_t date);
    // The last bar dated exactly date, searched from the newest down, or -1.
    int64_t FindLast(int32_t date) const;

private:
    void Decode();

    int folder_ = -1;      // data/his, opened once
    char name_[16] = {};   // six digits + ".day", the digits rewritten per stock
    std::vector<uint8_t> bytes_;
    std::size_t stored_ = 0; // bars from the file
    std::size_t count_ = 0;  // with today's bar
    std::vector<uint32_t> dates_;
    TTodayBar today_;
    bool sorted_ = true;
    bool decoded_ = false;
};

} // namespace sorvik
