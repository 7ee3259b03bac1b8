#pragma once
// Coding the macroblocks of one H.263-style picture in raster order after
// its header: prediction, block coding into the current frame, and the
// macroblock layer written, with the rate control stepping the quantiser.

#include <cstdint>

namespace media::video {

struct SorensonEncoderCore;

// The input planes at the aligned size: luma rows alignedWidth apart, chroma
// rows alignedWidth / 2.
struct SorensonInputPlanes {
    const uint8_t* planes[3];
};

// Every macroblock as intra (an intra picture). Returns 0 or the error
// that stopped the picture; the writer's status is left to the caller.
int32_t codeIntraMacroblocks(SorensonEncoderCore& core, const SorensonInputPlanes& input);
// Every macroblock with its decided mode and vectors (an inter picture).
int32_t codeInterMacroblocks(SorensonEncoderCore& core, const SorensonInputPlanes& input);

}
