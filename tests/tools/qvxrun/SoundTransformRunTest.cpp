// The soundTransform of sprites as a movie's code sees it:
// SoundTransformRoot (the cliptest block) is the document class of a
// writer-made movie that places two sprites, and logs what it reads back.

#include "tests/tools/qvxrun/ClipBlockRun.h"

#include <gtest/gtest.h>

#include <string>

namespace coreplayer {
namespace {

TEST(SoundTransformRun, EachSpriteKeepsWholePercentsOfItsOwn)
{
    const std::string expected =
        "vm: fresh 1 1 0 1 0\n"
        // Truncated toward zero, NaN 0.
        "vm: truncated 0.29 0 0 0.99 0.5\n"
        // Saturated at the 32-bit limits.
        "vm: saturated 21474836.47 -21474836.48 2.5 -0.25 0\n"
        "vm: kept 2147483647 -2147483648 250 -25 0\n"
        "vm: second 1 1 0 1 0\n"
        "vm: root 0.5 1.41 0 0 0\n"
        "vm: null -> ArgumentError #2007\n"
        "vm: object -> TypeError #1034\n"
        "vm: first 21474836.47 -21474836.48 2.5 -0.25 0\n";
    const test::ClipBlockRun run = test::runClipBlockMovie(test::clipBlockMovie("SoundTransformRoot", {"first", "second"}),
                                                             "SoundTransformRoot", "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.lines, expected);
}

} // namespace
} // namespace coreplayer
