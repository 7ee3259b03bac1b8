#pragma once
// Byte copies and comparisons that never run past either buffer.

#include <cstddef>
#include <cstdint>

namespace fontengine {

// Copies 'sourceLength' bytes and returns 0; -1 without copying when either
// pointer is null, -2 when the destination is shorter than the source.
int checkedCopy(void* destination, size_t destinationLength, const void* source, size_t sourceLength);
// -1 when 'aLength' is below 'bLength'; otherwise memcmp of the first
// 'bLength' bytes (0 when equal).
int boundedCompare(const void* a, size_t aLength, const void* b, size_t bLength);
// The bytes before the first NUL, at most 'maximum'; 0 for a null text.
size_t boundedLength(const char* text, size_t maximum);

} // namespace fontengine
