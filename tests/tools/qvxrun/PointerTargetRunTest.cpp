// Through qvxrun's movie mode in process, with document classes of the
// cliptest block: a change to how a sprite takes the pointer shows in the
// very next pointer action, even one at the same point, and a script error
// in a later frame ends a played run.

#include "tests/tools/qvxrun/ClipBlockRun.h"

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
    const test::ClipBlockRun run = test::runClipBlockMovie("TargetRoot", input);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.lines, expected);
}

// Played as for a person (the summary), the run ends at the error: no
// fourth enterFrame, status 1. Traced, the same error is only reported.
TEST(PointerTargetRun, AnErrorInALaterFramesListenerEndsAPlayedRun)
{
    const std::string report = "vm: TypeError: Error #1009\n";
    const test::ClipBlockRun played = test::runClipBlockMovie("LateErrorRoot", "", 10, true);
    EXPECT_EQ(played.status, 1);
    EXPECT_EQ(played.lines, "vm: enter frame 1\nvm: enter frame 2\nvm: enter frame 3\n" + report);
    const test::ClipBlockRun traced = test::runClipBlockMovie("LateErrorRoot", "", 5, false);
    EXPECT_EQ(traced.status, 0);
    EXPECT_EQ(traced.lines, "vm: enter frame 1\nvm: enter frame 2\nvm: enter frame 3\n" + report + "vm: enter frame 4\n");
}

} // namespace
} // namespace coreplayer
