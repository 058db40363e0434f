// Rich text (the news file, company information) from arbitrary bytes.
#include "market/RtfReader.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto runs = sorvik::TRtfReader::Read(std::string_view(reinterpret_cast<const char*>(data), size));
    // Every run carries text: an empty one would be a needless paragraph in the view.
    for (const auto& run : runs)
        if (run.Text.empty()) __builtin_trap();
    return 0;
}
