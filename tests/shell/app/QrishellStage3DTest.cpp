// A Stage3D under the shell: the application controller, run headless in
// this process on a bundle whose root movie asks the stage's Stage3D for a
// context (the cliptest block's Stage3DCompositeRoot). The shell's 3D-context
// hook makes a context only on the direct-mode stage; the movie's request
// ends in one 3702 error event in every other render mode.

#include "tests/tools/qvxrun/ClipBlockMovie.h"

#include "scriptblocks/cliptest/CliptestBlockIds.h"
#include "shell/app/CTAppController.h"
#include "tests/shell/app/ControllerRuns.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace shell {
namespace {

namespace fs = std::filesystem;

void writeBundle(const fs::path& bundle)
{
    fs::create_directories(bundle / "META-INF" / "QRI");
    std::ofstream(bundle / "Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "<key>CFBundleIdentifier</key><string>com.example.stage3d</string>\n"
           "<key>CFBundleShortVersionString</key><string>1.0</string>\n"
           "<key>CTInitialWindowContent</key><string>main.qvx</string>\n"
           "<key>CTNamespaceURI</key><string>http://ns.mirel.com/qri/application/3.9</string>\n</dict>\n</plist>\n";
    std::ofstream(bundle / "META-INF" / "QRI" / "application.xml")
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<application xmlns=\"http://ns.mirel.com/qri/application/3.9\">\n"
           "<id>com.example.stage3d</id><versionNumber>1.0</versionNumber><filename>stage3d</filename>\n"
           "<initialWindow><content>main.qvx</content></initialWindow>\n</application>\n";
    const std::vector<uint8_t> movie = coreplayer::test::clipBlockMovie("Stage3DCompositeRoot", {}, 3);
    std::ofstream(bundle / "main.qvx", std::ios::binary).write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));
}

TEST(QrishellStage3D, OnlyTheDirectModeStageMakesAContext)
{
    qorex::ScopedCompiledBlock code(&qorex::scriptblocks::cliptest::descriptor);
    const fs::path bundle = fs::path(testing::TempDir()) / "stage3d.bundle";
    writeBundle(bundle);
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
