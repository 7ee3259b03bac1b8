/*
 * Turns float rectangles into integer ones and derives a pass's output and clear rectangles from
 * them. The rounding functions limit each value before it is converted to int32_t, and the output
 * is then cut to the sides a texture may have. setOutput must run before setClearFrame, which
 * reads outRect.
 */
#include "render/gpu/filters/FilterPass.h"

#include <algorithm>
#include <cmath>

namespace render::gpu {
namespace {

// Far beyond any texture, so that sums and differences of two stay in range.
constexpr double kCoordinateLimit = 1 << 28;

int32_t limited(double v)
{
    // std::clamp lets NaN through, and converting NaN to an integer is undefined.
    if (std::isnan(v))
        return 0;
    return int32_t(std::clamp(v, -kCoordinateLimit, kCoordinateLimit));
}

SRECT ordered(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    // SRECT takes both x values before both y values, unlike the parameters.
    return {std::min(x0, x1), std::max(x0, x1), std::min(y0, y1), std::max(y0, y1)};
}

} // namespace

SRECT roundInward(const FilterRect& r)
{
    const float lx = std::min(r.x0, r.x1), hx = std::max(r.x0, r.x1);
    const float ly = std::min(r.y0, r.y1), hy = std::max(r.y0, r.y1);
    // A span inside one pixel comes out reversed: 0.3 to 0.6 rounds to 1 and 0, which ordered()
    // turns into 0 to 1.
    return ordered(limited(std::ceil(double(lx))), limited(std::ceil(double(ly))), limited(std::floor(double(hx))),
        limited(std::floor(double(hy))));
}

SRECT roundOutward(const FilterRect& r)
{
    const float lx = std::min(r.x0, r.x1), hx = std::max(r.x0, r.x1);
    const float ly = std::min(r.y0, r.y1), hy = std::max(r.y0, r.y1);
    return ordered(limited(std::floor(double(lx))), limited(std::floor(double(ly))), limited(std::ceil(double(hx))),
        limited(std::ceil(double(hy))));
}

SRECT roundNearest(const FilterRect& r)
{
    // In the default rounding mode halves go to the even integer: 2.5 gives 2, 3.5 gives 4.
    return ordered(limited(std::nearbyint(double(r.x0))), limited(std::nearbyint(double(r.y0))),
        limited(std::nearbyint(double(r.x1))), limited(std::nearbyint(double(r.y1))));
}

FilterRect toFilterRect(const SRECT& r) { return {float(r.xmin), float(r.ymin), float(r.xmax), float(r.ymax)}; }

void setClearFrame(FilterPass& pass)
{
    pass.innerRect = roundInward(pass.dstRect);
    pass.outerRect = roundOutward(toFilterRect(pass.outRect));
}

SRECT limitedToTexture(const SRECT& r)
{
    auto side = [](int32_t v) { return std::clamp(v, 0, kMaxFilterTextureSize); };
    return {side(r.xmin), side(r.xmax), side(r.ymin), side(r.ymax)};
}

void setOutput(FilterPass& pass) { pass.outRect = limitedToTexture(roundNearest(pass.dstRect)); }

} // namespace render::gpu
