#pragma once
// Halving of pixels for mip levels: one destination pixel is the truncated
// average of a 2 x 2 source block, per channel, in format 5.

#include "render/bitmaps/core/PixelRect.h"

#include <cstdint>

namespace render {

// 'rect' is in destination pixels; destination pixel (x, y) averages source
// pixels (2x, 2y) ... (2x + 1, 2y + 1) of 'source' (its pixel (0, 0) there).
// Destination row y0 is written at 'destination', pixel x0 first, the next
// row destinationRowBytes (rounded down to a multiple of 4) later. Source
// formats 3 (through 'colorTable', count then entries), 4 and 5; others
// write nothing. In place is allowed when the destination is the source.
void downsample2x2(const uint8_t* source, int32_t sourceRowBytes, int32_t sourceFormat, uint8_t* destination,
                   int32_t destinationRowBytes, const PixelRect& rect, const uint32_t* colorTable);

} // namespace render
