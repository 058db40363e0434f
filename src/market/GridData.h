#pragma once
// The text grid behind the quote tables: column headers and rows of short-string cells.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorvik {

#pragma pack(push, 1)
struct TGridColumn {
    char Caption[32];  // GBK, zero-terminated
    uint8_t IsNumeric; // 1: the column holds numbers and sorts numerically
};

// A length-prefixed string of at most 15 bytes.
struct TGridCell {
    uint8_t Length;
    char Text[15];

    std::string_view View() const { return std::string_view(Text, Length > 15 ? 15 : Length); }
    void Set(std::string_view text);
};
#pragma pack(pop)
static_assert(sizeof(TGridColumn) == 33);
static_assert(sizeof(TGridCell) == 16);

using TGridDataHeaderInfo = std::vector<TGridColumn>;
using PMyStringArray = std::vector<TGridCell>; // one grid row

struct TRawGridData {
    TGridDataHeaderInfo Header;
    std::vector<PMyStringArray> Rows; // each as long as Header
};

} // namespace sorvik
