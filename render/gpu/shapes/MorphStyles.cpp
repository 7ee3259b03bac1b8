/*
 * Builds the fill or stroke record that a morph shape uses at one ratio, stepping each morphing
 * value from its start record towards its end record. A stroke steps its width itself and takes
 * its paint from the fill's own step. Each call returns a new record that the caller owns, and the
 * stored pair stays unchanged.
 */
#include "render/gpu/shapes/MorphStyles.h"

#include "render/raster/primitives/Interpolate.h"

#include <algorithm>
#include <cmath>

namespace render::gpu {

namespace {

// The ratio as the 16.16 fraction the colour and matrix steps take.
int32_t fixedRatio(float ratio) { return int32_t(std::lround(std::clamp(ratio, 0.0f, 1.0f) * 65536.0f)); }

float between(float a, float b, float ratio) { return a + (b - a) * ratio; }

render::MATRIX matrixAt(const render::MATRIX& start, const render::MATRIX& end, float ratio)
{
    // Works on copies, since both matrices must be in float form before their terms can be mixed
    // and the stored pair must stay as read.
    render::MATRIX s = start, e = end;
    if (!s.isFloat())
        render::MATRIX::toFloat(s);
    if (!e.isFloat())
        render::MATRIX::toFloat(e);
    render::MATRIX out = s;
    out.fl = {between(s.fl.a, e.fl.a, ratio), between(s.fl.b, e.fl.b, ratio), between(s.fl.c, e.fl.c, ratio),
        between(s.fl.d, e.fl.d, ratio)};
    out.tx = int32_t(std::lround(between(float(s.tx), float(e.tx), ratio)));
    out.ty = int32_t(std::lround(between(float(s.ty), float(e.ty), ratio)));
    return out;
}

} // namespace

std::unique_ptr<render::GpuFill> MorphFill::at(float ratio) const
{
    // Copying the start carries over its kind, stop count and modes, so the lines below overwrite
    // just what morphs.
    auto fill = std::make_unique<render::GpuFill>(start);
    // Colours and stop ratios step by this clamped fraction (0.25 gives 16384); focal point and
    // matrix take the ratio as given.
    const int32_t r = fixedRatio(ratio);
    fill->argb = render::interpolateColor(start.argb, end.argb, r);
    fill->focal = between(start.focal, end.focal, ratio);
    for (int32_t i = 0; i < std::clamp(start.stops, 0, 16); ++i) {
        fill->ratios[i] = uint8_t(render::morphStep(start.ratios[i], end.ratios[i], r) & 0xff);
        fill->colors[i] = render::interpolateColor(start.colors[i], end.colors[i], r);
    }
    if (start.kind != render::GpuFill::Kind::Solid)
        fill->matrix = matrixAt(start.matrix, end.matrix, ratio);
    return fill;
}

std::unique_ptr<render::GpuStroke> MorphStroke::at(float ratio) const
{
    auto stroke = std::make_unique<render::GpuStroke>();
    stroke->width = between(startWidth, endWidth, ratio);
    stroke->miterLimit = style.miterLimit;
    stroke->joints = style.joints;
    stroke->startCaps = style.startCaps;
    stroke->endCaps = style.endCaps;
    stroke->scaleMode = style.scaleMode;
    stroke->pixelHinting = style.pixelHinting;
    stroke->fill = fill.at(ratio);
    return stroke;
}

} // namespace render::gpu
