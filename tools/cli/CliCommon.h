#pragma once
// What every command of sorvik-cli shares: the one-line failure, the command line split into
// positional arguments and options, whole-file reads, and the JSON and number output.
#include <nlohmann/json.hpp>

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

// text as one CSV field: quoted, quotes doubled, when it holds a comma, a quote or a line break.
std::string CsvField(const std::string& text);

// Documents keep their keys in the order they were added.
using TJson = nlohmann::ordered_json;

// A 32-bit float as a JSON number: the value of FormatNumber's text (whole numbers as integers); NaN and
// infinities as null.
TJson JsonNumber(float value);
// The document on one line with a final line break; text that is not UTF-8 shows U+FFFD.
std::string JsonText(const TJson& document);

} // namespace sorvik::cli
