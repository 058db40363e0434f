// Start-up with a full code table, and the wizard's search over it.
#include "CodeTableBytes.h"
#include "market/CodeTable.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

namespace {

// The byte image is made once outside the loop, so only LoadFromBytes and Count are timed,
// refilling the same table each round.
void BM_LoadCodeTable(benchmark::State& state) {
    std::vector<uint8_t> bytes = bench::MakeTable(static_cast<int>(state.range(0)));
    sorvik::TCodeTable table("/nonexistent/none.dat");
    for (auto _ : state) {
        table.LoadFromBytes(bytes);
        benchmark::DoNotOptimize(table.Count());
    }
}
BENCHMARK(BM_LoadCodeTable)->Arg(6000)->Unit(benchmark::kMillisecond);

// The table is loaded once and the result vector reused, so each round times only one Search over
// 6000 entries.
void BM_Search(benchmark::State& state, const char* text) {
    sorvik::TCodeTable table("/nonexistent/none.dat");
    table.LoadFromBytes(bench::MakeTable(6000));
    std::vector<int32_t> result;
    for (auto _ : state) {
        table.Search(text, result);
        benchmark::DoNotOptimize(result.data());
    }
}
// Cases: a one-digit prefix shared by many codes, name initials drawn from MakeTable's syllable
// pool, six digits that match no code, and letters found in no name.
BENCHMARK_CAPTURE(BM_Search, one_char, "6")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Search, pinyin, "PFYH")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Search, six_digits_no_match, "699999")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Search, rare_letters, "ZZZZZ")->Unit(benchmark::kMicrosecond);

} // namespace
