#pragma once
// A small reader of rich text files (the news file, company information texts): text runs with their
// character formatting. Text in the files is GBK; runs carry UTF-8. Reads only inside the given bytes,
// caps the group depth and the input size, and never throws on bad input.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvik {

struct TRtfFormat {
    std::string FontName; // UTF-8; empty: the reader's default font
    int HalfPoints = 24;  // \fs: size in half points
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    std::optional<uint32_t> Color; // 0xRRGGBB; none: the default text colour

    bool operator==(const TRtfFormat&) const = default;
};

// Paragraph ends are "\n", line breaks inside a paragraph U+2028, tabs "\t".
struct TRtfRun {
    std::string Text;
    TRtfFormat Format;
};

class TRtfReader {
public:
    static constexpr std::size_t kMaxInput = 32u << 20; // bytes beyond are not read
    static constexpr int kMaxDepth = 128;               // deeper groups are skipped whole

    // Bytes that do not start with "{\rtf" are plain GBK text: one run with the default format.
    static std::vector<TRtfRun> Read(std::string_view bytes);
    static bool IsRtf(std::string_view bytes);
};

} // namespace sorvik
