#pragma once
// GBK <-> UTF-8 at the edges where text is shown or written to a UTF-8 file.
// Records keep their GBK bytes; only these two functions decode or encode them.
#include <string>
#include <string_view>

namespace sorvik {

// Invalid or truncated GBK sequences become U+FFFD; never throws.
std::string GbkToUtf8(std::string_view gbk);

// Characters that GBK cannot hold become '?'; invalid UTF-8 bytes too.
std::string Utf8ToGbk(std::string_view utf8);

// GBK bytes of a fixed-width, zero-terminated field (stops at the first NUL or at the width).
std::string_view FieldText(const char* field, std::size_t width);

// Copies text into a fixed-width field: cut at the width without splitting a GBK character,
// zero-terminated when there is room, the rest zero-filled.
void SetField(char* field, std::size_t width, std::string_view gbk);

} // namespace sorvik
