#pragma once
// The script errors of vector operations.

#include <cstdint>

namespace qorex {

class OxmCore;
class String;

// RangeError 1125: the index (unsigned decimal) is not below / at 'length'.
[[noreturn]] void throwVectorIndexError(OxmCore* core, uint32_t index, uint32_t length);
// RangeError 1125 with the index as a signed decimal.
[[noreturn]] void throwVectorSignedIndexError(OxmCore* core, int32_t index, uint32_t length);
// RangeError 1125 naming a property name that is numeric but not an index.
[[noreturn]] void throwVectorNameError(OxmCore* core, String* name, uint32_t length);
// RangeError 1126: the vector is fixed.
[[noreturn]] void throwVectorFixedError(OxmCore* core);
// RangeError 1005 for a requested length beyond the vector limit, shown as a signed decimal.
[[noreturn]] void throwVectorLengthError(OxmCore* core, uint32_t requested);

} // namespace qorex
