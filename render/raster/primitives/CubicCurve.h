#pragma once
// Cubic Bezier segments as 8 floats (p0, p1, p2, p3, x before y) and their
// approximation by quadratic pieces. cubicToQuads cuts the cubic into 2^k
// pieces of equal parameter length (k at most 5): the first piece that is
// flat enough fixes k for the whole curve, so one flatness test is made per
// curve. Each piece's control point is chosen so that it passes through
// the piece's midpoint.

#include "render/raster/primitives/Matrix.h"
#include "render/raster/primitives/SPoint.h"
#include "render/raster/primitives/SRect.h"

#include <cstdint>

namespace render {

struct CubicQuads {
    static constexpr int32_t kMaxDepth = 5;
    static constexpr int32_t kMaxPieces = 1 << kMaxDepth;

    // Points written: a control point and an end point per piece.
    int32_t count = 0;
    FloatPoint points[2 * kMaxPieces];
    // The depth of the last emitted piece; -1 before the first.
    int32_t lastDepth = -1;
    // Float form; the flatness error is measured after its linear part.
    MATRIX errorMatrix;

    int32_t pieces() const { return count / 2; }
    const FloatPoint& control(int32_t piece) const { return points[2 * piece]; }
    const FloatPoint& end(int32_t piece) const { return points[2 * piece + 1]; }
};

// Starts 'out' empty, measuring through 'errorMatrix' (converted to float).
void resetCubicQuads(CubicQuads& out, const MATRIX& errorMatrix);
// Appends the pieces of 'cubic' at 'depth' (0 at the top) for 'tolerance'.
void cubicToQuads(const float cubic[8], int32_t depth, float tolerance, CubicQuads& out);
// De Casteljau at t = 1/2.
void cubicSplitHalf(const float cubic[8], float first[8], float second[8]);
// The Bernstein form at t.
FloatPoint cubicPointAt(const float cubic[8], float t);
// The box of the end points and of the points where dx/dt or dy/dt is 0
// for t strictly inside (0, 1), in single precision.
void cubicBounds(const float cubic[8], float box[4]);   // xmin, ymin, xmax, ymax
// The same rounded to nearest into an integer rectangle.
SRECT cubicBoundsRect(const float cubic[8]);

} // namespace render
