// Start-up with a full code table, and the wizard's search over it.
#include "market/CodeTable.h"
#include "platform/GbkText.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

namespace {

// A 6000-stock table in the file layout, with Chinese names so the pinyin pass does real work.
std::vector<uint8_t> MakeTable(int count) {
    std::vector<uint8_t> bytes(16 + 1326 + static_cast<std::size_t>(count) * 25, 0);
    std::memcpy(bytes.data(), &count, 4);
    std::mt19937 rng(7);
    const std::string syllables = sorvik::Utf8ToGbk("浦发银行深圳万科中国石化平安招商电子科技股份");
    for (int i = 0; i < count; ++i) {
        uint8_t* p = bytes.data() + 16 + 1326 + static_cast<std::size_t>(i) * 25;
        int32_t code = i % 2 ? 600000 + i : 1000000 + i;
        std::memcpy(p, &code, 4);
        for (int c = 0; c < 4; ++c) {
            std::size_t at = (rng() % (syllables.size() / 2)) * 2;
            std::memcpy(p + 4 + c * 2, syllables.data() + at, 2);
        }
        float close = 10.0f;
        std::memcpy(p + 13, &close, 4);
    }
    return bytes;
}

void BM_LoadCodeTable(benchmark::State& state) {
    std::vector<uint8_t> bytes = MakeTable(static_cast<int>(state.range(0)));
    sorvik::TCodeTable table("/nonexistent/none.dat");
    for (auto _ : state) {
        table.LoadFromBytes(bytes);
        benchmark::DoNotOptimize(table.Count());
    }
}
BENCHMARK(BM_LoadCodeTable)->Arg(6000)->Unit(benchmark::kMillisecond);

void BM_Search(benchmark::State& state, const char* text) {
    sorvik::TCodeTable table("/nonexistent/none.dat");
    table.LoadFromBytes(MakeTable(6000));
    std::vector<int32_t> result;
    for (auto _ : state) {
        table.Search(text, result);
        benchmark::DoNotOptimize(result.data());
    }
}
BENCHMARK_CAPTURE(BM_Search, one_char, "6")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Search, pinyin, "PFYH")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Search, six_digits_no_match, "699999")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Search, rare_letters, "ZZZZZ")->Unit(benchmark::kMicrosecond);

} // namespace
