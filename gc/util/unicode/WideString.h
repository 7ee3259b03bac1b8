#pragma once
// Small functions over zero-terminated UTF-16 strings.

#include <cstddef>
#include <cstdint>

namespace KKgc {

// Units before the zero terminator.
size_t wideStrLen(const uint16_t* units);

} // namespace KKgc
