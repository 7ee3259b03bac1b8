#pragma once
// Target points taken back onto a projected node's plane and local points
// out to the target, for hit tests and coordinate queries below a node
// drawn in 3D through its own cached surface.

#include "render/raster/matrix3d/Matrix3DMath.h"
#include "render/raster/primitives/Matrix.h"
#include "render/raster/primitives/SPoint.h"

#include <cstdint>

namespace coreplayer {

class SObject;
struct Surface3D;

// The point of 'node''s plane under a target point (sub-samples of the
// surface the projected node is drawn into), in the node's pixels (z 0,
// w 1). False when the node is not drawn projected or the ray through the
// point meets its plane edge-on or before the near plane.
bool unprojectToNode(const SObject& node, float x, float y, render::Float4& out);
// The target point of a local point of 'node' (pixels; z 0 is its plane);
// false when the node is not drawn projected or the point lies behind the
// near plane.
bool projectFromNode(const SObject& node, float x, float y, float out[2], float z = 0);
// For hit testing below a projected node with the 3D record 'surface':
// 'matrix' takes the node's twips to its hit space (its pixels at the
// target's 'aa' sub-samples) and 'out' is the target point there. False
// when the point lies outside where the node was last drawn or misses its
// plane.
bool projectedHitPoint(const SObject& node, const Surface3D& surface, int32_t aa, render::MATRIX& matrix, render::SPOINT& out,
    const render::SPOINT& target);

} // namespace coreplayer
