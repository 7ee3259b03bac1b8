/*
 * Ticks a player frame by frame on a manual clock until the frames are done, a callback stops it
 * or the player shuts down.
 */
#include "player/session/FrameLoop.h"
#include "player/core/clock/FramePacing.h"

#include "base/Clock.h"
#include "player/core/platform/CTPlayer.h"

#include <algorithm>
#include <cmath>

namespace coreplayer {

FrameLoop::End FrameLoop::run(CTPlayer& player, base::ManualClock& clock, int frames, int& ran) const
{
    ran = 0;
    for (int f = 0; frames < 0 || f < frames; ++f) {
        if (before && !before(f))
            return End::Stopped;
        // Milliseconds to nanoseconds: 41.5 becomes 41500000. The max keeps the clock from going
        // back.
        if (f > 0)
            clock.setNanos(std::max(clock.nowNanos(), uint64_t(std::llrint(player.framePacing().nextFrameTime() * 1e6))));
        if (!player.tick())
            return End::ShutDown;
        // Counted before after() is asked, so a stop there includes this tick.
        ran = f + 1;
        if (after && !after(f))
            return End::Stopped;
    }
    return End::Done;
}

} // namespace coreplayer
