#pragma once
// Appends the primitive encodings of TVX blocks to a byte vector, all
// little-endian: u8, u16, the variable-length u30 (which also carries the
// 32-bit int and uint constants), s24, d64 and length-prefixed strings.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qorex::tvx {

class ByteWriter {
public:
    void writeU8(uint8_t value) { m_bytes.push_back(value); }
    void writeU16(uint16_t value);
    // 7 bits per byte, least significant group first, bit 0x80 on every byte
    // but the last: 1 to 5 bytes. Values of 2^30 and above still encode (in 5
    // bytes) so that malformed blocks can be written; counts and indices must
    // stay below 2^30 to be read back.
    void writeU30(uint32_t value);
    void writeS32(int32_t value) { writeU30(static_cast<uint32_t>(value)); }
    // Low 24 bits of 'value', two's complement; 'value' must fit in s24.
    void writeS24(int32_t value);
    // IEEE-754 bits; every NaN is written as the one canonical quiet NaN.
    void writeD64(double value);
    // u30 byte length, then the bytes.
    void writeString(std::string_view bytes);
    void writeBytes(std::span<const uint8_t> bytes);

    // Rewrites three bytes at 'offset' with an s24 value.
    void patchS24(size_t offset, int32_t value);

    size_t size() const { return m_bytes.size(); }
    const std::vector<uint8_t>& bytes() const { return m_bytes; }
    std::vector<uint8_t> take() { return std::move(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
};

constexpr uint64_t kCanonicalNaNBits = 0x7FF8000000000000ull;

// Bits of 'value' as written by writeD64.
uint64_t canonicalDoubleBits(double value);

} // namespace qorex::tvx
