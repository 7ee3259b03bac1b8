#pragma once
// An integer rectangle, both x bounds first. The empty rectangle holds
// kEmptyCoordinate in every field and is recognised by xmin alone.

#include "render/raster/primitives/SPoint.h"

#include <cstdint>

namespace render {

struct SRECT {
    static constexpr int32_t kEmptyCoordinate = 0x7ffffff;
    static constexpr int32_t kMaximalMin = -0x400000;
    static constexpr int32_t kMaximalMax = 0x3fffff;

    int32_t xmin = kEmptyCoordinate;
    int32_t xmax = kEmptyCoordinate;
    int32_t ymin = kEmptyCoordinate;
    int32_t ymax = kEmptyCoordinate;

    friend bool operator==(const SRECT&, const SRECT&) = default;

    bool isEmpty() const { return xmin == kEmptyCoordinate; }
    static SRECT empty() { return {}; }

    // 0 (xmin, ymax), 1 (xmax, ymax), 2 (xmax, ymin), 3 (xmin, ymin), 4..7 the
    // side midpoints in the same turn, any other index the centre.
    static SPOINT getPoint(const SRECT& r, int index);
    static void setMaximal(SRECT& r);
    // No test for emptiness.
    static void scale(SRECT& r, int32_t n);
    // Arithmetic shift by log2(n) for n = 2, 4, 8, 16; other factors do nothing.
    static void divideBySubsamples(SRECT& r, int32_t n);
    static void remapSides(SRECT& r, const SRECT& before, const SRECT& after);
    // Each coordinate by the rounded 16.16 step from start to end at 'ratio'.
    static void interpolate(const SRECT& start, const SRECT& end, int32_t ratio, SRECT& out);
    // Grows r to hold p; an empty r becomes p.
    static void unionPoint(SRECT& r, const SPOINT& p);

    // An empty rectangle contributes nothing. out may alias either.
    static void unionRect(SRECT& out, const SRECT& a, const SRECT& b);
    // The common part; empty when either is empty or they do not overlap
    // (touching edges do not). out may alias either.
    static void intersect(SRECT& out, const SRECT& a, const SRECT& b);
    // Grows (shrinks) every side by n; empty stays empty, an inverted result
    // becomes empty.
    static void inflate(SRECT& r, int32_t n);
    static void deflate(SRECT& r, int32_t n);
    // Either empty: both are. Else every field within 'tolerance'.
    static bool equalWithin(const SRECT& a, const SRECT& b, int32_t tolerance);
};

} // namespace render
