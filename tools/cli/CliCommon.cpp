/*
 * Shared helpers of the sorvik-cli commands: option parsing, whole-file reads reported as
 * TCliError, CSV quoting, and float output. JsonNumber goes through FormatNumber, so JSON and text
 * output show the same digits.
 */
#include "CliCommon.h"

#include "platform/FileUtil.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace sorvik::cli {

std::string TArgs::Value(const std::string& name, const std::string& fallback) const {
    auto it = Values.find(name);
    return it == Values.end() ? fallback : it->second;
}

// One pass over the arguments. A value option takes the next argument even when that starts with
// --, a repeated value option keeps its last value, and single-dash words other than -h are
// positional.
TArgs ParseArgs(const std::vector<std::string>& args, const std::set<std::string>& valueOptions,
                const std::set<std::string>& flagOptions) {
    TArgs parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            parsed.Help = true;
        } else if (a.rfind("--", 0) == 0) {
            const std::string name = a.substr(2);
            if (valueOptions.count(name)) {
                if (i + 1 >= args.size()) throw TCliError("option " + a + " needs a value");
                parsed.Values[name] = args[++i];
            } else if (flagOptions.count(name)) {
                parsed.Flags.insert(name);
            } else {
                throw TCliError("unknown option " + a);
            }
        } else {
            parsed.Positional.push_back(a);
        }
    }
    return parsed;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path, std::size_t maxBytes) {
    std::vector<uint8_t> bytes;
    switch (ReadFileBytes(path, maxBytes, bytes)) {
    case TReadResult::Ok:
        return bytes;
    case TReadResult::Missing:
        throw TCliError("file not found: " + path);
    case TReadResult::TooLarge:
        throw TCliError("file too large: " + path);
    // Failed, like any other result, falls through to the generic message below.
    case TReadResult::Failed:
        break;
    }
    throw TCliError("cannot read file: " + path);
}

std::string CsvField(const std::string& text) {
    // Example: a"b becomes "a""b".
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string field = "\"";
    for (char c : text) {
        if (c == '"') field += '"';
        field += c;
    }
    return field + '"';
}

// Example: 0.1f stops at one digit as 0.1. 1e8f reads back as 1e+08 with one digit, but its nine
// integer digits widen it to 100000000. 1e9f has ten integer digits and keeps the exponent.
std::string FormatNumber(float value) {
    if (value == 0) return "0"; // also folds -0
    // The fewest digits that read back as the same float, written without an exponent while the integer
    // part fits in nine digits.
    char text[32];
    int digits = 1;
    for (; digits < 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value) break;
    }
    const double magnitude = std::fabs(static_cast<double>(value));
    const int intDigits = magnitude >= 1 ? static_cast<int>(std::floor(std::log10(magnitude))) + 1 : 0;
    if (intDigits > digits && intDigits <= 9) digits = intDigits;
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
    return text;
}

TJson JsonNumber(float value) {
    if (!std::isfinite(value)) return nullptr;
    const double shortest = std::strtod(FormatNumber(value).c_str(), nullptr);
    // Within 2^53 a whole double is exactly its integer.
    if (std::fabs(shortest) < 0x1p53 && shortest == std::trunc(shortest)) return static_cast<int64_t>(shortest);
    return shortest;
}

std::string JsonText(const TJson& document) {
    // Indent -1 writes one line; ensure_ascii false keeps non-ASCII text as UTF-8 bytes.
    return document.dump(-1, ' ', false, TJson::error_handler_t::replace) + '\n';
}

} // namespace sorvik::cli
