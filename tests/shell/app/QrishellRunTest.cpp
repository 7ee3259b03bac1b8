// qrishell running the hello bundle (examples/bundles/hello) headless:
// its traces, the invoke event, the errors that stop a bundle, the
// application's lifecycle lines and the seed's PNGs.

#include "tests/support/FileText.h"
#include "tests/support/RunCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace shell {
namespace {

namespace fs = std::filesystem;

using qx::test::readFile;
using qx::test::writeFile;

// A scratch folder with a copy of the hello bundle in it, removed afterwards.
class Scratch {
public:
    Scratch()
    {
        char folder[] = "/tmp/qx-qrishell-run-XXXXXX";
        m_root = mkdtemp(folder) ? folder : "";
        const char* hello = std::getenv("HELLO_BUNDLE");
        if (!hello) {
            ADD_FAILURE() << "HELLO_BUNDLE names no bundle (run through ctest)";
            return;
        }
        fs::copy(hello, bundle(), fs::copy_options::recursive);
    }
    ~Scratch() { fs::remove_all(m_root); }
    fs::path root() const { return m_root; }
    fs::path bundle() const { return root() / "hello.bundle"; }
    qx::test::CommandRun run(const std::string& arguments) const
    {
        return qx::test::runCommand("QRISHELL", bundle().string() + " --headless " + arguments);
    }

private:
    std::string m_root;
};

TEST(QrishellRun, HelloTracesThenTheInvokeEvent)
{
    const struct {
        const char* arguments;
        const char* out;
    } cases[] = {
        { "--frames 3", "hello\ninvoke standard []\nactivate\nframe 1\n" },
        // Only what follows the first "--" is passed.
        { "--frames 3 -- a -- b -- c", "hello\ninvoke standard [a|--|b|--|c]\nactivate\nframe 1\n" },
        { "--frames 3 --", "hello\ninvoke standard []\nactivate\nframe 1\n" },
        { "--frames 12", "hello\ninvoke standard []\nactivate\nframe 1\nframe 11\n" },
    };
    Scratch scratch;
    for (const auto& c : cases) {
        const qx::test::CommandRun run = scratch.run(c.arguments);
        EXPECT_EQ(run.status, 0) << c.arguments << "\n" << run.out;
        EXPECT_EQ(run.out, c.out) << c.arguments;
    }
}

// Opened with a URL: content before version 25 hears it as a standard
// invoke with the URL alone, later content as "openUrl" with the URL, the
// source application and the annotation (none: null, joined as empty).
TEST(QrishellRun, AnOpenedUrlIsTheFirstInvoke)
{
    const struct {
        int version;
        const char* arguments;
        const char* invoke;
    } cases[] = {
        { 13, "", "invoke standard [zolvo-hello:/open?a=1]" },
        { 24, "-- x", "invoke standard [zolvo-hello:/open?a=1]" },
        { 25, "", "invoke openUrl [zolvo-hello:/open?a=1||]" },
        { 25, "-- x", "invoke openUrl [zolvo-hello:/open?a=1||]" },
    };
    for (const auto& c : cases) {
        Scratch scratch;
        std::string movie = readFile(scratch.bundle() / "main.qvx");
        movie[3] = char(c.version);
        writeFile(scratch.bundle() / "main.qvx", movie);
        const qx::test::CommandRun run = scratch.run(std::string("--frames 2 --open-url zolvo-hello:/open?a=1 ") + c.arguments);
        EXPECT_EQ(run.status, 0) << c.version << "\n" << run.out;
        EXPECT_EQ(run.out, std::string("hello\n") + c.invoke + "\nactivate\nframe 1\n") << c.version << " " << c.arguments;
    }
}

// Each gives one line and status 1 before any of the content's code runs.
TEST(QrishellRun, ABundleThatCannotStartPrintsOneErrorLine)
{
    const struct {
        const char* name;
        void (*breakIt)(const fs::path& bundle);
        const char* line;
    } cases[] = {
        { "no application.xml", [](const fs::path& b) { fs::remove(b / "META-INF/QRI/application.xml"); },
          "Error #3003: File or directory does not exist.\n" },
        { "content version byte 33",
          [](const fs::path& b) {
              std::string movie = readFile(b / "main.qvx");
              movie[3] = 33;
              writeFile(b / "main.qvx", movie);
          },
          "Error #3311: the root content is newer than the descriptor's CTMaxQVXMajorVersion allows.\n" },
        { "a truncated root movie",
          [](const fs::path& b) {
              const std::string movie = readFile(b / "main.qvx");
              writeFile(b / "main.qvx", movie.substr(0, movie.size() / 2));
          },
          "Error #2036: " },
        // The descriptor is parsed as XML before any content code runs.
        { "a malformed application.xml",
          [](const fs::path& b) { writeFile(b / "META-INF/QRI/application.xml", "<application><id>x</application>"); },
          "Error #1085: META-INF/QRI/application.xml is not well-formed XML.\n" },
        { "no root movie", [](const fs::path& b) { fs::remove(b / "main.qvx"); }, "Error #" },
        { "no bundle folder", [](const fs::path& b) { fs::remove_all(b); }, "Error #3003: File or directory does not exist.\n" },
        { "a malformed Info.plist", [](const fs::path& b) { writeFile(b / "Info.plist", "<plist><dict><key>x</key></plist>"); },
          "descriptor: line 1: " },
    };
    for (const auto& c : cases) {
        Scratch scratch;
        c.breakIt(scratch.bundle());
        const qx::test::CommandRun run = scratch.run("--frames 3");
        EXPECT_EQ(run.status, 1) << c.name << "\n" << run.out;
        EXPECT_EQ(run.out.rfind(c.line, 0), 0u) << c.name << "\n" << run.out;
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << c.name << "\n" << run.out;
    }
}

// A folder is copied into the sandbox only once it is known to be a bundle,
// and never into a sandbox of its own.
TEST(QrishellRun, NothingIsCopiedFromAFolderThatIsNotABundleOrIntoItself)
{
    {
        Scratch scratch;
        fs::remove(scratch.bundle() / "META-INF/QRI/application.xml");
        const fs::path sandbox = scratch.root() / "sandbox";
        const qx::test::CommandRun run = scratch.run("--frames 3 --sandbox " + sandbox.string());
        EXPECT_EQ(run.status, 1) << run.out;
        EXPECT_EQ(run.out, "Error #3003: File or directory does not exist.\n");
        EXPECT_FALSE(fs::exists(sandbox / "bundle" / "main.qvx"));
    }
    for (const char* inside : { "sandbox", "./sub/../sandbox" }) {
        Scratch scratch;
        const fs::path sandbox = scratch.bundle() / inside;
        const qx::test::CommandRun run = scratch.run("--frames 3 --sandbox " + sandbox.string());
        EXPECT_EQ(run.status, 2) << inside << "\n" << run.out;
        EXPECT_EQ(run.out, "qrishell: " + scratch.bundle().string() + ": the sandbox lies inside the bundle\n") << inside;
        EXPECT_FALSE(fs::exists(scratch.bundle() / "sandbox" / "bundle" / "sandbox")) << inside;
    }
}

TEST(QrishellRun, LifecycleLines)
{
    const struct {
        const char* name;
        const char* input;
        const char* out;   // after the start's "hello", "invoke standard []", "activate", "frame 1"
    } cases[] = {
        { "resign then active", "100 app resign\n200 app active\n",
          "deactivate\nactivate\ninvoke standard []\nframe 11\nframe 21\nframe 31\n" },
        { "a second resign changes nothing", "100 app resign\n150 app resign\n200 app active\n",
          "deactivate\nactivate\ninvoke standard []\nframe 11\nframe 21\nframe 31\n" },
        // No frames from 100 to 600 ms: the counter is 12 frames short.
        { "background pauses, foreground resumes", "100 app background\n600 app foreground\n",
          "deactivate\nactivate\ninvoke standard []\nframe 11\nframe 21\n" },
        { "quit dispatches exiting once and ends the run", "300 app quit\n301 app quit\n", "exiting\n" },
    };
    for (const auto& c : cases) {
        Scratch scratch;
        // The settings of the bundle turn the life-event and player-instance logs on.
        writeFile(scratch.bundle() / "kks.cfg", "EnableFileLogging = 12\n");
        writeFile(scratch.root() / "input.txt", c.input);
        const fs::path sandbox = scratch.root() / "sandbox";
        const qx::test::CommandRun run =
            scratch.run("--frames 40 --input " + (scratch.root() / "input.txt").string() + " --sandbox " + sandbox.string());
        EXPECT_EQ(run.status, 0) << c.name << "\n" << run.out;
        EXPECT_EQ(run.out, std::string("hello\ninvoke standard []\nactivate\nframe 1\n") + c.out) << c.name;
        const std::string log = readFile(sandbox / "Documents/Logs/playerlifeevents.txt");
        const bool resigned = std::string(c.input).find("quit") == std::string::npos;
        size_t offscreen = 0;
        for (size_t at = log.find("Player offscreen [main.qvx]\r\n"); at != std::string::npos;
             at = log.find("Player offscreen [main.qvx]\r\n", at + 1))
            ++offscreen;
        EXPECT_EQ(offscreen, resigned ? 1u : 0u) << c.name << "\n" << log;
        EXPECT_EQ(log.find("Player back onscreen [main.qvx]\r\n") != std::string::npos, resigned) << c.name << "\n" << log;
        // The root player's window logs its start-up times once, from the run's clock.
        EXPECT_EQ(readFile(sandbox / "Documents/Logs/playerinstancemanagement.txt"), "StartupTime1: 0\nStartupTime2: 0\n") << c.name;
    }
}

// Fingers go through the stage view (view points, the first finger as the
// mouse, at twice its point on the phone); mouse lines straight to the
// View (view pixels). The hello bundle writes each press and release on
// its stage.
TEST(QrishellRun, FingersAndTheMouseReachTheContent)
{
    const struct {
        const char* name;
        const char* input;
        const char* out;
    } cases[] = {
        { "a tap", "100 touch-begin 1 50 60\n140 touch-end 1 50 60\n", "mouseDown 100 120\nmouseUp 100 120\n" },
        { "a drag ends where the finger lifts", "100 touch-begin 1 50 60\n140 touch-move 1 80 90\n180 touch-end 1 80 90\n",
          "mouseDown 100 120\nmouseUp 160 180\n" },
        { "a cancelled finger ends as a lifted one", "100 touch-begin 1 50 60\n140 touch-cancel 1 70 60\n",
          "mouseDown 100 120\nmouseUp 140 120\n" },
        { "a second finger never drives the mouse",
          "100 touch-begin 1 50 60\n120 touch-begin 2 10 10\n160 touch-end 2 10 10\n200 touch-end 1 50 60\n",
          "mouseDown 100 120\nmouseUp 100 120\n" },
        { "mouse lines", "300 mouse 3 30 40\n340 mouse 4 30 40\n", "mouseDown 30 40\nmouseUp 30 40\n" },
        { "a resign between two taps",
          "100 touch-begin 1 50 60\n140 touch-end 1 50 60\n200 app resign\n260 app active\n300 touch-begin 1 5 6\n340 touch-end 1 5 6\n",
          "mouseDown 100 120\nmouseUp 100 120\ndeactivate\nactivate\ninvoke standard []\nmouseDown 10 12\nmouseUp 10 12\n" },
    };
    for (const auto& c : cases) {
        Scratch scratch;
        writeFile(scratch.root() / "input.txt", c.input);
        const qx::test::CommandRun run = scratch.run("--frames 10 --input " + (scratch.root() / "input.txt").string());
        EXPECT_EQ(run.status, 0) << c.name << "\n" << run.out;
        EXPECT_EQ(run.out, std::string("hello\ninvoke standard []\nactivate\nframe 1\n") + c.out) << c.name;
    }
}

TEST(QrishellRun, BadInputFilesStopTheRunBeforeItStarts)
{
    const struct {
        const char* input;
        const char* line;
    } cases[] = {
        { "0 app sleep\n", "line 1: app: app takes one of resign, active, background, foreground, quit" },
        { "0 app resign\n5 touch-begin 1 10\n", "line 2: touch-begin" },
    };
    for (const auto& c : cases) {
        Scratch scratch;
        writeFile(scratch.root() / "input.txt", c.input);
        const qx::test::CommandRun run = scratch.run("--input " + (scratch.root() / "input.txt").string());
        EXPECT_EQ(run.status, 2) << c.input << run.out;
        EXPECT_NE(run.out.find(c.line), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("hello"), std::string::npos) << "the content never ran";
    }
}

TEST(QrishellRun, TheSameSeedGivesTheSamePngs)
{
    Scratch scratch;
    auto frame = [&](const char* name, const char* seed) {
        const fs::path dir = scratch.root() / name;
        const qx::test::CommandRun run =
            scratch.run(std::string("--frames 3 --seed ") + seed + " --png " + dir.string() + " --snapshots 2");
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_FALSE(fs::exists(dir / "frame-0001.png")) << "only the snapshot is written";
        return readFile(dir / "frame-0002.png");
    };
    const std::string first = frame("a", "7");
    ASSERT_GT(first.size(), 8u);
    EXPECT_EQ(first.substr(1, 3), "PNG");
    EXPECT_EQ(frame("b", "7"), first);
    // The seed decides where the square is.
    EXPECT_NE(frame("c", "8"), first);
}

} // namespace
} // namespace shell
