#pragma once
// Operations on the pixels of one store: fill, colour transform and
// scroll. Each locks the store for its duration; none allocates a store.

#include "render/raster/primitives/SRect.h"

#include <cstdint>

namespace render {

class BandWorkers;
class LockablePixelStore;
struct ColorTransform;

// Fills the part of 'rect' inside the store with 'colour' (stored as it
// is). A store with a drawing interface fills itself; of the others only
// 32-bit stores are filled: a 555 store is left unchanged.
void fillRect(LockablePixelStore& store, const SRECT& rect, uint32_t colour);

// Applies 'transform' to 'rect' of a CPU store, in bands on 'workers'
// (null: on the calling thread). Kind 0 does nothing.
void applyColorTransform(LockablePixelStore& store, const SRECT& rect, const ColorTransform& transform,
                         BandWorkers* workers = nullptr);
// One band of applyColorTransform; the store is locked by the caller.
void applyColorTransformBand(LockablePixelStore& store, const SRECT& band, const ColorTransform& transform);

// Moves the top-left width x height area of the store by (dx, dy). The
// strips the move exposes keep their old pixels: the caller invalidates
// them. The area is limited to the store. A store with a drawing interface
// is asked to scroll itself first.
void scrollPixels(LockablePixelStore& store, int32_t dx, int32_t dy, int32_t height, int32_t width);

} // namespace render
