#pragma once
// The 16-bit float of the alignment values: bit 15 sign, bits 10-14 the
// exponent e, bits 0-9 the mantissa m; the value is (m / 1024) x 2^(e - 16).
// Encoding takes frexp's fraction in [0.5, 1), so a stored mantissa is
// 512-1023 (truncated, not rounded). 0 encodes as 0, and so does a value
// whose binary exponent is below -16 (underflow) or 16 or more (overflow);
// NaN and infinities encode as 0 too.

#include <cstdint>

namespace fontengine::distance {

uint16_t encodeHalfFloat(float value);
float decodeHalfFloat(uint16_t bits);

} // namespace fontengine::distance
