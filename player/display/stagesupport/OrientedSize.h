#pragma once
// The full-screen size a view of w x h stage pixels answers under the
// aspect ratio content last asked for: 0 the view as it is, 1 portrait
// (the longer side is the height), 2 landscape (the longer side is the
// width); none for any other setting.

#include <algorithm>
#include <cstdint>
#include <optional>

namespace coreplayer {

inline std::optional<int32_t> orientedSide(int32_t aspect, int32_t w, int32_t h, bool width)
{
    switch (aspect) {
    case 0: return width ? w : h;
    case 1: return width ? std::min(w, h) : std::max(w, h);
    case 2: return width ? std::max(w, h) : std::min(w, h);
    default: return std::nullopt;
    }
}

} // namespace coreplayer
