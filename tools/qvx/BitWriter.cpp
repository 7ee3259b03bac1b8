/*
 * Appends little-endian integers, strings and MSB-first bit fields to one byte vector. Bits gather
 * in a pending byte that is stored once it holds eight; the byte-wise writers flush it first, so
 * they start on a byte boundary.
 */
#include "tools/qvx/BitWriter.h"

#include <algorithm>

namespace qvx {

void BitWriter::u16(uint32_t v)
{
    flush();
    m_bytes.push_back(uint8_t(v));
    m_bytes.push_back(uint8_t(v >> 8));
}

void BitWriter::u32(uint32_t v)
{
    flush();
    for (int i = 0; i < 4; ++i)
        m_bytes.push_back(uint8_t(v >> (8 * i)));
}

void BitWriter::bytes(std::span<const uint8_t> data)
{
    flush();
    m_bytes.insert(m_bytes.end(), data.begin(), data.end());
}

void BitWriter::string(std::string_view text)
{
    flush();
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    m_bytes.push_back(0);
}

void BitWriter::encodedU32(uint32_t v)
{
    flush();
    do {
        // Seven bits at a time, lowest first, the top bit set while more follow: 300 becomes AC
        // 02, and 0 still takes one byte.
        uint8_t group = v & 0x7f;
        v >>= 7;
        m_bytes.push_back(uint8_t(group | (v ? 0x80 : 0)));
    } while (v);
}

void BitWriter::ubits(uint32_t value, int n)
{
    for (int i = n - 1; i >= 0; --i) {
        m_pending = m_pending << 1 | ((value >> i) & 1);
        if (++m_pendingBits == 8) {
            m_bytes.push_back(uint8_t(m_pending));
            m_pending = 0;
            m_pendingBits = 0;
        }
    }
}

void BitWriter::flush()
{
    if (m_pendingBits == 0)
        return;
    // Pending bits 101 are stored as A0.
    m_bytes.push_back(uint8_t(m_pending << (8 - m_pendingBits)));
    m_pending = 0;
    m_pendingBits = 0;
}

int BitWriter::signedBits(std::initializer_list<int32_t> values)
{
    int bits = 1;
    for (int32_t v : values) {
        // For example, 5 needs 4 bits and -4 needs 3.
        int n = 1;
        while (n < 32 && (v < -(int64_t(1) << (n - 1)) || v > (int64_t(1) << (n - 1)) - 1))
            ++n;
        bits = std::max(bits, n);
    }
    return bits;
}

int BitWriter::unsignedBits(uint32_t value)
{
    // Zero needs no bits.
    int n = 0;
    while (n < 32 && (value >> n) != 0)
        ++n;
    return n;
}

} // namespace qvx
