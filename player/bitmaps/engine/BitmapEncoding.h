#pragma once
// The JPEG encoder of bitmap data over the system's libjpeg (through the C
// shim of player/loading/images/jpeg): a rectangle of a 32-bit store, its
// colour read from the stored words (alpha ignored, so transparent pixels
// come out over black).

#include "render/raster/geometry/SRect.h"

#include <cstdint>
#include <vector>

namespace coreplayer {

class LockablePixelStore;

// Side limit of the JPEG encoder; a larger store fails at once.
inline constexpr int32_t kJpegMaxSide = 65500;

// Appends the JPEG of 'rect' (inside the store, non-empty) at 'quality'
// (0-100) to 'out'; false on failure (a store side above kJpegMaxSide, no
// pixels, a library error).
bool encodeJpeg(LockablePixelStore& store, const SRECT& rect, int32_t quality, std::vector<uint8_t>& out);

} // namespace coreplayer
