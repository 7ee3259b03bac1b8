#pragma once
// The span-writer seam: the target row that colour sources and the
// compositor write spans into, with the target format's writer and reader.
// The raster context owns one row, points it at a pixel row before spans go
// in (selectRow) and sets its format when a target is attached; the row
// procedures and the colour sources' procedures see this row and nothing
// else of the context.

#include "render/raster/primitives/RPixel.h"

#include <cstdint>

namespace render {

struct RasterRow;

// Target pixel formats.
enum RasterFormat : int32_t {
    kRasterFormat16 = 0,        // 5-5-5, blue in the low bits
    kRasterFormat32Opaque = 1,  // 0xAARRGGBB, alpha 255
    kRasterFormat32 = 2,        // 0xAARRGGBB premultiplied
};

using RowWriter = void (*)(const RasterRow& row, int32_t x0, int32_t x1, const RPixel* pixels, bool opaque);
using RowReader = void (*)(const RasterRow& row, int32_t x0, int32_t x1, RPixel* out);

// The owner's settings of a paint.
struct RasterSettings {
    int32_t antialias = 2;
    // Bit 0 permits bitmap smoothing, bit 2 asks for best-quality sampling.
    uint32_t qualityFlags = 1;
    bool dither = true;
    bool linearLight = false;
    bool blendWithTarget = false;    // also the destination-preserve flag of span writes
    int32_t contentVersion = 0;
    int32_t colorsPerPixel = 24;
    bool layeredColorsPresent = false;
    // Off, the anti-aliased walk reads the active colours at every span and,
    // for what shows through a change, without the topmost hider: the
    // reference the tests compare the following walk with (ShownStack.cpp).
    bool followShownStacks = true;
};

struct RasterRow {
    RowWriter writer = nullptr;
    RowReader reader = nullptr;
    uint8_t* pixels = nullptr;   // pixel row y of the target
    int32_t y = 0;
    int32_t format = kRasterFormat32;
    // Added to x where a pattern repeats across the row (the dither of 16-bit
    // solids).
    int32_t xOffset = 0;
    // The settings of the paint: the writers dither and preserve the target
    // and the readers force alpha by them.
    const RasterSettings* settings = nullptr;
};

} // namespace render
