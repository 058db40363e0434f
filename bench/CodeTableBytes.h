#pragma once
// A code table file of any size for benchmarks, in the file layout.
#include "platform/GbkText.h"

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace bench {

// A full-market table in the file layout: Shanghai A, Shenzhen A, both B boards and Shanghai bonds,
// with Chinese names so pinyin initials are real.
inline std::vector<uint8_t> MakeTable(int count) {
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

} // namespace bench
