// Pointer coordinates as a movie's code sees them on a scaled stage:
// TouchSamplesRoot (the cliptest block) logs the touch events and mouse
// presses its Stage hears over a square stretched to twice its width at
// (10, 0), replayed into a player session's View whose window is twice the
// movie's size, so that the showAll stage is scaled by two (and, in a
// taller window, centred). Stage points are the view's halved (less the
// centring); local points are the square's (x - 10) / 2 and y.

#include "tests/player/session/SessionReplayRun.h"

#include <gtest/gtest.h>

#include <string>

namespace coreplayer::test {
namespace {

TEST(TouchSamplesRun, PointsAndSamplesAreInStageAndLocalPixelsOnAScaledStage)
{
    // The movie is 550 x 400: a 1100 x 800 window shows it at twice its
    // size, and a 1100 x 1000 one as well, 100 pixels down.
    const struct {
        const char* name;
        std::string input;
        std::string lines;
    } cases[] = {
        {"scaled by two",
         "0 resize 1100 800\n10 touch 0x02 1 220 100\n20 touch 0x01 1 301 51\n30 touch 0x04 1 301 51\n40 mouse 3 240 120\n",
         "input: 0 resize 1100 800\n"
         "input: 10 touch 0x02 1 220 100\nvm: touchBegin pad stage=110,50 local=50,50 samples=110,50,0\n"
         "input: 20 touch 0x01 1 301 51\nvm: touchMove pad stage=150.5,25.5 local=70.25,25.5 samples=150.5,25.5,0\n"
         "input: 30 touch 0x04 1 301 51\nvm: touchEnd pad stage=150.5,25.5 local=70.25,25.5 samples=150.5,25.5,0\n"
         "input: 40 mouse 3 240 120\nvm: mouseDown pad stage=120,60 local=55,60 mouse=55,60\n"},
        {"scaled by two and centred",
         "0 resize 1100 1000\n10 touch 0x02 2 220 200\n20 touch 0x04 2 220 200\n30 mouse 3 240 220\n",
         "input: 0 resize 1100 1000\n"
         "input: 10 touch 0x02 2 220 200\nvm: touchBegin pad stage=110,50 local=50,50 samples=110,50,0\n"
         "input: 20 touch 0x04 2 220 200\nvm: touchEnd pad stage=110,50 local=50,50 samples=110,50,0\n"
         "input: 30 mouse 3 240 220\nvm: mouseDown pad stage=120,60 local=55,60 mouse=55,60\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SessionReplay run = replaySession(clipBlockMovie("TouchSamplesRoot"), c.input, 8);
        ASSERT_EQ(run.status, 0) << run.lines;
        EXPECT_EQ(run.lines, c.lines);
    }
}

} // namespace
} // namespace coreplayer::test
