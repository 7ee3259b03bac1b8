#pragma once
// The one-call digest other subsystems use.

#include <cstddef>
#include <cstdint>

namespace qnet {

// The 32-byte SHA-256 of the bytes into 'digest': the real-time library's.
bool computeSHA256(const void* bytes, size_t length, uint8_t* digest);

} // namespace qnet
