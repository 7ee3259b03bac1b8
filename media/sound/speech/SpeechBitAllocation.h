#pragma once
// The speech codec's bit allocation: 198 bits over the 124 coefficients of
// a half packet, 0 to 6 bits each, from the per-coefficient band energies
// (log2 energy × 1024). Integer arithmetic throughout, so encoder and
// decoder always agree.

#include <cstdint>

namespace media {

constexpr int32_t kSpeechCoefficients = 124;
constexpr int32_t kSpeechHalfBits = 198;

// Fills bits[0..123]; answers their sum (at most 198).
int32_t allocateSpeechBits(const float (&energies)[kSpeechCoefficients], int32_t (&bits)[kSpeechCoefficients]);

} // namespace media
