// The data manager's two heavy runs: the close-of-day job merging today's record into every security's day
// file (each file replaced crash-safely), and a history batch of 100 stocks x 10 years from the quote
// service on loopback.
#include "comm/Config.h"
#include "datacenter/HistoryDataCenter.h"
#include "datamanage/DataManTasks.h"
#include "market/CodeTable.h"
#include "market/TypeDefs.h"
#include "platform/ZipReader.h"
#include "support/QuotedProcess.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

fs::path MakeRoot() {
    std::string pattern = (fs::temp_directory_path() / "sorvik-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    fs::create_directories(fs::path(pattern) / "data/his");
    fs::create_directories(fs::path(pattern) / "data/sys");
    std::ofstream(fs::path(pattern) / "data/sys/config.xml") << "<Config/>";
    return pattern;
}

// 6000 stocks with day files of 2500 bars each, and a
// todayclose.dat of the next day for all of them.
void BM_CloseOfDayJob(benchmark::State& state) {
    constexpr int kSecurities = 6000;
    constexpr int kBars = 2500;
    const fs::path root = MakeRoot();
    std::vector<sorvik::THisStockRecord> records(kBars);
    for (int i = 0; i < kBars; ++i) {
        const auto price = static_cast<uint16_t>(1000 + i % 500);
        records[static_cast<std::size_t>(i)] = {
            19900101 + i, price, static_cast<uint16_t>(price + 20), static_cast<uint16_t>(price - 20), price,
            500000u,      40000u};
    }
    std::vector<std::string> codes;
    for (int k = 0; k < kSecurities; ++k) {
        const std::string code = std::to_string(600000 + k);
        codes.push_back(code);
        std::ofstream(root / ("data/his/" + code + ".day"), std::ios::binary)
            .write(reinterpret_cast<const char*>(records.data()),
                   static_cast<std::streamsize>(records.size() * sizeof records[0]));
    }
    ::sync(); // existing day files are on disk already, as they would be at the end of a day
    sorvik::TConfig config((root / "data/sys/config.xml").string(), (root / "key").string());
    sorvik::TDataDownload client(config);
    sorvik::TDataManTasks tasks(root.string(), client, "http://127.0.0.1:1/webdata3/", "http://127.0.0.1:1/");
    int32_t date = 20300101;
    for (auto _ : state) {
        ++date; // a new day each round, so every file grows by one record
        std::vector<uint8_t> file(4 + 31 * codes.size());
        std::memcpy(file.data(), &date, 4);
        for (std::size_t k = 0; k < codes.size(); ++k) {
            uint8_t* r = file.data() + 4 + 31 * k;
            r[0] = 6;
            std::memcpy(r + 1, codes[k].data(), 6);
            const float values[6] = {10.5f, 10.9f, 10.1f, 10.7f, 1.2e6f, 1.3e7f};
            std::memcpy(r + 7, values, sizeof values);
        }
        if (!tasks.ImportCloseFile(file, date)) state.SkipWithError("the day files could not be written");
    }
    state.counters["securities"] = kSecurities;
    std::error_code ec;
    fs::remove_all(root, ec);
}
BENCHMARK(BM_CloseOfDayJob)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(false);

// 100 stocks, ten years each, fetched one by one from a local quote service into empty day files.
void BM_HistoryBatch(benchmark::State& state) {
    sorvik::test::QuotedProcess quoted(
        {"--speed", "0", "--clock", "15:10:00", "--date", "20240315", "--stocks", "600"});
    if (!quoted.Running()) {
        state.SkipWithError("sorvik-quoted did not start");
        return;
    }
    const fs::path home = MakeRoot();
    sorvik::TConfig config((home / "data/sys/config.xml").string(), (home / "key").string());
    std::vector<sorvik::TDataManItem> items;
    {
        sorvik::TDataDownload client(config);
        std::vector<uint8_t> zip, table;
        sorvik::TZipReader reader;
        if (client.Get(quoted.DataUrl() + "sys/codetabl.zip", zip) != sorvik::TDownloadResult::Ok ||
            !reader.Open(zip) || !reader.Extract("codetabl.dat", table, 16u << 20)) {
            state.SkipWithError("no code table");
            return;
        }
        sorvik::TCodeTable codes;
        codes.LoadFromBytes(table);
        for (const sorvik::TCodeEntry& e : codes.Entries()) {
            if ((e.Kind == 10 || e.Kind == 0) && items.size() < 100)
                items.push_back({e.Code, e.Kind, sorvik::DisplayCode(e.Code), "s"});
        }
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path root = MakeRoot();
        sorvik::TDataDownload client(config);
        sorvik::TDataManTasks tasks(root.string(), client, quoted.DataUrl(),
                                    "http://" + quoted.ServerAddr() + "/");
        state.ResumeTiming();
        tasks.HistoryBatch(items, false, 20140315, 20240315, sorvik::TDataManFiles::MakeSeed());
        state.PauseTiming();
        bytes = 0;
        for (const auto& entry : fs::directory_iterator(root / "data/his")) bytes += entry.file_size();
        std::error_code ec;
        fs::remove_all(root, ec);
        state.ResumeTiming();
    }
    state.counters["stocks"] = static_cast<double>(items.size());
    state.counters["bars"] = static_cast<double>(bytes / 20);
    std::error_code ec;
    fs::remove_all(home, ec);
}
BENCHMARK(BM_HistoryBatch)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(false);

} // namespace
