#pragma once
// A cursor the movie registered by name (Mouse.registerCursor): its frames,
// each straight-alpha ARGB rows top to bottom with the hot spot in pixels of
// that frame, and the frame rate they are shown at.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace coreplayer {

// One frame as a view's client shows it.
struct CursorImage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t hotX = 0;
    int32_t hotY = 0;
    std::vector<uint32_t> pixels;
};

struct RegisteredCursor {
    // At least one.
    std::vector<CursorImage> frames;
    // Frames per second; 0 (or a rate that is not finite) keeps the first.
    double frameRate = 0;

    // The frame shown 'elapsedMs' after the cursor was chosen: one frame
    // more every 1/frameRate seconds, looping after the last.
    size_t frameAt(int64_t elapsedMs) const
    {
        if (frames.size() < 2 || !(frameRate > 0) || !std::isfinite(frameRate) || elapsedMs <= 0)
            return 0;
        const double steps = std::floor(double(elapsedMs) * frameRate / 1000);
        return size_t(std::fmod(steps, double(frames.size())));
    }
};

} // namespace coreplayer
