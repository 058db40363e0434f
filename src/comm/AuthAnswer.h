#pragma once
// The account host's answer to a login: the result code as decimal text.
#include <cstddef>
#include <cstdint>
#include <span>

namespace sorvik {

class TAuthAnswer {
public:
    // The answer is a short number; only its first bytes are read.
    static constexpr std::size_t kMaxBytes = 4096;
    // The code the answer carries; -3 (failed check) for anything but one decimal number, surrounding
    // blanks allowed.
    static int Parse(std::span<const uint8_t> body);
};

} // namespace sorvik
