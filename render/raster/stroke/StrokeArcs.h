#pragma once
// The round arcs of a thick stroke (its round joins and caps) as the stroker
// draws them, in device sub-samples: pieces of at most 45 degrees whose
// whole-sub-sample controls lie on the circle of radius (width / 2) /
// cos(piece / 2), the pieces meeting half-way between two controls (rounded
// down), or one straight line where the stroker joins straight. The GPU
// renderer reads the same pieces to put its round joins where the
// rasteriser puts them.

#include "render/raster/primitives/QuadCurve.h"

#include <cstdint>

namespace render {

namespace strokearcs {

constexpr int32_t kMaxArcPieces = 8;

struct Arc {
    int32_t count = 0;
    QuadCurve pieces[kMaxArcPieces];   // in order from p to q
};

// The arc from p to q around 'centre' (decreasing angle) of a stroke
// 'width' whole sub-samples wide. Near points (less than 5 sub-samples
// apart), a turn of at most one degree and a reflex turn (the inner side of
// a join) give one line from p to q.
Arc roundArc(const SPOINT& p, const SPOINT& q, const SPOINT& centre, int32_t width);

} // namespace strokearcs

} // namespace render
