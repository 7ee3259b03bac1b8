#pragma once
// The H.263-style encoder's macroblock decisions for an inter picture: the
// cyclic intra refresh, the full-pixel and half-pixel motion search for the
// 16x16 block and its four 8x8 blocks, and the choice between INTER,
// INTER4V and INTRA.

#include <cstdint>

namespace media::video {

struct SorensonEncoderCore;

// Sums of absolute differences of a 16x16 or 8x8 block, row by row; once a
// row ends with the sum at or above 'limit' the partial sum is returned, and
// a limit of 0 or less returns 0 at once.
int32_t sad16(const uint8_t* a, int32_t aStride, const uint8_t* b, int32_t bStride, int32_t limit);
int32_t sad8(const uint8_t* a, int32_t aStride, const uint8_t* b, int32_t bStride, int32_t limit);

// The sum of |pixel - m| over an 8x8 block, m its rounded mean.
int32_t blockActivity(const uint8_t* block, int32_t stride);

// Decides every macroblock's mode and vectors from the input luma (rows
// alignedWidth apart) against the reference; the reference's half-pixel
// planes must be ready unless the encoder searches no motion. Records the
// largest zero-vector SAD and the count of intra macroblocks in the core.
void decideMacroblocks(SorensonEncoderCore& core, const uint8_t* inputLuma);

}
