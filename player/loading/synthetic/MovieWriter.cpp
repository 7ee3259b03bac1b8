/*
 * Builds a movie in a growing byte buffer. New bytes enter through writeU8 or writeBytes, which
 * ask ensureCapacity first; bit fields collect in m_bitByte until a byte is full, so flushBits
 * must come before a return to byte values. Tags cannot nest, since beginTag and endTag share one
 * saved start. The file length is patched after the last tag and before take, which empties the
 * writer.
 */
#include "player/loading/synthetic/MovieWriter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace coreplayer {

namespace {

constexpr int64_t kMinCapacity = 256;
constexpr int64_t kDoublingLimit = 65537;
constexpr int64_t kGrowthStep = 0x10000;
constexpr int32_t kMaxEdgeDelta = 0x7fff;
constexpr int32_t kMinRectBits = 15;

}

int32_t MovieWriter::bitLength(int64_t value)
{
    int32_t bits = 0;
    while (value > 0) {
        ++bits;
        value >>= 1;
    }
    return bits;
}

bool MovieWriter::ensureCapacity(int64_t n)
{
    // Failure is sticky: with one write lost, everything after it would sit at the wrong offset.
    if (m_failed)
        return false;
    const int64_t needed = int64_t(m_length) + n;
    if (needed > std::numeric_limits<int32_t>::max()) {
        m_failed = true;
        return false;
    }
    // The vector's size serves as the capacity; m_length counts the bytes in use.
    int64_t capacity = int64_t(m_data.size());
    if (needed <= capacity)
        return true;
    capacity = capacity < kDoublingLimit ? capacity * 2 : capacity + kGrowthStep;
    capacity = std::max(capacity, kMinCapacity);
    // A large write can outrun the doubling: 200 bytes held in 256 plus 2,000 more need 2,200, so
    // the buffer becomes 3,224.
    if (capacity < needed)
        capacity = needed + 1024;
    try {
        m_data.resize(size_t(capacity));
    } catch (const std::bad_alloc&) {
        m_failed = true;
        return false;
    }
    return true;
}

void MovieWriter::writeU8(uint32_t value)
{
    if (!ensureCapacity(1))
        return;
    m_data[size_t(m_length++)] = uint8_t(value);
}

void MovieWriter::writeU16(uint32_t value)
{
    writeU8(value & 0xff);
    writeU8((value >> 8) & 0xff);
}

void MovieWriter::writeU32(uint32_t value)
{
    writeU16(value & 0xffff);
    writeU16(value >> 16);
}

void MovieWriter::writeBytes(const uint8_t* data, int32_t length)
{
    if (length < 1 || !ensureCapacity(length))
        return;
    std::memcpy(m_data.data() + m_length, data, size_t(length));
    m_length += length;
}

void MovieWriter::writeBits(int32_t value, int32_t n)
{
    for (int32_t bit = n - 1; bit >= 0; --bit) {
        // m_bitRoom is the number of free bits left in the byte. The cast keeps two's complement,
        // so -3 in four bits gives 1101.
        m_bitByte |= ((uint32_t(value) >> bit) & 1) << (m_bitRoom - 1);
        if (--m_bitRoom == 0) {
            writeU8(uint32_t(m_bitByte));
            m_bitByte = 0;
            m_bitRoom = 8;
        }
    }
}

void MovieWriter::flushBits()
{
    if (m_bitRoom < 8)
        writeU8(uint32_t(m_bitByte));
    m_bitByte = 0;
    m_bitRoom = 8;
}

void MovieWriter::writeRect(const MovieRect& rect)
{
    // Starts on a fresh byte; bits still pending are discarded, not written.
    m_bitByte = 0;
    m_bitRoom = 8;
    const int64_t largest = std::max({std::llabs(rect.xmin), std::llabs(rect.xmax), std::llabs(rect.ymin), std::llabs(rect.ymax)});
    // The extra bit holds the sign. At the 15-bit minimum a rectangle takes 5 + 4 * 15 = 65 bits,
    // which is 9 bytes after padding.
    const int32_t n = std::max(kMinRectBits, bitLength(largest) + 1);
    writeBits(n, 5);
    writeBits(rect.xmin, n);
    writeBits(rect.xmax, n);
    writeBits(rect.ymin, n);
    writeBits(rect.ymax, n);
    flushBits();
}

void MovieWriter::writeStraightEdge(int32_t delta, bool vertical)
{
    // 70,000 becomes edges of 32,767, 32,767 and 4,466. This keeps bits at 15 or less, so bits - 1
    // fits its four-bit field.
    while (delta > kMaxEdgeDelta || delta < -kMaxEdgeDelta) {
        const int32_t part = delta > 0 ? kMaxEdgeDelta : -kMaxEdgeDelta;
        writeStraightEdge(part, vertical);
        delta -= part;
    }
    // A zero delta still takes the shortest field.
    const int32_t bits = std::max(1, bitLength(std::llabs(delta)));
    writeBits(1, 1);
    writeBits(1, 1);
    writeBits(bits - 1, 4);
    writeBits(0, 1);
    writeBits(vertical ? 1 : 0, 1);
    writeBits(delta, bits + 1);
}

void MovieWriter::writeBitmapFillMatrix()
{
    static constexpr uint8_t kMatrix[7] = {0xD9, 0x40, 0x00, 0x05, 0x00, 0x00, 0x00};
    writeBytes(kMatrix, 7);
}

void MovieWriter::beginTag(int32_t code, bool longForm)
{
    m_tagCode = code;
    m_tagStart = m_length;
    m_longTag = longForm;
    writeU16(0);
}

void MovieWriter::endTag()
{
    if (m_failed)
        return;
    const int32_t end = m_length;
    const int32_t body = end - m_tagStart - (m_longTag ? 6 : 2);
    // Steps back to overwrite the placeholder; the end is restored below. These bytes exist
    // already, so no growth is needed.
    m_length = m_tagStart;
    if (m_longTag) {
        writeU16(uint32_t(m_tagCode) << 6 | 0x3f);
        writeU32(uint32_t(body));
    } else {
        // The low six bits hold the length and 63 marks the long form, so a short tag's body must
        // stay below 63 bytes. An empty ShowFrame becomes 0x0040.
        writeU16(uint32_t(m_tagCode) << 6 | uint32_t(body));
    }
    m_length = end;
    m_tagCode = 0;
}

void MovieWriter::writeFileHeader(int32_t version)
{
    writeU8('X');
    writeU8('V');
    writeU8('Q');
    writeU8(uint32_t(version));
    writeU32(0);
}

void MovieWriter::patchU16(int32_t at, uint32_t value)
{
    if (m_failed || at + 2 > m_length)
        return;
    m_data[size_t(at)] = uint8_t(value);
    m_data[size_t(at) + 1] = uint8_t(value >> 8);
}

void MovieWriter::patchFileLength()
{
    if (m_failed || m_length < 8)
        return;
    const uint32_t length = uint32_t(m_length);
    patchU16(4, length & 0xffff);
    patchU16(6, length >> 16);
}

std::vector<uint8_t> MovieWriter::take()
{
    // Cuts off the spare capacity. The failed flag is not reset, so a writer that failed stays
    // that way.
    m_data.resize(size_t(m_length));
    std::vector<uint8_t> out;
    out.swap(m_data);
    m_length = 0;
    return out;
}

} // namespace coreplayer
