#pragma once
// Atomic operations on a byte range shared between workers (domain memory
// on shared storage). Offsets are checked against the range before any access.

#include <cstddef>
#include <cstdint>

namespace qorex {

class OxmCore;

class ConcurrentMemory {
public:
    // Atomically replaces the 32-bit value at 'offset' with 'newValue' when
    // it equals 'expected'. Returns 'expected' when the exchange happened,
    // else the value found. RangeError 1506 unless 'offset' is a multiple of
    // 4 with 4 bytes of the range at it (a range shorter than 4 refuses all).
    static int32_t casi32(OxmCore* core, uint8_t* base, size_t size, int64_t offset, int32_t expected, int32_t newValue);

    // A full memory barrier.
    static void mfence();
};

} // namespace qorex
