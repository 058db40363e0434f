#pragma once
// What every command of sorvik-cli shares: the one-line failure, the command line split into
// positional arguments and options, whole-file reads, and the JSON and number output.
#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sorvik::cli {

// A failure the user sees as one line on stderr; the program then exits with status 1.
class TCliError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TArgs {
    std::vector<std::string> Positional;
    std::map<std::string, std::string> Values; // --name value
    std::set<std::string> Flags;               // --name
    bool Help = false;

    bool Has(const std::string& flag) const { return Flags.count(flag) > 0; }
    // The option's value, or fallback when it was not given.
    std::string Value(const std::string& name, const std::string& fallback = {}) const;
};

// Splits args; valueOptions take the next argument, flagOptions none. Anything else starting with "--"
// is an unknown option (TCliError). "--help" anywhere sets Help.
TArgs ParseArgs(const std::vector<std::string>& args, const std::set<std::string>& valueOptions,
                const std::set<std::string>& flagOptions);

// The whole file (at most maxBytes); TCliError when it is missing, unreadable or larger.
std::vector<uint8_t> ReadWholeFile(const std::string& path, std::size_t maxBytes);

// The shortest text (at most nine significant digits) that reads back as the same 32-bit float.
std::string FormatNumber(float value);

// A streaming JSON writer to stdout's buffer: keys, values and containers in document order.
class TJsonWriter {
public:
    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    void Key(std::string_view key);
    void Number(float value); // NaN and infinities as null
    void Int(int64_t value);
    void String(std::string_view utf8);
    // Key then value, for the common case.
    void Field(std::string_view key, float value) { Key(key), Number(value); }
    void IntField(std::string_view key, int64_t value) { Key(key), Int(value); }
    void StringField(std::string_view key, std::string_view utf8) { Key(key), String(utf8); }

    // The finished document with a final line break.
    std::string Finish();

private:
    void BeforeValue();
    void AppendQuoted(std::string_view utf8);

    std::string out_;
    std::vector<bool> first_; // per open container: no element written yet
    bool afterKey_ = false;
};

} // namespace sorvik::cli
