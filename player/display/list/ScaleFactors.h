#pragma once
// The display scale factors of a window's display list: the content scale
// (device pixels per stage pixel), the browser zoom, and their product.

#include <cstdint>

namespace coreplayer {

struct ScaleFactors {
    static constexpr int kContents = 0;
    static constexpr int kBrowserZoom = 1;
    static constexpr int kEffective = 2;

    float values[3] = {1.0f, 1.0f, 1.0f};

    void reset() { values[0] = values[1] = values[2] = 1.0f; }
    // False for an index other than 0 or 1, a value not above 0 (NaN
    // included) or the value already held; else stores it and the product.
    bool set(int index, float value)
    {
        if (index != kContents && index != kBrowserZoom)
            return false;
        if (!(value > 0.0f) || value == values[index])
            return false;
        values[index] = value;
        values[kEffective] = values[kContents] * values[kBrowserZoom];
        return true;
    }
    float get(int index) const { return index >= 0 && index <= kEffective ? values[index] : 0.0f; }
};

} // namespace coreplayer
