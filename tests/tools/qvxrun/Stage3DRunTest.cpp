// qvxrun's --render: the run gets a headless view holding the stage's
// Stage3D, and the player's tick answers its context request at the first
// tick: the GL back end's context on a direct-mode screen, one 3702 error
// event in every other mode, never an exception. A matching-profiles
// request gets the best profile the device runs; the context keeps its
// draw-call budget and, disposed, stays away. On that context a
// movie's programs upload under each profile, held to the native limits
// only under the baseline ones, a failed upload leaves nothing to draw
// with, a shader the driver refuses raises 3614, and the script's GL work
// while the player is in the background raises 3768.

#include "tests/tools/qvxrun/ClipBlockMovie.h"
#include "tests/tools/qvxrun/MovieRunOutput.h"

#include "platform/eagl/GlFunctions.h"
#include "scriptblocks/cliptest/CliptestBlockIds.h"
#include "render/3d/tshl/TshlProgramRewriter.h"
#include "tools/qvxrun/MovieRun.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace coreplayer::test {
namespace {

// The "vm:" lines and frame numbers of a run of 'documentClass' for
// 'frames' frames, the options set by 'tune'; 'input' replayed when given.
std::vector<std::string> runLines(const char* documentClass, int frames, const std::function<void(MovieRunOptions&)>& tune,
                                  const std::string& input = "", uint8_t version = 13)
{
    const std::vector<uint8_t> movie = clipBlockMovie(documentClass, {}, 3, version);
    const std::string base = testing::TempDir() + "stage3d-run-" + std::to_string(getpid());
    std::ofstream(base + ".qvx", std::ios::binary).write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));
    if (!input.empty())
        std::ofstream(base + ".txt", std::ios::binary) << input;
    qorex::ScopedCompiledBlock code(&qorex::scriptblocks::cliptest::descriptor);
    MovieRunOptions options;
    options.path = base + ".qvx";
    if (!input.empty())
        options.inputPath = base + ".txt";
    options.frames = frames;
    options.framesGiven = true;
    tune(options);
    const MovieRunOutput output = runMovieCapturing(options);
    std::remove((base + ".qvx").c_str());
    std::remove((base + ".txt").c_str());
    EXPECT_EQ(output.status, 0) << output.text;
    std::vector<std::string> lines;
    for (const std::string& line : output.lines()) {
        if (line.rfind("vm: ", 0) == 0 || line.rfind("frame=", 0) == 0)
            lines.push_back(line.rfind("frame=", 0) == 0 ? line.substr(0, line.find(' ')) : line);
    }
    return lines;
}

// The run's "vm:" lines and frame numbers; 'window' plays it in a window,
// 'pngDir' keeps its frames there.
std::vector<std::string> stage3DLines(const char* renderMode, bool window = false, const std::string& pngDir = "")
{
    return runLines("Stage3DRoot", 3, [&](MovieRunOptions& options) {
        options.renderMode = renderMode;
        options.window = window;
        options.pngDir = pngDir;
    });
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

// Only the "vm:" lines of a run of 'documentClass' on the direct-mode
// screen, headless, with the host reporting 'gles' and the host variables
// 'variables'; the movie's version takes every profile.
std::vector<std::string> directLines(const char* documentClass, int gles, const std::string& variables, int frames = 4,
                                     const std::string& input = "")
{
    std::vector<std::string> lines = runLines(documentClass, frames, [&](MovieRunOptions& options) {
        options.renderMode = "direct";
        options.glesMajor = gles;
        options.hostVariables = variables;
    }, input, 44);
    std::erase_if(lines, [](const std::string& line) { return line.rfind("vm: ", 0) != 0; });
    return lines;
}

// A Stage3DRequestsRoot run asking for 'profiles'.
std::vector<std::string> requestLines(const char* profiles, int gles)
{
    return directLines("Stage3DRequestsRoot", gles, std::string("profiles=") + profiles);
}

// A matching-profiles request on llvmpipe, whose device runs profile 5
// (standardExtended) as an ES 3 host and profile 3 (standardConstrained)
// as an ES 2 one: the context gets the highest requested profile not above
// the device's, and none gives 3702. The context then draws 32,768 times
// before present, the next draw raising 3690, draws again after present,
// and once disposed without recreating stays away.
TEST(Stage3DRun, MatchingProfilesGetTheBestTheDeviceRunsAndTheContextKeepsItsBudget)
{
    const struct {
        const char* profiles;
        int gles;
        const char* chosen;   // null: no context
    } cases[] = {
        { "standardExtended,standard,baseline", 3, "standardExtended" },
        { "standardExtended,standard,baseline", 2, "baseline" },
        { "standardConstrained,baselineExtended", 2, "standardConstrained" },
        { "baselineConstrained,baselineExtended", 3, "baselineExtended" },
        { "standardExtended,standard", 2, nullptr },
    };
    for (const auto& c : cases) {
        std::vector<std::string> expected { "vm: request made" };
        if (c.chosen) {
            expected.insert(expected.end(), { std::string("vm: context3DCreate ") + c.chosen, "vm: draws 32768 then Error #3690",
                                              "vm: after present: ok", "vm: disposed: Disposed" });
            // No new request follows: frames 1 to 3 find no context.
            expected.insert(expected.end(), 3, "vm: frame: no context");
        } else {
            expected.push_back("vm: error 3702");
        }
        EXPECT_EQ(requestLines(c.profiles, c.gles), expected) << c.profiles << " on an ES " << c.gles << " host";
    }
}

// A Stage3DProgramRoot run under 'profile'.
std::vector<std::string> programLines(const char* profile, int gles, int frames = 4, const std::string& input = "")
{
    return directLines("Stage3DProgramRoot", gles, std::string("profile=") + profile, frames, input);
}

// A movie's programs uploaded on llvmpipe: the sixty sines are over the
// native limits of "baseline" only, and only the two baseline profiles
// make the rewriter that counts them; the program whose second upload
// failed has nothing linked to draw with.
TEST(Stage3DRun, AMoviesProgramsUploadAndOnlyBaselineHoldsThemToTheNativeLimits)
{
    const struct {
        const char* profile;
        int gles;
        const char* sines;
        const char* draw;
        bool rewrites;
    } cases[] = {
        { "baseline", 0, "Error #3715", "Error #3600", true },
        { "baselineConstrained", 0, "Error #3715", "Error #3600", true },
        { "baselineExtended", 0, "ok", "ok", false },
        { "standard", 0, "ok", "ok", false },
        { "baselineExtended", 2, "ok", "ok", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + " --gles " + std::to_string(c.gles));
        const uint64_t rewritersBefore = render::TshlProgramRewriter::constructed();
        EXPECT_EQ(programLines(c.profile, c.gles),
                  std::vector<std::string>({ std::string("vm: request ") + c.profile, "vm: upload small pair: ok",
                                             std::string("vm: upload sixty sines: ") + c.sines,
                                             std::string("vm: draw: ") + c.draw, "vm: upload fc27: ok", "vm: frame upload: ok" }));
        EXPECT_EQ(render::TshlProgramRewriter::constructed() > rewritersBefore, c.rewrites);
    }
}

// The driver's compiler refusing a movie's shader: a GL source table that
// adds a line GLSL refuses to the one shader naming fc27 (the 2-D
// renderer's shaders compile as they are). The upload raises 3614 (its
// message carries the driver's log only while a debugger is attached, as
// every player error's arguments do) and the next upload works again.
PFNGLSHADERSOURCEPROC g_realShaderSource = nullptr;
void GL_APIENTRY fc27Refused(GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths)
{
    std::string text;
    for (GLsizei i = 0; i < count; ++i)
        text += lengths && lengths[i] >= 0 ? std::string(strings[i], size_t(lengths[i])) : std::string(strings[i]);
    if (text.find("fc27") != std::string::npos)
        text += "\nthis is no GLSL;\n";
    const GLchar* joined = text.c_str();
    g_realShaderSource(shader, 1, &joined, nullptr);
}

TEST(Stage3DRun, AShaderTheDriverRefusesRaises3614)
{
    ASSERT_TRUE(eagl::loadGlFunctions());
    eagl::GlFunctions broken = eagl::loadedGlFunctions();
    g_realShaderSource = broken.glShaderSource;
    broken.glShaderSource = fc27Refused;
    eagl::installGlFunctions(&broken);
    const std::vector<std::string> lines = programLines("standard", 0);
    eagl::installGlFunctions(nullptr);
    EXPECT_EQ(lines, std::vector<std::string>({ "vm: request standard", "vm: upload small pair: ok", "vm: upload sixty sines: ok",
                                                "vm: draw: ok", "vm: upload fc27: Error #3614", "vm: frame upload: ok" }));
}

// The script's own use of the GL context while the player is in the
// background (the window lost its focus) raises 3768 through the shell's
// hook, and the uploads work again once the focus is back; the frames
// the player draws in between raise nothing.
TEST(Stage3DRun, UseInTheBackgroundRaises3768ToTheScript)
{
    EXPECT_EQ(programLines("baseline", 0, 16, "150 window blur\n400 window focus\n"),
              std::vector<std::string>({ "vm: request baseline", "vm: upload small pair: ok", "vm: upload sixty sines: Error #3715",
                                         "vm: draw: Error #3600", "vm: upload fc27: ok", "vm: frame upload: ok", "vm: frame upload: Error #3768", "vm: frame upload: ok" }));
}

} // namespace
} // namespace coreplayer::test
