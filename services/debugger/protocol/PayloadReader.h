#pragma once
// A little-endian reader over a caller's bytes for the debugger's messages
// and debug-information files. A read that does not fit in what is left
// answers 0 (or an absent text), sets the underrun flag and leaves the
// position where it was, so a reader stops at the first short field.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace services::debugger {

class PayloadReader {
public:
    PayloadReader(const uint8_t* data, size_t size)
        : m_data(data)
        , m_size(data ? size : 0)
    {
    }

    size_t position() const { return m_position; }
    size_t remaining() const { return m_size - m_position; }
    bool atEnd() const { return m_position == m_size; }
    bool underrun() const { return m_underrun; }

    uint8_t readU8() { return uint8_t(readLE(1)); }
    uint16_t readU16() { return uint16_t(readLE(2)); }
    uint32_t readU32() { return uint32_t(readLE(4)); }
    double readDouble()
    {
        // Two u32 words, low word first: the IEEE bits in little-endian order.
        const uint64_t bits = readLE(8);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // The bytes up to the next zero byte, the zero consumed; absent (and an
    // underrun) when no zero byte is left.
    std::optional<std::string> readString()
    {
        const void* zero = m_position < m_size ? std::memchr(m_data + m_position, 0, m_size - m_position) : nullptr;
        if (!zero) {
            m_underrun = true;
            return std::nullopt;
        }
        const size_t end = size_t(static_cast<const uint8_t*>(zero) - m_data);
        std::string text(reinterpret_cast<const char*>(m_data + m_position), end - m_position);
        m_position = end + 1;
        return text;
    }
    // n bytes, or none (and an underrun) when fewer are left.
    const uint8_t* readBytes(size_t n)
    {
        if (n > remaining()) {
            m_underrun = true;
            return nullptr;
        }
        const uint8_t* at = m_data + m_position;
        m_position += n;
        return at;
    }

private:
    uint64_t readLE(size_t n)
    {
        const uint8_t* at = readBytes(n);
        uint64_t value = 0;
        for (size_t i = 0; at && i < n; ++i)
            value |= uint64_t(at[i]) << (8 * i);
        return value;
    }

    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
    bool m_underrun = false;
};

} // namespace services::debugger
