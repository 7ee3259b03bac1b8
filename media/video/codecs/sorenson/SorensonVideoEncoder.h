#pragma once
// The H.263-style video encoder as its callers hold it: created for a
// picture size, handed one RGB picture at a time, it returns the compressed
// picture with its type and, when asked, a score of how much the scene
// changed (100: not at all).
//
// Calling order: acquire the quantisation and dequantisation tables
// (SorensonQuant.h, SorensonDequant.h); create an encoder for the size; set
// its parameters; encode each picture; on a size change destroy the encoder
// and create another; release the tables. An encoder holds a reference to
// both tables of its own as well. Creation, destruction and the table calls
// are not locked: one thread at a time.

#include "media/video/codecs/sorenson/SorensonResults.h"

#include <cstdint>

namespace media::video {

struct PixelImage;
struct SorensonEncoderCore;
struct YuvToRgbConverter;

struct SorensonVideoEncoder {
    SorensonEncoderCore* core = nullptr;   // null when its creation failed: every encode gives 49
    YuvToRgbConverter* colorConverter = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    uint8_t* planes[3] = {};   // the input at the aligned size: Y, then U and V of a quarter each
};

struct SorensonEncoderParams {
    int32_t size = 28;   // the record's size in bytes; any other value is refused with 16
    int32_t disposablePeriod = 0;   // disposable pictures before each inter picture
    int32_t allowFrameSkip = 0;
    int32_t quality = 0;   // 0..100: the quantiser ceiling when frames may be skipped
    int32_t zeroMotionOnly = 0;
    int32_t deblockingFlag = 0;
    int32_t keyQuantFromInter = 1;
};

static_assert(sizeof(SorensonEncoderParams) == 28);

// Null only when the object itself cannot be allocated.
SorensonVideoEncoder* sorensonEncoderCreate(int32_t width, int32_t height);
int32_t sorensonEncoderDestroy(SorensonVideoEncoder* encoder);

int32_t sorensonEncoderSetParams(SorensonVideoEncoder* encoder, const SorensonEncoderParams& params);
int32_t sorensonEncoderGetParams(const SorensonVideoEncoder* encoder, SorensonEncoderParams& params);

// Codes one picture of the encoder's size (30 for another size, before
// anything is read; 6 for a format neither 2 nor 3). 'keyFrame' asks for an
// intra picture; 'targetBytes' 0 turns the rate control off and 'quality'
// alone sets the quantiser; 'frameRate' serves the score only. On entry
// 'inOutLength' holds the output's capacity, on return the bytes written
// (0 after a failure). 'outScore' may be null (no score is computed).
int32_t sorensonEncodeFrame(SorensonVideoEncoder* encoder, const PixelImage& image, int32_t keyFrame, int32_t targetBytes, int32_t quality,
                            float frameRate, uint8_t* output, uint32_t& inOutLength, uint32_t* outScore, int32_t& outPictureType);

}
