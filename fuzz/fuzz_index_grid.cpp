// Index grid payloads from arbitrary bytes, into a table of fewer, as many and more indices than records.
#include "market/DataConvert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace sorvik;
    TBytes bytes(data, size);
    TIndexNowRecord now{};
    const std::size_t count = TDataConvert::IndexGridCount(bytes);
    for (std::size_t i = 0; i <= count + 1; ++i) TDataConvert::DecodeIndexGrid(bytes, i, now);
    return 0;
}
