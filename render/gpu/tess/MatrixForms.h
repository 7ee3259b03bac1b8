#pragma once
// The 16.16 fixed-point matrix form of the GPU code, made from the player's
// MATRIX in either of its forms (the float form is FloatMatrix).

#include "render/raster/primitives/Matrix.h"

#include <cstdint>

namespace render {

struct FixedMatrix {
    int32_t a = MATRIX::kOne, b = 0, c = 0, d = MATRIX::kOne;
    int32_t tx = 0, ty = 0;

    // A float matrix's scale and skew times 65536, truncated toward zero.
    static FixedMatrix fromMATRIX(const MATRIX& m);
};

} // namespace render
