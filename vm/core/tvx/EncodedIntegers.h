#pragma once
// The variable-length integers of TVX blocks and bytecode, decoded once for
// every reader: a u30 is up to five bytes of seven bits each, least
// significant first, the high bit of a byte saying another follows (the
// fifth byte's bits above the 32nd fall away); an s24 is three bytes, least
// significant first, sign-extended. Each reader supplies its bytes through
// 'next', which decides what running past the end means (an error, a zero
// byte, or nothing for code the verifier has passed).

#include <cstdint>

namespace qorex {

template<class NextByte>
inline uint32_t decodeU30(NextByte&& next)
{
    uint32_t value = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        uint8_t byte = next();
        value |= uint32_t(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            break;
    }
    return value;
}

template<class NextByte>
inline int32_t decodeS24(NextByte&& next)
{
    uint32_t b0 = next();
    uint32_t b1 = next();
    int32_t b2 = int8_t(next());
    return int32_t(b0 | b1 << 8) | b2 * 65536;
}

} // namespace qorex
