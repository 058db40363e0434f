// The rich-text reader over a news-sized file: Chinese text as \'xx escapes, paragraphs and a few
// format changes, as the news and company information files are written.
#include "market/RtfReader.h"
#include "platform/GbkText.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

// Builds an RTF document of at least targetBytes: a header declaring a GBK font (fcharset134) and
// one red colour, then the same line repeated as paragraphs, closed by a final brace.
std::string NewsFile(std::size_t targetBytes) {
    std::string rtf =
        "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}"
        "{\\colortbl ;\\red255\\green0\\blue0;}\r\n\\viewkind4\\uc1\\pard\\f0\\fs20 ";
    const std::string line =
        sorvik::Utf8ToGbk("上证指数昨收3089.58点，深证成份指数昨收10125.33点，两市成交活跃。");
    int n = 0;
    // The size is checked only before each paragraph, so the result overshoots targetBytes by up
    // to one paragraph plus the closing brace.
    while (rtf.size() < targetBytes) {
        // Every eighth paragraph (n = 0, 8, 16, ...) is set bold in colour 1 and switched back
        // after, giving the few format changes.
        if (n % 8 == 0) rtf += "\\b\\cf1 ";
        for (unsigned char c : line) {
            char hex[8];
            if (c >= 0x80) {
                // Each GBK byte of 0x80 or above becomes a four-character escape, e.g. 0xc9 gives
                // \'c9, which fits the eight-byte buffer with its terminator; ASCII digits and
                // dots stay literal.
                std::snprintf(hex, sizeof hex, "\\'%02x", c);
                rtf += hex;
            } else {
                rtf += static_cast<char>(c);
            }
        }
        if (n % 8 == 0) rtf += "\\b0\\cf0 ";
        rtf += "\\par\r\n";
        ++n;
    }
    rtf += "}\r\n";
    return rtf;
}

void BM_ReadNews(benchmark::State& state) {
    const std::string file = NewsFile(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto runs = sorvik::TRtfReader::Read(file);
        benchmark::DoNotOptimize(runs.data());
    }
    // Throughput is the document size times the iterations, so the two sizes can be compared per
    // byte.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}
BENCHMARK(BM_ReadNews)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

} // namespace
