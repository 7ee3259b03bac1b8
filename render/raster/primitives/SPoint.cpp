/*
 * Measures integer vectors and converts between them and lengths or angles. The approximate length
 * stays in integers, while the exact one goes through float. Differences wrap on overflow instead
 * of being undefined.
 */
#include "render/raster/primitives/SPoint.h"

#include "base/fixedmath/FixedTrig.h"
#include "render/raster/primitives/FixedPoint.h"

#include <algorithm>
#include <cmath>

namespace render {

namespace {
// Negating as unsigned avoids signed overflow; the lowest int32_t comes back unchanged and still
// negative.
int32_t absolute(int32_t v) { return v < 0 ? int32_t(0u - uint32_t(v)) : v; }
SPOINT difference(const SPOINT& p, const SPOINT& q) { return { int32_t(uint32_t(p.x) - uint32_t(q.x)), int32_t(uint32_t(p.y) - uint32_t(q.y)) }; }
float floatLength(const SPOINT& v)
{
    float x = float(v.x);
    float y = float(v.y);
    return std::sqrt(x * x + y * y);
}
}

int32_t SPOINT::approxLength(const SPOINT& v)
{
    int32_t x = absolute(v.x);
    int32_t y = absolute(v.y);
    // For (3, 4) this gives 7 - 1 = 6, where length gives 5.
    return x + y - (std::min(x, y) >> 1);
}

int32_t SPOINT::approxDistance(const SPOINT& p, const SPOINT& q) { return approxLength(difference(p, q)); }

int32_t SPOINT::length(const SPOINT& v) { return truncToInt(floatLength(v)); }

int32_t SPOINT::distance(const SPOINT& p, const SPOINT& q) { return length(difference(p, q)); }

void SPOINT::setLength(SPOINT& v, int32_t n)
{
    // A zero vector has no direction, and its length would be a zero divisor below. Otherwise (3,
    // 4) set to length 10 has factor 2 and becomes (6, 8).
    if (v.x == 0 && v.y == 0)
        return;
    float factor = float(n) / floatLength(v);
    v.x = roundToInt(float(v.x) * factor);
    v.y = roundToInt(float(v.y) * factor);
}

int32_t SPOINT::angleTo(const SPOINT& p, const SPOINT& q)
{
    SPOINT d = difference(p, q);
    return base::fixedAtan2Degrees(d.y, d.x, 16, 16);
}

SPOINT SPOINT::polar(const SPOINT& origin, int32_t distance, int32_t angle)
{
    return { origin.x + fixedMul(distance, base::fixedCosDegrees(angle, 16, 16)),
             origin.y + fixedMul(distance, base::fixedSinDegrees(angle, 16, 16)) };
}

} // namespace render
