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

// One row of the quote grid as numbers, its cells numbered as the text cells of a grid row. A numeric
// cell holds the value the grid shows as a whole number of its last shown decimal place (10.23 shown with
// two decimals is 1023), rounded exactly as the cell's text is: rows then sort by these numbers in the
// order their texts sort, and showing one needs no parsing.
struct TGridRow {
    static constexpr int kCells = 20;

    char Code[7] = {}; // the display code; empty for a code the code table lacks (the row shows nothing)
    char Name[9] = {}; // GBK
    bool Index = false;
    uint8_t PriceDecimals = 2; // 3 for stocks with three-decimal prices
    int64_t Units[kCells] = {};

    bool Empty() const { return Code[0] == 0; }
    std::string_view CodeText() const;
    std::string_view NameText() const;
    // Decimal places shown by a cell: prices and changes PriceDecimals, percentages 2, the rest 0.
    int Decimals(int cell) const;
    // The number a cell shows.
    double Value(int cell) const;
};
using TGridRows = std::vector<TGridRow>;

} // namespace sorvik
