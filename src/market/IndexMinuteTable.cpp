/*
 * Turns cumulative index minute points into per-minute volume and amount rows, scaled down by
 * 10000, filling all 242 slots.
 */
#include "market/IndexMinuteTable.h"

#include <algorithm>

namespace sorvik {

void TIndexMinuteTable::Build(std::span<const TMinutePoint> minutes) {
    const std::size_t held = std::min(minutes.size(), static_cast<std::size_t>(kMinutes));
    float volumeBefore = 0, amountBefore = 0;
    for (std::size_t m = 0; m < static_cast<std::size_t>(kMinutes); ++m) {
        // Slots past the given points read as zero.
        const TMinutePoint point = m < held ? minutes[m] : TMinutePoint{0, 0, {0}};
        TIndexMinuteRow& row = minutes_[m];
        row.Minute = static_cast<int32_t>(m);
        row.Price = point.Price;
        // Difference to the previous point: cumulative 50000 then 80000 gives 3.0; a drop clamps
        // to 0.
        row.Volume = std::max(0.0, static_cast<double>(point.Volume) - volumeBefore) / 10000.0;
        row.Amount = std::max(0.0, static_cast<double>(point.Amount) - amountBefore) / 10000.0;
        volumeBefore = point.Volume;
        amountBefore = point.Amount;
    }
}

} // namespace sorvik
