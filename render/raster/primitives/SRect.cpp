/*
 * Picks points from a rectangle and changes its sides in place. Scaling and dividing work on the
 * raw fields, so a caller must deal with the empty rectangle first. Growing by points starts from
 * that empty value.
 */
#include "render/raster/primitives/SRect.h"

#include <algorithm>

namespace render {

SPOINT SRECT::getPoint(const SRECT& r, int index)
{
    int32_t midX = (r.xmin + r.xmax) >> 1;
    int32_t midY = (r.ymin + r.ymax) >> 1;
    switch (index) {
    case 0: return { r.xmin, r.ymax };
    case 1: return { r.xmax, r.ymax };
    case 2: return { r.xmax, r.ymin };
    case 3: return { r.xmin, r.ymin };
    case 4: return { midX, r.ymax };
    case 5: return { r.xmax, midY };
    case 6: return { midX, r.ymin };
    case 7: return { r.xmin, midY };
    default: return { midX, midY };
    }
}

void SRECT::setMaximal(SRECT& r) { r = { kMaximalMin, kMaximalMax, kMaximalMin, kMaximalMax }; }

void SRECT::scale(SRECT& r, int32_t n)
{
    r.xmin *= n;
    r.xmax *= n;
    r.ymin *= n;
    r.ymax *= n;
}

void SRECT::divideBySubsamples(SRECT& r, int32_t n)
{
    int shift = 0;
    switch (n) {
    case 2: shift = 1; break;
    case 4: shift = 2; break;
    case 8: shift = 3; break;
    case 16: shift = 4; break;
    default: return;
    }
    // The shift rounds towards negative infinity: with n = 4, -5 becomes -2, not -1.
    r.xmin >>= shift;
    r.xmax >>= shift;
    r.ymin >>= shift;
    r.ymax >>= shift;
}

namespace {
int32_t remapped(int32_t side, int32_t beforeSide, int32_t afterSide, int32_t size, int32_t beforeSize)
{
    // A side moves by its counterpart's shift, scaled by size / beforeSize. If before spans 0..100
    // and after 10..120, a span of 0..50 becomes 5..60. The product is 64-bit, and the division
    // truncates towards zero.
    return int32_t(side + (int64_t(afterSide) - beforeSide) * size / beforeSize);
}
}

void SRECT::remapSides(SRECT& r, const SRECT& before, const SRECT& after)
{
    int32_t w = before.xmax - before.xmin;
    int32_t h = before.ymax - before.ymin;
    if (w == 0)
        w = 1;
    if (h == 0)
        h = 1;
    // Both sizes are taken before any side changes, since the second side of each axis must scale
    // by the old size.
    int32_t width = r.xmax - r.xmin;
    int32_t height = r.ymax - r.ymin;
    r.xmin = remapped(r.xmin, before.xmin, after.xmin, width, w);
    r.xmax = remapped(r.xmax, before.xmax, after.xmax, width, w);
    r.ymin = remapped(r.ymin, before.ymin, after.ymin, height, h);
    r.ymax = remapped(r.ymax, before.ymax, after.ymax, height, h);
}

void SRECT::unionPoint(SRECT& r, const SPOINT& p)
{
    // The empty coordinate is a large positive number, so without this branch max would keep it as
    // xmax and ymax.
    if (r.isEmpty()) {
        r = { p.x, p.x, p.y, p.y };
        return;
    }
    r.xmin = std::min(r.xmin, p.x);
    r.xmax = std::max(r.xmax, p.x);
    r.ymin = std::min(r.ymin, p.y);
    r.ymax = std::max(r.ymax, p.y);
}

} // namespace render
