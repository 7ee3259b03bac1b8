/*
 * Adjusts and measures a hinted glyph along one axis: y when the x factor is 1, else x. The refit
 * rewrites the zone's current coordinates in place; the measure only reads them and accumulates
 * into the request's result, so measuring after a refit sees the refitted outline.
 */
#include "text/engine/fonts/truetype/TrueTypeOversampling.h"

#include <algorithm>
#include <cstdlib>

namespace fontengine {

void refitWideAxis(HintZone& z, const GlyphRequest& r)
{
    uint32_t n = z.points;
    if (!n)
        return;
    bool alongX = r.xFactor != 1;
    const int32_t* P = alongX ? z.originalX : z.originalY;
    int32_t* Q = alongX ? z.currentX : z.currentY;
    __int128 sp = 0, sq = 0, spp = 0, spq = 0;
    int32_t low = Q[0], high = Q[0];
    for (uint32_t i = 0; i < n; ++i) {
        sp += P[i];
        sq += Q[i];
        spp += __int128(P[i]) * P[i];
        spq += __int128(P[i]) * Q[i];
        low = std::min(low, Q[i]);
        high = std::max(high, Q[i]);
    }
    // The shift puts v in 64ths, so 64 is unit scale, also used when the divisor is zero.
    __int128 divisor = (spq - sp * sq / n) >> 6;
    __int128 v = divisor ? (spp - sp * sp / n) / divisor : 64;
    int64_t range = int64_t(high) - low;
    // Allows about one pixel of growth: a range of 640 gives 704 / 10 = 70, and a lower bound of
    // 4096 / 70 = 58. Under one pixel, both bounds are 64.
    int64_t cap = (range >> 6) ? (range + 64) / (range >> 6) : 64;
    cap = std::min<int64_t>(cap, 72);
    __int128 scale = cap < v ? cap : std::max<__int128>(v, 4096 / cap);
    __int128 c = (sp - scale * sq / 64) / n;
    c = std::clamp<__int128>(c, -64, 64);
    for (uint32_t i = 0; i < n; ++i) {
        __int128 q = c + ((scale * Q[i]) >> 6);
        Q[i] = int32_t(std::clamp<__int128>(q, INT32_MIN, INT32_MAX));
    }
}

bool tooComplex(const HintZone& z, const HintGlobals& g, GlyphRequest& r)
{
    bool alongY = r.xFactor == 1;
    const int32_t* c = alongY ? z.currentY : z.currentX;
    int64_t travel = 0;
    for (uint32_t k = 0; k < z.contours; ++k) {
        int32_t first = z.starts[k], last = z.ends[k];
        if (first < 0 || last < first || uint32_t(last) >= z.points)
            continue;
        for (int32_t p = first; p <= last; ++p) {
            int32_t next = p == last ? first : p + 1;
            travel += std::llabs(int64_t(c[next]) - c[p]);
        }
    }
    int64_t ppem = std::max<int64_t>(g.scales.pixelsPerEm, 1);
    int64_t measure = (travel / ppem + 2) / 4 + (r.result & 0xFF);
    measure = std::min<int64_t>(measure, 255);
    r.result = (r.result & ~0xFFu) | uint32_t(measure);
    int64_t size = std::max<int64_t>(g.scales.pixelsPerEm, 6);
    // At 16 pixels per em, a measure of 100 gives 25600 / 256 = 100, so only thresholds below 100
    // return true.
    int64_t share = ((measure << 8) & 0xFFFF) / (size * size);
    return int64_t(r.flags & requestflags::kComplexityThreshold) < share;
}

} // namespace fontengine
