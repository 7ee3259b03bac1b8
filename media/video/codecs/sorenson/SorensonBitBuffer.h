#pragma once
// The bit reader and writer of the H.263-style codec: most significant bit
// first; the reader looks 32 bits ahead in one load and reads zero bits past
// the end of the data; the writer never writes past the capacity it is given.

#include <cstdint>

namespace media::video {

struct SorensonCodeTree;
struct SorensonCodeList;

struct SorensonBitBuffer {
    uint32_t bitCount = 0;   // valid bits (reading) or bits written
    uint32_t position = 0;   // the next bit to read
    const uint8_t* data = nullptr;
    uint32_t ownsData = 0;   // the codec always attaches foreign data
    uint32_t byteLength = 0;
    int32_t freeBits = 0;    // writing: capacity in bits minus 24, less the bits written
    int32_t status = 0;      // 0, or the last error (4 out of data, 12 invalid code; 2 full, 13 no code)
    uint8_t* output = nullptr;   // writing: the caller's buffer
};

void attachForReading(SorensonBitBuffer& buffer, const uint8_t* data, uint32_t length);

inline uint32_t bitsLeft(const SorensonBitBuffer& buffer) { return buffer.bitCount - buffer.position; }

// The next 32 bits from 'position' without moving; bits past the data are zero.
uint32_t peekBits32(const SorensonBitBuffer& buffer);

// The next n bits (1..32); with fewer left, status 4 and 0 without moving.
uint32_t readBits(SorensonBitBuffer& buffer, int n);

// Reads one code of 'tree' into 'out'. An unknown code sets status 12, a
// code longer than the data status 4 (also when only the missing bits made
// it unknown); 'out' then keeps its value and nothing is consumed. True
// when a symbol was read.
bool readCode(SorensonBitBuffer& buffer, const SorensonCodeTree& tree, int32_t& out);

// Writing into 'output' of 'capacity' bytes: 24 bits of the capacity are
// held back, so a capacity below 3 bytes takes nothing.
void attachForWriting(SorensonBitBuffer& buffer, uint8_t* output, uint32_t capacity);

// Writes the low n bits (1..32) of 'value'. Without room for them the status
// becomes 2; after any failure nothing more is written.
void writeBits(SorensonBitBuffer& buffer, uint32_t value, int n);

// Writes the code of 'symbol' from a code list; a symbol outside the list
// sets status 13 and writes nothing.
void writeCode(SorensonBitBuffer& buffer, const SorensonCodeList& list, int32_t symbol);

// Zero bits up to the next byte boundary.
void alignWriting(SorensonBitBuffer& buffer);

inline uint32_t bitsWritten(const SorensonBitBuffer& buffer) { return buffer.bitCount; }

// The status, cleared.
int32_t takeStatus(SorensonBitBuffer& buffer);

}
