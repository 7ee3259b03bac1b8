// Clipping of a polygon against one axis-aligned plane.
#include "render/raster/projection3d/ProjectedQuad.h"

#include <cmath>

namespace render::ProjectedQuad {

namespace {

float coord(const Float4& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

void setCoord(Float4& v, int axis, float value)
{
    (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = value;
}

// The crossing of the plane on the segment from 'from' towards 'to',
// written into 'out' (its fourth component kept).
void crossing(const Float4& from, const Float4& to, int axis, float c, Float4& out)
{
    const float t = std::fabs((c - coord(from, axis)) / (coord(to, axis) - coord(from, axis)));
    for (int k = 1; k <= 2; ++k) {
        const int j = (axis + k) % 3;
        setCoord(out, j, coord(from, j) + t * (coord(to, j) - coord(from, j)));
    }
    setCoord(out, axis, c);
}

template <bool kAbove>
int clip(const Float4* in, int n, Float4* out, int axis, float c)
{
    auto inside = [&](const Float4& v) { return kAbove ? coord(v, axis) >= c : coord(v, axis) <= c; };
    int count = 0;
    for (int j = 0; j < n; ++j) {
        const Float4& a = in[j];
        const Float4& b = in[(j + 1) % n];
        const bool ina = inside(a), inb = inside(b);
        // A convex polygon gains at most one vertex per plane; the bound only
        // matters for ones made degenerate by rounding.
        if (ina && count < kMaxVertices)
            out[count++] = a;
        if (ina != inb && count < kMaxVertices) {
            const Float4& inner = ina ? a : b;
            const Float4& outer = ina ? b : a;
            // Above interpolates from the outside vertex, below from the inside one.
            if (kAbove)
                crossing(outer, inner, axis, c, out[count]);
            else
                crossing(inner, outer, axis, c, out[count]);
            ++count;
        }
    }
    return count;
}

} // namespace

int clipKeepAbove(const Float4* in, int n, Float4* out, int axis, float c)
{
    return clip<true>(in, n, out, axis, c);
}

int clipKeepBelow(const Float4* in, int n, Float4* out, int axis, float c)
{
    return clip<false>(in, n, out, axis, c);
}

} // namespace render::ProjectedQuad
