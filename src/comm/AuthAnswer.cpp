/*
 * Turns the account host's login answer into a result code: blanks are trimmed from its first 64
 * bytes and the rest is read as one decimal integer.
 */
#include "comm/AuthAnswer.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace sorvik {
namespace {

constexpr int kFailedCheck = -3;
constexpr std::size_t kReadBytes = 64;

} // namespace

int TAuthAnswer::Parse(std::span<const uint8_t> body) {
    std::string_view text(reinterpret_cast<const char*>(body.data()), std::min(body.size(), kReadBytes));
    const std::size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos) return kFailedCheck;
    text = text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
    // from_chars takes no '+' sign; a number written with one still counts.
    if (text.size() > 1 && text[0] == '+' && text[1] >= '0' && text[1] <= '9') text.remove_prefix(1);
    int value = 0;
    // Worked: " +42\r\n" trims to "+42", loses the sign and gives 42; "4 2" stops at the space and
    // "99999999999" overflows, and both give -3.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() ? value : kFailedCheck;
}

} // namespace sorvik
