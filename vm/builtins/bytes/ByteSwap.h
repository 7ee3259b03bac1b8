#pragma once
// Reversing the bytes of a value: the processor is little-endian, so
// big-endian stream values are swapped on the way in and out.

#include <cstdint>

namespace qorex {

inline uint16_t swapBytes(uint16_t value) { return __builtin_bswap16(value); }
inline uint32_t swapBytes(uint32_t value) { return __builtin_bswap32(value); }
inline uint64_t swapBytes(uint64_t value) { return __builtin_bswap64(value); }

} // namespace qorex
