// Group file text from arbitrary bytes: read, saved with the lines it could not resolve, read again.
#include "datacenter/GroupFile.h"
#include "market/TypeDefs.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using sorvik::TGroupFile;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Every third code a line can name counts as listed today (a table holds only codes written in six digits).
    const TGroupFile::TKnown known = [](int32_t code) {
        return code != 0 && code % 3 == 0 && TGroupFile::CodeOfLine(sorvik::DisplayCode(code)) == code;
    };
    const std::vector<int32_t> codes = TGroupFile::Codes(text, known);
    const std::string saved = TGroupFile::Merge(codes, text, known);
    // A save keeps what was read: reading the saved text gives the same codes.
    if (TGroupFile::Codes(saved, known) != codes) __builtin_trap();
    return 0;
}
