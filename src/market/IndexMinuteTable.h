#pragma once
// The minute table of an index: the 242 minutes of a day side by side, morning rows r = 0..120 beside
// afternoon rows r + 121, each with the minute's own volume and amount in units of 10000. The index
// minute points carry cumulative values, so each minute shows its difference to the minute before.
#include "market/BaseDataStruct.h"

#include <array>
#include <cstdint>
#include <span>

namespace sorvik {

struct TIndexMinuteRow {
    int32_t Minute = 0; // index on the 242-minute axis
    float Price = 0;
    double Volume = 0; // this minute's volume / 10000
    double Amount = 0; // this minute's amount / 10000
};

class TIndexMinuteTable {
public:
    static constexpr int kRows = 121;
    static constexpr int kMinutes = 242;

    // minutes: cumulative points, oldest first; missing points count as zero. A cumulative value that
    // falls (a later minute still empty) gives 0, never a negative minute.
    void Build(std::span<const TMinutePoint> minutes);
    // Morning minute of row r (0..120).
    const TIndexMinuteRow& Morning(int row) const { return minutes_[static_cast<std::size_t>(row)]; }
    // Afternoon minute of row r: minute r + 121.
    const TIndexMinuteRow& Afternoon(int row) const {
        return minutes_[static_cast<std::size_t>(row + kRows)];
    }

private:
    std::array<TIndexMinuteRow, kMinutes> minutes_{};
};

} // namespace sorvik
