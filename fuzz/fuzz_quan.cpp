// Ex-rights file text (quan.dat) from arbitrary bytes.
#include "datacenter/HistoryDataCenter.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sorvik::TQuan quan =
        sorvik::THistoryDataCenter::ParseQuan(std::string_view(reinterpret_cast<const char*>(data), size));
    std::size_t events = 0;
    for (const sorvik::TDiskQuanData& entry : quan) events += entry.Items.size();
    // Every event needs a line of its own.
    if (events > size) __builtin_trap();
    return 0;
}
