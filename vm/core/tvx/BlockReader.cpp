/*
 * Decodes multi-byte values low byte first and moves the position past what it took. A failed
 * check ends in corrupt(), which throws, so callers get a usable value or no return at all.
 */
#include "vm/core/tvx/BlockReader.h"

#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/tvx/EncodedIntegers.h"
#include "vm/core/tvx/TvxFormat.h"

#include <cstring>

namespace qorex {

void BlockReader::corrupt() const
{
    CoreErrors::of(m_core).throwErrorV(BuiltinClassId::VerifyError, kCorruptData);
}

uint16_t BlockReader::readU16()
{
    uint16_t low = readU8();
    // Bytes 34 12 (hex) give 0x1234.
    return uint16_t(low | readU8() << 8);
}

uint32_t BlockReader::readU32()
{
    return decodeU30([this] { return readU8(); });
}

uint32_t BlockReader::readLongU30()
{
    // Five bytes left cover any value: no check per byte.
    uint32_t value;
    if (bytesLeft() >= 5) {
        const uint8_t* p = m_position;
        value = decodeU30([&p] { return *p++; });
        m_position = p;
    } else {
        value = readU32();
    }
    if (value >= kU30Limit)
        corrupt();
    return value;
}

uint32_t BlockReader::readCount()
{
    uint32_t count = readU30();
    if (count > bytesLeft())
        corrupt();
    return count;
}

double BlockReader::readD64()
{
    if (bytesLeft() < 8)
        corrupt();
    uint64_t bits = 0;
    // Shifting byte by byte gives the same bits on a host of either byte order and needs no
    // alignment.
    for (int i = 0; i < 8; ++i)
        bits |= uint64_t(m_position[i]) << (8 * i);
    m_position += 8;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void BlockReader::skipBeforeEnd(uint32_t length)
{
    // Equality fails too, so at least one byte is left for the field that follows.
    if (length >= bytesLeft())
        corrupt();
    m_position += length;
}

} // namespace qorex
