/*
 * Put grows the buffer with zero bytes when a write runs past its end, then copies.
 */
#include "support/ByteBuilder.h"

namespace sorvik::test {

ByteBuilder& ByteBuilder::Put(std::size_t offset, const void* data, std::size_t n) {
    if (offset + n > bytes_.size()) bytes_.resize(offset + n, 0);
    std::memcpy(bytes_.data() + offset, data, n);
    return *this;
}

} // namespace sorvik::test
