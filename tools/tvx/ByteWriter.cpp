#include "tools/tvx/ByteWriter.h"

#include <bit>
#include <cassert>

#include "vm/core/tvx/TvxFormat.h"

namespace qorex::tvx {

void ByteWriter::writeU16(uint16_t value)
{
    m_bytes.push_back(static_cast<uint8_t>(value));
    m_bytes.push_back(static_cast<uint8_t>(value >> 8));
}

void ByteWriter::writeU30(uint32_t value)
{
    while (value >= 0x80) {
        m_bytes.push_back(static_cast<uint8_t>(value | 0x80));
        value >>= 7;
    }
    m_bytes.push_back(static_cast<uint8_t>(value));
}

void ByteWriter::writeS24(int32_t value)
{
    assert(value >= kS24Min && value <= kS24Max);
    auto bits = static_cast<uint32_t>(value);
    m_bytes.push_back(static_cast<uint8_t>(bits));
    m_bytes.push_back(static_cast<uint8_t>(bits >> 8));
    m_bytes.push_back(static_cast<uint8_t>(bits >> 16));
}

uint64_t canonicalDoubleBits(double value)
{
    return value != value ? kCanonicalNaNBits : std::bit_cast<uint64_t>(value);
}

void ByteWriter::writeD64(double value)
{
    uint64_t bits = canonicalDoubleBits(value);
    for (int i = 0; i < 8; ++i)
        m_bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

void ByteWriter::writeString(std::string_view bytes)
{
    writeU30(static_cast<uint32_t>(bytes.size()));
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
}

void ByteWriter::writeBytes(std::span<const uint8_t> bytes)
{
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
}

void ByteWriter::patchS24(size_t offset, int32_t value)
{
    assert(value >= kS24Min && value <= kS24Max && offset + 3 <= m_bytes.size());
    auto bits = static_cast<uint32_t>(value);
    m_bytes[offset] = static_cast<uint8_t>(bits);
    m_bytes[offset + 1] = static_cast<uint8_t>(bits >> 8);
    m_bytes[offset + 2] = static_cast<uint8_t>(bits >> 16);
}

} // namespace qorex::tvx
