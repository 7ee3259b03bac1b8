#pragma once
// The rasteriser's hot span loops, each stated as one exact computation.
// Every kernel has a scalar reference (the *Reference functions, the
// definition of the result) and a public entry that takes the vector path
// where one is proven to give the same bits.

#include "render/raster/primitives/RPixel.h"

#include <cstdint>

namespace render {

// Read and updated by the bilinear samplers.
struct BilinearSpanParams {
    int32_t dx = 0;          // 16.16 step per pixel
    int32_t dy = 0;
    int32_t x = 0;           // 16.16 position of the first pixel, non-negative
    int32_t y = 0;
    int32_t lastColumn = 0;  // low 16 bits used
    int32_t lastRow = 0;
    int32_t rightStepAtLastColumn = 1;   // pixels, instead of +1
    int32_t downStepAtLastRow = 0;       // bytes, instead of the stride
    const uint8_t* pixels = nullptr;     // row 0 of a 32-bit source
    int32_t stride = 0;
    int32_t count = 0;
    void* out = nullptr;
    int32_t endX = 0;        // written: x + count * dx
    int32_t endY = 0;
};

// The projective map of a triangle-mapped bitmap. For target pixel (X, Y):
// u = m0 X + m1 Y + m2, v = m4 X + m5 Y + m6, w = m8 X + m9 Y + m10, the
// source position (u/w, v/w).
struct TextureMap3D {
    float m[12] = {};
    int32_t W = 0;    // repeat: last column; clamp: largest 16.16 position
    int32_t H = 0;
    float ox = 0;
    float oy = 0;
};

struct PerspectiveSpanState {
    float u = 0, v = 0, w = 0, pad0 = 0;
    float du = 0, dv = 0, dw = 0, pad1 = 0;
    int32_t W = 0;
    int32_t H = 0;
    int32_t zero0 = 0;
    int32_t zero1 = 0;
};

void bilinearSpanToWide(BilinearSpanParams& params);
void bilinearSpanTo32(BilinearSpanParams& params);
void bilinearSpanToWideReference(BilinearSpanParams& params);
void bilinearSpanTo32Reference(BilinearSpanParams& params);

// Source-over of one premultiplied colour: k = 256 - alpha, every channel
// becomes colour + ((k * channel) >> 8) in 16-bit arithmetic.
void compositeSolidSpan(const RPixel& colour, RPixel* span, int32_t count);
void compositeSolidSpanReference(const RPixel& colour, RPixel* span, int32_t count);

void perspectiveSpanStart(const TextureMap3D& map, float y, float x, PerspectiveSpanState& state);
// Nearest sampling of a 16-bit (5-5-5) bitmap.
void perspectiveSpan16(PerspectiveSpanState& state, const uint8_t* pixels, int32_t stride, int32_t count, RPixel* out,
    bool repeat);
// Nearest or (smoothing) bilinear sampling of a 32-bit bitmap.
void perspectiveSpan32(PerspectiveSpanState& state, const uint8_t* pixels, int32_t stride, int32_t count, RPixel* out,
    bool smoothing, bool repeat);
// Whether a map takes the repeat form: W <= 32766 and H < 32767, unsigned.
bool perspectiveRepeats(const TextureMap3D& map);

// compositeOver's vector path, for the runs of 8 and 4 (exposed for tests).
void compositeOverReference(const RPixel* source, RPixel* destination, int32_t n);
void compositeOverVector(const RPixel* source, RPixel* destination, int32_t n);
// compositeOverReference of a run whose source pixels all equal 'colour'
// (not compositeSolidSpan: an alpha of 0 keeps each pixel, and every
// channel is kept to 8 bits); the vector path when the flag is set.
void compositeOverColour(const RPixel& colour, RPixel* destination, int32_t n);
void compositeOverColourReference(const RPixel& colour, RPixel* destination, int32_t n);

// (channel * k) in 16 bits, shifted down by 8: the lane arithmetic of the
// source-over kernels.
inline uint16_t scaleChannel(uint16_t channel, uint16_t k) { return uint16_t(uint16_t(channel * k) >> 8); }

// compositeOverReference of one pixel (the vector path's value for any
// input): kept where the source's alpha is 0, else each channel becomes
// (source + ((destination * (256 - alpha)) & 0xffff) >> 8) & 0xff.
inline void compositeOverPixel(const RPixel& s, RPixel& d)
{
    if (s.alpha == 0)
        return;
    uint16_t k = uint16_t(256 - s.alpha);
    d.blue = uint16_t((s.blue + scaleChannel(d.blue, k)) & 0xff);
    d.green = uint16_t((s.green + scaleChannel(d.green, k)) & 0xff);
    d.red = uint16_t((s.red + scaleChannel(d.red, k)) & 0xff);
    d.alpha = uint16_t((s.alpha + scaleChannel(d.alpha, k)) & 0xff);
}

} // namespace render
