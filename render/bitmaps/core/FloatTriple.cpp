/*
 * Applies the content scale to integers through the product in v[2], working in double and
 * saturating results that do not fit 32 bits.
 */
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

bool FloatTriple::setFactor(int index, float value)
{
    // The index is checked before v[index] is read, and index 2 is refused because the product is
    // derived: factors 1.5 and 2 give 3.
    if ((index != 0 && index != 1) || !std::isfinite(value) || !(value > 0) || value == v[index])
        return false;
    v[index] = value;
    v[2] = v[0] * v[1];
    return true;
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
