#pragma once
// The morph interpolation: a + (b - a) * r with r in 16.16 (0 gives a,
// 65536 gives b), rounded half up; 64-bit so that 16-bit fields at the full
// ratio cannot overflow.

#include <cstdint>

namespace coreplayer {

inline int32_t morphStep(int32_t a, int32_t b, uint32_t ratio)
{
    return a + int32_t(((int64_t(b) - int64_t(a)) * int64_t(ratio) + 32768) >> 16);
}

} // namespace coreplayer
