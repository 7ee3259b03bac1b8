// Touch drags as a movie's code sees them: TouchDragRoot (the cliptest
// block) is the document class of a writer-made movie, touch lines are
// replayed into a player session's View, and the log is its "input:" and
// "vm:" lines, compared exactly.

#include "tests/player/session/SessionReplayRun.h"

#include <gtest/gtest.h>

#include <string>

namespace coreplayer {
namespace {

TEST(TouchDragRun, EachTouchPointDragsWithItsOwnStateAndEndsOverItsDropTarget)
{
    const std::string input =
        "0 touch 0x02 7 25 25\n10 touch 0x01 7 100 100\n20 touch 0x01 7 1 1\n"
        "30 touch 0x02 8 350 150\n40 touch 0x01 8 360 160\n50 touch 0x04 8 360 160\n"
        "60 touch 0x01 7 5 5\n70 touch 0x04 7 5 5\n80 touch 0x01 7 200 200\n"
        "90 touch 0x02 9 10 10\n100 touch 0x01 9 350 150\n110 touch 0x04 9 350 150\n120 touch 0x02 4 20 300\n"
        "130 touch 0x01 4 40 300\n";
    const std::string expected =
        "input: 0 touch 0x02 7 25 25\nvm: touch 7 drags inside (0.5, 0.5, 10.7, 10.7)\n"
        // The bounds are the whole pixels 0 to 11.
        "input: 10 touch 0x01 7 100 100\nvm: touch 7: piece at 11,11 target at 300,100\n"
        "input: 20 touch 0x01 7 1 1\nvm: touch 7: piece at 0,0 target at 300,100\n"
        // A second finger drags nothing: the target's drag of point 99,
        // which was not down, was ignored.
        "input: 30 touch 0x02 8 350 150\n"
        "input: 40 touch 0x01 8 360 160\nvm: touch 8: piece at 0,0 target at 300,100\n"
        "input: 50 touch 0x04 8 360 160\nvm: touch 8 ended: piece at 0,0 dropTarget=null\n"
        "input: 60 touch 0x01 7 5 5\nvm: touch 7: piece at 0,0 target at 300,100\n"
        // Hidden while it is looked under, the piece ends over the floor.
        "input: 70 touch 0x04 7 5 5\nvm: touch 7 ended: piece at 0,0 dropTarget=floor\n"
        "input: 80 touch 0x01 7 200 200\n"
        "input: 90 touch 0x02 9 10 10\nvm: touch 9 drags with the centre locked\n"
        "input: 100 touch 0x01 9 350 150\nvm: touch 9: piece at 350,150 target at 300,100\n"
        "input: 110 touch 0x04 9 350 150\nvm: touch 9 ended: piece at 350,150 dropTarget=target\n"
        // Stopped: the piece stays where it was dropped.
        "input: 120 touch 0x02 4 20 300\n"
        "input: 130 touch 0x01 4 40 300\nvm: touch 4: piece at 350,150 target at 300,100\n";
    const test::SessionReplay run = test::replaySession("TouchDragRoot", input);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.lines, expected);
}

TEST(TouchDragRun, ATouchDragLeavesTheMouseDragAsItWas)
{
    const std::string input =
        "0 mouse 1 310 110\n0 mouse 3 310 110\n10 touch 0x02 7 25 25\n20 touch 0x01 7 100 100\n"
        "30 mouse 1 320 130\n40 touch 0x04 7 100 100\n50 mouse 1 330 130\n";
    const std::string expected =
        "input: 0 mouse 1 310 110\nvm: mouse: piece at 20,20 target at 300,100\n"
        "input: 0 mouse 3 310 110\nvm: mouse drags the target\n"
        "input: 10 touch 0x02 7 25 25\nvm: touch 7 drags inside (0.5, 0.5, 10.7, 10.7)\n"
        "input: 20 touch 0x01 7 100 100\nvm: touch 7: piece at 11,11 target at 300,100\n"
        // The mouse drag moves from its own origin.
        "input: 30 mouse 1 320 130\nvm: mouse: piece at 11,11 target at 310,120\n"
        // While the mouse drags, an end sample moves the touch drag first.
        "input: 40 touch 0x04 7 100 100\nvm: touch 7 ended: piece at 11,11 dropTarget=floor\n"
        "input: 50 mouse 1 330 130\nvm: mouse: piece at 11,11 target at 320,120\n";
    const test::SessionReplay run = test::replaySession("TouchDragRoot", input);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.lines, expected);
}

} // namespace
} // namespace coreplayer
