#include "market/GridData.h"

#include <algorithm>
#include <cstring>

namespace sorvik {

void TGridCell::Set(std::string_view text) {
    std::size_t n = std::min<std::size_t>(text.size(), sizeof Text);
    Length = static_cast<uint8_t>(n);
    std::memcpy(Text, text.data(), n);
    std::memset(Text + n, 0, sizeof Text - n);
}

} // namespace sorvik
