#pragma once
// An integer point or vector (twips in the display list, sub-samples in the
// rasteriser), and a float point for the float-form callers.

#include <cstdint>

namespace render {

struct FloatPoint {
    float x = 0;
    float y = 0;
};

struct SPOINT {
    int32_t x = 0;
    int32_t y = 0;

    friend bool operator==(const SPOINT&, const SPOINT&) = default;

    // abs(x) + abs(y) - min(abs(x), abs(y)) / 2.
    static int32_t approxLength(const SPOINT& v);
    static int32_t approxDistance(const SPOINT& p, const SPOINT& q);
    // Float square root of x*x + y*y, truncated.
    static int32_t length(const SPOINT& v);
    static int32_t distance(const SPOINT& p, const SPOINT& q);
    // Scales v to length n; a zero vector stays as it is.
    static void setLength(SPOINT& v, int32_t n);
    // Angle of p - q in 16.16 degrees.
    static int32_t angleTo(const SPOINT& p, const SPOINT& q);
    // origin + distance * (cos, sin)(angle), angle in 16.16 degrees.
    static SPOINT polar(const SPOINT& origin, int32_t distance, int32_t angle);
};

} // namespace render
