#pragma once
// Script-level pixel operations over a bitmap's store that both script
// engines share: single pixels in the script's straight colours, and the
// copy of a rectangle between two bitmaps (one bitmap reading its own
// pixels first copies them aside when the copy would read what it wrote).
// The caller checks that the bitmaps have stores.

#include "render/raster/primitives/SPoint.h"
#include "render/raster/primitives/SRect.h"

#include <cstdint>

namespace render { class LockablePixelStore; }

namespace coreplayer {

class BitmapDataImpl;

// The straight ARGB at (x, y) (opaque bitmaps: as stored); 0 outside.
uint32_t readPixel32(const BitmapDataImpl& bitmap, int32_t x, int32_t y);
// The colour's RGB at (x, y), keeping the stored alpha; false outside.
bool writePixel(BitmapDataImpl& bitmap, int32_t x, int32_t y, uint32_t rgb);
// The straight ARGB at (x, y), premultiplied (transparent bitmaps) or with
// alpha 0xff (opaque); false outside.
bool writePixel32(BitmapDataImpl& bitmap, int32_t x, int32_t y, uint32_t argb);
// Marks the pixel at (x, y) changed when anything shows the bitmap.
void pixelChanged(BitmapDataImpl& bitmap, int32_t x, int32_t y);

// Copies 'sourceRect' of 'source' to 'point' of 'destination' (the alpha
// store and its point as a mask when given; mergeAlpha composites instead
// of replacing) and marks what was written; the rectangle written (empty
// when nothing was, or when the aside copy could not be made).
render::SRECT copyBitmapPixels(BitmapDataImpl& destination, BitmapDataImpl& source, render::SRECT sourceRect,
    render::SPOINT point, render::LockablePixelStore* alpha, const render::SPOINT* alphaPoint, bool mergeAlpha);

} // namespace coreplayer
