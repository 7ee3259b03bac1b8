// When a frame's script work meets the player's other per-frame services,
// through the clip tests' document classes (the cliptest block) in a player
// session ticked by nothing but the player: frame f at f × the frame
// interval on the manual clock.

#include "tests/player/session/SessionRun.h"
#include "tests/tools/qvxrun/ClipBlockMovie.h"

#include "scriptblocks/cliptest/CliptestBlockIds.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

// The lines the movie's code logged over 'ticks' ticks; a run that fails
// or aborts its content is reported.
std::vector<std::string> runLines(const char* documentClass, int movieFrames, int ticks)
{
    qorex::ScopedCompiledBlock code(&qorex::scriptblocks::cliptest::descriptor);
    SessionRun run(clipBlockMovie(documentClass, {}, movieFrames));
    run.ticks(ticks);
    EXPECT_FALSE(run.player().contentAborted());
    EXPECT_TRUE(run.session().scriptError().empty()) << run.session().scriptError();
    return run.lines;
}

// A Timer of delay 100 (three times) and a timeout of 120: due at 100, 200,
// 300 and 120, served by the frames at 125, 208 and 333, in each frame's
// interval pass.
TEST(SessionScriptTiming, ATimerAndATimeoutFireInTheFramePassesOnThePlayersClock)
{
    EXPECT_EQ(runLines("TimerRoot", 2, 10), (std::vector<std::string> { "timer 1 at 125", "timeout late at 125", "timer 2 at 208",
                                                "timer 3 at 333", "timerComplete at 333 running=false" }));
}

// FrameLabels of frames 2, 4 and 9 over four frames played 1, 2, 3, 4, 1,
// 2: each hears "frameLabel" when the main timeline enters the frame it
// names, after the frame is constructed.
TEST(SessionScriptTiming, ALabelHearsTheFrameItNamesEachTimeTheTimelineEntersIt)
{
    EXPECT_EQ(runLines("LabelRoot", 4, 6), (std::vector<std::string> { "frameLabel two at 2", "frameLabel four at 4", "frameLabel two at 2" }));
}

// Frames 1 and 3 invalidate the stage: "render" goes out once, after the
// frame's script work, before the display update; other frames send none.
TEST(SessionScriptTiming, AnInvalidatedFrameSendsRenderOnce)
{
    EXPECT_EQ(runLines("RenderRoot", 2, 6), (std::vector<std::string> { "invalidate 1", "render after 1", "invalidate 3", "render after 3" }));
}

} // namespace
} // namespace coreplayer::test
