#pragma once
// Where pixel-hinted strokes lie on the pixel grid, in integer device
// sub-samples ('s' of them a pixel): a stroke an odd number of whole
// pixels wide runs along pixel centres, an even one along pixel
// boundaries, and its width is cut to whole pixels (at least one). The
// rasteriser's stroker and the GPU's stroke draws share these rules.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace render::pixelgrid {

// The anti-alias sizes whose pixels hold a whole power-of-two grid.
inline bool isGridSize(int32_t s) { return s == 2 || s == 4 || s == 8 || s == 16; }
inline int32_t centreOf(int32_t v, int32_t s) { return (v & ~(s - 1)) | (s >> 1); }
inline int32_t boundaryOf(int32_t v, int32_t s) { return (v + (s >> 1)) & ~(s - 1); }

// A hinted stroke's width: whole pixels, at least one.
inline int32_t hintedWidth(int32_t width, int32_t s) { return std::max(width / s * s, s); }

// A point of a hinted stroke 'width' sub-samples wide (already whole pixels).
inline int32_t hintedCoordinate(int32_t v, int32_t width, int32_t s)
{
    return (width / s) & 1 ? centreOf(v, s) : boundaryOf(v, s);
}

// The same for a width in unrounded sub-samples, as a draw that works in
// floats asks; unchanged where 's' is not a grid size.
inline float hintedDeviceWidth(float width, int32_t s)
{
    if (!isGridSize(s) || !(width < 1e9f))
        return width;
    return float(hintedWidth(std::max(int32_t(std::lround(width)), s), s));
}

} // namespace render::pixelgrid
