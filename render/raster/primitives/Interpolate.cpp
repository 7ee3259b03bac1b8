/*
 * Blends colours, rectangles and matrices between a start and an end state by a 16.16 ratio, where
 * 0 gives the start and 0x10000 the end. Integer values share one rounding rule, applied in 64
 * bits by morphStep and in 32 bits by narrowStep for colour channels. Only interpolateColor limits
 * the ratio; the others extrapolate beyond the two ends.
 */
#include "render/raster/primitives/Interpolate.h"

#include "render/raster/primitives/ColorTransform.h"
#include "render/raster/primitives/Matrix.h"
#include "render/raster/primitives/SRect.h"

namespace render {

int32_t morphStep(int32_t start, int32_t end, int32_t ratio)
{
    // The difference is taken in 64 bits so that distant ends don't overflow. From 0 to 1 at
    // 0x8000 the product is 32768, and bit 15 rounds the result up to 1.
    int64_t p = int64_t(ratio) * (int64_t(end) - start);
    return int32_t(uint32_t(int64_t(start) + (p >> 16) + ((p >> 15) & 1)));
}

namespace {

// The same step in 32-bit arithmetic: the low bits of the result do not
// depend on the product's bits above 32.
uint32_t narrowStep(uint32_t start, uint32_t end, int32_t ratio)
{
    // A falling channel wraps, and the caller's mask removes the excess: 200 to 100 at 0x8000
    // gives 65686, whose low 8 bits are 150.
    uint32_t p = uint32_t(ratio) * (end - start);
    return start + (p >> 16) + ((p >> 15) & 1);
}

float floatStep(float start, float end, int32_t ratio)
{
    float t = float(ratio) * (end - start);
    t = t * (1.0f / 65536.0f);
    return start + t;
}

} // namespace

void interpolateColor16(const uint16_t start[4], const uint16_t end[4], int32_t ratio, uint16_t out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = uint16_t(narrowStep(start[i], end[i], ratio));
}

uint32_t interpolateColor(uint32_t start, uint32_t end, int32_t ratio)
{
    if (ratio <= 0)
        return start;
    if (ratio >= 0x10000)
        return end;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= (narrowStep((start >> shift) & 0xff, (end >> shift) & 0xff, ratio) & 0xff) << shift;
    return out;
}

void SRECT::interpolate(const SRECT& start, const SRECT& end, int32_t ratio, SRECT& out)
{
    out.xmin = morphStep(start.xmin, end.xmin, ratio);
    out.xmax = morphStep(start.xmax, end.xmax, ratio);
    out.ymin = morphStep(start.ymin, end.ymin, ratio);
    out.ymax = morphStep(start.ymax, end.ymax, ratio);
}

// Converts 'start' and 'end' in place, so the caller's matrices may change form. The translation
// is an integer in both forms and always uses morphStep.
void MATRIX::interpolate(MATRIX& start, MATRIX& end, int32_t ratio, MATRIX& out, bool floatForm)
{
    if (floatForm) {
        toFloat(start);
        toFloat(end);
        out.fl = { floatStep(start.fl.a, end.fl.a, ratio), floatStep(start.fl.b, end.fl.b, ratio),
            floatStep(start.fl.c, end.fl.c, ratio), floatStep(start.fl.d, end.fl.d, ratio) };
        out.type = kFloat;
    } else {
        toFixed(start);
        toFixed(end);
        out.fx = { morphStep(start.fx.a, end.fx.a, ratio), morphStep(start.fx.b, end.fx.b, ratio),
            morphStep(start.fx.c, end.fx.c, ratio), morphStep(start.fx.d, end.fx.d, ratio) };
        out.type = kFixed;
    }
    out.tx = morphStep(start.tx, end.tx, ratio);
    out.ty = morphStep(start.ty, end.ty, ratio);
}

bool ColorTransform::isAlphaOnly(const ColorTransform& ct)
{
    const Terms& t = ct.terms;
    // The unsigned reading rejects negative alpha multipliers: -1 becomes 65535. The terms are
    // tested rather than the kind, so an identity passes too.
    return uint16_t(t.aMul) <= 256 && t.rMul == 256 && t.gMul == 256 && t.bMul == 256 && t.aAdd == 0 && t.rAdd == 0
        && t.gAdd == 0 && t.bAdd == 0;
}

} // namespace render
