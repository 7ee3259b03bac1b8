#pragma once
// The two offset sides of a thick stroke's segment (device sub-samples), as
// the stroker draws them: a sharp curve is stroked in halves (at most
// Stroker::kMaxSharpSplits + 1 levels), and each piece's sides run from its
// ends moved by the whole-sub-sample offset of half the width along its end
// normals, a curve's sides shaped like the piece (QuadCurve::refit). The GPU
// renderer reads the same sides to place its curved strokes where the
// rasteriser puts them.

#include "render/raster/primitives/QuadCurve.h"

#include <cstdint>

namespace render {

namespace strokeoffsets {

constexpr int32_t kMaxSharpSplits = 4;

// The whole-sub-sample offset from the centre line to the left side, for a
// segment whose left normal is 'normal' (not yet scaled).
SPOINT halfWidthNormal(const SPOINT& normal, int32_t width);

struct Sides {
    SPOINT n1, n2;          // the offsets at the piece's start and end
    QuadCurve left, right;  // both from the piece's start to its end
};
// The sides of one piece (not split further).
Sides sidesOf(const QuadCurve& piece, int32_t width);

// Calls f(piece, sides, t0, t1) for each piece of 'segment' in order, t0 and
// t1 the piece's parameter range on the segment. 'depth' counts the levels
// of splits (the edge builder's count, which the stroker shares) and is
// back at its value on return.
template<typename F>
void forEachPiece(const QuadCurve& segment, int32_t width, int32_t& depth, F&& f, double t0 = 0, double t1 = 1)
{
    if (!segment.isLine && QuadCurve::isSharp(segment) && depth <= kMaxSharpSplits) {
        QuadCurve first, second;
        QuadCurve::splitHalf(segment, first, second);
        const double middle = (t0 + t1) / 2;
        ++depth;
        forEachPiece(first, width, depth, f, t0, middle);
        forEachPiece(second, width, depth, f, middle, t1);
        --depth;
        return;
    }
    f(segment, sidesOf(segment, width), t0, t1);
}

} // namespace strokeoffsets

} // namespace render
