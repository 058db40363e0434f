// The keyboard wizard's work per keystroke: the search over commands, indices and a 6000-stock code
// table, and the filling of the result lines.
#include "market/CodeTable.h"
#include "platform/GbkText.h"
#include "shell/KeyList.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>

namespace {

// A full-market table in the file layout: Shanghai A, Shenzhen A, both B boards and Shanghai bonds,
// with Chinese names so pinyin initials are real.
std::vector<uint8_t> MakeTable(int count) {
    std::vector<uint8_t> bytes(16 + 1326 + static_cast<std::size_t>(count) * 25, 0);
    std::memcpy(bytes.data(), &count, 4);
    std::mt19937 rng(7);
    const std::string syllables = sorvik::Utf8ToGbk("浦发银行深圳万科中国石化平安招商电子科技股份");
    const int32_t boards[] = {600000, 1000001, 900901, 1200001, 10001};
    for (int i = 0; i < count; ++i) {
        uint8_t* p = bytes.data() + 16 + 1326 + static_cast<std::size_t>(i) * 25;
        const int32_t code = boards[i % 5] + i / 5;
        std::memcpy(p, &code, 4);
        for (int c = 0; c < 4; ++c) {
            const std::size_t at = (rng() % (syllables.size() / 2)) * 2;
            std::memcpy(p + 4 + c * 2, syllables.data() + at, 2);
        }
        const float close = 10.0f;
        std::memcpy(p + 13, &close, 4);
    }
    return bytes;
}

// Types the text from an empty list, one search per key; the time reported is per keystroke.
void BM_Keystroke(benchmark::State& state, const char* text) {
    sorvik::TCodeTable codes("/nonexistent/none.dat");
    codes.LoadFromBytes(MakeTable(6000));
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
