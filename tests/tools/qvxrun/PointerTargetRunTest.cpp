// Through qvxrun's movie mode in process, with a document class of the
// cliptest block: a script error in a later frame ends a played run.

#include "tests/tools/qvxrun/ClipBlockRun.h"

#include <gtest/gtest.h>

#include <string>

namespace coreplayer {
namespace {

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
