#pragma once
// The end of a bitmap request once its outline went into the scan
// converter, the same for every outline technology: the contour closed,
// the image sized (refused past the buffer limit) and rendered into the
// caller's buffer, LCD rows filtered and narrowed to whole pixels, the
// whole pixels of the origin added, the pen advanced, monochrome rows
// packed to bits.

#include "text/engine/fonts/scaler/ScalerTypes.h"

#include <cstdint>

namespace fontengine {

class CoverageRasterizer;
struct FontEngineContext;

struct BitmapFinish {
    RenderMode mode = RenderMode::Gray;
    uint32_t options = 0;
    int32_t tx = 0, ty = 0;              // the request's translation, 16.16
    int32_t advanceX = 0, advanceY = 0;  // 16.16, oversampled
    int32_t monoThreshold = 0;
    uint32_t tooLarge = 0, grow = 0;     // the technology's error codes
};

// False with the error word set (or already set by the converter).
bool finishBitmap(CoverageRasterizer& raster, uint32_t* error, FontEngineContext* output, const BitmapFinish& f,
                  GlyphBitmap& out);

} // namespace fontengine
