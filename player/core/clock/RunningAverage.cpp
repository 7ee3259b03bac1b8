#include "player/core/clock/RunningAverage.h"

#include <algorithm>

namespace coreplayer {

void RunningAverage::add(int64_t sample, uint32_t window)
{
    uint32_t s = uint32_t(std::clamp<int64_t>(sample, 0, UINT32_MAX));
    if (window != 0 && s > window)
        return;
    if (index == kEmpty) {
        std::fill(values, values + kSlots, s);
        sum = kSlots * s;
        index = 0;
        return;
    }
    sum = sum - values[index] + s;
    values[index] = s;
    index = (index + 1) % kSlots;
}

} // namespace coreplayer
