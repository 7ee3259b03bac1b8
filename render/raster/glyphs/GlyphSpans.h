#pragma once
// The span and pixel procedures of glyph-run colour sources: kind 3
// (sub-pixel) composites straight into the buffer; kind 4 (grey) does too
// below blend mode 2, and otherwise renders into a clear buffer that it
// then blends.

#include "render/raster/primitives/RPixel.h"

#include <cstdint>

namespace render {

class RColor;

void subpixelGlyphSpan(RColor& source, int32_t x0, int32_t x1, RPixel* buffer);
void subpixelGlyphPixel(RColor& source, int32_t x);
void greyGlyphSpan(RColor& source, int32_t x0, int32_t x1, RPixel* buffer);
void greyGlyphPixel(RColor& source, int32_t x);

} // namespace render
