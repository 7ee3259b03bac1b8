#pragma once
// The 3D record of a node's own cached surface: the node's 4 × 4 matrix
// (column-major floats, translation in twips) and the rotations and scales
// the script geometry reads from it. The operations that take target points
// back onto the node's plane are the node's (NodeProjection.h).

#include "render/raster/primitives/Matrix.h"
#include "render/raster/primitives/SRect.h"
#include "render/raster/matrix3d/Matrix3DMath.h"

#include <cstdint>

namespace coreplayer {

struct Surface3D {
    render::Matrix44 matrix = render::Matrix3DMath::identity();
    // The matrix has been brought up to date since it was last written.
    bool matrixValid = false;
    // The second 3D flag set; any of k3DActiveBits set makes a point query
    // test the point against 'bounds'.
    uint8_t stateBits = 0;
    // Where the node's content lies, in the space of its matrix (inclusive).
    render::SRECT bounds;
    // The transform components: rotations about x, y and z in degrees and
    // the scales along them; they describe 'matrix' while
    // decompositionValid is set.
    double rotationCache[3] = {0, 0, 0};
    double scaleCache[3] = {1, 1, 1};
    bool decompositionValid = false;
    // Where the projected polygon was last drawn (target sub-samples).
    render::SRECT projectedBounds;

    // Stores Euler angles (radians) as degrees and the scales, and marks
    // the components valid.
    void storeComponents(const render::Float4& angles, const render::Float4& scales);
    // Decomposes the matrix into the components unless they are valid;
    // false (nothing stored) when the matrix cannot be decomposed.
    bool ensureComponents();
    void invalidateComponents() { decompositionValid = false; }
};

} // namespace coreplayer
