/*
 * Converts and caches the rotations and scales of a 3D matrix, decomposing it again only after the
 * cached components have been invalidated.
 */
#include "player/display/surface/Surface3D.h"

namespace coreplayer {

namespace M3 = render::Matrix3DMath;

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

} // namespace

void Surface3D::storeComponents(const render::Float4& angles, const render::Float4& scales)
{
    // An angle of π/2 radians is stored as 90 degrees.
    rotationCache[0] = double(angles.x) * kDegreesPerRadian;
    rotationCache[1] = double(angles.y) * kDegreesPerRadian;
    rotationCache[2] = double(angles.z) * kDegreesPerRadian;
    scaleCache[0] = double(scales.x);
    scaleCache[1] = double(scales.y);
    scaleCache[2] = double(scales.z);
    decompositionValid = true;
}

bool Surface3D::ensureComponents()
{
    if (decompositionValid)
        return true;
    render::Float4 translation, angles, scales;
    // A failure leaves decompositionValid false, so the next call tries the decomposition again.
    if (!M3::eulerAnglesOf(matrix, translation, angles, scales))
        return false;
    storeComponents(angles, scales);
    return true;
}

} // namespace coreplayer
