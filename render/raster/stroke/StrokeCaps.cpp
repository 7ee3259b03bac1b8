// The square cap of a thick stroke.

#include "render/raster/stroke/StrokeCaps.h"

namespace render {

namespace strokecaps {

SquareCap squareCap(const SPOINT& p, const SPOINT& q)
{
    const SPOINT h {(q.x - p.x) / 2, (q.y - p.y) / 2};
    return {p, {p.x - h.y, p.y + h.x}, {q.x - h.y, q.y + h.x}, q};
}

} // namespace strokecaps

} // namespace render
