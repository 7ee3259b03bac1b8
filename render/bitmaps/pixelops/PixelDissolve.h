#pragma once
// Copies or fills the pixels of a rectangle in the fixed order of a Galois
// shift register over the rectangle's bit width and height, so that each
// call continues where the returned seed left off.

#include "render/raster/primitives/SPoint.h"
#include "render/raster/primitives/SRect.h"

#include <cstdint>

namespace render {

class LockablePixelStore;

// The feedback mask that runs an n-bit register (n = 0..32) through all
// 2^n - 1 non-zero values; 0 for n below 2.
uint32_t dissolveMask(int32_t bits);

// Does pixel (0, 0) of the clipped rectangle and then 'numPixels' more:
// with source and destination the same store each becomes 'fillColor'
// (premultiplied), otherwise the source pixel. Returns the register state
// to continue with; the seed unchanged when nothing could be done. A
// request for more pixels than one period reaches stops after the period.
int32_t pixelDissolve(LockablePixelStore& source, const SRECT& sourceRect, LockablePixelStore& destination,
                      SPOINT destinationPoint, int32_t seed, int32_t numPixels, uint32_t fillColor);

} // namespace render
