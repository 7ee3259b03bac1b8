#pragma once
// Punycode (RFC 3492: base 36, tmin 1, tmax 26, skew 38, damp 700, initial
// bias 72, initial n 128): basic code points first, then "-" when there was
// one, then the deltas as lower-case variable-length digits.

#include <cstddef>
#include <cstdint>

namespace qnet {

enum class PunycodeResult { Ok, OutputFull, Overflow };

// Encodes 'count' code points into 'out' (at most 'capacity' bytes, no NUL
// added); 'written' gets the length on success.
PunycodeResult punycodeEncode(const uint32_t* input, size_t count, char* out, size_t capacity, size_t* written);

} // namespace qnet
