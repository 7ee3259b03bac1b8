#pragma once
// The codec's macroblock samples (256 pixels, 32-bit integers or float bit
// patterns) turned into 8-bit values in place: by bit depth, then (image
// pass) CMYK, four-plane CMYK and YCC forms into RGB, then floats into
// integers through the sRGB curve or linearly.

#include <cstdint>

namespace coreplayer {

// Codec output bit depths.
enum JxrBitDepth : int32_t {
    kJxrBits1WhiteZero = 0, kJxrBits8 = 1, kJxrBits16 = 2, kJxrBits16Fixed = 3, kJxrBits16Half = 4,
    kJxrBits32Fixed = 6, kJxrBits32Float = 7, kJxrBits5 = 8, kJxrBits10 = 9, kJxrBits565 = 10,
    kJxrBits1WhiteOne = 15,
};

// The layout after conversion: samples per pixel are channels + alpha.
struct JxrSampleLayout {
    int32_t channels;
    int32_t alpha;
};

// 'format' is the last byte of the pixel format's identifier; 'channels'
// and 'alpha' describe the codec's samples (planar forms: plane k at
// sample 256 k). 'samples' holds at least 1024 words.
JxrSampleLayout convertJxrSamples(uint8_t format, int32_t bitDepth, uint32_t* samples, int32_t count,
                                  int32_t channels, int32_t alpha, bool alphaPass);

// A linear 8-bit value through the sRGB curve, rounded.
int32_t srgbEncode8(int32_t value);

} // namespace coreplayer
