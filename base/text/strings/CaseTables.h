#pragma once
// ASCII case tables: for each byte, the value to XOR into it to change its
// case. Only 'a'-'z' and 'A'-'Z' ever change; bytes 0x80-0xFF stay as they are.

#include <array>
#include <cstdint>

namespace base {

namespace detail {
constexpr std::array<uint8_t, 256> makeCaseTable(uint8_t first, uint8_t last)
{
    std::array<uint8_t, 256> table {};
    for (int c = first; c <= last; ++c)
        table[c] = 0x20;
    return table;
}
} // namespace detail

// 0x20 for 'a'-'z': XOR gives the upper-case letter.
inline constexpr std::array<uint8_t, 256> kUpperCaseXor = detail::makeCaseTable('a', 'z');
// 0x20 for 'A'-'Z': XOR gives the lower-case letter.
inline constexpr std::array<uint8_t, 256> kLowerCaseXor = detail::makeCaseTable('A', 'Z');

inline constexpr uint8_t toUpperASCII(uint8_t c) { return c ^ kUpperCaseXor[c]; }
inline constexpr uint8_t toLowerASCII(uint8_t c) { return c ^ kLowerCaseXor[c]; }

} // namespace base
