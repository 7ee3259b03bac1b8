// A Stage3D under the shell: the application controller, run headless in
// this process on a bundle whose root movie asks the stage's Stage3D for a
// context (the cliptest block's Stage3DCompositeRoot). The shell's 3D-context
// hook makes a context only on the direct-mode stage; the movie's request
// ends in one 3702 error event in every other render mode.

#include "tests/tools/qvxrun/ClipBlockMovie.h"

#include "scriptblocks/cliptest/CliptestBlockIds.h"
#include "shell/app/CTAppController.h"
#include "tests/shell/app/ControllerRuns.h"
#include "tests/shell/app/MovieBundle.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace shell {
namespace {

namespace fs = std::filesystem;

TEST(QrishellStage3D, OnlyTheDirectModeStageMakesAContext)
{
    qorex::ScopedCompiledBlock code(&qorex::scriptblocks::cliptest::descriptor);
    const fs::path bundle = fs::path(testing::TempDir()) / "stage3d.bundle";
    test::writeMovieBundle(bundle, "stage3d", coreplayer::test::clipBlockMovie("Stage3DCompositeRoot", {}, 3));
    const struct {
        const char* mode;
        const char* answer;
    } cases[] = { { "direct", "context3DCreate" }, { "cpu", "error 3702" }, { "gpu", "error 3702" } };
    for (const auto& c : cases) {
        const fs::path sandbox = fs::path(testing::TempDir()) / (std::string("sandbox-") + c.mode);
        fs::create_directories(sandbox);
        ShellOptions options;
        options.bundle = bundle.string();
        options.sandbox = sandbox.string();
        options.renderMode = c.mode;
        options.frames = 4;
        options.framesGiven = true;
        options.arguments = { "qrishell" };
        const test::ControllerRun run = test::runController(options);
        EXPECT_EQ(run.status, 0) << c.mode;
        // The movie's own lines: its request, the answer, and anything a
        // later frame's clear and present raised.
        std::istringstream in(run.trace);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            for (const char* start : { "request ", "context3DCreate", "error ", "draw ", "set-up " }) {
                if (line.rfind(start, 0) == 0) {
                    lines.push_back(line);
                    break;
                }
            }
        }
        EXPECT_EQ(lines, (std::vector<std::string> { "request made", c.answer })) << "--render " << c.mode << "\n" << run.trace;
    }
}

} // namespace
} // namespace shell
