// TouchEvent.getSamples as a movie's code sees it: TouchSamplesRoot (the
// cliptest block) logs the samples of each touch its Stage hears, replayed
// into a player session's View whose window is twice the movie's size, so
// that the showAll stage is scaled by two.

#include "tests/player/session/SessionReplayRun.h"

#include <gtest/gtest.h>

#include <string>

namespace coreplayer::test {
namespace {

TEST(TouchSamplesRun, SamplesAreInStagePixelsOnAScaledStage)
{
    // The movie is 550 x 400: a 1100 x 800 window shows it at twice its size,
    // and a 1100 x 1000 one as well, 100 pixels down (centred).
    const std::string input = "0 resize 1100 800\n10 touch 0x02 1 220 100\n20 touch 0x01 1 301 51\n"
                              "30 touch 0x04 1 301 51\n40 resize 1100 1000\n50 touch 0x02 2 220 200\n";
    const SessionReplay run = replaySession(clipBlockMovie("TouchSamplesRoot"), input, 8);
    ASSERT_EQ(run.status, 0) << run.lines;
    EXPECT_EQ(run.lines,
              "input: 0 resize 1100 800\n"
              "input: 10 touch 0x02 1 220 100\nvm: touchBegin samples=110,50,0\n"
              "input: 20 touch 0x01 1 301 51\nvm: touchMove samples=150.5,25.5,0\n"
              "input: 30 touch 0x04 1 301 51\nvm: touchEnd samples=150.5,25.5,0\n"
              "input: 40 resize 1100 1000\n"
              "input: 50 touch 0x02 2 220 200\nvm: touchBegin samples=110,50,0\n");
}

} // namespace
} // namespace coreplayer::test
