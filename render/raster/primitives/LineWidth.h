#pragma once
// A line width taken to device units by a matrix.

#include "render/raster/primitives/Matrix.h"

#include <cstdint>

namespace render {

// The stroke width n under m: the image of (n, n) without translation, its
// length over sqrt 2, worked in doubles and rounded to nearest (at least 1
// when n > 0). MATRIX::transformLength truncates the length of the rounded
// image before scaling, so it loses up to a unit: a 3-pixel stroke at 4
// sub-samples came out 11 wide, not 12.
int32_t lineWidth(const MATRIX& m, int32_t n);

} // namespace render
