/*
 * Converts an angle after dropping whole turns, so 450 and 90 agree.
 */
#include "render/raster/primitives/PixelOps.h"

#include <cmath>

namespace render {

double degreesToRadians(double degrees) { return std::fmod(degrees, 360.0) * 3.141592653589793 / 180.0; }

} // namespace render
