#pragma once
// A matrix record in single precision throughout, translation included, and
// a rectangle of float coordinates. Every step is a float operation in the
// written order (the build keeps the compiler from fusing them).

#include "render/raster/primitives/Matrix.h"
#include "render/raster/primitives/SRect.h"

#include <array>

namespace render {

struct FloatMatrix {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    friend bool operator==(const FloatMatrix&, const FloatMatrix&) = default;

    // A fixed-form MATRIX's terms times 2^-16, a float-form one's copied; tx and ty as given.
    static FloatMatrix fromMatrix(const MATRIX& m);
    // 'first' applied, then 'second'. Without cross terms in either, only
    // the scales and translations are computed.
    static FloatMatrix concat(const FloatMatrix& first, const FloatMatrix& second);
    // Without cross terms, the reciprocal scales (a zero scale gives an
    // infinite one). Else false for a zero determinant, which leaves 'out'
    // the identity.
    static bool invert(const FloatMatrix& m, FloatMatrix& out);
    // The inverse where one is of use to a draw: a zero or non-finite
    // determinant (so a zero scale of an unskewed matrix too) gives the
    // identity, never an infinite scale.
    static FloatMatrix inverseOrIdentity(const FloatMatrix& m);
    // The matrix taking p[i] to q[i] for three points; false (and the
    // identity) when the p are in one line.
    static bool fromThreePoints(const float (&p)[6], const float (&q)[6], FloatMatrix& out);
    // Scales and moves 'source' (min x, min y, max x, max y) onto 'target',
    // the min x and max y corners onto each other; false (and the
    // identity) when either is empty.
    static bool rectToRect(const float (&source)[4], const float (&target)[4], FloatMatrix& out);

    float determinant() const { return a * d - b * c; }
    void apply(float x, float y, float& outX, float& outY) const
    {
        outX = a * x + c * y + tx;
        outY = b * x + d * y + ty;
    }
    bool isIdentity() const { return *this == FloatMatrix {}; }
    // Column-major 4 x 4: a, b, 0, 0 / c, d, 0, 0 / 0, 0, 1, 0 / tx, ty, 0, 1.
    std::array<float, 16> columnMajor() const { return {a, b, 0, 0, c, d, 0, 0, 0, 0, 1, 0, tx, ty, 0, 1}; }
};

struct FloatRect {
    static constexpr float kEmptyCoordinate = 134217728.0f;   // 2^27

    float xmin = kEmptyCoordinate, ymin = kEmptyCoordinate, xmax = kEmptyCoordinate, ymax = kEmptyCoordinate;

    bool isEmpty() const { return xmin == kEmptyCoordinate; }
    // An empty rectangle becomes the point; else the point widens it.
    void addPoint(float x, float y);
    // Each coordinate rounded to nearest (ties to even).
    SRECT toSRect() const;
};

} // namespace render
