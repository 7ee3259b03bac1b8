#pragma once
// The SHA-256 digest (FIPS 180-4) of the real-time library.

#include <cstddef>
#include <cstdint>

namespace realtime {

constexpr size_t kSha256Bytes = 32;

// False without an output or with null bytes of a non-zero length.
bool sha256(const void* bytes, size_t length, uint8_t* digest);

} // namespace realtime
