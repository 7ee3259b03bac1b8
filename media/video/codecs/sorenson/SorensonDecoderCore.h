#pragma once
// The decoding state of one H.263-style stream: two frames with 16-pixel
// borders (the reference and the one being written), the per-macroblock
// records the vector prediction reads, and the bit reader.

#include "media/video/codecs/sorenson/SorensonBitBuffer.h"

#include <cstdint>

namespace media::video {

struct SorensonCodeTrees;

struct SorensonFrame {
    uint8_t* planes[3] = {};   // pixel (0,0) of Y, U and V
    uint8_t* blocks[3] = {};   // the aligned allocations
};

struct SorensonDecoderCore {
    int32_t alignedWidth = 0;
    int32_t alignedHeight = 0;
    int32_t macroblockCount = 0;
    int32_t picturesDecoded = 0;
    SorensonBitBuffer bits;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t* mbTypes = nullptr;
    int32_t* mbVectors = nullptr;   // eight per macroblock: four (x, y) pairs in half pixels
    int32_t* mbQuantisers = nullptr;
    int32_t currentFrame = 0;
    SorensonFrame frames[2];
    int32_t lumaStride = 0;
    int32_t chromaStride = 0;
    int32_t deblockingChoice = 0;
    int16_t* residual = nullptr;   // 384 values: 16x16 luma (pitch 16), then U and V (pitch 8)
    const SorensonCodeTrees* trees = nullptr;
    uint32_t treesGeneration = 0;   // sorensonCodeTablesGeneration() when they were taken
};

// What a picture header says.
struct SorensonPictureHeader {
    int32_t version = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pictureType = 0;   // 0 intra, 1 inter, 2 disposable inter, 3 undefined
    int32_t quantiser = 0;
};

enum SorensonPictureType { kPictureIntra = 0, kPictureInter = 1, kPictureDisposable = 2, kPictureUndefined = 3 };

// Creates the core for a size, or reports why not (1: memory or a size
// whose buffers would pass the buffer limit or is not positive).
int32_t createDecoderCore(int32_t width, int32_t height, SorensonDecoderCore*& out);
void destroyDecoderCore(SorensonDecoderCore* core);

// Reads the start code, version and picture header from the attached data.
int32_t readPictureHeader(SorensonBitBuffer& bits, SorensonPictureHeader& header);

// Decodes one picture into the non-reference frame; on 0 hands out its
// planes and strides and makes it the reference unless disposable.
int32_t decodePicture(SorensonDecoderCore& core, const uint8_t* data, uint32_t length, uint8_t* outPlanes[3], int32_t& outYStride,
                      int32_t& outUvStride);

}
