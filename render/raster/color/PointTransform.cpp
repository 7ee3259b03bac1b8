/*
 * Maps a point through a fixed matrix, narrowing each coordinate only after the translation is
 * added, so a sum beyond int32 sticks at the limit instead of wrapping.
 */
#include "render/raster/color/PointTransform.h"

#include "render/raster/primitives/Matrix.h"

#include <algorithm>
#include <limits>

namespace render {

namespace {

int32_t saturate(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

} // namespace

void transformPointSaturated(const MATRIX& m, int32_t x, int32_t y, int32_t& outX, int32_t& outY)
{
    outX = saturate(((int64_t(m.fx.a) * x + int64_t(m.fx.c) * y) >> 16) + m.tx);
    outY = saturate(((int64_t(m.fx.b) * x + int64_t(m.fx.d) * y) >> 16) + m.ty);
}

} // namespace render
