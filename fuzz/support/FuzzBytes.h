#pragma once
// A fuzz input read front to back: bytes, then zeros once it is used up,
// and little-endian words of four of them.

#include <cstddef>
#include <cstdint>

namespace fuzz {

struct FuzzBytes {
    const uint8_t* p;
    size_t n;
    uint8_t byte() { return n ? (--n, *p++) : 0; }
    uint32_t word()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(byte()) << (8 * i);
        return v;
    }
};

} // namespace fuzz
