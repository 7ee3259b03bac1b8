#pragma once
// The H.263-style video decoder as its callers hold it: created for a
// picture size, handed one compressed picture at a time, read as Y, U and V
// planes or converted into a caller's 32-bit pixels.
//
// Calling order: acquire the dequantisation table (SorensonDequant.h);
// create a decoder; for each picture decode it, and on 30 probe the header
// for the real size and create the decoder again at that size; destroy the
// decoder, then release the table. Creation, destruction and the table
// calls are not locked: one thread at a time.

#include "media/video/codecs/DecoderHead.h"
#include "media/video/codecs/sorenson/SorensonResults.h"

#include <cstdint>

namespace media::video {

struct PixelImage;
struct SorensonDecoderCore;

struct SorensonVideoDecoder : VideoDecoderHead {
    SorensonDecoderCore* core = nullptr;   // null when its creation failed: every decode gives 49
};

struct SorensonOption {
    int32_t id;
    int32_t value;
};

constexpr int32_t kSorensonOptionDeblocking = 8;

// Null only when the object itself cannot be allocated.
SorensonVideoDecoder* sorensonCreate(int32_t width, int32_t height);
int32_t sorensonDestroy(SorensonVideoDecoder* decoder);

// Decodes one picture; on 0 the planes and strides describe it, and a given
// target receives it converted (that conversion's result is not reported).
int32_t sorensonDecodeFrame(SorensonVideoDecoder* decoder, const uint8_t* data, uint32_t length, PixelImage* target);

// The header alone: picture type (0 intra, 1 inter, 2 disposable), width
// and height; any output may be null.
int32_t sorensonProbeHeader(SorensonVideoDecoder* decoder, const uint8_t* data, uint32_t length, int32_t* outPictureType, int32_t* outWidth,
                            int32_t* outHeight);

// Id 8 stores the deblocking choice (no filter is applied in any setting).
int32_t sorensonSetOption(SorensonVideoDecoder* decoder, const SorensonOption& option);

void sorensonGetPlanes(const SorensonVideoDecoder* decoder, uint8_t* outPlanes[4], int32_t* outYStride, int32_t* outUvStride,
                       int32_t* outAlphaStride);

}
