/*
 * Fills a rectangle of a store or shifts its pixels within it. Both operations limit their area to
 * the store and give a GPU drawing interface the first chance; a fill ends there, while a refused
 * scroll goes on with the CPU path. That path locks the store, works through row addresses and
 * unlocks.
 */
#include "render/bitmaps/pixelops/StoreFill.h"

#include "render/bitmaps/core/GpuCompositing.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/pixelops/PixelAddress.h"
#include "render/raster/rows/RowProcs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace render {

void fillRect(LockablePixelStore& store, const SRECT& rect, uint32_t colour)
{
    SRECT area;
    SRECT::intersect(area, rect, storeBounds(store));
    if (area.isEmpty())
        return;
    // A store on the GPU fills itself; one that refuses stays as it is.
    if (IGPUCompositing* gpu = store.gpuCompositing()) {
        gpu->fillRect(area.xmin, area.ymin, area.xmax, area.ymax, colour, nullptr);
        return;
    }
    if (store.format() != 1 && store.format() != 2)
        return;
    PixelRect lockRect = toPixelRect(area);
    if (!store.lock(&lockRect, 0))
        return;
    int32_t stride;
    uint8_t* row = pixelAddress(store, area, &stride);
    int32_t width = area.xmax - area.xmin;
    // A null row skips the loop but still reaches the unlock below.
    for (int32_t y = area.ymin; row && y < area.ymax; ++y, row += stride) {
        if (colour == 0) {
            memset(row, 0, size_t(width) * 4);
            continue;
        }
        fillRow32(reinterpret_cast<uint32_t*>(row), width, colour);
    }
    store.unlock(false);
}

// Height comes before width in the parameters, unlike dx and dy, so swapped arguments compile
// unnoticed.
void scrollPixels(LockablePixelStore& store, int32_t dx, int32_t dy, int32_t height, int32_t width)
{
    if (dx == 0 && dy == 0)
        return;
    height = std::min(height, store.height());
    width = std::min(width, store.width());
    // Widened first, because the absolute value of INT32_MIN does not fit in 32 bits.
    int64_t rows = int64_t(height) - std::abs(int64_t(dy));
    int64_t run = int64_t(width) - std::abs(int64_t(dx));
    if (rows < 1 || run < 1)
        return;
    // A store with a drawing interface scrolls itself when it can.
    if (IGPUCompositing* gpu = store.gpuCompositing(); gpu && gpu->scroll(dx, dy, width, height))
        return;
    if (!store.lock(nullptr, 0))
        return;
    int32_t stride;
    uint8_t* base = pixelAddress(store, storeBounds(store), &stride);
    int32_t bpp = bytesPerStorePixel(store.format());
    if (base && bpp) {
        int64_t dstColumn = int64_t(std::max(dx, 0)) * bpp;
        // Only one of the two columns is nonzero: dx 5 writes from column 5 and reads from 0, dx
        // -5 the reverse.
        int64_t srcColumn = int64_t(std::max(-dx, 0)) * bpp;
        // Rows move away from the side they move toward, so none is read
        // after it was written.
        int64_t dstRow = dy < 0 ? 0 : height - 1;
        // With height 10 and dy 3, seven rows move: 6 to 9 first, then upward to 0 to 3.
        int64_t srcRow = dy < 0 ? -int64_t(dy) : int64_t(height) - dy - 1;
        int64_t step = dy < 0 ? 1 : -1;
        // For dy 0 the source and destination share a row and may overlap, which memmove allows.
        for (int64_t i = 0; i < rows; ++i, dstRow += step, srcRow += step)
            memmove(base + dstRow * stride + dstColumn, base + srcRow * stride + srcColumn, size_t(run * bpp));
    }
    store.unlock(false);
}

} // namespace render
