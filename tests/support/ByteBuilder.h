#pragma once
// Builds a byte buffer by putting little-endian values at stated offsets, so tests describe
// records straight from their offset tables instead of through the code under test.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sorvik::test {

class ByteBuilder {
public:
    explicit ByteBuilder(std::size_t size = 0) : bytes_(size, 0) {}

    ByteBuilder& I16(std::size_t offset, int16_t v) { return Put(offset, &v, sizeof v); }
    ByteBuilder& U16(std::size_t offset, uint16_t v) { return Put(offset, &v, sizeof v); }
    ByteBuilder& I32(std::size_t offset, int32_t v) { return Put(offset, &v, sizeof v); }
    ByteBuilder& F32(std::size_t offset, float v) { return Put(offset, &v, sizeof v); }
    // Raw bytes (GBK text, for instance) at an offset.
    ByteBuilder& Bytes(std::size_t offset, std::string_view raw) {
        return Put(offset, raw.data(), raw.size());
    }

    std::size_t Size() const { return bytes_.size(); }
    void Resize(std::size_t size) { bytes_.resize(size, 0); }
    std::span<const uint8_t> Span() const { return bytes_; }
    std::span<const uint8_t> Span(std::size_t length) const { return std::span(bytes_).first(length); }
    std::string Str() const { return std::string(bytes_.begin(), bytes_.end()); }
    const std::vector<uint8_t>& Vector() const { return bytes_; }

private:
    ByteBuilder& Put(std::size_t offset, const void* data, std::size_t n);
    std::vector<uint8_t> bytes_;
};

} // namespace sorvik::test
