// A movie whose document class listens for "enterFrame" with a loop that
// never ends, run by qvxrun's movie mode: on the run's manual clock the
// root player's one "ScriptTimeout" thread stops it with the catchable
// ScriptTimeoutError 1502 once the movie's time limit has passed, and
// again with the uncatchable 1503 when it loops on; the player goes on
// with the next frame, whose listener gets a limit of its own.

#include "tests/tools/qvxrun/MovieRunOutput.h"
#include "tests/vm/support/ThreadNames.h"

#include "scriptblocks/cliptest/CliptestBlockIds.h"
#include "tools/qvx/QvxWriter.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <unistd.h>

namespace coreplayer::test {
namespace {

// Four frames, a 1 s script limit, RunawayRoot as the document class.
std::vector<uint8_t> runawayMovie()
{
    qvx::CompiledBlockId block;
    std::copy_n(qorex::scriptblocks::cliptest::descriptor.identifier, block.size(), block.begin());
    qvx::QvxWriter w(13, qvx::Rect {0, 11000, 0, 8000}, 24 << 8);
    w.fileAttributes(0x08);
    w.scriptLimits(256, 1);
    w.doTvxReference(block);
    w.symbolClass({{0, "RunawayRoot"}});
    for (int i = 0; i < 4; ++i)
        w.showFrame();
    w.end();
    return w.finish();
}

TEST(RunawayListenerRun, EachFrameIsStoppedCatchablyThenForGoodAndThePlayerGoesOn)
{
    const std::string path = testing::TempDir() + "runaway-" + std::to_string(getpid()) + ".qvx";
    const std::vector<uint8_t> movie = runawayMovie();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));
    const int before = qorex::test::threadsNamed("ScriptTimeout");
    qorex::ScopedCompiledBlock code(&qorex::scriptblocks::cliptest::descriptor);
    MovieRunOptions options;
    options.path = path;
    options.frames = 3;
    const MovieRunOutput run = runMovieCapturing(options);
    std::remove(path.c_str());

    EXPECT_EQ(run.status, 0);
    // Frame 0 is the start; frames 1 and 2 broadcast enter frame. The
    // second overrun of each is not caught, nor reported as uncaught.
    const std::string watchdogs = " watchdogs=" + std::to_string(before + 1);
    EXPECT_EQ(run.text, "construct: RunawayRoot\n"
                        "frame=0 current=0 loaded=4\n"
                        "vm: spin 1" + watchdogs + "\n"
                        "vm: caught ScriptTimeoutError #1502 after the limit\n"
                        "frame=1 current=1 loaded=4\n"
                        "vm: spin 2" + watchdogs + "\n"
                        "vm: caught ScriptTimeoutError #1502 after the limit\n"
                        "frame=2 current=2 loaded=4\n"
                        "status=0 frames-loaded=4 started=1 aborted=0 constructed=1\n");
    EXPECT_EQ(qorex::test::threadsNamedOnceSettled("ScriptTimeout", before), before) << "the watchdog ends with the run's core";
}

} // namespace
} // namespace coreplayer::test
