/*
 * Clips a copy against the source, the destination and an optional mask, locks the stores and
 * converts row by row with a procedure chosen from the two formats. blitPixelStores drives this:
 * it first settles rectangles of equal size, then has runInBands call blitBand on ranges of rows.
 * A source on the GPU is first read into a temporary CPU store, which goes through blitPixelStores
 * again as the new source. Only stores are locked here; a bitmap source must arrive with its bits
 * already locked, as PixelSource::fromBitmap leaves them.
 */
#include "render/bitmaps/pixelops/StoreBlit.h"

#include "base/vmpi/VMPIAlloc.h"
#include "render/bitmaps/bands/BandWorkers.h"
#include "render/bitmaps/core/GpuCompositing.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "render/bitmaps/pixelops/PixelAddress.h"
#include "render/bitmaps/pixelops/PixelRowProcs.h"
#include "render/bitmaps/pixelops/PixelSource.h"

#include <algorithm>
#include <climits>

namespace render {

namespace {

int32_t saturatingAdd(int32_t a, int32_t b)
{
    // Summed in 64 bits, so INT32_MAX + 1 gives INT32_MAX instead of wrapping.
    int64_t s = int64_t(a) + b;
    return int32_t(std::clamp<int64_t>(s, INT32_MIN, INT32_MAX));
}

int32_t widthOf(const SRECT& r) { return r.xmax - r.xmin; }
int32_t heightOf(const SRECT& r) { return r.ymax - r.ymin; }
// Tests the order of the sides as well as isEmpty, so an inverted rectangle counts as having no
// area.
bool hasArea(const SRECT& r) { return !r.isEmpty() && r.xmin < r.xmax && r.ymin < r.ymax; }

// Clips r to 0..w x 0..h; false when nothing remains.
bool clipTo(SRECT& r, int32_t w, int32_t h)
{
    // A rectangle wholly outside comes out inverted: columns 120..150 in a width of 100 become
    // 120..100, which the test below rejects.
    r = { std::max(r.xmin, 0), std::min(r.xmax, w), std::max(r.ymin, 0), std::min(r.ymax, h) };
    return r.xmin < r.xmax && r.ymin < r.ymax;
}

// Moves each side of 'partner' by what the same side of r moved from 'before'.
void followSides(SRECT& partner, const SRECT& before, const SRECT& r)
{
    // Keeps the pixels paired: when r goes from 0..50 to 10..50, a partner at 200..250 becomes
    // 210..250.
    partner.xmin = saturatingAdd(partner.xmin, r.xmin - before.xmin);
    partner.xmax = saturatingAdd(partner.xmax, r.xmax - before.xmax);
    partner.ymin = saturatingAdd(partner.ymin, r.ymin - before.ymin);
    partner.ymax = saturatingAdd(partner.ymax, r.ymax - before.ymax);
}

// top and bottom count from the rectangle's own first row, so one pair of values picks matching
// rows in the source, destination and mask.
SRECT bandOf(const SRECT& r, int32_t top, int32_t bottom) { return { r.xmin, r.xmax, r.ymin + top, r.ymin + bottom }; }

// The state shared by the bands of one copy. The three rectangles have equal size, and blitBand
// reads maskRect only when mask is set. The bands only read it, and it must outlive them.
struct CopyBand {
    PixelSource* source;
    LockablePixelStore* destination;
    LockablePixelStore* mask;
    SRECT sourceRect;
    SRECT destinationRect;
    SRECT maskRect;
    bool replace;
};

// One band of a copy: rows [top, bottom) of the three rectangles.
void blitBand(const CopyBand& copy, int32_t top, int32_t bottom)
{
    SRECT dstRect = bandOf(copy.destinationRect, top, bottom);
    SRECT srcRect = bandOf(copy.sourceRect, top, bottom);
    int32_t width = widthOf(dstRect);
    int32_t rows = heightOf(dstRect);
    int32_t dstFormat = copy.destination->format();
    // With a mask, the procedure reads the scratch row, which holds premultiplied 32-bit pixels
    // whatever the source's format, hence index 2.
    int32_t srcIndex = copy.mask ? 2 : copy.source->format;
    // replace changes the choice only for premultiplied pixels onto a format-2 store; other pairs
    // take the table's procedure either way.
    PixelRowProc proc = copy.replace && dstFormat == 2 && srcIndex == 2 ? copyRow32 : pixelRowProc(dstFormat, srcIndex);
    // A destination on the GPU hands out the locked rectangle as CPU pixels.
    if (!proc || width <= 0 || rows <= 0)
        return;
    if (copy.source->store ? !isCpuStore(*copy.source->store) : !copy.source->bitmap->hasBits())
        return;

    int32_t dstStride, srcStride, maskStride = 0;
    uint8_t* dst = pixelAddress(*copy.destination, dstRect, &dstStride);
    const uint8_t* src = copy.source->store ? pixelAddress(*copy.source->store, srcRect, &srcStride)
                                            : pixelAddressInBits(*copy.source->bitmap, srcRect, &srcStride);
    const uint8_t* maskRow = nullptr;
    if (copy.mask)
        maskRow = pixelAddress(*copy.mask, bandOf(copy.maskRect, top, bottom), &maskStride);
    if (!dst || !src || (copy.mask && !maskRow))
        return;

    // The dither depends on destination coordinates, so each band passes its real row: with the
    // rectangle at row 10 and top 30, y starts at 40 and the pattern continues from the band
    // above.
    RowProcArgs args { dst, src, width, dstRect.ymin, dstRect.xmin };
    if (!copy.mask) {
        for (int32_t row = 0; row < rows; ++row) {
            proc(args);
            args.dst += dstStride;
            args.src += srcStride;
            ++args.y;
        }
        return;
    }

    // Masked rows take three steps: convert to premultiplied 32-bit in the scratch row, scale by
    // the mask's alpha, then write to the destination. The source pixels stay unchanged. The
    // scratch row belongs to this call, so bands running at the same time do not share it.
    PixelRowProc toPremultiplied = copy.source->format == 2 ? copyRow32 : copy.source->format == 1 ? copyRowOpaque : expandRow555;
    auto* scratch = static_cast<uint32_t*>(VMPI_alloc(size_t(width + 1) * 4));
    const uint8_t* srcRow = src;
    for (int32_t row = 0; row < rows; ++row) {
        toPremultiplied({ reinterpret_cast<uint8_t*>(scratch), srcRow, width, args.y, args.x });
        multiplyRowByMaskAlpha(scratch, reinterpret_cast<const uint32_t*>(maskRow), width);
        // From here args.src stays on the scratch row; srcRow walks the source in its place.
        args.src = reinterpret_cast<const uint8_t*>(scratch);
        proc(args);
        args.dst += dstStride;
        srcRow += srcStride;
        maskRow += maskStride;
        ++args.y;
    }
    VMPI_free(scratch);
}

} // namespace

namespace {

// Reads only the clipped part of the source, then blits again from the temporary store, whose
// rectangle starts at 0, 0. The destination and mask keep their clipped corners. A failed lock or
// read returns before the destination is written. The rows are counted from the bottom for the
// read: in a source 100 high, rows 10..30 are requested from row 100 - 30 = 70.
void copyFromGpuSource(PixelSource& source, const SRECT& sourceRect, LockablePixelStore& destination,
                       const SRECT& destinationRect, LockablePixelStore* mask, const SRECT& maskRect, bool replace,
                       BandWorkers* workers)
{
    const int32_t width = widthOf(sourceRect);
    const int32_t rows = heightOf(sourceRect);
    CpuPixelStore copy(destination.globalsLock(), width, rows, kStoreArgb);
    if (!copy.lock(nullptr, 0))
        return;
    // The store counts its rows from the bottom.
    const bool read = source.store->gpuCompositing()->readPixels(copy.getPixels(), copy.getRowBytes(), sourceRect.xmin,
                                                                source.height - sourceRect.ymax, width, rows);
    // The nested blit locks this store itself, so the lock taken for the read ends first.
    copy.unlock(false);
    if (!read)
        return;
    PixelSource from = PixelSource::fromStore(copy);
    const SPOINT maskPoint { maskRect.xmin, maskRect.ymin };
    blitPixelStores(from, destination, { 0, width, 0, rows }, { destinationRect.xmin, destinationRect.ymin }, mask,
                    mask ? &maskPoint : nullptr, replace, nullptr, workers);
}

} // namespace

// Example for one axis: source width 100, destination width 50, source columns -10..60 copied to
// column 0. The destination starts as 0..70. Clipping the source to 0..60 moves it to 10..70;
// clipping that to 10..50 moves the source to 0..40, and both are 40 wide.
bool clipBlitRects(int32_t sourceWidth, int32_t sourceHeight, int32_t destinationWidth, int32_t destinationHeight,
                   const SRECT& sourceRect, SPOINT destinationPoint, SRECT& outSource, SRECT& outDestination)
{
    // A reversed rectangle becomes an empty one here, which clipTo then rejects.
    SRECT src { sourceRect.xmin, std::max(sourceRect.xmin, sourceRect.xmax), sourceRect.ymin,
                std::max(sourceRect.ymin, sourceRect.ymax) };
    // The destination end follows from the source's size.
    SRECT dst { destinationPoint.x, saturatingAdd(destinationPoint.x, saturatingAdd(src.xmax, -src.xmin)),
                destinationPoint.y, saturatingAdd(destinationPoint.y, saturatingAdd(src.ymax, -src.ymin)) };
    // Clip the source; the destination sides move with it.
    SRECT before = src;
    if (!clipTo(src, sourceWidth, sourceHeight))
        return false;
    followSides(dst, before, src);
    // Clip the destination; the source sides move back with it.
    before = dst;
    if (!clipTo(dst, destinationWidth, destinationHeight))
        return false;
    followSides(src, before, dst);
    // Equal sizes.
    if (widthOf(src) != widthOf(dst) || heightOf(src) != heightOf(dst) || !hasArea(src))
        return false;
    // The outputs are written only on success; after false they hold what they held before.
    outSource = src;
    outDestination = dst;
    return true;
}

// Both sources are clips of the same requested rectangle, one against the destination and one
// against the mask. Say sourceA 0..40 goes to 10..50 and sourceB 5..60 to mask columns 0..55: the
// common part 5..40 gives destination 15..50 and mask 0..35, so each pixel keeps its own mask
// pixel.
bool alignBlitRects(SRECT& sourceA, SRECT& destinationA, SRECT& sourceB, SRECT& maskB)
{
    SRECT common;
    SRECT::intersect(common, sourceA, sourceB);
    if (!hasArea(common))
        return false;
    // The partners must move before the sources are overwritten, because the old sides are needed
    // for the differences.
    followSides(destinationA, sourceA, common);
    followSides(maskB, sourceB, common);
    sourceA = common;
    sourceB = common;
    return hasArea(destinationA) && hasArea(maskB);
}

// Works in place: a and b may already be changed when the result is false, so use them only after
// true.
bool clipRectPair(int32_t width, int32_t height, const LockablePixelStore& store, SRECT& a, SRECT& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    SRECT before = a;
    if (!clipTo(a, width, height))
        return false;
    SRECT::remapSides(b, before, a);
    before = b;
    if (!clipTo(b, store.width(), store.height()))
        return false;
    followSides(a, before, b);
    return hasArea(a) && widthOf(a) == widthOf(b) && heightOf(a) == heightOf(b);
}

void blitPixelStores(PixelSource& source, LockablePixelStore& destination, const SRECT& sourceRect,
                     SPOINT destinationPoint, LockablePixelStore* mask, const SPOINT* maskPoint, bool replace,
                     SRECT* outRect, BandWorkers* workers)
{
    // A GPU-backed destination created with flag 0x4000 always replaces.
    if (destination.gpuCompositing() && (destination.flags() & 0x4000))
        replace = true;
    // An empty source rectangle does nothing.
    if (sourceRect.isEmpty() || sourceRect.xmin >= sourceRect.xmax || sourceRect.ymin >= sourceRect.ymax
        || (!source.store && !source.bitmap))
        return;
    // Clip against the source, the destination and the mask.
    SRECT srcRect, dstRect, maskRect;
    if (!clipBlitRects(source.width, source.height, destination.width(), destination.height(), sourceRect,
                       destinationPoint, srcRect, dstRect))
        return;
    // The mask must be a CPU store of 32-bit pixels.
    LockablePixelStore* usedMask =
        mask && maskPoint && isCpuStore(*mask) && bytesPerStorePixel(mask->format()) == 4 ? mask : nullptr;
    // A mask that fails the tests above is left out, and the copy runs unmasked. A usable one can
    // only shrink the rectangles.
    if (usedMask) {
        SRECT maskSource;
        if (!clipBlitRects(source.width, source.height, usedMask->width(), usedMask->height(), sourceRect,
                           *maskPoint, maskSource, maskRect)
            || !alignBlitRects(srcRect, dstRect, maskSource, maskRect))
            return;
    }
    if (outRect)
        *outRect = dstRect;
    // A source on the GPU is read into CPU memory first and copied from there.
    if (source.store && source.store->gpuCompositing()) {
        copyFromGpuSource(source, srcRect, destination, dstRect, usedMask, maskRect, replace, workers);
        return;
    }
    // Lock source, destination and mask; a refusal unlocks what was locked.
    PixelRect srcLock = toPixelRect(srcRect), dstLock = toPixelRect(dstRect), maskLock = toPixelRect(maskRect);
    if (source.store && !source.store->lock(&srcLock, 0))
        return;
    if (!destination.lock(&dstLock, 0)) {
        if (source.store)
            source.store->unlock(false);
        return;
    }
    if (usedMask && !usedMask->lock(&maskLock, 0)) {
        destination.unlock(false);
        if (source.store)
            source.store->unlock(false);
        return;
    }
    // Bands for large copies.
    CopyBand copy { &source, &destination, usedMask, srcRect, dstRect, maskRect, replace };
    // Captures the local copy by reference, so the bands must be done before this function
    // returns.
    auto band = [&copy](int32_t top, int32_t bottom) { blitBand(copy, top, bottom); };
    int64_t pixels = int64_t(widthOf(dstRect)) * heightOf(dstRect);
    // 256 x 256 pixels is exactly the limit and passes null for the workers; 257 x 256 passes them
    // on. Rows start at 0 because bandOf adds the top of each rectangle.
    runInBands(pixels > kBandedCopyPixels ? workers : nullptr, BandJobType::Copy, true, 0, heightOf(dstRect), band);
    // The bands use raw addresses into the stores, so the unlocks come after runInBands.
    if (usedMask)
        usedMask->unlock(false);
    destination.unlock(false);
    if (source.store)
        source.store->unlock(false);
}

void copyPixels(LockablePixelStore& source, const SRECT& sourceRect, LockablePixelStore& destination,
                SPOINT destinationPoint, BandWorkers* workers)
{
    // With replace on, transparent pixels also overwrite the destination between format-2 stores.
    PixelSource from = PixelSource::fromStore(source);
    blitPixelStores(from, destination, sourceRect, destinationPoint, nullptr, nullptr, true, nullptr, workers);
}

} // namespace render
