// Grid page payloads (market header, then stock records) from arbitrary bytes.
#include "market/DataConvert.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace sorvik;
    TBytes bytes(data, size);
    // Static, so each decode starts from the records the previous input left.
    static std::vector<TGridPageRecord> records;
    if (!TDataConvert::DecodeGridPage(bytes, records)) return 0;
    TIndexNowRecord shanghai{}, shenzhen{};
    // Reached only when the bytes decoded as a grid page.
    TDataConvert::DecodeMarketHeader(bytes, shanghai, shenzhen);
    TStockNowRecord now{};
    // Even codes pass true and odd codes false, so both values of the flag run.
    for (const TGridPageRecord& r : records) TDataConvert::ApplyGridPageRecord(r, r.Code % 2 == 0, now);
    return 0;
}
