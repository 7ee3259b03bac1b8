#pragma once
// Addressing pixels of locked stores and of bitmap bits, and the facts of a
// store that the pixel operations test.

#include "render/bitmaps/core/PixelRect.h"
#include "render/raster/primitives/SRect.h"

#include <cstdint>

namespace render {

class LockablePixelStore;
class SBitmapCore;

// 2 for format 0, 4 for formats 1 and 2, 0 for any other format.
constexpr int32_t bytesPerStorePixel(int32_t format) { return format == 0 ? 2 : format == 1 || format == 2 ? 4 : 0; }

// A plain store whose pixels live in processor memory: one without a
// drawing (GPU compositing) interface.
bool isCpuStore(LockablePixelStore& store);

// The store's rectangle 0..width x 0..height.
SRECT storeBounds(const LockablePixelStore& store);
// An empty SRECT becomes the empty PixelRect {0, 0, 0, 0}.
PixelRect toPixelRect(const SRECT& r);

// The address of pixel (rect.xmin, rect.ymin) of a store the caller has
// locked, and its row stride (negative for a bottom-up store, whose row y
// lies height - y - 1 rows from the start of its memory). Null when the
// store has no pixels or an offset (a product or a sum) leaves the signed
// 32-bit range. The rectangle is not compared with the store's size:
// callers clip first. The address itself is computed in 64 bits.
uint8_t* pixelAddress(LockablePixelStore& store, const SRECT& rect, int32_t* stride = nullptr);

// bits + rowBytes * ymin + xmin * (bits per pixel / 8) of a locked bitmap;
// no overflow checks (bitmap sizes are bounded when the bits are made).
uint8_t* pixelAddressInBits(SBitmapCore& bitmap, const SRECT& rect, int32_t* stride = nullptr);

} // namespace render
