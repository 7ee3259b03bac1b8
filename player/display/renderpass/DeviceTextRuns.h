#pragma once
// Device-font glyph runs a frame draws itself: the gpu frame keeps each
// run's coverage as a texture and draws the run from it again while the
// run is unchanged. A run is rendered into coverage bytes only when its
// texture is missing.

#include "render/raster/primitives/SRect.h"

#include <cstdint>
#include <functional>
#include <string>

namespace coreplayer {

struct DeviceTextRun {
    // The face, size and whatever else changes the run's pixels besides
    // its glyphs.
    std::string font;
    const uint32_t* glyphs = nullptr;
    int32_t count = 0;
    int32_t advance = 0;                // pixels from the origin to the pen after the run
    int32_t ascent = 0, descent = 0;    // pixels over and under the baseline
};

class DeviceTextRuns {
public:
    // Renders the run into 'coverage' (width x height bytes, rows top to
    // bottom, cleared to 0) with its origin at (x, y) of that rectangle.
    using Render = std::function<bool(uint8_t* coverage, int32_t width, int32_t height, int32_t x, int32_t y)>;

    virtual ~DeviceTextRuns() = default;
    // Draws the run with its origin at (x, y) (store pixels) in 'argb'
    // (not premultiplied), cut to 'clip'; false when it was not drawn and
    // the caller must draw it.
    virtual bool drawRun(const DeviceTextRun& run, int32_t x, int32_t y, uint32_t argb, const render::SRECT& clip,
        const Render& render) = 0;
};

} // namespace coreplayer
