/*
 * Combines, resizes and compares rectangles, treating the empty one as a separate case before any
 * arithmetic. Results that would be inverted collapse to the empty value, so later isEmpty tests
 * recognise them.
 */
#include "render/raster/primitives/SRect.h"

#include <algorithm>
#include <cstdlib>

namespace render {

void SRECT::unionRect(SRECT& out, const SRECT& a, const SRECT& b)
{
    if (a.isEmpty()) {
        out = b;
        return;
    }
    if (b.isEmpty()) {
        out = a;
        return;
    }
    out = { std::min(a.xmin, b.xmin), std::max(a.xmax, b.xmax), std::min(a.ymin, b.ymin), std::max(a.ymax, b.ymax) };
}

void SRECT::intersect(SRECT& out, const SRECT& a, const SRECT& b)
{
    if (a.isEmpty() || b.isEmpty()) {
        out = {};
        return;
    }
    // Built apart from out, which may be one of the inputs.
    SRECT r { std::max(a.xmin, b.xmin), std::min(a.xmax, b.xmax), std::max(a.ymin, b.ymin), std::min(a.ymax, b.ymax) };
    out = r.xmin < r.xmax && r.ymin < r.ymax ? r : SRECT {};
}

void SRECT::inflate(SRECT& r, int32_t n)
{
    if (r.isEmpty())
        return;
    r.xmin -= n;
    r.xmax += n;
    r.ymin -= n;
    r.ymax += n;
    // Shrinking 0..10 by 5 leaves 5..5, which is kept; by 6 it gives 6..4, and the whole rectangle
    // becomes empty.
    if (r.xmax < r.xmin || r.ymax < r.ymin)
        r = {};
}

void SRECT::deflate(SRECT& r, int32_t n)
{
    if (r.isEmpty())
        return;
    inflate(r, -n);
}

bool SRECT::equalWithin(const SRECT& a, const SRECT& b, int32_t tolerance)
{
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() == b.isEmpty();
    // The 64-bit difference cannot overflow for distant coordinates.
    auto near = [tolerance](int32_t u, int32_t v) { return std::abs(int64_t(u) - v) <= tolerance; };
    return near(a.xmin, b.xmin) && near(a.xmax, b.xmax) && near(a.ymin, b.ymin) && near(a.ymax, b.ymax);
}

} // namespace render
