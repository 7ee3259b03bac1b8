#pragma once
// A matrix record in single precision throughout, translation included, and
// a rectangle of float coordinates. Every step is a float operation in the
// written order (the build keeps the compiler from fusing them).

#include "render/raster/primitives/Matrix.h"
#include "render/raster/primitives/SRect.h"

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
