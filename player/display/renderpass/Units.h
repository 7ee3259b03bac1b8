#pragma once
// The three units of display geometry, as distinct types: twips (1/20
// pixel; node, parent and stage space), device sub-samples (after the
// display list's stage matrix: pixels times the anti-alias factor) and
// pixels. A rectangle changes unit only through the functions here, so a
// twip rectangle cannot be handed where sub-samples are meant.

#include "render/raster/primitives/Matrix.h"
#include "render/raster/primitives/SPoint.h"
#include "render/raster/primitives/SRect.h"

#include <cstdint>

namespace coreplayer {

enum class Unit { Twips, Subsamples, Pixels };

template <Unit U>
struct UnitRect {
    render::SRECT r;

    UnitRect() = default;
    explicit UnitRect(const render::SRECT& rect) : r(rect) { }
    friend bool operator==(const UnitRect&, const UnitRect&) = default;
    bool isEmpty() const { return r.isEmpty(); }
    static UnitRect empty() { return UnitRect(); }
    void unite(const UnitRect& other) { render::SRECT::unionRect(r, r, other.r); }
    void inflate(int32_t n) { render::SRECT::inflate(r, n); }
};

template <Unit U>
struct UnitPoint {
    render::SPOINT p;

    UnitPoint() = default;
    explicit UnitPoint(const render::SPOINT& point) : p(point) { }
    UnitPoint(int32_t x, int32_t y) : p { x, y } { }
    friend bool operator==(const UnitPoint&, const UnitPoint&) = default;
};

using TwipsRect = UnitRect<Unit::Twips>;
using SubsampleRect = UnitRect<Unit::Subsamples>;
using PixelsRect = UnitRect<Unit::Pixels>;
using TwipsPoint = UnitPoint<Unit::Twips>;
using SubsamplePoint = UnitPoint<Unit::Subsamples>;

constexpr int32_t kTwipsPerPixel = 20;

// Twips mapped by a matrix that ends in device space (a node's chain
// concatenated with the stage matrix).
inline SubsampleRect toSubsamples(const render::MATRIX& toDevice, const TwipsRect& rect)
{
    SubsampleRect out;
    render::MATRIX::transformRect(toDevice, rect.r, out.r);
    return out;
}

// Sub-samples to pixels by the anti-alias factor (1, 2, 4, 8 or 16).
inline PixelsRect toPixels(const SubsampleRect& rect, int32_t antialias)
{
    PixelsRect out(rect.r);
    if (!out.isEmpty() && antialias != 1)
        render::SRECT::divideBySubsamples(out.r, antialias);
    return out;
}

inline SubsampleRect toSubsamples(const PixelsRect& rect, int32_t antialias)
{
    SubsampleRect out(rect.r);
    if (!out.isEmpty())
        render::SRECT::scale(out.r, antialias);
    return out;
}

} // namespace coreplayer
