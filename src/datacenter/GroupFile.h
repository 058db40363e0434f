#pragma once
// The text of a stock group file: one six-digit code a line (older files: four-digit Shenzhen codes).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvik {

class TGroupFile {
public:
    // A group file larger than this is no group file.
    static constexpr std::size_t kMaxBytes = 1 << 20;
    using TKnown = std::function<bool(int32_t code)>;

    // The internal code a line names, 0 when it names none.
    static int32_t CodeOfLine(std::string_view line);
    // The codes of the lines that known accepts, in file order.
    static std::vector<int32_t> Codes(std::string_view text, const TKnown& known);
    // The text a save writes: the known codes given, then every line of the old text naming no known code
    // (suspended, delisted, not listed yet, or written by hand), as it was.
    static std::string Merge(const std::vector<int32_t>& codes, std::string_view old, const TKnown& known);
};

} // namespace sorvik
