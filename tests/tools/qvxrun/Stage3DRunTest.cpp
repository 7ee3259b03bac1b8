// qvxrun's --render: the run gets a headless view holding the stage's
// Stage3D, and the player's tick answers its context request at the first
// tick: the GL back end's context on a direct-mode screen, one 3702 error
// event in every other mode, never an exception.

#include "tests/tools/qvxrun/ClipBlockMovie.h"
#include "tests/tools/qvxrun/MovieRunOutput.h"

#include "scriptblocks/cliptest/CliptestBlockIds.h"
#include "tools/qvxrun/MovieRun.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace coreplayer::test {
namespace {

// The run's "vm:" lines and frame numbers; 'window' plays it in a window,
// 'pngDir' keeps its frames there.
std::vector<std::string> stage3DLines(const char* renderMode, bool window = false, const std::string& pngDir = "")
{
    const std::vector<uint8_t> movie = clipBlockMovie("Stage3DRoot", {}, 3);
    const std::string path = testing::TempDir() + "stage3d-run-" + std::to_string(getpid()) + ".qvx";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));
    qorex::ScopedCompiledBlock code(&qorex::scriptblocks::cliptest::descriptor);
    MovieRunOptions options;
    options.path = path;
    options.frames = 3;
    options.framesGiven = true;
    options.renderMode = renderMode;
    options.window = window;
    options.pngDir = pngDir;
    const MovieRunOutput output = runMovieCapturing(options);
    std::remove(path.c_str());
    EXPECT_EQ(output.status, 0) << output.text;
    std::vector<std::string> lines;
    for (const std::string& line : output.lines()) {
        if (line.rfind("vm: ", 0) == 0 || line.rfind("frame=", 0) == 0)
            lines.push_back(line.rfind("frame=", 0) == 0 ? line.substr(0, line.find(' ')) : line);
    }
    return lines;
}

TEST(Stage3DRun, OnlyTheDirectModeScreenMakesAContextTheOthersAnswer3702)
{
    const struct {
        const char* mode;
        const char* answer;
    } cases[] = { { "cpu", "vm: error 3702" }, { "gpu", "vm: error 3702" }, { "auto", "vm: error 3702" },
                  { "direct", "vm: context3DCreate" } };
    for (const auto& c : cases) {
        EXPECT_EQ(stage3DLines(c.mode), std::vector<std::string>({ "vm: request made", c.answer, "frame=0", "frame=1", "frame=2" }))
            << "--render " << c.mode;
    }
}

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// In a window the direct-mode screen is a GL context on the window's
// display, where the Stage3D's context is made too (its back buffer the
// screen's framebuffer); the frames equal those of the headless run. Run
// under Xvfb by tests/render/gpu/window/window-present.sh; skipped without
// a display.
TEST(Stage3DRun, InAWindowTheDirectScreenMakesTheContextAndTheHeadlessFrames)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X server: window-present.sh runs this under Xvfb";
    const std::string headless = testing::TempDir() + "stage3d-headless";
    const std::string windowed = testing::TempDir() + "stage3d-window";
    const std::vector<std::string> expected { "vm: request made", "vm: context3DCreate", "frame=0", "frame=1", "frame=2" };
    EXPECT_EQ(stage3DLines("direct", false, headless), expected);
    const std::vector<std::string> lines = stage3DLines("direct", true, windowed);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 2), std::vector<std::string>(expected.begin(), expected.begin() + 2));
    for (const char* frame : { "frame-0001.png", "frame-0002.png" }) {
        const std::string shown = fileBytes(windowed + "/" + frame);
        EXPECT_FALSE(shown.empty()) << frame;
        EXPECT_EQ(shown, fileBytes(headless + "/" + frame)) << frame;
    }
}

TEST(Stage3DRun, WithoutAViewTheRequestWaits)
{
    EXPECT_EQ(stage3DLines(""), std::vector<std::string>({ "vm: request made", "frame=0", "frame=1", "frame=2" }));
}

} // namespace
} // namespace coreplayer::test
