#pragma once
// A rectangle of a 3D node's surface taken through its view matrix and a
// Projection3D onto the target: clipped at the near plane focalLength / 20
// and to the guard box of +-16382 sub-samples, projected, bounded, and the
// projective map from target pixels back to surface pixels.

#include "render/raster/primitives/Matrix.h"
#include "render/raster/primitives/SRect.h"
#include "render/raster/matrix3d/Matrix3DMath.h"
#include "render/raster/kernels/SpanKernels.h"
#include "render/raster/projection3d/Projection3D.h"

#include <cstdint>

namespace render {

namespace ProjectedQuad {

constexpr int kMaxVertices = 10;
constexpr float kGuard = 16382.0f;

// Sutherland-Hodgman against one plane of axis 0, 1 or 2: keeps the side
// with coordinate >= c (above) or <= c (below). Crossings get the plane
// coordinate exactly; their fourth component is left as 'out' held it.
int clipKeepAbove(const Float4* in, int n, Float4* out, int axis, float c);
int clipKeepBelow(const Float4* in, int n, Float4* out, int axis, float c);

// x, y in target sub-samples; z and w as the projection gives them.
void project(const Projection3D& p, Float4* vertices, int n);

// Bounds snapped outward to multiples of the anti-alias factor, widening
// the projection's depth range. Bit 0 min x < -guard, bit 1 max x > guard,
// bit 2 min y < -guard, bit 3 max y > guard.
uint32_t boundsPass(const Float4* vertices, int n, SRECT& out, Projection3D& p);

// The map from target positions to the plane O + s U + t V, s and t scaled
// to a source of sw x sh pixels (16.16 in software, W and H the last
// position). 'unit' is the target's sub-samples per
// position (the anti-alias factor in software, 1 for a GPU renderer); 'fixed'
// takes the software 16.16 scale.
TextureMap3D textureMap(const Projection3D& p, const Float4& o, const Float4& u, const Float4& v, int32_t sw,
                              int32_t sh, float unit, bool fixed);

struct Source {
    int32_t width = 1;   // pixels of the (filtered) surface
    int32_t height = 1;
    bool gpu = false;
};

// The projected bounds of 'rect' (surface units) under 'view' and 'p'.
// 1 when out holds usable bounds (0, 0, 0, 0 when nothing is in front of
// the near plane); 0 with out empty for a missing projection, a degenerate
// rectangle or degenerate bounds. With 'vertices' the clipped polygon is
// stored there (kMaxVertices) with its count, and with 'map' the texture
// map. A polygon with a coordinate that is not finite is dropped.
int bounds(const Matrix44& view, Projection3D* p, const SRECT& rect, SRECT& out, const Source& source,
           Float4* vertices, uint8_t* vertexCount, TextureMap3D* map);

// A projected polygon and its texture map carried onto another target:
// 'm' takes the first target's sub-samples to the second's, 'unit' is the
// sub-samples per map position. False, leaving both alone, when 'm' has no
// inverse.
bool moveToTarget(const MATRIX& m, float unit, Float4* vertices, int n, TextureMap3D& map);

} // namespace ProjectedQuad

} // namespace render
