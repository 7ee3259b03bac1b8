// A movie whose document class listens for "enterFrame" with a loop that
// never ends (one that polls, one that only calls compiled code), in a
// player session ticked by nothing but the player: on the run's manual
// clock the root player's one "ScriptTimeout" thread stops it
// with the catchable ScriptTimeoutError 1502 once the movie's time limit
// has passed, and again with the uncatchable 1503 when it loops on; the
// player goes on with the next frame, whose listener gets a limit of its
// own.

#include "tests/player/session/SessionRun.h"
#include "tests/vm/support/ThreadNames.h"

#include "player/display/runner/ScriptPlayer.h"
#include "scriptblocks/cliptest/CliptestBlockIds.h"
#include "tools/qvx/QvxWriter.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace coreplayer::test {
namespace {

// Four frames, a 1 s script limit, 'documentClass' as the document class.
std::vector<uint8_t> runawayMovie(const char* documentClass)
{
    qvx::CompiledBlockId block;
    std::copy_n(qorex::scriptblocks::cliptest::descriptor.identifier, block.size(), block.begin());
    qvx::QvxWriter w(13, qvx::Rect {0, 11000, 0, 8000}, 24 << 8);
    w.fileAttributes(0x08);
    w.scriptLimits(256, 1);
    w.doTvxReference(block);
    w.symbolClass({{0, documentClass}});
    for (int i = 0; i < 4; ++i)
        w.showFrame();
    w.end();
    return w.finish();
}

// RunawayRoot's loop polls; RunawayCaller's only calls a compiled method.
class SessionRunawayListener : public testing::TestWithParam<const char*> { };

TEST_P(SessionRunawayListener, EachFrameIsStoppedCatchablyThenForGoodAndThePlayerGoesOn)
{
    const int before = qorex::test::threadsNamed("ScriptTimeout");
    {
        qorex::ScopedCompiledBlock code(&qorex::scriptblocks::cliptest::descriptor);
        SessionRun run(runawayMovie(GetParam()));
        std::string seen;
        for (int f = 0; f < 3; ++f) {
            ASSERT_NO_FATAL_FAILURE(run.tick());
            seen += run.vmLines() + "frame " + std::to_string(run.session().movie().currentFrame()) + "\n";
            run.lines.clear();
        }
        // Frame 0 is the start; frames 1 and 2 broadcast enter frame. The
        // second overrun of each is not caught, nor reported as uncaught.
        const std::string watchdogs = " watchdogs=" + std::to_string(before + 1);
        EXPECT_EQ(seen, "frame 0\n"
                        "vm: spin 1" + watchdogs + "\n"
                        "vm: caught ScriptTimeoutError #1502 after the limit\n"
                        "frame 1\n"
                        "vm: spin 2" + watchdogs + "\n"
                        "vm: caught ScriptTimeoutError #1502 after the limit\n"
                        "frame 2\n");
        EXPECT_FALSE(run.player().contentAborted());
        EXPECT_EQ(run.session().constructedClasses(), std::vector<std::string> {GetParam()});
    }
    EXPECT_EQ(qorex::test::threadsNamedOnceSettled("ScriptTimeout", before), before) << "the watchdog ends with the session's core";
}

INSTANTIATE_TEST_SUITE_P(Loops, SessionRunawayListener, testing::Values("RunawayRoot", "RunawayCaller"));

} // namespace
} // namespace coreplayer::test
