/*
 * Turns loosely typed filter arguments into bounded effect parameters. Each function depends on
 * its argument alone, so calls may come in any order.
 */
#include "render/bitmaps/filters/FilterArguments.h"

#include "base/Saturating.h"

#include <algorithm>
#include <cmath>

namespace render::filterclamps {

uint32_t alphaByte(double alpha)
{
    if (alpha < 0)
        return 0;
    if (alpha > 1)
        return 255;
    return uint32_t(base::saturatingCast<int32_t>(alpha * 255));
}

double blurSize(double v)
{
    if (v < 0)
        return 0;
    return v > 255 ? 255 : v;
}

// The upper limit is 255 * 256: 1.5 gives 384, and 300 stops at 65280.
int32_t strength(double v) { return std::clamp(base::saturatingCast<int32_t>(v * 256), 0, 65280); }

int32_t quality(int32_t v) { return std::clamp(v, 0, 15); }

FilterType filterType(const std::string& text)
{
    if (text == "inner")
        return { 1, 0 };
    if (text == "outer")
        return { 0, 0 };
    return { 0, 1 };
}

} // namespace render::filterclamps
