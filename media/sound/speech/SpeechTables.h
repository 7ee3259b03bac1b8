#pragma once
// The speech codec's tables: the 23 bands, the band energies (log2 energy
// in 1/1024 units) and the dequantisation levels of 1 to 6 bits.

#include <cstdint>

namespace media {

// Band b covers coefficients [start[b], start[b + 1]).
extern const int32_t kSpeechBandStarts[24];
extern const int32_t kSpeechInitialEnergies[64];
extern const int32_t kSpeechEnergySteps[32];

// The 2^bits levels of a coefficient code of 'bits' (1 to 6), ascending.
const float* speechLevels(int32_t bits);
// The code of the level nearest to 'value'.
int32_t nearestLevel(int32_t bits, float value);

} // namespace media
