#pragma once
// Copy-style operations that compute each destination pixel from one
// source pixel: threshold, palette map, merge and channel copy. The
// rectangle and point are clipped against both stores; rows run top to
// bottom and pixels left to right, so an overlap within one store reads
// pixels already written. Both stores must be 32-bit (format 1 or 2),
// otherwise nothing changes.

#include "render/raster/primitives/SPoint.h"
#include "render/raster/primitives/SRect.h"

#include <cstdint>

namespace render {

class LockablePixelStore;

// Operation codes of threshold: <, >, ==, !=, <=, >=.
enum ThresholdOperation : int32_t { kLess = 0, kGreater, kEqual, kNotEqual, kLessOrEqual, kGreaterOrEqual };

// Stored words compared unsigned under 'mask'; a passing pixel becomes
// 'colour' (stored form), a failing one the source word with copySource.
// The number of passing pixels.
uint32_t threshold(LockablePixelStore& source, LockablePixelStore& destination, const SRECT& sourceRect,
                   SPOINT destinationPoint, uint32_t thresholdValue, uint32_t colour, uint32_t mask, int32_t operation,
                   bool copySource);

// Each table (256 entries, null: the channel is kept) maps one channel of
// the straight source pixel; the four results are added.
void paletteMap(LockablePixelStore& source, LockablePixelStore& destination, const SRECT& sourceRect,
                SPOINT destinationPoint, const uint32_t* red, const uint32_t* green, const uint32_t* blue,
                const uint32_t* alpha);

// Each channel becomes (D * (256 - m) + S * m) >> 8 of the straight pixels,
// the multipliers unclamped; alpha only in a transparent destination.
void merge(LockablePixelStore& destination, LockablePixelStore& source, const SRECT& sourceRect,
           SPOINT destinationPoint, uint32_t redMultiplier, uint32_t greenMultiplier, uint32_t blueMultiplier,
           uint32_t alphaMultiplier);

// Channels by bits: 1 red, 2 green, 4 blue, 8 alpha.
void copyChannel(LockablePixelStore& destination, LockablePixelStore& source, const SRECT& sourceRect,
                 SPOINT destinationPoint, uint32_t sourceChannel, uint32_t destinationChannel);

} // namespace render
