#pragma once
// The two matrix forms the GPU code works in: 16.16 fixed point and plain
// floats, made from the player's MATRIX in either of its forms.

#include "render/raster/primitives/Matrix.h"

#include <cstdint>

namespace render {

struct FixedMatrix {
    int32_t a = MATRIX::kOne, b = 0, c = 0, d = MATRIX::kOne;
    int32_t tx = 0, ty = 0;

    // A float matrix's scale and skew times 65536, truncated toward zero.
    static FixedMatrix fromMATRIX(const MATRIX& m);
};

struct FloatMatrix {
    float a = 1, b = 0, c = 0, d = 1;
    float tx = 0, ty = 0;

    // A fixed matrix's scale and skew times 2^-16; translations unchanged.
    static FloatMatrix fromMATRIX(const MATRIX& m);
    // In place; a singular matrix (or a zero scale of an unskewed one)
    // becomes the identity.
    void invert();

    bool operator==(const FloatMatrix&) const = default;
};

} // namespace render
