#pragma once
// The hashes of the telemetry containers: the rotating text hash of string
// keys and dictionary keys, and 32-bit FNV-1a over a pointer's low four
// bytes, lowest first.

#include <cstddef>
#include <cstdint>

namespace services::telemetry {

// h = 0; for each byte c: h = c XOR (h rotated left by 4).
inline uint32_t textHash(const char* bytes, size_t length)
{
    uint32_t h = 0;
    for (size_t i = 0; i < length; ++i)
        h = uint8_t(bytes[i]) ^ (h << 4 | h >> 28);
    return h;
}

inline uint32_t pointerHash(const void* pointer)
{
    const uint64_t bits = reinterpret_cast<uintptr_t>(pointer);
    uint32_t h = 2166136261u;
    for (int i = 0; i < 4; ++i)
        h = (h ^ uint8_t(bits >> (8 * i))) * 16777619u;
    return h;
}

} // namespace services::telemetry
