/*
 * Builds the matrices that take eye space to target sub-samples. The constructors and copy fill in
 * the field of view, factor and centre, then call update, which derives the half viewport, the
 * focal length and both matrices from them. The valid byte gates that work: update returns at once
 * while it is set and sets it at the end. The callers here clear it before and after, so the next
 * outside call to update rebuilds everything.
 */
#include "render/raster/projection3d/Projection3D.h"

namespace render {

namespace M3 = Matrix3DMath;

namespace {

MATRIX unitScale()
{
    MATRIX m;
    MATRIX::setIdentity(m, false);
    return m;
}

} // namespace

Projection3D::Projection3D()
{
    copy(nullptr);
}

Projection3D::Projection3D(double fieldOfViewDegrees, const MATRIX& m, int32_t k, const SRECT& viewport)
{
    fieldOfView = fieldOfViewDegrees * 0.017453292519943295;
    aaFactor = static_cast<float>(k);
    // Dividing twips by 40 gives half the size in pixels: 10000 twips give 250, or 1000
    // sub-samples at k = 4. The scaled centre must be set before update, which reads it.
    centerX = static_cast<float>((viewport.xmax - viewport.xmin) / 40.0);
    centerY = static_cast<float>((viewport.ymax - viewport.ymin) / 40.0);
    scaledCenterX = static_cast<float>(k) * centerX;
    scaledCenterY = static_cast<float>(k) * centerY;
    valid = 0;
    update(viewport.xmax - viewport.xmin, viewport.ymax - viewport.ymin, k, m);
    valid = 0;
    minDepth = maxDepth = 0.0f;
}

void Projection3D::copy(const Projection3D* source)
{
    if (source) {
        *this = *source;
        valid = 0;
        const int32_t k = static_cast<int32_t>(source->aaFactor);
        // Recovers the viewport in twips from the half size: 2 * 1000 / 4 = 500 pixels, times 20
        // is 10000. The division drops any part of a pixel. With a factor of 0 the copied matrices
        // stay as they are.
        if (k != 0)
            update((2 * halfWidth / k) * 20, (2 * halfHeight / k) * 20, k, unitScale());
        valid = 0;
        return;
    }
    fieldOfView = kDefaultFieldOfView;
    aaFactor = 4.0f;
    halfWidth = halfHeight = 1000;
    centerX = centerY = 250.0f;
    scaledCenterX = scaledCenterY = 1000.0f;
    valid = 0;
    update(10000, 10000, 4, unitScale());
    minDepth = maxDepth = 0.0f;
    valid = 0;
}

void Projection3D::update(int32_t width, int32_t height, int32_t k, const MATRIX& m)
{
    if (valid)
        return;
    halfWidth = static_cast<int32_t>((static_cast<int64_t>(k) * width) / 40);
    halfHeight = static_cast<int32_t>((static_cast<int64_t>(k) * height) / 40);
    const float hw = static_cast<float>(halfWidth), hh = static_cast<float>(halfHeight);
    focalLength = M3::makePerspective(projection, hw, hh, fieldOfView, M3::kSet);
    aaFactor = static_cast<float>(k);
    // Taken before the target and centre are multiplied in, so the script matrix gets only the
    // scale.
    scriptMatrix = projection;

    MATRIX s, target = m, c;
    MATRIX::setScaleFloat(hw, hh, s);
    MATRIX first = s;
    MATRIX::concat(first, target, c);

    Matrix44 n;
    M3::fromMATRIX(n, c);
    // The centre is divided by the half viewport because n already scales by it: 1000 / 1000 = 1,
    // times n[0] = 1000, adds 1000 back. Going through n also carries the centre through the
    // target matrix.
    const float cx = scaledCenterX / hw, cy = scaledCenterY / hh;
    n[12] += n[0] * cx + n[4] * cy + n[8] * 0.0f;
    n[13] += n[1] * cx + n[5] * cy + n[9] * 0.0f;
    n[14] += n[2] * cx + n[6] * cy + n[10] * 0.0f;
    M3::multiply(projection, projection, n);

    Matrix44 scale;
    M3::fromMATRIX(scale, s);
    M3::multiply(scriptMatrix, scriptMatrix, scale);
    valid = 1;
}

} // namespace render
