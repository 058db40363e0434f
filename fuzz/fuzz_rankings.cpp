// Ranking payloads from arbitrary bytes.
#include "market/DataConvert.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace sorvik;
    // Allocated once and reused, so each decode starts from what the previous input left.
    static auto decoded = std::make_unique<TSortData>();
    TDataConvert::DecodeRankings(TBytes(data, size), *decoded);
    return 0;
}
