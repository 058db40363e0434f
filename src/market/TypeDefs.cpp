/*
 * Works with internal security codes, where Shenzhen codes carry a 1000000 offset. The helpers
 * test a code's market and kind, map the server's six-digit keys and user input onto internal
 * codes, and choose the price scale of server records.
 */
#include "market/TypeDefs.h"

#include <charconv>
#include <cstdio>

namespace sorvik {

bool IsIndexCode(int32_t code) {
    return (code >= 999901 && code <= 999998) || (code >= 1399001 && code <= 1399999);
}

bool IsShanghaiCode(int32_t code) {
    // Any code up to 999999 counts as Shanghai, so this test and IsShenzhenCode together cover
    // every int32.
    return code <= 999999;
}

bool IsShenzhenCode(int32_t code) {
    return code > 999999;
}

std::string DisplayCode(int32_t code) {
    char text[16];
    // The offset is dropped: 1000001 shows as "000001".
    std::snprintf(text, sizeof text, "%06d", code % 1000000);
    return text;
}

int32_t IntOfText(const std::string& text, int32_t fallback) {
    const char* first = text.data();
    const char* last = first + text.size();
    // std::from_chars rejects '+', so one leading '+' is stepped over here. Empty text, trailing
    // characters or an out-of-range value give the fallback.
    if (first != last && *first == '+') ++first;
    int32_t value = 0;
    auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last || first == last) return fallback;
    return value;
}

int32_t CodeOfUserText(const std::string& text) {
    int32_t value = IntOfText(text, 0);
    // Text that is not a number gives 0, and a non-positive number is returned before the length
    // test. For example "000001" gives 1000001, while "600000" stays 600000.
    if (value <= 0) return value;
    if (text.size() != 6) return 0;
    if (text[0] >= '0' && text[0] <= '3') value += kShenzhenOffset;
    return value;
}

int32_t StockCodeOfServerKey(int32_t key) {
    // For example key 1 gives 1000001, while 600000 stays Shanghai.
    return key < 399999 ? key + kShenzhenOffset : key;
}

int32_t IndexCodeOfServerKey(int32_t key) {
    // Index keys below 999900 are Shenzhen: 399001 gives 1399001.
    return key < 999900 ? key + kShenzhenOffset : key;
}

int32_t QuanCodeOfKey(int32_t key) {
    // Keys above 399998 stay as they are; key 1 gives 1000001.
    return key > 399998 ? key : key + kShenzhenOffset;
}

int32_t KindOfCode(int32_t code) {
    if (IsShenzhenCode(code)) {
        int32_t c = code - kShenzhenOffset;
        // The Shenzhen ranges do not overlap, so the order of the tests does not matter. For
        // example 1000001 is kind 0 and 1200001 is kind 1.
        if (c >= 1 && c <= 9999) return 0;
        if (c >= 200000 && c <= 299999) return 1;
        if (c >= 180000 && c <= 189999) return 2;
        if (c >= 100000 && c <= 139999) return 3;
        return -1;
    }
    // For example 600000 is kind 10 and 900001 is kind 11.
    if (code >= 600000 && code <= 699999) return 10;
    if (code >= 900000 && code <= 900999) return 11;
    if (code >= 500000 && code <= 550999) return 12;
    if (code >= 696 && code <= 299999) return 13;
    if (code >= 700000 && code <= 799999) return 14;
    return -1;
}

bool KindHasThreeDecimals(int32_t kind) {
    return kind == 1 || kind == 11;
}

float PriceDivisorOfKind(int32_t kind) {
    return KindHasThreeDecimals(kind) ? 1000.0f : 100.0f;
}

bool HistoryHasThreeDecimals(int32_t code) {
    // Tests the code rather than the kind. Its Shenzhen range 1200000..1209999 is only part of
    // kind 1.
    return (code >= 900000 && code <= 900999) || (code >= 1200000 && code <= 1209999);
}

} // namespace sorvik
