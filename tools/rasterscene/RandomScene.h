#pragma once
// A reproducible busy scene for tests and benchmarks: 'shapes' shapes
// (polygons and curved blobs, even-odd and non-zero, opaque and translucent
// solids, linear, radial and focal gradients, some under blend modes) spread
// over a target of the given size.

#include "tools/rasterscene/Scene.h"

#include <cstdint>

namespace rasterscene {

Scene randomScene(int32_t width, int32_t height, int32_t shapes, uint32_t seed, int32_t antialias, int32_t format);

} // namespace rasterscene
