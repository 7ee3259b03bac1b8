#include "render/bitmaps/core/FloatTriple.h"

#include "base/Saturating.h"

#include <cmath>

namespace render {

namespace {
int32_t rounded(double x)
{
    return base::saturatingToInt32(std::nearbyint(x));
}
}

int32_t FloatTriple::scale(int32_t n) const
{
    return rounded(double(n) * v[2]);
}

int32_t FloatTriple::unscale(int32_t n) const
{
    return rounded(double(n) / v[2]);
}

PixelRect FloatTriple::unscaleRect(const PixelRect& r) const
{
    return { unscale(r.x0), unscale(r.x1), unscale(r.y0), unscale(r.y1) };
}

} // namespace render
