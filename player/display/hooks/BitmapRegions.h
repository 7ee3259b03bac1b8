#pragma once
// Where a bitmap's operations tell a profiling tool what they touched: the
// size of a new bitmap and the rectangle a copy or a draw wrote, with the
// bitmap's number. Set on the display tree only once the movie asked for
// detailed metrics. The player's telemetry implements it.

#include "render/raster/primitives/SRect.h"

#include <cstdint>
#include <optional>

namespace coreplayer {

class BitmapRegions {
public:
    virtual ~BitmapRegions() = default;
    // The time an operation starts, on the reporter's clock.
    virtual uint64_t now() = 0;
    // A number for a bitmap, from 1.
    virtual uint32_t nextBitmapId() = 0;
    // 'pixels' of bitmap 'id' under 'label': a value, or with 'start' a span
    // from it to now.
    virtual void bitmapRegion(const char* label, const render::SRECT& pixels, uint32_t id,
        std::optional<uint64_t> start) = 0;
};

} // namespace coreplayer
