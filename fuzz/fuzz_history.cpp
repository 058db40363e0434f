// Day and five-minute records from arbitrary bytes, and the merge of downloaded day records into a day
// file: the first byte picks stock or index, the rest splits into the file on disk and the download.
#include "datacenter/HistoryDataCenter.h"
#include "FuzzRoot.h"

#include <filesystem>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace sorvik;
    const std::span<const uint8_t> bytes(data, size);
    THistoryData series;
    for (bool index : {false, true})
        for (bool threeDecimals : {false, true}) THistoryDataCenter::DecodeRecords(bytes, index, threeDecimals, series);
    if (size < 2) return 0;

    static THistoryDataCenter history(FuzzRoot());
    const int32_t code = data[0] % 2 ? kShanghaiIndex : 600000;
    const std::size_t record = THistoryDataCenter::RecordSizeOf(code);
    const std::span<const uint8_t> rest = bytes.subspan(1);
    const std::size_t cut = data[1] * rest.size() / 256;
    const std::span<const uint8_t> onDisk = rest.first(cut), download = rest.subspan(cut);
    std::filesystem::create_directories(FuzzRoot() + "data/his");
    std::ofstream(history.DayFile(code), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(onDisk.data()), static_cast<std::streamsize>(onDisk.size()));
    history.MergeDayRecords(code, download);
    // A download with whole records rewrites the file with whole records only, one side whole at its head.
    if (download.size() >= record) {
        const std::uintmax_t merged = std::filesystem::file_size(history.DayFile(code));
        if (merged % record != 0) __builtin_trap();
        if (merged / record < std::min(onDisk.size(), download.size()) / record) __builtin_trap();
    }
    history.Clear();
    history.Get(code, 1, series);
    return 0;
}
