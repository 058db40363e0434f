/*
 * Builds number texts that compare by value as plain strings, by left-padding the integer part
 * with zeros.
 */
#include "market/SortableNumber.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sorvik {

namespace {

// Counts the characters before the point, or the whole text when there is none. For example "3.5"
// gets 23 zeros.
std::string Padded(std::string text) {
    const std::size_t point = text.find('.');
    const std::size_t integerDigits = point == std::string::npos ? text.size() : point;
    if (integerDigits < kSortableIntegerDigits) text.insert(0, kSortableIntegerDigits - integerDigits, '0');
    return text;
}

} // namespace

std::string SortableNumberText(double value) {
    // NaN and infinities give the padded text of 0.
    if (!std::isfinite(value)) return Padded("0");
    // 400 bytes hold the widest case: the 309 digits of the largest double, or "-0." and 338
    // decimals for the smallest.
    char buffer[400];
    // Fifteen significant digits in fixed notation: the digit count before the point decides the decimals.
    const double magnitude = std::fabs(value);
    const int exponent = magnitude == 0 ? 0 : static_cast<int>(std::floor(std::log10(magnitude)));
    // For example 123.456 has exponent 2, so it gets 12 decimals, and stripping trailing zeros
    // leaves "123.456".
    const int decimals = std::max(0, 14 - exponent);
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text(buffer);
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    // -0.0 prints as "-0.000…" and is stripped down to "-0", so it is made "0".
    if (text == "-0") text = "0";
    return Padded(std::move(text));
}

std::string SortableIntegerText(int64_t value) {
    return Padded(std::to_string(value));
}

} // namespace sorvik
