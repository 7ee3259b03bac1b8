#pragma once
// The span, fill and pixel procedures of bitmap fills (kind 1).

#include "render/raster/bitmap/BitmapFill.h"

namespace render {

void bitmapSpanOpaque(RColor& source, int32_t x0, int32_t x1, RPixel* buffer);
void bitmapSpanTransparent(RColor& source, int32_t x0, int32_t x1, RPixel* buffer);
// 32-bit bitmaps at a = 1.0, b = 0: composites the bitmap row over the
// buffer when the whole run reads inside the bitmap.
void bitmapSpanUnscaled(RColor& source, int32_t x0, int32_t x1, RPixel* buffer);
void bitmapFill(RColor& source, int32_t x0, int32_t x1, bool opaque);
void bitmapPixel(RColor& source, int32_t x);

} // namespace render
