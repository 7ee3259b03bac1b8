#pragma once
// Searches and fills of one store's regions: the scanline seed fill over
// 4-connected neighbours and the bounds of the pixels matching a colour.

#include "render/raster/primitives/SRect.h"

#include <cstdint>

namespace render {

class LockablePixelStore;

// Segments the fill keeps pending at most; a region needing more is left
// partly filled.
inline constexpr int32_t kFloodFillMaxPending = 15999;

// Fills the region of pixels equal (stored form) to the one at (x, y),
// inside 'bounds', with 'colour' (stored form; an opaque store forces its
// alpha). 'changed' grows to hold every written pixel. 1 when a pixel
// changed, else 0.
int32_t floodFill(LockablePixelStore& store, const SRECT& bounds, int32_t x, int32_t y, uint32_t colour,
                  SRECT& changed);

// The bounds, relative to rect's top-left, of the pixels of 'rect' whose
// (word & mask) equals 'colour' (findColor) or differs from it; (0, 0, 0, 0)
// when none does. 'rect' lies inside the store. 0 when the store cannot be
// read, else 1.
int32_t getColorBoundsRect(LockablePixelStore& store, const SRECT& rect, uint32_t mask, uint32_t colour, SRECT& out,
                           bool findColor);

} // namespace render
