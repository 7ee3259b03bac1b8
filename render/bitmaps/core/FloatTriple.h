#pragma once
// The content-scale vector: horizontal scale, vertical scale and their
// product (kept by set).

#include "render/bitmaps/core/PixelRect.h"

namespace render {

struct FloatTriple {
    float v[3] = { 1.0f, 1.0f, 1.0f };

    void set(float sx, float sy)
    {
        v[0] = sx;
        v[1] = sy;
        v[2] = sx * sy;
    }
    void reset() { v[0] = v[1] = v[2] = 1.0f; }
    // Scale 0 or 1 becomes 'value' when that is finite, positive and new
    // (the product follows); false when nothing changed.
    bool setFactor(int index, float value);
    // n times (divided by) the product, rounded to the nearest integer.
    int32_t scale(int32_t n) const;
    int32_t unscale(int32_t n) const;
    PixelRect unscaleRect(const PixelRect& rect) const;
    void copyFrom(const FloatTriple& other) { *this = other; }
    // Only the two scales count: the product follows from them.
    bool differs(const FloatTriple& other) const { return v[0] != other.v[0] || v[1] != other.v[1]; }
};

} // namespace render
