#pragma once
// A colour in zero-filled memory, as owners place them (its layer order
// starts at 0), for the walk's tests.

#include "render/raster/color/RColor.h"

#include <cstddef>

namespace coreplayer::testing {

struct ZeroedColour {
    ZeroedColour() : source(render::RColor::create(memory, false)) { }
    ~ZeroedColour() { source->~RColor(); }
    ZeroedColour(const ZeroedColour&) = delete;
    ZeroedColour& operator=(const ZeroedColour&) = delete;

    alignas(render::RColor) std::byte memory[sizeof(render::RColor)] {};
    render::RColor* source;
};

} // namespace coreplayer::testing
