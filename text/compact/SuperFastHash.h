#pragma once
// The hash of a font's bytes both glyph caches key on: equal fonts of
// different movies share distance fields and images, and a changed font
// never meets another's.

#include <cstddef>
#include <cstdint>

namespace coreplayer::text {

// The hash in its first published form: seed = length, 16-bit reads
// little-endian, four bytes a round, the three tails, then the avalanche.
uint32_t superFastHash(const uint8_t* data, size_t length);

} // namespace coreplayer::text
