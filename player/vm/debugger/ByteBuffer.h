#pragma once
// A growable little-endian byte buffer: what the debugger agent writes its
// answers into (the transport frames and sends them).

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace coreplayer {

class ByteBuffer {
public:
    static constexpr size_t kInitialCapacity = 1024;

    ByteBuffer() { m_bytes.reserve(kInitialCapacity); }

    void writeU8(uint8_t v) { m_bytes.push_back(v); }
    void writeU16LE(uint16_t v)
    {
        writeU8(uint8_t(v));
        writeU8(uint8_t(v >> 8));
    }
    void writeU32LE(uint32_t v)
    {
        writeU16LE(uint16_t(v));
        writeU16LE(uint16_t(v >> 16));
    }
    // The text up to its first 0 byte, then a 0: a text can never end a
    // record early and shift the fields after it.
    void writeCString(std::string_view text)
    {
        text = text.substr(0, text.find('\0'));
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        writeU8(0);
    }

    const std::vector<uint8_t>& bytes() const { return m_bytes; }
    size_t size() const { return m_bytes.size(); }
    void clear() { m_bytes.clear(); }

private:
    std::vector<uint8_t> m_bytes;
};

} // namespace coreplayer
