#pragma once
// The bytes a cached shape or triangle mesh is counted at by the shape
// caches' budget: the record sizes of the 32-bit layout the budgets were
// set for, whatever this build's own sizes are, so that a budget holds the
// same shapes on every machine.

#include <cstddef>

namespace render::shape_layout {

// A tessellated shape's own record.
inline constexpr size_t kShapeBytes = 112;
inline constexpr size_t kEdgeBytes = 32;
// A group pointer of the shape's fill and line group tables.
inline constexpr size_t kGroupPointerBytes = 4;
// An (x, y) float pair of the point or vector array.
inline constexpr size_t kPointBytes = 8;
// A fill group's record (with its crossing cache) and a region of it.
inline constexpr size_t kFillGroupBytes = 756;
inline constexpr size_t kRegionBytes = 48;
// A 16-bit index of a triangle, hairline or edge list.
inline constexpr size_t kIndexBytes = 2;
inline constexpr size_t kLineGroupBytes = 56;
inline constexpr size_t kJoinValueBytes = 4;
// A triangle mesh's vertex (x, y, u, v, t floats).
inline constexpr size_t kMeshVertexBytes = 20;

} // namespace render::shape_layout
