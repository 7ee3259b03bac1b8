// FrameLabel objects a movie's document class listens to, run by qvxrun's
// movie mode: each hears "frameLabel" when the main timeline enters the
// frame it names, after the frame is constructed.

#include "tests/tools/qvxrun/ClipBlockRun.h"

#include <gtest/gtest.h>

namespace coreplayer::test {
namespace {

TEST(FrameLabelRun, ALabelHearsTheFrameItNamesEachTimeTheTimelineEntersIt)
{
    // Four frames played six times over: 1, 2, 3, 4, 1, 2.
    const ClipBlockRun run = runClipBlockMovie(clipBlockMovie("LabelRoot", {}, 4), "LabelRoot", "", 6);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.lines, "vm: frameLabel two at 2\n"
                         "vm: frameLabel four at 4\n"
                         "vm: frameLabel two at 2\n");
}

} // namespace
} // namespace coreplayer::test
