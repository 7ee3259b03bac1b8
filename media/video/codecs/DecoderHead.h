#pragma once

#include <cstdint>

namespace media::video {

struct YuvToRgbConverter;

// The decoded-picture fields both software decoders start with, so that a
// component holding either reads planes, sizes and strides alike and the
// colour conversion serves both.
struct VideoDecoderHead {
    YuvToRgbConverter* colorConverter = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    uint8_t** planes = nullptr;   // four pointers: Y, U, V, alpha (alpha may be null)
    int32_t yStride = 0;
    int32_t uvStride = 0;
    int32_t alphaStride = 0;
};

enum PlaneIndex { kPlaneY = 0, kPlaneU = 1, kPlaneV = 2, kPlaneAlpha = 3 };

}
