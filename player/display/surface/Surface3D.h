#pragma once
// The 3D record of a node's own cached surface: the node's 4 × 4 matrix
// (column-major floats, translation in twips) and what the hit tests and
// transform queries read of it.

#include "render/raster/geometry/SRect.h"
#include "render/raster/geometry3d/Matrix3DMath.h"

#include <cstdint>

namespace coreplayer {

struct Surface3D {
    Matrix44 matrix = Matrix3DMath::identity();
    // The matrix has been brought up to date since it was last written.
    bool matrixValid = false;
    // The second 3D flag set; any of k3DActiveBits set makes a point query
    // test the point against 'bounds'.
    uint8_t stateBits = 0;
    // Where the node's content lies, in the space of its matrix (inclusive).
    SRECT bounds;
    // The matrix decomposed for the script geometry properties: rotations in
    // degrees and scales, x, y, z; valid while the matrix is unchanged.
    double rotationCache[3] = {0, 0, 0};
    double scaleCache[3] = {1, 1, 1};
    bool decompositionValid = false;
    // Where the projected polygon was last drawn (target sub-samples).
    SRECT projectedBounds;
};

} // namespace coreplayer
