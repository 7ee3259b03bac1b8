#pragma once
// The writing side of the H.263-style bitstream: the picture header, the
// macroblock header, vector differences and the coefficient events of a
// block with their escape.

#include "media/video/codecs/sorenson/SorensonVectorPrediction.h"

#include <cstdint>

namespace media::video {

struct SorensonBitBuffer;
struct SorensonBlockLevels;

// The header's size code: 2..6 for the five fixed sizes, else 0 (8-bit
// sides, both below 256) or 1 (16-bit sides).
int32_t pictureSizeCode(int32_t width, int32_t height);

struct SorensonHeaderFields {
    int32_t temporalReference;
    int32_t width;
    int32_t height;
    int32_t pictureType;
    int32_t deblockingFlag;
    int32_t quantiser;
};

void writePictureHeader(SorensonBitBuffer& bits, const SorensonHeaderFields& header);

// A coded macroblock's header: COD 0 in inter pictures, MCBPC, CBPY and, for
// the +Q modes, the quantiser step (47 when it is not -2, -1, 1 or 2).
// 'cbp' has the luma blocks 0..3 in bits 5..2, U in bit 1, V in bit 0.
int32_t writeMacroblockHeader(SorensonBitBuffer& bits, bool interPicture, int32_t mode, int32_t cbp, int32_t step);

// d = vector - prediction, wrapped into -32..31 (48 when it stays outside).
int32_t writeVectorDifference(SorensonBitBuffer& bits, SorensonVector vector, SorensonVector prediction);

// An intra block's INTRADC (128 written as 255) and, when coded, its events
// from scan position 1; an inter block's events from position 0.
void writeBlock(SorensonBitBuffer& bits, const SorensonBlockLevels& block, bool intra);

// One coefficient event: its TCOEF code and sign when one exists, else the
// escape with a 7-bit or 11-bit LEVEL.
void writeEvent(SorensonBitBuffer& bits, bool last, int32_t run, int32_t level);

}
