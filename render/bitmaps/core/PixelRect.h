#pragma once
// A rectangle of pixels, right and bottom edges exclusive.

#include <algorithm>
#include <cstdint>

namespace render {

struct PixelRect {
    int32_t x0, x1, y0, y1;

    bool isEmpty() const { return x0 >= x1 || y0 >= y1; }
    bool operator==(const PixelRect&) const = default;

    // The smallest rectangle holding both; an empty one adds nothing.
    static PixelRect unite(const PixelRect& a, const PixelRect& b)
    {
        if (a.isEmpty())
            return b;
        if (b.isEmpty())
            return a;
        return { std::min(a.x0, b.x0), std::max(a.x1, b.x1), std::min(a.y0, b.y0), std::max(a.y1, b.y1) };
    }
};

} // namespace render
