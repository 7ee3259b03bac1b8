#pragma once
// What a text's bytes hold, as byte-order-mark detection reports it and as
// the conversions to UTF-8 take it.

#include <cstdint>

namespace base {

enum class TextKind : int32_t {
    UTF8 = 0,
    UTF16Swapped = 1,       // UTF-16 in the opposite (big-endian) byte order
    UTF16Native = 2,        // UTF-16 in native (little-endian) order
    WindowsLatin1 = 3,      // code page 1252, byte by byte
    MacRoman = 4,
    WindowsLatin1Platform = 5,
    SystemEncoding = 6,     // Mac Roman, or Windows Latin-1 when the caller's flag asks
};

} // namespace base
