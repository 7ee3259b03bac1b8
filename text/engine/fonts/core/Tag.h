#pragma once
// Four-character sfnt tags as 32-bit values, first character in the top byte.

#include <cstdint>

namespace fontengine {

constexpr uint32_t makeTag(const char (&text)[5])
{
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16
        | uint32_t(uint8_t(text[2])) << 8 | uint32_t(uint8_t(text[3]));
}

} // namespace fontengine
