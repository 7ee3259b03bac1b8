#pragma once
// Packing between 16-bit units and the bytes of the system's 8-bit encoding,
// for strings of content older than UTF-8. Double-byte characters of the
// system code page travel as one unit lead x 256 + trail. Results come from
// VMPI_alloc and are released with VMPI_free.

#include <cstddef>
#include <cstdint>

namespace base {

// Whether 'byte' starts a double-byte character of the system code page
// (SystemCodePage.h); a single-byte code page has none.
bool isLeadByteInSystemCodePage(uint8_t byte);

// The number of units before the zero terminator.
size_t unitStringLength(const uint16_t* units);

// A new zero-terminated block of len + 1 units from len bytes at text + pos:
// a lead byte and its trail byte make one unit, a lead byte in the last
// position is dropped, every other byte is one unit.
uint16_t* multiByteToUtf16(const char* text, size_t pos, size_t len);

// A new zero-filled text of 2 x count + 1 bytes holding 'count' units from
// 'index': a unit of 256 or more as its high then low byte, a smaller one as
// one byte, then a zero byte. Null when the allocation fails.
char* unitsToMultiByte(const uint16_t* units, size_t index, size_t count);

} // namespace base
