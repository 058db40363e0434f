#pragma once
// The most the client accepts from the quote server per kind of answer. The worker enforces them while it
// receives, so a hostile or broken server can neither fill the cache nor the memory.
#include "market/BaseDataStruct.h"

#include <cstddef>

namespace sorvik {

struct TPayloadLimits {
    // A trading day is four hours; even ten deals a second all day stay below this.
    static constexpr std::size_t kMaxDealsPerDay = 4 * 3600 * 10;
    // Snapshot and minute answers have fixed layouts of a few kilobytes.
    static constexpr std::size_t kFixedRecord = 64u << 10;
    static constexpr std::size_t kDeals = 4 + kMaxDealsPerDay * sizeof(TStockDeal);
    // Grid pages, rankings, history and information archives.
    static constexpr std::size_t kArchive = 16u << 20;
};

} // namespace sorvik
