// A change to how a sprite takes the pointer shows in the very next pointer
// action, even one at the same point: TargetRoot (the cliptest block) is the
// document class of a writer-made movie and pointer lines are replayed into
// a player session's View.

#include "tests/player/session/SessionReplayRun.h"

#include <gtest/gtest.h>

#include <string>

namespace coreplayer {
namespace {

// Every action is at (110, 110): over "inner", inside "box", outside
// "area", all over "floor".
TEST(PointerTargetRun, TheNextActionAtTheSamePointSeesTheChangedBox)
{
    std::string input = "0 mouse 1 110 110\n";
    for (int i = 0; i < 5; ++i)
        input += std::to_string(10 + 20 * i) + " mouse 3 110 110\n" + std::to_string(20 + 20 * i) + " mouse 4 110 110\n";
    const std::string expected =
        "input: 0 mouse 1 110 110\n"
        "input: 10 mouse 3 110 110\nvm: down inner\nvm: box.mouseChildren = false\n"
        "input: 20 mouse 4 110 110\nvm: up box\n"
        "input: 30 mouse 3 110 110\nvm: down box\nvm: box.hitArea = area\n"
        // Only the area's square takes the pointer for the box now.
        "input: 40 mouse 4 110 110\nvm: up floor\n"
        "input: 50 mouse 3 110 110\nvm: down floor\nvm: box.hitArea = null\n"
        "input: 60 mouse 4 110 110\nvm: up box\n"
        "input: 70 mouse 3 110 110\nvm: down box\nvm: box.mouseEnabled = false\n"
        "input: 80 mouse 4 110 110\nvm: up floor\n"
        "input: 90 mouse 3 110 110\nvm: down floor\n"
        "input: 100 mouse 4 110 110\nvm: up floor\n";
    const test::SessionReplay run = test::replaySession("TargetRoot", input);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.lines, expected);
}

} // namespace
} // namespace coreplayer
