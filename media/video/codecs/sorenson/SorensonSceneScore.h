#pragma once
// How much a picture's scene changed, 0..100 (100: not at all), from the
// largest macroblock difference: against the reference at the zero vector
// for inter pictures, against the frame being overwritten for intra ones.

#include <cstdint>

namespace media::video {

struct SorensonEncoderCore;

uint32_t interSceneScore(int32_t maxZeroSad, float frameRate);
// Reads the frame the coming picture overwrites, so before it is coded.
uint32_t intraSceneScore(const SorensonEncoderCore& core, const uint8_t* inputLuma, float frameRate);

}
