#pragma once
// Writes a small movie in memory: little-endian values, bit fields most
// significant bit first, rectangles, straight shape edges and tags whose
// length is patched when they end. A write that cannot grow the buffer is
// dropped, and so is every later one.

#include <cstdint>
#include <vector>

namespace coreplayer {

struct MovieRect {
    int32_t xmin = 0;
    int32_t xmax = 0;
    int32_t ymin = 0;
    int32_t ymax = 0;
};

class MovieWriter {
public:
    bool ensureCapacity(int64_t n);
    void writeU8(uint32_t value);
    void writeU16(uint32_t value);
    void writeU32(uint32_t value);
    void writeBytes(const uint8_t* data, int32_t length);
    // The low 'n' bits of 'value'.
    void writeBits(int32_t value, int32_t n);
    void flushBits();
    // Fields at least 15 bits wide.
    void writeRect(const MovieRect& rect);
    // Deltas beyond +-0x7fff become several edges.
    void writeStraightEdge(int32_t delta, bool vertical);
    // Both scales 20.0, no rotation, no translation.
    void writeBitmapFillMatrix();
    // A long tag's caller writes the u32 placeholder next (writeU32(0)).
    void beginTag(int32_t code, bool longForm);
    void endTag();
    // "XVQ", the version and a length placeholder.
    void writeFileHeader(int32_t version);
    // The file length at offset 4.
    void patchFileLength();
    void patchU16(int32_t at, uint32_t value);

    int32_t length() const { return m_length; }
    bool failed() const { return m_failed; }
    // The bytes written, as long as 'length'.
    std::vector<uint8_t> take();

    // Bits needed for a non-negative value (0 for 0).
    static int32_t bitLength(int64_t value);

private:
    int32_t m_bitRoom = 8;
    int32_t m_bitByte = 0;
    std::vector<uint8_t> m_data;
    int32_t m_length = 0;
    int32_t m_tagCode = 0;
    int32_t m_tagStart = 0;
    bool m_longTag = false;
    bool m_failed = false;
};

} // namespace coreplayer
