// A Timer and a timeout that a movie's document class starts, run by
// qvxrun's movie mode: frame f is at f × 1000/24 ms on the manual clock,
// and each frame's interval pass fires what is due by then.

#include "tests/tools/qvxrun/ClipBlockRun.h"

#include <gtest/gtest.h>

namespace coreplayer::test {
namespace {

TEST(TimerRun, ATimerAndATimeoutFireInTheFramePassesOnTheRunsClock)
{
    const ClipBlockRun run = runClipBlockMovie("TimerRoot", "", 10);
    EXPECT_EQ(run.status, 0);
    // Delay 100: due at 100, 200, 300, served by the frames at 125, 208
    // and 333; the timeout of 120 by the frame at 125.
    EXPECT_EQ(run.lines, "vm: timer 1 at 125\n"
                         "vm: timeout late at 125\n"
                         "vm: timer 2 at 208\n"
                         "vm: timer 3 at 333\n"
                         "vm: timerComplete at 333 running=false\n");
}

} // namespace
} // namespace coreplayer::test
