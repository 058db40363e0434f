// The keyboard wizard's work per keystroke: the search over commands, indices and a 6000-stock code
// table, and the filling of the result lines.
#include "CodeTableBytes.h"
#include "keys/KeyList.h"
#include "market/CodeTable.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>

namespace {

// Types the text from an empty list, one search per key; the time reported is per keystroke.
void BM_Keystroke(benchmark::State& state, const char* text) {
    sorvik::TCodeTable codes("/nonexistent/none.dat");
    codes.LoadFromBytes(bench::MakeTable(6000));
    sorvik::TIndexCodeTable indices("/nonexistent/none.dat");
    sorvik::TCmdTable commands(std::string(SORVIK_SOURCE_DIR) + "/data/sys/cmdtable.dat");
    sorvik::TKeyList list;
    list.CmdTable = &commands;
    list.CodeTable = &codes;
    list.IndexTable = &indices;
    const std::size_t keys = std::strlen(text);
    for (auto _ : state) {
        list.Clear();
        for (std::size_t i = 0; i < keys; ++i) list.AddKey(static_cast<uint16_t>(text[i]));
        benchmark::DoNotOptimize(list.Results().data());
    }
    state.counters["per_keystroke"] =
        benchmark::Counter(static_cast<double>(state.iterations() * keys),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(BM_Keystroke, code_600100, "600100")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Keystroke, shenzhen_four_digits_0100, "0100")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Keystroke, pinyin_PFYH, "PFYH")->Unit(benchmark::kMicrosecond);
// Nothing matches: every keystroke scans the whole table.
BENCHMARK_CAPTURE(BM_Keystroke, no_match_QQQQQQQQ, "QQQQQQQQ")->Unit(benchmark::kMicrosecond);

} // namespace
