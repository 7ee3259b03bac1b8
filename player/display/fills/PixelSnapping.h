#pragma once
// How a bitmap drawn as one rectangle meets the pixel grid.

#include <cstdint>

namespace coreplayer {

// The numbers are the positions of "never", "always" and "auto" in the
// Bitmap class's name table.
enum class PixelSnapping : uint8_t { Never = 0, Always = 1, Auto = 2 };

}
