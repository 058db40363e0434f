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
    case TReadResult::Failed:
        break;
    }
    throw TCliError("cannot read file: " + path);
}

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

void TJsonWriter::BeforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!first_.empty()) {
        if (!first_.back()) out_ += ',';
        first_.back() = false;
    }
}

void TJsonWriter::BeginObject() {
    BeforeValue();
    out_ += '{';
    first_.push_back(true);
}

void TJsonWriter::EndObject() {
    out_ += '}';
    first_.pop_back();
}

void TJsonWriter::BeginArray() {
    BeforeValue();
    out_ += '[';
    first_.push_back(true);
}

void TJsonWriter::EndArray() {
    out_ += ']';
    first_.pop_back();
}

void TJsonWriter::Key(std::string_view key) {
    BeforeValue();
    AppendQuoted(key);
    out_ += ':';
    afterKey_ = true;
}

void TJsonWriter::Number(float value) {
    BeforeValue();
    out_ += std::isfinite(value) ? FormatNumber(value) : std::string("null");
}

void TJsonWriter::Int(int64_t value) {
    BeforeValue();
    out_ += std::to_string(value);
}

void TJsonWriter::String(std::string_view utf8) {
    BeforeValue();
    AppendQuoted(utf8);
}

void TJsonWriter::AppendQuoted(std::string_view utf8) {
    out_ += '"';
    for (char c : utf8) {
        switch (c) {
        case '"':
            out_ += "\\\"";
            break;
        case '\\':
            out_ += "\\\\";
            break;
        case '\n':
            out_ += "\\n";
            break;
        case '\r':
            out_ += "\\r";
            break;
        case '\t':
            out_ += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned char>(c));
                out_ += esc;
            } else {
                out_ += c;
            }
        }
    }
    out_ += '"';
}

std::string TJsonWriter::Finish() {
    out_ += '\n';
    return std::move(out_);
}

} // namespace sorvik::cli
