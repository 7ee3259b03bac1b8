#pragma once
// A cursor the movie registered by name (Mouse.registerCursor): the pixels
// of its first frame, straight-alpha ARGB rows top to bottom, the hot spot
// in pixels of that frame, and the frame rate it was given.

#include <cstdint>
#include <vector>

namespace coreplayer {

struct CursorImage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t hotX = 0;
    int32_t hotY = 0;
    double frameRate = 0;
    std::vector<uint32_t> pixels;
};

} // namespace coreplayer
