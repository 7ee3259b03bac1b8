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
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace coreplayer::test {
namespace {

std::vector<std::string> stage3DLines(const char* renderMode)
{
    const std::vector<uint8_t> movie = clipBlockMovie("Stage3DRoot", {}, 3);
    const std::string path = testing::TempDir() + "stage3d-run-" + std::to_string(getpid()) + ".qvx";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));
    qorex::ScopedCompiledBlock code(&qorex::scriptblocks::cliptest::descriptor);
    MovieRunOptions options;
    options.path = path;
    options.frames = 3;
    options.renderMode = renderMode;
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

TEST(Stage3DRun, WithoutAViewTheRequestWaits)
{
    EXPECT_EQ(stage3DLines(""), std::vector<std::string>({ "vm: request made", "frame=0", "frame=1", "frame=2" }));
}

} // namespace
} // namespace coreplayer::test
