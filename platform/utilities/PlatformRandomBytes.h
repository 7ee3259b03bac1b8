#pragma once
// The platform's pseudo-random bytes: varying and hard to guess, not
// secure (SecureRandomSource is the secure source). Used for the heap's
// list cookie and for random folder and group names.
//
// Each call seeds from the monotonic clock's low 32 bits mixed with the
// free space of the root file system, then draws 32-bit values (integer
// noise of a linear congruential step), four bytes each, least significant
// first. In deterministic mode (a fixed seed) the values continue one
// process-wide sequence from the seed, so a run repeats exactly and two
// calls still differ.

#include <cstddef>
#include <cstdint>

namespace platform {

// Fills 'length' bytes; returns 1.
int PlatformGenerateRandomBytes(void* buffer, size_t length);

// Deterministic mode from 'seed' on; clearPlatformRandomSeed returns to the
// clock seed.
void setPlatformRandomSeed(uint32_t seed);
void clearPlatformRandomSeed();
// Whether a fixed seed is set (deterministic mode).
bool platformRandomSeeded();

} // namespace platform
