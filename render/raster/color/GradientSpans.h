#pragma once
// The gradient span kernels: a run x0 .. x1 - 1 of the source's current row
// into 'out' (element 0 is column x0), stepping the gradient mapping along
// the run. The fixed kernels step the mapped point by (a >> 8, b >> 8) per
// pixel in 32-bit sums; the focal kernel steps A and the value under the
// root by forward differences, in single precision with the vector unit's
// estimates for focal values in -127..127 and in double precision with
// refined roots otherwise. Each returns false, writing nothing, when the
// ramp it reads is missing.

#include "render/raster/primitives/RPixel.h"

#include <cstdint>

namespace render {

class RColor;

bool linearGradientSpan(const RColor& source, int32_t x0, int32_t x1, RPixel* out);
// linearGradientSpan's run composited source-over 'below' (compositeOver of
// the run's colours) in one pass; false, 'below' untouched, without a ramp.
bool linearGradientSpanOver(const RColor& source, int32_t x0, int32_t x1, RPixel* below);
bool radialGradientSpan(const RColor& source, int32_t x0, int32_t x1, RPixel* out);
bool focalGradientSpan(const RColor& source, int32_t x0, int32_t x1, RPixel* out);
bool linearGradientSpanSmooth(const RColor& source, int32_t x0, int32_t x1, RPixel* out);
bool radialGradientSpanSmooth(const RColor& source, int32_t x0, int32_t x1, RPixel* out);
// The fixed linear and radial kernels' run of the one pixel x (what
// kernel(source, x, x + 1, &out) writes), without the run's set-up.
bool linearGradientPixel(const RColor& source, int32_t x, RPixel& out);
bool radialGradientPixel(const RColor& source, int32_t x, RPixel& out);

// The float spread: reflect 4, repeat 8, anything else pad.
float gradientSpread(uint8_t spread, float t);

// The estimate form along a run: t = a + root(b) for each pixel, then b
// steps by l, l by k and a by da, all in single precision under the vector
// unit's rules (subnormals flushed), the root the reciprocal estimate of
// the reciprocal square-root estimate of max(b, 0.00001). Its indices into
// the spread's ramp (0..256 padded, 0..255 otherwise) for 'count' pixels;
// the reference takes every step through the vector unit's scalar
// equivalents one by one.
struct FocalEstimateSteps {
    float a, da, b, l, k;
};
void focalEstimateIndices(const FocalEstimateSteps& steps, uint8_t spread, int32_t count, int32_t* out);
void focalEstimateIndicesReference(const FocalEstimateSteps& steps, uint8_t spread, int32_t count, int32_t* out);

// The kernel for the source's type at the context's anti-alias size.
using GradientSpanKernel = bool (*)(const RColor&, int32_t, int32_t, RPixel*);
GradientSpanKernel gradientSpanKernel(int32_t type, int32_t antialias);

} // namespace render
