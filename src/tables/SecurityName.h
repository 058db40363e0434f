#pragma once
// The name a table window puts in its caption: an index's from the index table, a stock's from the code
// table; empty for a code neither holds.
#include <QString>

#include <cstdint>

namespace sorvik {

class TDataCenter;

QString SecurityName(const TDataCenter& center, int32_t code);

} // namespace sorvik
