// "render" through qvxrun's movie mode: a frame whose script invalidated
// the stage sends it once, after the frame's script work; other frames
// send none.

#include "tests/tools/qvxrun/ClipBlockRun.h"

#include <gtest/gtest.h>

namespace coreplayer::test {
namespace {

TEST(RenderRun, AnInvalidatedFrameSendsRenderOnce)
{
    const ClipBlockRun run = runClipBlockMovie("RenderRoot", "", 6);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.lines, "vm: invalidate 1\n"
                         "vm: render after 1\n"
                         "vm: invalidate 3\n"
                         "vm: render after 3\n");
}

} // namespace
} // namespace coreplayer::test
