#pragma once
// Triangle-mapped bitmap sources (kind 6): a bitmap seen through a
// projective map of target pixels (drawn triangles, 3D surfaces). 16-bit
// and 32-bit bitmaps go through the perspective kernels; a bitmap one row
// high paints its first pixel; other formats paint nothing.

#include "render/raster/bitmap/BitmapFill.h"
#include "render/raster/kernels/SpanKernels.h"

namespace render {

// Kind 6's data block, in this order.
struct TriangleBitmapData {
    uint8_t style = 0x41;
    uint8_t sampling = 0;
    SBitmapCore* bitmap = nullptr;
    SBitmapCoreHandle* handle = nullptr;
    uint8_t antialias = 1;
    ColorTransform transform;
    ColorTable* colorTable = nullptr;
    WideFetcher wide = nullptr;
    DirectFetcher direct = nullptr;
    BitmapFetchState fetch;
    int32_t biasX = 0;
    int32_t biasY = 0;
    TextureMap3D map;
    SBitmapCore* locked = nullptr;
};

TriangleBitmapData& triangleDataOf(RColor& source);

// The build of kind 6 (part of RColor::buildCache); false when the bitmap
// cannot be used (the caller makes the source a solid of its colour).
bool buildTriangleBitmap(RColor& source, int32_t targetFormat, const RasterSettings& settings);
void releaseTriangleBitmap(RColor& source);

void triangleSpanOpaque(RColor& source, int32_t x0, int32_t x1, RPixel* buffer);
void triangleSpanTransparent(RColor& source, int32_t x0, int32_t x1, RPixel* buffer);
void triangleFill(RColor& source, int32_t x0, int32_t x1, bool opaque);
void trianglePixel(RColor& source, int32_t x);

} // namespace render
