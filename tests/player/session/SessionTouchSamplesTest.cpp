// Pointer coordinates as a movie's code sees them on a scaled stage:
// TouchSamplesRoot (the cliptest block) logs the touch events and mouse
// presses its Stage hears over a square stretched to twice its width at
// (10, 0), replayed into a player session's View whose window is resized
// so that the stage is scaled, centred, stretched or cropped. Stage points
// are the view's undone through the stage's scale and offset; local points
// are the square's (x - 10) / 2 and y.

#include "tests/player/session/SessionReplayRun.h"

#include <gtest/gtest.h>

#include <string>

namespace coreplayer::test {
namespace {

TEST(TouchSamplesRun, PointsAndSamplesAreInStageAndLocalPixelsOnAScaledStage)
{
    // The movie is 550 x 400; a touch at stage (110, 50) is at the pad's
    // (50, 50), one at stage (150.5, 25.5) at its (70.25, 25.5).
    const struct {
        const char* name;
        std::string input;
        std::string lines;
    } cases[] = {
        {"unscaled",
         "0 resize 550 400\n10 touch 0x02 1 110 50\n20 touch 0x04 1 150.5 25.5\n",
         "touchBegin pad stage=110,50 local=50,50 samples=110,50,0\n"
         "touchEnd pad stage=150.5,25.5 local=70.25,25.5 samples=150.5,25.5,0\n"},
        {"scaled by a half",
         "0 resize 275 200\n10 touch 0x02 1 55 25\n20 touch 0x04 1 75.25 12.75\n",
         "touchBegin pad stage=110,50 local=50,50 samples=110,50,0\n"
         "touchEnd pad stage=150.5,25.5 local=70.25,25.5 samples=150.5,25.5,0\n"},
        {"scaled by two and a half",
         "0 resize 1375 1000\n10 touch 0x02 1 275 125\n20 touch 0x04 1 376.25 63.75\n",
         "touchBegin pad stage=110,50 local=50,50 samples=110,50,0\n"
         "touchEnd pad stage=150.5,25.5 local=70.25,25.5 samples=150.5,25.5,0\n"},
        {"scaled by two",
         "0 resize 1100 800\n10 touch 0x02 1 220 100\n20 touch 0x01 1 301 51\n30 touch 0x04 1 301 51\n40 mouse 3 240 120\n",
         "touchBegin pad stage=110,50 local=50,50 samples=110,50,0\n"
         "touchMove pad stage=150.5,25.5 local=70.25,25.5 samples=150.5,25.5,0\n"
         "touchEnd pad stage=150.5,25.5 local=70.25,25.5 samples=150.5,25.5,0\n"
         "mouseDown pad stage=120,60 local=55,60 mouse=55,60\n"},
        // Taller than the stage: 100 pixels down; wider: 275 across.
        {"scaled by two and centred down",
         "0 resize 1100 1000\n10 touch 0x02 2 220 200\n20 touch 0x04 2 220 200\n30 mouse 3 240 220\n",
         "touchBegin pad stage=110,50 local=50,50 samples=110,50,0\n"
         "touchEnd pad stage=110,50 local=50,50 samples=110,50,0\n"
         "mouseDown pad stage=120,60 local=55,60 mouse=55,60\n"},
        {"scaled by two and centred across",
         "0 resize 1650 800\n10 touch 0x02 2 495 100\n20 touch 0x04 2 576 51\n30 mouse 3 1090 390\n",
         "touchBegin pad stage=110,50 local=50,50 samples=110,50,0\n"
         "touchEnd pad stage=150.5,25.5 local=70.25,25.5 samples=150.5,25.5,0\n"
         "mouseDown pad stage=407.5,195 local=198.75,195 mouse=198.75,195\n"},
        // exactFit: 2 across, 2.5 down.
        {"stretched by exactFit",
         "0 resize 1100 1000\n5 key-down e\n10 touch 0x02 3 220 125\n20 touch 0x04 3 301 63.75\n",
         "touchBegin pad stage=110,50 local=50,50 samples=110,50,0\n"
         "touchEnd pad stage=150.5,25.5 local=70.25,25.5 samples=150.5,25.5,0\n"},
        // noBorder: 2.5 both ways, the stage's left edge 137.5 pixels left
        // of the window's, rounded down to 138.
        {"cropped by noBorder",
         "0 resize 1100 1000\n5 key-down b\n10 touch 0x02 3 137 125\n20 touch 0x04 3 238.25 63.75\n",
         "touchBegin pad stage=110,50 local=50,50 samples=110,50,0\n"
         "touchEnd pad stage=150.5,25.5 local=70.25,25.5 samples=150.5,25.5,0\n"},
        // The target's own listener takes it off the stage before the
        // Stage reads the samples: they are still mapped into the stage.
        {"read after the target left the stage",
         "0 resize 1100 800\n5 key-down d\n10 touch 0x02 4 220 100\n",
         "dropped pad\ntouchBegin pad stage=110,50 local=50,50 samples=110,50,0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SessionReplay run = replaySession(clipBlockMovie("TouchSamplesRoot"), c.input, 8);
        ASSERT_EQ(run.status, 0) << run.lines;
        EXPECT_EQ(movieLines(run), c.lines);
    }
}

} // namespace
} // namespace coreplayer::test
