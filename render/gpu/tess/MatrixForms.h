#pragma once
// The two matrix forms the GPU code works in: 16.16 fixed point and plain
// floats, made from the player's MATRIX in either of its forms.

#include "render/raster/primitives/Matrix.h"

#include <array>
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
    // The matrix taking p[i] to q[i] for three points; false (and the
    // identity) when the p are in one line.
    static bool fromThreePoints(const float (&p)[6], const float (&q)[6], FloatMatrix& out);
    // Scales and moves 'source' (min x, min y, max x, max y) onto 'target',
    // the min x and max y corners onto each other; false (and the
    // identity) when either is empty.
    static bool rectToRect(const float (&source)[4], const float (&target)[4], FloatMatrix& out);

    void apply(float x, float y, float& outX, float& outY) const
    {
        outX = a * x + c * y + tx;
        outY = b * x + d * y + ty;
    }
    bool isIdentity() const { return *this == FloatMatrix {}; }
    // Column-major 4 x 4: a, b, 0, 0 / c, d, 0, 0 / 0, 0, 1, 0 / tx, ty, 0, 1.
    std::array<float, 16> columnMajor() const { return {a, b, 0, 0, c, d, 0, 0, 0, 0, 1, 0, tx, ty, 0, 1}; }

    bool operator==(const FloatMatrix&) const = default;
};

} // namespace render
