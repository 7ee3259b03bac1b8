#pragma once
// Hit tests of a store placed with its top-left at 'position', and the
// comparison of two stores. Thresholds are alpha values 0..255.

#include "render/raster/primitives/SPoint.h"
#include "render/raster/primitives/SRect.h"

#include <cstdint>
#include <functional>

namespace render {

class LockablePixelStore;

// The point within the placed store, edges included; a transparent store
// is hit where its straight word exceeds threshold << 24.
bool hitTestPoint(LockablePixelStore& store, uint32_t threshold, SPOINT position, SPOINT point);
// The placed store's rectangle within 'rect'; a transparent store is hit by
// a stored word of at least threshold << 24 there.
bool hitTestRect(LockablePixelStore& store, uint32_t threshold, SPOINT position, const SRECT& rect);
// Two placed stores: both transparent need one overlapping position that
// passes both thresholds; one transparent is hitTestRect against the
// other's rectangle; both opaque hit when the rectangles touch.
bool hitTestStores(LockablePixelStore& a, uint32_t thresholdA, SPOINT positionA, LockablePixelStore& b,
                   uint32_t thresholdB, SPOINT positionB);

// Writes the straight difference of each pair of unequal words (opaque
// words with alpha 0xff) into the store 'makeResult' gives at the first
// difference (a transparent store of the same size filled with 0), stored
// premultiplied. Null when the sizes differ, a store cannot be read, the
// result cannot be made or no pixel differs.
LockablePixelStore* compareStores(LockablePixelStore& a, LockablePixelStore& b,
                                  const std::function<LockablePixelStore*()>& makeResult);

} // namespace render
