#pragma once
// The perspective of a display node or of a script projection object: eye
// space to target sub-samples. A point (x, y, z) maps to
// (focalLength * x / z + scaledCenterX, focalLength * y / z + scaledCenterY)
// and then through the target MATRIX; the homogeneous w is z.

#include "render/raster/primitives/Matrix.h"
#include "render/raster/primitives/SRect.h"
#include "render/raster/matrix3d/Matrix3DMath.h"

#include <cstdint>

namespace render {

struct Projection3D {
    static constexpr double kDefaultFieldOfView = 0.9599310885968813;   // 55 degrees

    Matrix44 projection;
    float aaFactor = 4.0f;          // sub-samples per target pixel
    int32_t halfWidth = 1000;       // half the viewport in sub-samples
    int32_t halfHeight = 1000;
    float centerX = 250.0f;         // pixels
    float centerY = 250.0f;
    float scaledCenterX = 1000.0f;  // sub-samples
    float scaledCenterY = 1000.0f;
    double fieldOfView = kDefaultFieldOfView;   // radians
    float focalLength = 0.0f;       // sub-samples
    // Scale by the half viewport after the perspective matrix, no centre.
    Matrix44 scriptMatrix;
    // Running range of the depth of every polygon bounded with this
    // projection; only widens.
    float minDepth = 0.0f;
    float maxDepth = 0.0f;
    uint8_t valid = 0;

    // The default projection (copy(nullptr)).
    Projection3D();
    // Centred on the viewport (twips).
    Projection3D(double fieldOfViewDegrees, const MATRIX& m, int32_t k, const SRECT& viewport);

    // Every field of 'source' and then update from its own viewport, or the
    // default projection without one. valid ends 0.
    void copy(const Projection3D* source);
    // Viewport in twips, k the anti-alias factor, m pixels to target space.
    // Nothing while valid.
    void update(int32_t width, int32_t height, int32_t k, const MATRIX& m);
};

} // namespace render
