#pragma once
// Runs a filter kernel over a region in horizontal bands: on the host's
// background workers (job type 2) when multi-core rendering is on and the
// destination rectangle holds more than 'minPixels' pixels, else at once on
// the calling thread. Every rectangle of the band (source, destination,
// aux) is cut at the same rows, so each band's kernel sees the part of the
// whole call that its rows cover. The caller locks the stores first.

#include "render/bitmaps/filters/FilterEffect.h"

#include <memory>

namespace render {

// True when every band's renderPixels answered true.
bool renderFilterBands(FilterHost& host, FilterEffect& effect, const FilterBand& whole,
                       int64_t minPixels = kBandedFilterPixels);

// Rows [top, bottom) of r, counted from r.ymin.
SRECT filterRows(const SRECT& r, int32_t top, int32_t bottom);

// Locks the whole source for reading and the destination over its
// rectangle; false (nothing left locked) when either refuses.
bool lockFilterStores(LockablePixelStore& source, LockablePixelStore& destination, const SRECT& destinationRect);

// For a kernel that writes the store it reads: a temporary surface of the
// source's size and format holding the source's pixels of 'area' in their
// place (nothing copied when 'area' is empty); null when the host has none.
std::unique_ptr<LockablePixelStore> copyForReading(FilterHost& host, LockablePixelStore& source, const SRECT& area);

} // namespace render
