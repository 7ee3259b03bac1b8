/*
 * Visits the pixels of a clipped rectangle in a scattered but repeatable order and copies or fills
 * each one. A shift register supplies the order: its low bits are read as the column and the bits
 * above them as the row. The seed is the register's state and the return value the next one to
 * use, so nothing is kept here between calls.
 */
#include "render/bitmaps/pixelops/PixelDissolve.h"

#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/pixelops/PixelAddress.h"
#include "render/bitmaps/pixelops/PixelSource.h"
#include "render/bitmaps/pixelops/StoreBlit.h"
#include "render/bitmaps/pixelops/StoreRectLock.h"

#include <cstring>
#include <memory>

namespace render {

namespace {

constexpr uint32_t kMasks[33] = { 0, 0, 0x3, 0x6, 0xC, 0x14, 0x30, 0x60, 0xB8, 0x110, 0x240, 0x500, 0xCA0, 0x1B00,
    0x3500, 0x6000, 0xB400, 0x12000, 0x20400, 0x72000, 0x90000, 0x140000, 0x300000, 0x420000, 0xD80000, 0x1200000,
    0x3880000, 0x7200000, 0x9000000, 0x14000000, 0x32800000, 0x48000000, 0xA3000000 };

int32_t bitLength(uint32_t v)
{
    // Zero is handled apart because __builtin_clz is undefined for it. A width of 5 arrives as 4
    // and gives 3 bits, enough for columns 0..4.
    return v ? 32 - __builtin_clz(v) : 0;
}

bool is32Bit(int32_t format) { return format == kStoreArgbOpaque || format == kStoreArgb; }

} // namespace

uint32_t dissolveMask(int32_t bits) { return bits >= 0 && bits <= 32 ? kMasks[bits] : 0; }

int32_t pixelDissolve(LockablePixelStore& source, const SRECT& sourceRect, LockablePixelStore& destination,
                      SPOINT destinationPoint, int32_t seed, int32_t numPixels, uint32_t fillColor)
{
    if (destination.format() == kStoreArgbOpaque)
        fillColor |= 0xff000000u;
    SRECT s, d;
    if (!clipBlitRects(source.width(), source.height(), destination.width(), destination.height(), sourceRect,
                       destinationPoint, s, d)
        || !is32Bit(destination.format()))
        return seed;
    const uint32_t w = uint32_t(s.xmax - s.xmin);
    const uint32_t h = uint32_t(s.ymax - s.ymin);
    if (w == 1 || h == 1)
        return seed;

    // A source of another format is read through a copy in the destination's.
    std::unique_ptr<CpuPixelStore> converted;
    LockablePixelStore* from = &source;
    const bool same = &source == &destination;
    if (source.format() != destination.format()) {
        converted = std::make_unique<CpuPixelStore>(destination.globalsLock(), int32_t(w), int32_t(h),
                                                    destination.format());
        if (!converted->isValid())
            return seed;
        PixelSource src = PixelSource::fromStore(source);
        blitPixelStores(src, *converted, s, SPOINT { 0, 0 }, nullptr, nullptr, true, nullptr);
        // The copy holds just the clipped part, so reading starts at its own corner from here on.
        s = SRECT { 0, int32_t(w), 0, int32_t(h) };
        from = converted.get();
    }

    StoreRectLock to(destination, d);
    if (!to.ok())
        return seed;
    // Within one store the destination lock is enough, since a fill reads no source pixel.
    std::unique_ptr<StoreRectLock> fromLock;
    if (!same) {
        fromLock = std::make_unique<StoreRectLock>(*from, s);
        if (!fromLock->ok())
            return seed;
    }
    auto dissolve = [&](uint32_t x, uint32_t y) {
        *to.pixel(x, y) = same ? fillColor : *fromLock->pixel(x, y);
    };

    const int32_t bitsX = bitLength(w - 1);
    const int32_t bitsY = bitLength(h - 1);
    // For 2 x 2 pixels the register has 1 + 1 bits and mask 3: state 3 is pixel (1, 1), 2 is (0,
    // 1), 1 is (1, 0), then 3 comes again. State 0 is not in that cycle, so pixel (0, 0) needs its
    // own call below.
    const uint32_t mask = dissolveMask(bitsX + bitsY);
    uint32_t state = seed == 0 ? mask : uint32_t(seed);
    dissolve(0, 0);
    if (numPixels <= 0)
        return int32_t(state);

    // One period, plus the steps a seed with bits above the register's
    // width takes to shift them out.
    const uint64_t limit = (uint64_t(1) << (bitsX + bitsY)) - 1 + 32;
    const uint32_t xMask = bitsX >= 32 ? 0xffffffffu : (uint32_t(1) << bitsX) - 1;
    int64_t count = 0;
    for (uint64_t step = 0; count < numPixels && step < limit; ++step) {
        uint32_t x = state & xMask;
        uint32_t y = bitsX >= 32 ? 0 : state >> bitsX;
        // Sides that are not powers of two leave states without a pixel: 3 x 3 takes 4 bits, and 7
        // of the 15 states are passed over without being counted.
        if (x < w && y < h) {
            dissolve(x, y);
            ++count;
        }
        state = (state >> 1) ^ ((state & 1) ? mask : 0);
    }
    return int32_t(state);
}

} // namespace render
