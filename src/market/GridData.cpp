/*
 * Stores grid cell texts in a fixed 15-byte field and reads a row's code, name and scaled cell
 * numbers.
 */
#include "market/GridData.h"

#include <algorithm>
#include <cstring>

namespace sorvik {

void TGridCell::Set(std::string_view text) {
    // Text beyond 15 bytes is cut to 15; the rest is zeroed, so equal texts leave equal bytes.
    std::size_t n = std::min<std::size_t>(text.size(), sizeof Text);
    Length = static_cast<uint8_t>(n);
    std::memcpy(Text, text.data(), n);
    std::memset(Text + n, 0, sizeof Text - n);
}

std::string_view TGridRow::CodeText() const {
    return std::string_view(Code, strnlen(Code, sizeof Code));
}

std::string_view TGridRow::NameText() const {
    return std::string_view(Name, strnlen(Name, sizeof Name));
}

int TGridRow::Decimals(int cell) const {
    if (Index) return cell >= 3 && cell <= 9 ? 2 : 0;
    switch (cell) {
    case 3: case 4: case 5: case 6: case 8: case 9: case 16: case 17:
        return PriceDecimals;
    case 7: case 15:
        return 2;
    default:
        return 0;
    }
}

double TGridRow::Value(int cell) const {
    static constexpr double kScale[] = {1, 10, 100, 1000};
    // Divides by 10^decimals: Units 1023 in a two-decimal cell gives 10.23.
    return static_cast<double>(Units[cell]) / kScale[Decimals(cell)];
}

} // namespace sorvik
