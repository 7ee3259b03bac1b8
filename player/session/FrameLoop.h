#pragma once
// A runner's one frame loop (qvxrun's and the shell's) over a session's player on the manual clock:
// frame 0 is a tick at the clock's start (the first frame shown, no frame
// due yet), frame f a tick at the player's next frame time, or later when
// the clock has already passed it. The player's own frame step runs the
// timelines, scripts and paint; the loop only moves the clock and ticks.

#include <functional>

namespace base { class ManualClock; }

namespace coreplayer {

class CTPlayer;

struct FrameLoop {
    enum class End { Done, Stopped, ShutDown };

    // Before frame f's tick: false ends the loop (a closed window, a failed run).
    std::function<bool(int f)> before;
    // After frame f's tick: false ends the loop.
    std::function<bool(int f)> after;

    // Runs 'frames' frames (negative: until a callback stops); 'ran' counts
    // the ticks made. ShutDown: the tick shut the player down and deleted it.
    End run(CTPlayer& player, base::ManualClock& clock, int frames, int& ran) const;
};

} // namespace coreplayer
