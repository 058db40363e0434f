#pragma once
// Numbers as texts that sort numerically as plain text: the integer part is padded with '0' to 24
// characters, so comparing two texts character by character compares the (non-negative) values.
#include <cstdint>
#include <string>

namespace sorvik {

inline constexpr std::size_t kSortableIntegerDigits = 24;

// The general text of value (up to 15 significant digits, no trailing zeros, no exponent), padded.
std::string SortableNumberText(double value);
// The decimal text of value, padded.
std::string SortableIntegerText(int64_t value);

} // namespace sorvik
