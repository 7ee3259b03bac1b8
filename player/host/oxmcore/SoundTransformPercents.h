#pragma once
// The player's sound transform as its buttons read and set it: five
// percentages (volume and the four channel mixes), shared by every button.

#include <cstdint>

namespace coreplayer {

struct SoundTransformPercents {
    int32_t volume = 100;
    int32_t leftToLeft = 100;
    int32_t rightToLeft = 0;
    int32_t leftToRight = 0;
    int32_t rightToRight = 100;
};

} // namespace coreplayer
