/*
 * Tests whether a point, a rectangle or another store hits a store placed at a position, and
 * builds the per-pixel difference of two stores. Stores in kStoreArgb format are judged by their
 * pixels' alpha, while other formats count as solid, so their hits are decided by geometry alone.
 * The store-to-store test falls back on the rectangle test when just one side has alpha.
 */
#include "render/bitmaps/pixelops/HitTests.h"

#include "render/bitmaps/pixelops/StoreRectLock.h"
#include "render/raster/primitives/PixelOps.h"

#include <algorithm>

namespace render {

namespace {

bool transparent(const LockablePixelStore& store) { return store.format() == kStoreArgb; }

// [position, position + size) in 64 bits, as an SRECT clamped to int32.
SRECT placed(const LockablePixelStore& store, SPOINT position)
{
    auto clamp = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    return SRECT { position.x, clamp(int64_t(position.x) + store.width()), position.y,
                   clamp(int64_t(position.y) + store.height()) };
}

// Callers pass a rectangle already cut to placed(store, position), so the differences stay within
// the store's size.
SRECT relative(const SRECT& r, SPOINT position)
{
    return SRECT { r.xmin - position.x, r.xmax - position.x, r.ymin - position.y, r.ymax - position.y };
}

} // namespace

bool hitTestPoint(LockablePixelStore& store, uint32_t threshold, SPOINT position, SPOINT point)
{
    if (!store.isValid())
        return false;
    const int64_t x = int64_t(point.x) - position.x;
    const int64_t y = int64_t(point.y) - position.y;
    // The far edges pass here: a solid store 100 wide at x = 10 is hit by a point at 110. A store
    // with alpha has no pixel there and is turned away below.
    if (x < 0 || y < 0 || x > store.width() || y > store.height())
        return false;
    if (!transparent(store))
        return true;
    if (x >= store.width() || y >= store.height())
        return false;
    const SRECT one { int32_t(x), int32_t(x) + 1, int32_t(y), int32_t(y) + 1 };
    StoreRectLock lock(store, one);
    // Whole words are compared with alpha in the top byte, so colour bits matter only when alpha
    // equals the threshold. At threshold 0x80, 0x80000001 hits and 0x80000000 does not.
    return lock.ok() && unpremultiplyPixel(*lock.pixel(0, 0)) > (threshold << 24);
}

bool hitTestRect(LockablePixelStore& store, uint32_t threshold, SPOINT position, const SRECT& rect)
{
    if (!store.isValid() || rect.isEmpty())
        return false;
    SRECT r;
    SRECT::intersect(r, placed(store, position), rect);
    if (r.isEmpty() || r.xmax <= r.xmin || r.ymax <= r.ymin)
        return false;
    if (!transparent(store))
        return true;
    const SRECT local = relative(r, position);
    StoreRectLock lock(store, local);
    if (!lock.ok())
        return false;
    // The limit's low 24 bits are zero, so word >= limit means alpha >= threshold, whatever the
    // colour. Premultiplying leaves alpha as it is, so the stored word serves directly. Threshold
    // 0 accepts every pixel.
    const uint32_t limit = threshold << 24;
    for (int32_t y = 0; y < local.ymax - local.ymin; ++y)
        for (int32_t x = 0; x < local.xmax - local.xmin; ++x)
            if (*lock.pixel(uint32_t(x), uint32_t(y)) >= limit)
                return true;
    return false;
}

bool hitTestStores(LockablePixelStore& a, uint32_t thresholdA, SPOINT positionA, LockablePixelStore& b,
                   uint32_t thresholdB, SPOINT positionB)
{
    if (!a.isValid() || !b.isValid())
        return false;
    const SRECT ra = placed(a, positionA), rb = placed(b, positionB);
    if (transparent(a) && transparent(b)) {
        SRECT overlap;
        SRECT::intersect(overlap, ra, rb);
        if (overlap.isEmpty())
            return false;
        const SRECT la = relative(overlap, positionA), lb = relative(overlap, positionB);
        StoreRectLock lockA(a, la);
        if (!lockA.ok())
            return false;
        StoreRectLock lockB(b, lb);
        if (!lockB.ok())
            return false;
        const uint32_t limitA = thresholdA << 24, limitB = thresholdB << 24;
        for (int32_t y = 0; y < overlap.ymax - overlap.ymin; ++y)
            for (int32_t x = 0; x < overlap.xmax - overlap.xmin; ++x)
                if (*lockA.pixel(uint32_t(x), uint32_t(y)) >= limitA && *lockB.pixel(uint32_t(x), uint32_t(y)) >= limitB)
                    return true;
        return false;
    }
    // The solid store acts as a plain rectangle, so only the other one's pixels are read.
    if (transparent(a))
        return hitTestRect(a, thresholdA, positionA, rb);
    if (transparent(b))
        return hitTestRect(b, thresholdB, positionB, ra);
    // Two solid stores also hit when their edges merely touch: x ranges 0..10 and 10..20 meet.
    return ra.xmin <= rb.xmax && rb.xmin <= ra.xmax && ra.ymin <= rb.ymax && rb.ymin <= ra.ymax;
}

// Null stands for equal stores as well as for differing sizes, a failed lock or a failed
// makeResult. Pixels that are equal are not written, so they keep what makeResult put there.
LockablePixelStore* compareStores(LockablePixelStore& a, LockablePixelStore& b,
                                  const std::function<LockablePixelStore*()>& makeResult)
{
    if (a.width() != b.width() || a.height() != b.height() || !a.isValid() || !b.isValid())
        return nullptr;
    const SRECT all { 0, a.width(), 0, a.height() };
    StoreRectLock lockA(a, all);
    if (!lockA.ok())
        return nullptr;
    StoreRectLock lockB(b, all);
    if (!lockB.ok())
        return nullptr;
    // Keeps the alpha byte of a solid store's words from counting as a difference.
    const uint32_t forceA = transparent(a) ? 0 : 0xff000000u, forceB = transparent(b) ? 0 : 0xff000000u;
    LockablePixelStore* result = nullptr;
    for (int32_t y = 0; y < a.height(); ++y)
        for (int32_t x = 0; x < a.width(); ++x) {
            const uint32_t wa = *lockA.pixel(uint32_t(x), uint32_t(y)) | forceA;
            const uint32_t wb = *lockB.pixel(uint32_t(x), uint32_t(y)) | forceB;
            if (wa == wb)
                continue;
            // The result is made at the first difference, so makeResult runs at most once.
            if (!result && !(result = makeResult()))
                return nullptr;
            const uint32_t pa = transparent(a) ? unpremultiplyPixel(wa) : wa;
            const uint32_t pb = transparent(b) ? unpremultiplyPixel(wb) : wb;
            uint32_t diff;
            // Channels are subtracted separately, modulo 256, and the alpha difference is dropped.
            // 0xff102030 against 0xff201030 gives 0xfff01000.
            if ((pa & 0xffffff) != (pb & 0xffffff)) {
                diff = 0xff000000u | (((pa >> 16) - (pb >> 16)) & 0xff) << 16 | (((pa >> 8) - (pb >> 8)) & 0xff) << 8
                       | ((pa - pb) & 0xff);
            } else {
                // Only alpha differs: white carries the difference as its alpha, so 0xff against
                // 0x80 gives 0x7fffffff.
                diff = (((pa >> 24) - (pb >> 24)) & 0xff) << 24 | 0xffffffu;
            }
            StoreRectLock out(*result, SRECT { x, x + 1, y, y + 1 });
            // Premultiplies diff: it is made opaque first, so that scaling by its own alpha leaves
            // that alpha in the top byte.
            if (out.ok())
                *out.pixel(0, 0) = scalePixelByAlpha(diff | 0xff000000u, diff >> 24);
        }
    return result;
}

} // namespace render
