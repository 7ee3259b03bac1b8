// Sprite dragging, its drop target and the objects under a point as a
// movie's code sees them: DragRoot (the cliptest block) is the document
// class of a writer-made movie, pointer lines are replayed into a player
// session's View, and the log is its "input:" and "vm:" lines, compared exactly.

#include "tests/player/session/SessionReplayRun.h"

#include <gtest/gtest.h>

#include <string>

namespace coreplayer {
namespace {

std::string replay(const std::string& input)
{
    const test::SessionReplay run = test::replaySession("DragRoot", input);
    EXPECT_EQ(run.status, 0);
    return run.lines;
}

TEST(DragRun, ADragKeepsToWholePixelBoundsAndEndsOverItsDropTarget)
{
    const std::string input =
        "0 mouse 1 25 25\n0 mouse 3 25 25\n10 mouse 1 100 100\n20 mouse 1 1 1\n30 mouse 1 5 5\n40 mouse 4 5 5\n"
        "50 mouse 1 10 10\n50 mouse 3 10 10\n60 mouse 1 350 150\n70 mouse 4 350 150\n80 mouse 1 20 300\n";
    const std::string expected =
        "vm: dropTarget before any drag: null\n"
        "input: 0 mouse 1 25 25\nvm: piece at 20,20\n"
        "input: 0 mouse 3 25 25\nvm: drag inside (0.5, 0.5, 10.7, 10.7)\n"
        // The bounds are the whole pixels 0 to 11.
        "input: 10 mouse 1 100 100\nvm: piece at 11,11\n"
        "input: 20 mouse 1 1 1\nvm: piece at 0,0\n"
        "input: 30 mouse 1 5 5\nvm: piece at 0,0\n"
        // Hidden while it is looked under, the piece ends over the floor.
        "input: 40 mouse 4 5 5\nvm: released: dropTarget=floor under floor,piece inaccessible=false\n"
        "input: 50 mouse 1 10 10\nvm: piece at 0,0\n"
        "input: 50 mouse 3 10 10\nvm: drag with the centre locked\n"
        "input: 60 mouse 1 350 150\nvm: piece at 350,150\n"
        "input: 70 mouse 4 350 150\nvm: released: dropTarget=target under floor,target,piece inaccessible=false\n"
        // Stopped: the piece stays where it was dropped.
        "input: 80 mouse 1 20 300\nvm: piece at 350,150\n";
    EXPECT_EQ(replay(input), expected);
}

} // namespace
} // namespace coreplayer
