#pragma once
// The two 8-bit encodings the player converts itself: Windows Latin-1
// (code page 1252) and Mac Roman (code page 10000).

#include <cstdint>

namespace base {

enum class SingleByteCodePage : uint8_t { Windows1252, MacRoman };

// The code point of 'byte'. The five bytes Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control characters of the same value.
uint16_t singleByteToUnit(SingleByteCodePage page, uint8_t byte);

// The byte that encodes 'codePoint', or -1 when the page has none.
int unitToSingleByte(SingleByteCodePage page, uint32_t codePoint);

} // namespace base
