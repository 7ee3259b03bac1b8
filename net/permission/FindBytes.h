#pragma once
// Whether a text occurs in the first 'length' bytes of a byte range.

#include <cstddef>
#include <cstdint>

namespace coreplayer {

// An empty text matches any non-empty range; no range shorter than one
// byte matches anything.
bool findBytes(const uint8_t* data, int64_t length, const char* text);

} // namespace coreplayer
