// FrameLabel keeps what it was made with: a null name stays null, and any
// frame number (0, negative) is kept as given.

#include "tests/tools/tvxprobe/ProbeCases.h"

#include <gtest/gtest.h>

namespace coreplayer {
namespace {

using Kind = qorex::tvxrun::Outcome::Kind;

TEST(FrameLabel, KeepsANullNameAndAnyFrame)
{
    qorex::tvxprobe::test::expectPlayerOutcomes({
        { "new zolvo.display.FrameLabel(null, 3).name", Kind::Returned, "null" },
        { R"(new zolvo.display.FrameLabel("a", 0).frame)", Kind::Returned, "0" },
        { R"(new zolvo.display.FrameLabel("a", -7).frame)", Kind::Returned, "-7" },
        { R"(new zolvo.display.FrameLabel("intro", 2147483647).frame)", Kind::Returned, "2147483647" },
        { R"(new zolvo.display.FrameLabel("intro", 1).name)", Kind::Returned, "intro" },
    });
}

} // namespace
} // namespace coreplayer
