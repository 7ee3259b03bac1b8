#pragma once
// Copies between pixel stores: clipping of the rectangles, optional alpha
// mask, format conversion through the row procedures, and bands on the
// background workers for copies of more than 65536 pixels. The copy locks
// the stores it touches for its duration.

#include "render/raster/primitives/SPoint.h"
#include "render/raster/primitives/SRect.h"

#include <cstdint>

namespace render {

class BandWorkers;
class LockablePixelStore;
struct PixelSource;

// Copies larger than this many destination pixels may run in bands.
inline constexpr int64_t kBandedCopyPixels = 65536;

// Clips a copy of 'sourceRect' to 'destinationPoint' against both sizes
// (sums saturate at the int32 limits); true when non-empty rectangles of
// equal size result.
bool clipBlitRects(int32_t sourceWidth, int32_t sourceHeight, int32_t destinationWidth, int32_t destinationHeight,
                   const SRECT& sourceRect, SPOINT destinationPoint, SRECT& outSource, SRECT& outDestination);

// Narrows both source rectangles to their common part, moving each partner
// by the same amounts; true when all four are non-empty.
bool alignBlitRects(SRECT& sourceA, SRECT& destinationA, SRECT& sourceB, SRECT& maskB);

// Clips a to 0..width x 0..height and b, moved by the same side changes,
// to the store, moving a back by what b lost; true when both are non-empty
// and of equal size (a and b then hold them).
bool clipRectPair(int32_t width, int32_t height, const LockablePixelStore& store, SRECT& a, SRECT& b);

// Copies sourceRect of 'source' to destinationPoint. With 'mask' and a
// mask point, each source pixel is first multiplied by the alpha of the
// mask pixel under it. replace 1 copies premultiplied pixels as they are
// between format-2 stores; 0 composites them over the destination.
// 'outRect' receives the destination rectangle written (untouched when
// nothing is). 'workers' may be null.
void blitPixelStores(PixelSource& source, LockablePixelStore& destination, const SRECT& sourceRect,
                     SPOINT destinationPoint, LockablePixelStore* mask, const SPOINT* maskPoint, bool replace,
                     SRECT* outRect, BandWorkers* workers = nullptr);

// The same for a plain store-to-store copy with replace 1, the filters' use.
void copyPixels(LockablePixelStore& source, const SRECT& sourceRect, LockablePixelStore& destination,
                SPOINT destinationPoint, BandWorkers* workers = nullptr);

} // namespace render
