#pragma once
// Comma-separated rows for the table exports: fields quoted only when they hold a comma, a quote or a
// line break, quotes doubled inside, each row ended by CRLF.
#include <string>
#include <string_view>
#include <vector>

namespace sorvik {

// Appends one row to out.
void AppendCsvRow(std::string& out, const std::vector<std::string>& fields);
// Splits text into rows of fields (the reverse of AppendCsvRow); a trailing line break ends the last row.
std::vector<std::vector<std::string>> ParseCsv(std::string_view text);

} // namespace sorvik
