#pragma once
// The square cap of a thick stroke as the stroker draws it, in device
// sub-samples: a rectangle past the end between the whole-sub-sample side
// ends, as deep as half the distance between them (rounded toward zero) and
// square to the line between them, so that it tilts with their rounding
// (an 8 px stroke at a slope of 3 in 2: about 4 degrees off the segment).
// The GPU renderer reads the same corners to put its square caps where the
// rasteriser puts them.

#include "render/raster/primitives/SPoint.h"

namespace render {

namespace strokecaps {

struct SquareCap {
    SPOINT p, p2, q2, q;   // the outline's points in drawing order
};

// The cap from the side end p to the side end q (p the left side's for a
// start cap, the right side's for an end cap).
SquareCap squareCap(const SPOINT& p, const SPOINT& q);

} // namespace strokecaps

} // namespace render
