#pragma once
// The 3D record of a node's own cached surface: the node's 4 × 4 matrix
// (column-major floats, translation in twips), the rotations and scales the
// script geometry reads from it, and the operations that take target points
// back onto the node's plane for hit tests and coordinate queries.

#include "render/raster/primitives/Matrix.h"
#include "render/raster/primitives/SRect.h"
#include "render/raster/matrix3d/Matrix3DMath.h"

#include <cstdint>

namespace coreplayer {

class CachedSurfaceLayout;
class SObject;

struct Surface3D {
    Matrix44 matrix = Matrix3DMath::identity();
    // The matrix has been brought up to date since it was last written.
    bool matrixValid = false;
    // The second 3D flag set; any of k3DActiveBits set makes a point query
    // test the point against 'bounds'.
    uint8_t stateBits = 0;
    // Where the node's content lies, in the space of its matrix (inclusive).
    SRECT bounds;
    // The transform components: rotations about x, y and z in degrees and
    // the scales along them; they describe 'matrix' while
    // decompositionValid is set.
    double rotationCache[3] = {0, 0, 0};
    double scaleCache[3] = {1, 1, 1};
    bool decompositionValid = false;
    // Where the projected polygon was last drawn (target sub-samples).
    SRECT projectedBounds;

    // Stores Euler angles (radians) as degrees and the scales, and marks
    // the components valid.
    void storeComponents(const Float4& angles, const Float4& scales);
    // Decomposes the matrix into the components unless they are valid;
    // false (nothing stored) when the matrix cannot be decomposed.
    bool ensureComponents();
    void invalidateComponents() { decompositionValid = false; }

    // The owner layout's content bounds snapped outward to whole pixels
    // become its filtered bounds; with filters, each filter grows them (at
    // the layout's sub-samples) and 'r' (at 'scale' rounded units).
    static void growBoundsByFilters(CachedSurfaceLayout& owner, float scale, SRECT& r);

    // The point of 'node''s plane under a target point (sub-samples of the
    // surface the projected node is drawn into), in the node's pixels
    // (z 0, w 1). False when the node is not drawn projected or the ray
    // through the point meets its plane edge-on or before the near plane.
    static bool unprojectToNode(const SObject& node, float x, float y, Float4& out);
    // The target point of a local point of 'node' (pixels; z 0 is its
    // plane); false when the node is not drawn projected or the point lies
    // behind the near plane.
    static bool projectFromNode(const SObject& node, float x, float y, float out[2], float z = 0);
    // For hit testing below a projected node: 'matrix' takes the node's
    // twips to its hit space (its pixels at the target's 'aa' sub-samples)
    // and 'out' is the target point there. False when the point lies
    // outside where the node was last drawn or misses its plane.
    bool hitPoint(const SObject& node, int32_t aa, MATRIX& matrix, SPOINT& out, const SPOINT& target) const;
};

} // namespace coreplayer
