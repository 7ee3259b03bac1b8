/*
 * Steps a frame schedule along a grid of equal intervals; it keeps no state, so the caller holds
 * the base between calls.
 */
#include "player/core/clock/FrameClock.h"

#include <algorithm>
#include <cmath>

namespace coreplayer {

double frameIntervalForRate(double framesPerSecond)
{
    // Negated so that NaN takes this branch too.
    if (!(framesPerSecond > 0))
        return 1.0;
    return 1000.0 / framesPerSecond;
}

double frameClockInterval(double movieInterval)
{
    return std::max(movieInterval, kMinFrameInterval);
}

double advanceFrameClock(double base, int framesDue, double movieInterval, int64_t now)
{
    double interval = frameClockInterval(movieInterval);
    base += framesDue * interval;
    double t = double(now);
    // With base 1000, one frame due, interval 20 and now 1105, base becomes 1020 and is too far
    // behind. fmod(-85, 20) is -5, so the new base is 1105 + 15 = 1120, still on the old grid.
    if (t > base + 2 * interval || t < base - 2 * interval) {
        double d = std::fmod(base - t, interval);
        base = t + (d < 0 ? interval + d : d);
    }
    return base;
}

int64_t frameClockMs(double time)
{
    return int64_t(std::llrint(time));
}

} // namespace coreplayer
