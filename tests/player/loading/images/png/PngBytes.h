#pragma once
// Hand-made PNG files for the reader's tests: chunks with zlib's CRC-32,
// image data deflated by zlib from rows given with their filter bytes.

#include <zlib.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace coreplayer::test {

using Bytes = std::vector<uint8_t>;

inline void putBigEndian32(Bytes& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

class PngBytes {
public:
    PngBytes() { m_bytes = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' }; }

    PngBytes& chunk(const std::string& type, const Bytes& body)
    {
        putBigEndian32(m_bytes, uint32_t(body.size()));
        size_t typeAt = m_bytes.size();
        m_bytes.insert(m_bytes.end(), type.begin(), type.end());
        m_bytes.insert(m_bytes.end(), body.begin(), body.end());
        uLong crc = crc32(0, m_bytes.data() + typeAt, uInt(m_bytes.size() - typeAt));
        putBigEndian32(m_bytes, uint32_t(crc));
        return *this;
    }
    PngBytes& ihdr(int32_t width, int32_t height, uint8_t depth, uint8_t colourType, uint8_t interlace = 0)
    {
        Bytes body;
        putBigEndian32(body, uint32_t(width));
        putBigEndian32(body, uint32_t(height));
        body.insert(body.end(), { depth, colourType, 0, 0, interlace });
        return chunk("IHDR", body);
    }
    // The filtered rows (filter byte first), deflated into one IDAT.
    PngBytes& idat(const Bytes& filteredRows) { return chunk("IDAT", deflated(filteredRows)); }
    PngBytes& iend() { return chunk("IEND", {}); }
    PngBytes& raw(const Bytes& bytes)
    {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }

    static Bytes deflated(const Bytes& data)
    {
        uLongf size = compressBound(uLong(data.size()));
        Bytes out(size);
        compress2(out.data(), &size, data.data(), uLong(data.size()), 9);
        out.resize(size);
        return out;
    }
    static Bytes gamma(uint32_t value)
    {
        Bytes b;
        putBigEndian32(b, value);
        return b;
    }

    const Bytes& bytes() const { return m_bytes; }
    // Offset of the first byte after the signature.
    static constexpr size_t kFirstChunk = 8;

private:
    Bytes m_bytes;
};

} // namespace coreplayer::test
