#pragma once
// The vertex stage's form of a node's nine-slice mapping: the very
// matrices the rasteriser maps a shape's record points through
// (Scale9Mapping), so that both draw a shape in a grid with one mapping.

#include "render/gpu/renderer/GpuFillStyles.h"

namespace coreplayer {
class Scale9Mapping;
}

namespace render::gpu {

// The grid's lines, its nine region matrices, the outer matrix (to the
// device) and the inner one (a child shape's own matrix, the composite the
// vertex stage applies first). A point on a grid line takes the region
// below or right of it in the vertex stage and the one above or left in
// the rasteriser: the two regions agree on their common line.
GpuNineSlice nineSliceOf(const coreplayer::Scale9Mapping& mapping);

} // namespace render::gpu
