#pragma once
// Bounded reads of TVX primitives from [position, end). Every byte is
// checked against the end before it is read; a read past it, a u30 value
// of 2^30 or more, or a count larger than the bytes left raises VerifyError
// 1107 through the core.

#include <cstddef>
#include <cstdint>

namespace qorex {

class OxmCore;

class BlockReader {
public:
    BlockReader(OxmCore* core, const uint8_t* position, const uint8_t* end)
        : m_core(core), m_position(position), m_end(end) { }

    const uint8_t* position() const { return m_position; }
    const uint8_t* end() const { return m_end; }
    void seek(const uint8_t* position) { m_position = position; }
    size_t bytesLeft() const { return size_t(m_end - m_position); }

    uint8_t readU8()
    {
        if (m_position >= m_end)
            corrupt();
        return *m_position++;
    }
    uint16_t readU16();
    // The 32-bit variable-length value (int and uint constants): 1 to 5
    // bytes (EncodedIntegers.h), of the fifth only the low four bits.
    uint32_t readU32();
    // A count, index or length: readU32 below 2^30. Most are one byte.
    uint32_t readU30()
    {
        if (m_position < m_end && *m_position < 0x80)
            return *m_position++;
        return readLongU30();
    }
    // A count of entries of at least one byte each: at most bytesLeft().
    uint32_t readCount();
    double readD64();
    // Skips 'length' bytes, which must end strictly before the end.
    void skipBeforeEnd(uint32_t length);

    [[noreturn]] void corrupt() const;

private:
    uint32_t readLongU30();

    OxmCore* m_core;
    const uint8_t* m_position;
    const uint8_t* m_end;
};

} // namespace qorex
