// A Stage3D under the shell: the application controller, run headless in
// this process on a bundle whose root movie asks the stage's Stage3D for a
// context (the cliptest block's Stage3DCompositeRoot). The shell's 3D-context
// hook makes a context only on the direct-mode stage, whose written frames
// show its image; the movie's request ends in one 3702 error event in
// every other render mode.

#include "tests/tools/qvxrun/ClipBlockMovie.h"
#include "tests/tools/qvxrun/PngRgb.h"
#include "tests/tools/qvxrun/Stage3DComposite.h"

#include "player/display/context/DisplayContext.h"
#include "player/session/PlayerSession.h"
#include "scriptblocks/cliptest/CliptestBlockIds.h"
#include "shell/app/CTAppController.h"
#include "tests/shell/app/ControllerRuns.h"
#include "tests/shell/app/MovieBundle.h"
#include "tests/support/FileText.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

namespace shell {
namespace {

namespace fs = std::filesystem;

// The options of a four-frame run of 'bundle' in render mode 'mode' over a
// fresh sandbox, its frames written as PNGs into the sandbox's "frames".
ShellOptions stage3dRun(const fs::path& bundle, const fs::path& sandbox, const char* mode)
{
    fs::create_directories(sandbox / "frames");
    ShellOptions options;
    options.bundle = bundle.string();
    options.sandbox = sandbox.string();
    options.renderMode = mode;
    options.frames = 4;
    options.framesGiven = true;
    options.arguments = { "qrishell" };
    options.pngDir = (sandbox / "frames").string();
    return options;
}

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
        const ShellOptions options = stage3dRun(bundle, fs::path(testing::TempDir()) / (std::string("sandbox-") + c.mode), c.mode);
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
        const coreplayer::test::RgbPicture frame = coreplayer::test::readPngRgb(options.pngDir + "/frame-0003.png");
        ASSERT_TRUE(frame.error.empty() && !frame.rgb.empty()) << frame.error;
        // The written frame shows the 3D image (its clear colour) only when
        // there is a context, beside the stage colour.
        int cleared = 0, stage = 0;
        for (uint32_t y = 0; y < frame.height; ++y) {
            for (uint32_t x = 0; x < frame.width; ++x) {
                const uint8_t* p = frame.at(x, y);
                const uint32_t rgb = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
                cleared += rgb == coreplayer::test::kCompositeClearColour;
                stage += rgb == coreplayer::test::kCompositeStageColour;
            }
        }
        EXPECT_EQ(cleared > 1000, c.answer == std::string("context3DCreate")) << c.mode << ": " << cleared << " pixels of the clear colour";
        EXPECT_GT(stage, 1000) << c.mode;
    }
}

// Run under Xvfb by tests/render/gpu/window/window-present.sh; skipped
// without a display. In a window the GL modes' stage is a GL context
// presenting into the window: under "direct" the movie's request gets its
// context, under "gpu" its 3702 as headless, and the frame written is the
// headless one, pixel for pixel.
TEST(QrishellStage3D, InAWindowTheGlStageIsTheHeadlessOne)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X server: window-present.sh runs this under Xvfb";
    qorex::ScopedCompiledBlock code(&qorex::scriptblocks::cliptest::descriptor);
    const fs::path bundle = fs::path(testing::TempDir()) / "stage3d-window.bundle";
    test::writeMovieBundle(bundle, "stage3d", coreplayer::test::clipBlockMovie("Stage3DCompositeRoot", {}, 3));
    auto run = [&](const char* mode, bool headless) {
        const fs::path sandbox = fs::path(testing::TempDir()) / (std::string(mode) + (headless ? "-headless" : "-window"));
        ShellOptions options = stage3dRun(bundle, sandbox, mode);
        options.headless = headless;
        const test::ControllerRun done = test::runController(options);
        EXPECT_EQ(done.status, 0) << (headless ? "headless" : "window");
        // A window's run writes its trace into the sandbox's log only.
        std::string trace = done.trace;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(sandbox))
            if (!headless && entry.path().filename() == "trace.txt")
                trace = qx::test::readFile(entry.path());
        std::istringstream in(trace);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("request ", 0) == 0 || line.rfind("context3DCreate", 0) == 0 || line.rfind("error ", 0) == 0)
                lines.push_back(line);
        return std::pair { lines, coreplayer::test::readPngRgb(options.pngDir + "/frame-0003.png") };
    };
    for (const auto& [mode, answer] : { std::pair { "direct", "context3DCreate" }, std::pair { "gpu", "error 3702" } }) {
        SCOPED_TRACE(mode);
        const auto [headlessLines, headless] = run(mode, true);
        const auto [windowLines, windowed] = run(mode, false);
        EXPECT_EQ(windowLines, (std::vector<std::string> { "request made", answer }));
        EXPECT_EQ(windowLines, headlessLines);
        ASSERT_TRUE(windowed.error.empty() && !windowed.rgb.empty()) << windowed.error;
        ASSERT_TRUE(headless.error.empty() && !headless.rgb.empty()) << headless.error;
        EXPECT_EQ(windowed.width, headless.width);
        EXPECT_EQ(windowed.height, headless.height);
        EXPECT_TRUE(windowed.rgb == headless.rgb) << "the window's frame differs from the headless one";
        int cleared = 0;
        for (size_t i = 0; i + 2 < windowed.rgb.size(); i += 3)
            cleared += (uint32_t(windowed.rgb[i]) << 16 | uint32_t(windowed.rgb[i + 1]) << 8 | windowed.rgb[i + 2])
                       == coreplayer::test::kCompositeClearColour;
        EXPECT_EQ(cleared > 1000, answer == std::string("context3DCreate")) << cleared << " pixels of the 3D image's colour";
    }
}

// The kind of the session's screen at the end of each frame, and whether
// the session still had one once the run's window was gone.
class ScreenWatch final : public ShellRunObserver {
public:
    void frameBegins(int) override { }
    void frameEnded(int, coreplayer::PlayerSession& session) override { kinds.push_back(session.mainDisplayContextKind()); }
    void windowClosed(coreplayer::PlayerSession& session) override { screenAfterWindow = session.screen() != nullptr; }
    std::vector<int> kinds;
    std::optional<bool> screenAfterWindow;
};

// Run under Xvfb by tests/render/gpu/window/window-present.sh; skipped
// without a display. A window's screen presents into it (a GL one through
// the window's display connection, which SDL closes with the window): the
// session lets it go before the window goes, in every render mode, the
// direct mode's Stage3D context on it included; the run still ends well.
TEST(QrishellStage3D, TheScreenGoesBeforeItsWindow)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X server: window-present.sh runs this under Xvfb";
    qorex::ScopedCompiledBlock code(&qorex::scriptblocks::cliptest::descriptor);
    const fs::path bundle = fs::path(testing::TempDir()) / "stage3d-close.bundle";
    test::writeMovieBundle(bundle, "stage3d", coreplayer::test::clipBlockMovie("Stage3DCompositeRoot", {}, 3));
    using Kind = coreplayer::DisplayContextKind;
    for (const auto& [mode, kind] : { std::pair { "direct", Kind::Direct }, std::pair { "gpu", Kind::Gpu }, std::pair { "cpu", Kind::Software } }) {
        SCOPED_TRACE(mode);
        ScreenWatch watch;
        ShellOptions options = stage3dRun(bundle, fs::path(testing::TempDir()) / (std::string(mode) + "-close"), mode);
        options.headless = false;
        options.observer = &watch;
        EXPECT_EQ(test::runController(options).status, 0);
        ASSERT_EQ(watch.kinds.size(), 4u);
        for (int shown : watch.kinds)
            EXPECT_EQ(shown, int(kind)) << "the window's frames came from a screen of another kind";
        ASSERT_TRUE(watch.screenAfterWindow.has_value()) << "no window closed";
        EXPECT_FALSE(*watch.screenAfterWindow) << "the screen outlived the window it presents into";
    }
}

} // namespace
} // namespace shell
