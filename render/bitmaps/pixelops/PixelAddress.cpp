/*
 * Computes where a rectangle's top-left pixel lies in a store's or a bitmap's memory, and the byte
 * step from one row to the next; only that corner enters the address, not the rectangle's far
 * edges.
 */
#include "render/bitmaps/pixelops/PixelAddress.h"

#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/core/SBitmapCore.h"

namespace render {

bool isCpuStore(LockablePixelStore& store) { return store.gpuCompositing() == nullptr; }

SRECT storeBounds(const LockablePixelStore& store) { return { 0, store.width(), 0, store.height() }; }

PixelRect toPixelRect(const SRECT& r)
{
    if (r.isEmpty())
        return { 0, 0, 0, 0 };
    return { r.xmin, r.xmax, r.ymin, r.ymax };
}

uint8_t* pixelAddress(LockablePixelStore& store, const SRECT& rect, int32_t* stride)
{
    uint8_t* base = store.getPixels();
    if (!base)
        return nullptr;
    int32_t rowBytes = store.getRowBytes();
    int32_t bpp = bytesPerStorePixel(store.format());
    int32_t column;
    if (__builtin_mul_overflow(bpp, rect.xmin, &column))
        return nullptr;
    int32_t row = rect.ymin;
    // Bottom-up memory starts with the last row: with height 10, ymin 0 becomes memory row 9 and
    // ymin 9 becomes row 0.
    if (store.isBottomUp()) {
        int32_t fromEnd;
        if (__builtin_add_overflow(rect.ymin, 1, &fromEnd) || __builtin_sub_overflow(store.height(), fromEnd, &row))
            return nullptr;
    }
    int32_t rowOffset, offset;
    if (__builtin_mul_overflow(row, rowBytes, &rowOffset) || __builtin_add_overflow(rowOffset, column, &offset))
        return nullptr;
    // Written only after the last null return, so a failed call leaves the caller's variable
    // untouched. The negative stride lets callers add it to go down the picture in either layout.
    if (stride)
        *stride = store.isBottomUp() ? -rowBytes : rowBytes;
    return base + int64_t(offset);
}

uint8_t* pixelAddressInBits(SBitmapCore& bitmap, const SRECT& rect, int32_t* stride)
{
    uint8_t* bits = bitmap.getBits();
    if (!bits)
        return nullptr;
    int32_t rowBytes = bitmap.rowBytes();
    if (stride)
        *stride = rowBytes;
    return bits + int64_t(rowBytes) * rect.ymin + int64_t(rect.xmin) * (bitsPerPixelOfFormat(bitmap.format()) / 8);
}

} // namespace render
