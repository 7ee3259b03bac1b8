/*
 * Reads and writes bit fields and prefix codes, most significant bit first, over memory the caller
 * owns. Both readers look ahead with peekBits32 and move 'position' only once they have succeeded.
 * All output goes through writeBits, which keeps 'bitCount' and 'freeBits' in step. Errors stay in
 * 'status' until takeStatus or a new attach clears them: a pending error stops writeBits, but the
 * readers carry on regardless.
 */
#include "media/video/codecs/sorenson/SorensonBitBuffer.h"

#include "media/video/codecs/sorenson/SorensonCodeTables.h"
#include "media/video/codecs/sorenson/SorensonResults.h"

namespace media::video {

void attachForReading(SorensonBitBuffer& buffer, const uint8_t* data, uint32_t length)
{
    // Lengths beyond 2^29 bytes would not count in 32 bits of bits.
    if (length > (UINT32_MAX >> 3))
        length = UINT32_MAX >> 3;
    buffer.data = data;
    buffer.byteLength = length;
    buffer.bitCount = length * 8;
    buffer.position = 0;
    buffer.status = 0;
}

uint32_t peekBits32(const SorensonBitBuffer& buffer)
{
    // A 32-bit look that starts inside a byte touches five bytes, hence the 40-bit window.
    const uint32_t byte = buffer.position >> 3;
    uint64_t window = 0;
    if (byte + 5 <= buffer.byteLength) {
        const uint8_t* p = buffer.data + byte;
        window = uint64_t(p[0]) << 32 | uint64_t(p[1]) << 24 | uint64_t(p[2]) << 16 | uint64_t(p[3]) << 8 | p[4];
    } else {
        for (uint32_t i = 0; i < 5; ++i)
            window = window << 8 | (byte + i < buffer.byteLength ? buffer.data[byte + i] : 0);
    }
    // At bit 3 of a byte the shift is 5, and the cast drops the 3 bits already read from the top.
    return uint32_t(window >> (8 - (buffer.position & 7)));
}

uint32_t readBits(SorensonBitBuffer& buffer, int n)
{
    if (bitsLeft(buffer) < uint32_t(n)) {
        buffer.status = kSorensonDataEnded;
        return 0;
    }
    // n must be at least 1, because a shift by 32 is undefined.
    const uint32_t value = peekBits32(buffer) >> (32 - n);
    buffer.position += uint32_t(n);
    return value;
}

bool readCode(SorensonBitBuffer& buffer, const SorensonCodeTree& tree, int32_t& out)
{
    const uint32_t look = peekBits32(buffer);
    const SorensonCodeEntry* entry = &tree.levels[look >> 24];
    uint32_t examined = 8;
    if (entry->nextLevel) {
        entry = &tree.levels[entry->nextLevel * 256 + ((look >> 16) & 0xFF)];
        examined = 16;
    }
    const uint32_t left = bitsLeft(buffer);
    // Padding zeros may have caused the miss: with 6 bits left and 8 examined, the data ended and
    // the code is not called invalid.
    if (entry->length == 0) {
        buffer.status = examined > left ? kSorensonDataEnded : kSorensonInvalid;
        return false;
    }
    // The padding can also complete a code whose last bits are not in the data.
    if (entry->length > left) {
        buffer.status = kSorensonDataEnded;
        return false;
    }
    out = entry->symbol;
    buffer.position += entry->length;
    return true;
}

void attachForWriting(SorensonBitBuffer& buffer, uint8_t* output, uint32_t capacity)
{
    if (capacity > (UINT32_MAX >> 4))
        capacity = UINT32_MAX >> 4;
    buffer.output = output;
    buffer.data = output;
    buffer.byteLength = capacity;
    buffer.bitCount = 0;
    buffer.position = 0;
    // The cap above keeps capacity * 8 within int32_t. A capacity of 2 gives -8, which refuses
    // even one bit.
    buffer.freeBits = int32_t(capacity * 8) - 24;
    buffer.status = 0;
}

void writeBits(SorensonBitBuffer& buffer, uint32_t value, int n)
{
    if (buffer.status != 0)
        return;
    if (buffer.freeBits < n) {
        buffer.status = kSorensonOutputFull;
        return;
    }
    for (int bit = n - 1; bit >= 0; --bit) {
        // Bits are cleared as well as set, so the output need not be zeroed beforehand.
        uint8_t& byte = buffer.output[buffer.bitCount >> 3];
        const uint8_t mask = uint8_t(0x80u >> (buffer.bitCount & 7));
        if ((value >> bit) & 1)
            byte = uint8_t(byte | mask);
        else
            byte = uint8_t(byte & ~mask);
        ++buffer.bitCount;
    }
    buffer.freeBits -= n;
}

void writeCode(SorensonBitBuffer& buffer, const SorensonCodeList& list, int32_t symbol)
{
    const int32_t index = symbol - list.firstSymbol;
    if (index < 0 || index >= list.count) {
        // An earlier error is kept in preference to this one.
        if (buffer.status == 0)
            buffer.status = kSorensonNoSuchCode;
        return;
    }
    writeBits(buffer, list.codes[index].code, list.codes[index].length);
}

void alignWriting(SorensonBitBuffer& buffer)
{
    // After 13 bits the pad is 3; on a byte boundary the outer mask turns 8 into 0.
    const int pad = int((8 - (buffer.bitCount & 7)) & 7);
    if (pad)
        writeBits(buffer, 0, pad);
}

int32_t takeStatus(SorensonBitBuffer& buffer)
{
    const int32_t status = buffer.status;
    buffer.status = 0;
    return status;
}

}
