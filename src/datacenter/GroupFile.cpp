#include "datacenter/GroupFile.h"

#include "market/TypeDefs.h"

namespace sorvik {
namespace {

std::string_view Trimmed(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    return line;
}

// Calls each(line) for every line of text, the last one with or without its '\n'.
template <typename Each>
void ForEachLine(std::string_view text, Each each) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        each(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
}

} // namespace

int32_t TGroupFile::CodeOfLine(std::string_view line) {
    line = Trimmed(line);
    const int32_t value = IntOfText(std::string(line), 0);
    if (line.size() == 4) {
        // The older four-digit Shenzhen numbering.
        if (value <= 0) return 0;
        switch (line.front()) {
        case '0':
            return 1000000 + value;
        case '2':
            return 1200000 + value % 1000;
        case '4':
            return 1180000 + value;
        default:
            return 0;
        }
    }
    if (value <= 0) return 0;
    return value < 399000 ? value + kShenzhenOffset : value;
}

std::vector<int32_t> TGroupFile::Codes(std::string_view text, const TKnown& known) {
    std::vector<int32_t> codes;
    ForEachLine(text, [&](std::string_view line) {
        const int32_t code = CodeOfLine(line);
        if (code != 0 && known(code)) codes.push_back(code);
    });
    return codes;
}

std::string TGroupFile::Merge(const std::vector<int32_t>& codes, std::string_view old, const TKnown& known) {
    std::string text;
    for (int32_t code : codes)
        if (known(code)) text += DisplayCode(code) + "\n";
    // Lines naming no stock of today's table were never shown, so the caller could not keep them.
    ForEachLine(old, [&](std::string_view line) {
        line = Trimmed(line);
        if (line.empty() || known(CodeOfLine(line))) return;
        text.append(line);
        text += '\n';
    });
    return text;
}

} // namespace sorvik
