// qrishell running the hello bundle (examples/bundles/hello) headless:
// its traces, the invoke event, the errors that stop a bundle, the
// application's lifecycle lines and the seed's PNGs.

#include "tests/support/FileText.h"
#include "tests/support/RunCommand.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace shell {
namespace {

namespace fs = std::filesystem;

using qx::test::readFile;
using qx::test::writeFile;

// The first movie version whose code has the compatibility flag that slows
// the display timer while the application is inactive (level 5); the hello
// movie is of version 13.
constexpr int kSlowDisplayVersion = 14;

// A scratch folder with a copy of the hello bundle in it, removed afterwards.
class Scratch {
public:
    Scratch()
    {
        std::string folderText = qx::test::temporaryPath("qx-qrishell-run-XXXXXX");
        char* folder = folderText.data();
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
    // The root movie's version byte (the movie is not compressed).
    void setMovieVersion(int version) const
    {
        std::string movie = readFile(bundle() / "main.qvx");
        movie[3] = char(version);
        writeFile(bundle() / "main.qvx", movie);
    }
    // An input file in the scratch folder.
    std::string input(const std::string& lines) const
    {
        const fs::path path = root() / "input.txt";
        writeFile(path, lines);
        return path.string();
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

// NativeApplication.exit ends the run with the code asked for once the
// tick that asked ends (the first invoke's tick still makes the application
// active): no later frame plays, and "exiting" is not sent.
TEST(QrishellRun, TheApplicationsExitEndsTheRunWithItsCode)
{
    const struct {
        const char* word;
        int status;
    } cases[] = {
        { "exit=3", 3 },
        { "exit=0", 0 },
        { "exit=42", 42 },
    };
    Scratch scratch;
    for (const auto& c : cases) {
        const qx::test::CommandRun run = scratch.run(std::string("--frames 40 -- ") + c.word);
        EXPECT_EQ(run.status, c.status) << c.word << "\n" << run.out;
        std::string said = c.word;
        said[4] = ' ';
        EXPECT_EQ(run.out, "hello\ninvoke standard [" + std::string(c.word) + "]\n" + said + "\nactivate\n") << c.word;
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
        scratch.setMovieVersion(c.version);
        const qx::test::CommandRun run = scratch.run(std::string("--frames 2 --open-url zolvo-hello:/open?a=1 ") + c.arguments);
        EXPECT_EQ(run.status, 0) << c.version << "\n" << run.out;
        EXPECT_EQ(run.out, std::string("hello\n") + c.invoke + "\nactivate\nframe 1\n") << c.version << " " << c.arguments;
    }
}

// Launched from a remote notification: content above version 24 hears a
// "notification" invoke carrying one object of the payload's keys and
// values; older content the launch arguments' "standard" one. An opened
// URL goes first.
TEST(QrishellRun, ANotificationLaunchIsTheFirstInvoke)
{
    const struct {
        int version;
        const char* arguments;
        const char* out;   // after "hello"
    } cases[] = {
        { 25, "--notification alert=Tea\\ is\\ ready,badge=3 -- x",
          "invoke notification [[object Object]]\nnotification payload alert=Tea is ready badge=3\n" },
        { 25, "--notification id= ", "invoke notification [[object Object]]\nnotification payload id=\n" },
        { 24, "--notification alert=hi -- x", "invoke standard [x]\n" },
        { 25, "--notification alert=hi --open-url zolvo-hello:/n", "invoke openUrl [zolvo-hello:/n||]\n" },
    };
    for (const auto& c : cases) {
        Scratch scratch;
        scratch.setMovieVersion(c.version);
        const qx::test::CommandRun run = scratch.run(std::string("--frames 2 ") + c.arguments);
        EXPECT_EQ(run.status, 0) << c.arguments << "\n" << run.out;
        EXPECT_EQ(run.out, std::string("hello\n") + c.out + "activate\nframe 1\n") << c.version << " " << c.arguments;
    }
    // A payload piece without a key is refused before the run starts.
    Scratch scratch;
    for (const char* bad : { "=x", "a=1,,b=2", "novalue" }) {
        const qx::test::CommandRun run = scratch.run(std::string("--frames 2 --notification ") + bad);
        EXPECT_EQ(run.status, 2) << bad << "\n" << run.out;
        EXPECT_EQ(run.out.find("hello"), std::string::npos) << bad;
    }
    // So are bad debugger options.
    for (const char* bad : { "--debugger h:0", "--debugger :7935", "--debugger h --debug-listen 0", "--debug-listen 65536" }) {
        const qx::test::CommandRun run = scratch.run(std::string("--frames 2 ") + bad);
        EXPECT_EQ(run.status, 2) << bad << "\n" << run.out;
        EXPECT_NE(run.out.find("debug"), std::string::npos) << bad << "\n" << run.out;
        EXPECT_EQ(run.out.find("hello"), std::string::npos) << bad;
    }
}

// Each gives one line "qrishell: <path>: <what is wrong>" and status 1
// before any of the content's code runs.
TEST(QrishellRun, ABundleThatCannotStartPrintsOneErrorLine)
{
    const struct {
        const char* name;
        void (*breakIt)(const fs::path& bundle);
        const char* line;  // after "qrishell: <bundle>"
    } cases[] = {
        { "no application.xml", [](const fs::path& b) { fs::remove(b / "META-INF/QRI/application.xml"); },
          ": no application descriptor META-INF/QRI/application.xml (Error #3003)\n" },
        { "content version byte 33",
          [](const fs::path& b) {
              std::string movie = readFile(b / "main.qvx");
              movie[3] = 33;
              writeFile(b / "main.qvx", movie);
          },
          "/main.qvx: the root content is newer than the descriptor's CTMaxQVXMajorVersion allows (Error #3311)\n" },
        { "a truncated root movie",
          [](const fs::path& b) {
              const std::string movie = readFile(b / "main.qvx");
              writeFile(b / "main.qvx", movie.substr(0, movie.size() / 2));
          },
          "/main.qvx: " },
        { "a root movie that is not one", [](const fs::path& b) { writeFile(b / "main.qvx", "not a movie at all"); },
          "/main.qvx: not a movie (Error #2124)\n" },
        // The descriptor is parsed as XML before any content code runs.
        { "a malformed application.xml",
          [](const fs::path& b) { writeFile(b / "META-INF/QRI/application.xml", "<application><id>x</application>"); },
          "/META-INF/QRI/application.xml: not well-formed XML (Error #1085)\n" },
        { "no root movie", [](const fs::path& b) { fs::remove(b / "main.qvx"); },
          ": no main movie main.qvx (the descriptor's CTInitialWindowContent) (Error #3003)\n" },
        { "a folder for the root movie", [](const fs::path& b) { fs::remove(b / "main.qvx"); fs::create_directory(b / "main.qvx"); },
          ": no main movie main.qvx (the descriptor's CTInitialWindowContent) (Error #3003)\n" },
        { "no bundle folder", [](const fs::path& b) { fs::remove_all(b); }, ": not a bundle folder: No such file or directory\n" },
        { "a malformed Info.plist", [](const fs::path& b) { writeFile(b / "Info.plist", "<plist><dict><key>x</key></plist>"); },
          "/Info.plist: line 1: " },
        { "a folder for the Info.plist", [](const fs::path& b) { fs::remove(b / "Info.plist"); fs::create_directory(b / "Info.plist"); },
          "/Info.plist: cannot read: Is a directory\n" },
    };
    for (const auto& c : cases) {
        Scratch scratch;
        c.breakIt(scratch.bundle());
        const qx::test::CommandRun run = scratch.run("--frames 3");
        EXPECT_EQ(run.status, 1) << c.name << "\n" << run.out;
        EXPECT_EQ(run.out.rfind("qrishell: " + scratch.bundle().string() + c.line, 0), 0u) << c.name << "\n" << run.out;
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
        EXPECT_EQ(run.out, "qrishell: " + scratch.bundle().string() + ": no application descriptor META-INF/QRI/application.xml (Error #3003)\n");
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
        // No frames from 100 to 600 ms, and the display timer ticks 4 times
        // a second meanwhile: two of the run's 40 frames pass unplayed, and
        // the counter still reaches 31 (at 60 ticks a second it was 12 short).
        { "background suspends and pauses, foreground resumes", "100 app background\n600 app foreground\n",
          "deactivate\nsuspend\nactivate\ninvoke standard []\nframe 11\nframe 21\nframe 31\n" },
        { "quit dispatches exiting once and ends the run", "300 app quit\n301 app quit\n", "exiting\n" },
    };
    for (const auto& c : cases) {
        Scratch scratch;
        scratch.setMovieVersion(kSlowDisplayVersion);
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

// The stage view's gestures as the content hears them: the hello bundle's
// "gestures" puts the player in gesture mode and writes each gesture event
// the stage hears (type, phase, stage point; for a transform its scale,
// rotation and offset). Finger lines are in view points (the stage's
// pixels halved); a transform starts once a finger has moved 20 points.
TEST(QrishellRun, GesturesReachTheContent)
{
    const struct {
        const char* name;
        const char* input;
        const char* out;
    } cases[] = {
        { "a pinch apart: zoom begin, update, then end with scale 1, at the starting midpoint",
          "100 touch-begin 1 50 60\n100 touch-begin 2 110 60\n700 touch-move 1 25 60\n700 touch-move 2 135 60\n"
          "800 touch-move 1 20 60\n800 touch-move 2 140 60\n900 touch-end 1 20 60\n900 touch-end 2 140 60\n",
          "mouseDown 100 120\n"
          "gestureZoom begin 160 120 scale 1.8333333730697632 1.8333333730697632 rotation 0 offset 0 0\n"
          "gestureZoom update 160 120 scale 1.1666666269302368 1.1666666269302368 rotation 0 offset 0 0\n"
          "mouseUp 40 120\ngestureZoom end 160 120 scale 1 1 rotation 0 offset 0 0\n" },
        { "a twist of 30 degrees: rotate alone",
          "100 touch-begin 1 30 60\n100 touch-begin 2 130 60\n700 touch-move 1 36.7 35\n700 touch-move 2 123.3 85\n"
          "800 touch-end 1 36.7 35\n800 touch-end 2 123.3 85\n",
          "mouseDown 60 120\ngestureRotate begin 160 120 scale 1 1 rotation 30.000728607177734 offset 0 0\n"
          "mouseUp 73 70\ngestureRotate end 160 120 scale 1 1 rotation 0 offset 0 0\n" },
        { "two fingers sliding together: pan only",
          "100 touch-begin 1 40 60\n100 touch-begin 2 80 60\n700 touch-move 1 65 60\n700 touch-move 2 105 60\n"
          "800 touch-move 1 90 60\n800 touch-move 2 130 60\n900 touch-end 1 90 60\n900 touch-end 2 130 60\n",
          "mouseDown 80 120\ngesturePan begin 120 120 scale 1 1 rotation 0 offset 25 0\n"
          "gesturePan update 120 120 scale 1 1 rotation 0 offset 25 0\n"
          "mouseUp 180 120\ngesturePan end 120 120 scale 1 1 rotation 0 offset 0 0\n" },
        { "a quick two-finger tap: one gestureTwoFingerTap, phase all, at the midpoint of the starting points",
          "100 touch-begin 1 60 30\n100 touch-begin 2 20 50\n120 touch-end 2 22 50\n400 touch-end 1 60 32\n",
          "mouseDown 120 60\nmouseUp 120 64\ngestureTwoFingerTap all 80 80\n" },
        { "a 70-point left drag with 10 of drift: one swipe, offsetX -1, at the starting point",
          "100 touch-begin 1 130 50\n150 touch-move 1 90 55\n200 touch-move 1 75 58\n250 touch-move 1 60 60\n300 touch-end 1 60 60\n",
          "mouseDown 260 100\ngestureSwipe all 260 100 scale 1 1 rotation 0 offset -1 0\nmouseUp 120 120\n" },
        { "a drag of 50 points each way: no swipe",
          "100 touch-begin 1 120 20\n150 touch-move 1 70 70\n200 touch-end 1 70 70\n",
          "mouseDown 240 40\nmouseUp 140 140\n" },
    };
    for (const auto& c : cases) {
        Scratch scratch;
        const qx::test::CommandRun run = scratch.run("--frames 30 --input " + scratch.input(c.input) + " -- gestures");
        EXPECT_EQ(run.status, 0) << c.name << "\n" << run.out;
        // The frame counter's lines fall between the gestures' at their times.
        std::string heard;
        std::istringstream lines(run.out);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("frame ", 0) != 0)
                heard += line + "\n";
        }
        EXPECT_EQ(heard, std::string("hello\ninvoke standard [gestures]\nactivate\n") + c.out) << c.name;
    }
}

// Touches as the content hears them: the hello bundle's "touches" puts the
// player in touch-point mode, enables the stage's double clicks and writes
// each touch event (type, touch point id, stage point, " primary" for the
// mouse finger) beside the mouse lines. Finger lines are in view points
// (the stage's pixels halved); touch point ids count from 0 in each run.
TEST(QrishellRun, TouchesReachTheContent)
{
    const struct {
        const char* name;
        const char* input;
        const char* out;
    } cases[] = {
        { "two fingers beginning together: the earlier one is the mouse finger",
          "100 touch-begin 1 150 100\n100 touch-begin 2 110 60\n200 touch-end 1 150 100\n200 touch-end 2 110 60\n",
          "mouseDown 300 200\ntouchBegin 0 300 200 primary\ntouchBegin 1 220 120\n"
          "mouseUp 300 200\ntouchEnd 0 300 200 primary\ntouchEnd 1 220 120\n" },
        { "the earlier in the call, not the lower finger number",
          "100 touch-begin 2 110 60\n100 touch-begin 1 150 100\n200 touch-end 1 150 100\n200 touch-end 2 110 60\n",
          "mouseDown 220 120\ntouchBegin 0 220 120 primary\ntouchBegin 1 300 200\n"
          "touchEnd 1 300 200\nmouseUp 220 120\ntouchEnd 0 220 120 primary\n" },
        { "a cancelled finger's last sample is an end",
          "100 touch-begin 1 50 60\n150 touch-move 1 60 60\n200 touch-cancel 1 70 60\n",
          "mouseDown 100 120\ntouchBegin 0 100 120 primary\ntouchMove 0 120 120 primary\n"
          "mouseUp 140 120\ntouchEnd 0 140 120 primary\n" },
        { "two fingers cancelled together end as lifted ones",
          "100 touch-begin 1 50 60\n100 touch-begin 2 90 60\n150 touch-cancel 1 50 60\n150 touch-cancel 2 90 60\n",
          "mouseDown 100 120\ntouchBegin 0 100 120 primary\ntouchBegin 1 180 120\n"
          "mouseUp 100 120\ntouchEnd 0 100 120 primary\ntouchEnd 1 180 120\n" },
        { "a double tap: mouseUp, then doubleClick",
          "100 touch-begin 1 150 100\n140 touch-end 1 150 100\n300 touch-begin 1 151 101\n340 touch-end 1 151 101\n",
          "mouseDown 300 200\ntouchBegin 0 300 200 primary\nmouseUp 300 200\ntouchEnd 0 300 200 primary\n"
          "mouseDown 302 202\ntouchBegin 1 302 202 primary\nmouseUp 302 202\ndoubleClick 302 202\ntouchEnd 1 302 202 primary\n" },
        { "two taps more than half a second apart: no doubleClick",
          "100 touch-begin 1 150 100\n140 touch-end 1 150 100\n800 touch-begin 1 150 100\n840 touch-end 1 150 100\n",
          "mouseDown 300 200\ntouchBegin 0 300 200 primary\nmouseUp 300 200\ntouchEnd 0 300 200 primary\n"
          "mouseDown 300 200\ntouchBegin 1 300 200 primary\nmouseUp 300 200\ntouchEnd 1 300 200 primary\n" },
    };
    for (const auto& c : cases) {
        Scratch scratch;
        const qx::test::CommandRun run = scratch.run("--frames 30 --input " + scratch.input(c.input) + " -- touches");
        EXPECT_EQ(run.status, 0) << c.name << "\n" << run.out;
        std::string heard;
        std::istringstream lines(run.out);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("frame ", 0) != 0)
                heard += line + "\n";
        }
        EXPECT_EQ(heard, std::string("hello\ninvoke standard [touches]\nactivate\n") + c.out) << c.name;
    }
}

// The native text input over a classic input field (the hello bundle's
// "textinput" field: 200 x 30 pixels at (10, 200), so view points 5..105
// by 100..115): a tap on it brings the keyboard and its editor, typed text
// is written back with one "change" per edit, Return sends Enter down and
// up and hides the keyboard as the user's doing. The content clearing the
// focus hides it too, and so does the application resigning active: the
// player asks the view's client, which hands the request to the text edit
// controller (the session ends, and what is typed after goes nowhere).
TEST(QrishellRun, EditingAnInputFieldThroughTheNativeEditor)
{
    const std::string start = "softKeyboardActivating contentTriggered\nsoftKeyboardActivate contentTriggered\n";
    const std::string end = "keyDown 13\nkeyUp 13\nsoftKeyboardDeactivate userTriggered\n";
    const struct {
        const char* name;
        const char* arguments;
        const char* input;
        std::string out;
    } cases[] = {
        { "typed and returned", "textinput", "100 focus 50 107\n150 text h\u00e9llo\n200 key return\n",
          start + "change h\u00e9llo\n" + end },
        { "two edits, two changes", "textinput", "100 focus 50 107\n150 text ab\n160 key backspace\n200 key return\n",
          start + "change ab\nchange a\n" + end },
        { "maxChars 5 refuses a sixth character", "textinput maxchars=5",
          "100 focus 50 107\n150 text h\u00e9llo\n160 text !\n170 key backspace\n180 text x\n200 key return\n",
          start + "change h\u00e9llo\nchange h\u00e9ll\nchange h\u00e9llx\n" + end },
        // The player resigning lets the stage's focus go, which ends the
        // edit: nothing typed then, or once active again, reaches the field.
        { "a resign ends the edit", "textinput",
          "100 focus 50 107\n150 app resign\n160 text ab\n170 app active\n200 text c\n300 key return\n",
          start + "deactivate\nsoftKeyboardDeactivate userTriggered\nactivate\ninvoke standard []\n" },
        { "a tap beside the field brings no keyboard", "textinput", "100 focus 150 50\n150 text abc\n200 key return\n", "" },
        { "text without a focused field goes nowhere", "textinput", "150 text abc\n", "" },
        { "the content clears the focus", "textinput unfocus=8", "100 focus 50 107\n150 text ab\n400 text cd\n",
          start + "change ab\nfocus cleared\nsoftKeyboardDeactivate userTriggered\n" },
    };
    for (const auto& c : cases) {
        Scratch scratch;
        const qx::test::CommandRun run = scratch.run("--frames 10 --input " + scratch.input(c.input) + " -- " + c.arguments);
        EXPECT_EQ(run.status, 0) << c.name << "\n" << run.out;
        std::string joined = c.arguments;
        std::replace(joined.begin(), joined.end(), ' ', '|');
        const std::string head = "hello\ninvoke standard [" + joined + "]\nactivate\nframe 1\n";
        ASSERT_EQ(run.out.substr(0, head.size()), head) << c.name << "\n" << run.out;
        // The tap itself is heard as a press and release on the stage.
        std::string rest = run.out.substr(head.size());
        for (const char* pointer : {"mouseDown", "mouseUp"}) {
            const size_t at = rest.find(pointer);
            if (at != std::string::npos)
                rest.erase(at, rest.find('\n', at) + 1 - at);
        }
        EXPECT_EQ(rest, c.out) << c.name;
    }
}

// The hello bundle's platform text input ("nativeinput": stage pixels
// 10, 700, 300 x 50, so view points 5..155 by 350..375) painted over the
// presented frame: its text in its font, weight, size and colour; focused,
// the caret after what was typed and the stage moved up by the stage view's
// controller by 192.1 points (384 pixels, the black rows at the bottom), the
// editor centred in the 340.8 points above the keyboard (the bottom 227.2 of
// 568); secure entry as U+25CF, aligned right. The goldens were made by golden/make-native-input.sh with the
// project's fontconfig file and looked at.
TEST(QrishellRun, TheNativeEditorIsPaintedOverTheFrame)
{
    const struct {
        const char* golden;
        const char* arguments;
        const char* input;
        int frame;
        const char* out;
    } cases[] = {
        { "native-idle", "nativeinput", "", 1, "" },
        { "native-typed", "nativeinput", "100 focus 50 360\n150 text X\n", 9,
          "softKeyboardActivate contentTriggered\nchange Xnative\n" },
        { "native-secure-right", "nativeinput secure right", "100 focus 50 360\n150 text \u00e9\n", 9,
          "softKeyboardActivate contentTriggered\nchange \u00e9native\n" },
        // The caret blinks by the player's clock: off in the second half of
        // its first second.
        { "native-caret-off", "nativeinput", "100 focus 50 360\n150 text X\n", 13,
          "softKeyboardActivate contentTriggered\nchange Xnative\n" },
        // Return hides the keyboard: the stage moves back once the first
        // move (100 to 350 ms) has ended, a quarter second later; the caret goes.
        { "native-back", "nativeinput", "100 focus 50 360\n150 text X\n200 key return\n", 16,
          "change Xnative\nsoftKeyboardDeactivate userTriggered\n" },
    };
    setenv("FONTCONFIG_FILE", QX_FONTCONFIG_FILE, 1);
    for (const auto& c : cases) {
        Scratch scratch;
        const fs::path png = scratch.root() / "png";
        const qx::test::CommandRun run = scratch.run("--seed 1 --frames 17 --png " + png.string() + " --snapshots " +
                                                     std::to_string(c.frame) + " --input " + scratch.input(c.input) + " -- " + c.arguments);
        EXPECT_EQ(run.status, 0) << c.golden << "\n" << run.out;
        EXPECT_NE(run.out.find(c.out), std::string::npos) << c.golden << "\n" << run.out;
        char name[32];
        std::snprintf(name, sizeof name, "frame-%04d.png", c.frame);
        const std::string made = readFile(png / name);
        const fs::path golden = fs::path(QX_SHELL_GOLDEN_DIR) / (std::string(c.golden) + ".png");
        ASSERT_FALSE(made.empty()) << c.golden;
        if (made != readFile(golden)) {
            const fs::path kept = fs::temp_directory_path() / (std::string(c.golden) + "-made.png");
            writeFile(kept, made);
            ADD_FAILURE() << c.golden << ": the frame differs from " << golden << " (kept as " << kept << ")";
        }
    }
}

// How many of the pixels of column x (of a PNG 'height' pixels high) are
// black, as ImageMagick reads them; -1 when it cannot be run.
int blackPixelsInColumn(const fs::path& png, int x, int height)
{
    const std::string column = "convert " + png.string() + " -crop 1x" + std::to_string(height) + "+" + std::to_string(x) +
                               "+0 +repage txt:- | grep -c '#000000'";
    FILE* pipe = qx::test::openToolOutput(column.c_str(), "r");
    if (!pipe)
        return -1;
    char count[32] = {};
    const size_t n = std::fread(count, 1, sizeof count - 1, pipe);
    qx::test::closeToolOutput(pipe);
    return std::atoi(std::string(count, n).c_str());
}

// The stage view's controller eases the stage up over a quarter second
// from the tap at 100 ms (frames at 24 a second on the display timer's
// ticks, 17, 50, 84, 134, 167 ... ms; the move shown in 16 ms steps): the black rows the move
// leaves at the bottom, counted down the right edge (the stage's blue
// there), grow slowly, then fast, then slowly again, to 384 pixels, where
// they stay (ImageMagick reads the frames).
// --render takes the descriptor's place: "direct" draws headless in
// software into the GL screen texture, so its frames (the native editor
// painted over them too) equal the "cpu" ones byte for byte, and so does
// "gpu" here; a mode not known is a usage error.
TEST(QrishellRun, GlRenderModeFramesEqualTheCpuOnes)
{
    setenv("FONTCONFIG_FILE", QX_FONTCONFIG_FILE, 1);
    Scratch scratch;
    const std::string input = scratch.input("100 focus 50 360\n150 text X\n");
    std::string frames[3];
    const char* modes[] = { "cpu", "direct", "gpu" };
    for (int i = 0; i < 3; ++i) {
        const fs::path png = scratch.root() / modes[i];
        const qx::test::CommandRun run = scratch.run(std::string("--render ") + modes[i] + " --seed 1 --frames 10 --png " + png.string() +
                                                     " --snapshots 1,9 --input " + input + " -- nativeinput");
        ASSERT_EQ(run.status, 0) << modes[i] << "\n" << run.out;
        frames[i] = readFile(png / "frame-0009.png") + readFile(png / "frame-0001.png");
    }
    ASSERT_FALSE(frames[0].empty());
    EXPECT_TRUE(frames[0] == frames[1]) << "the direct frames differ from the cpu ones";
    // Nothing of this application is a whole bitmap or a plain rectangle
    // the GPU renderer would draw itself: its layer is the cpu frame.
    EXPECT_TRUE(frames[0] == frames[2]) << "the gpu frames differ from the cpu ones";
    const qx::test::CommandRun bad = scratch.run("--render opengl --frames 1");
    EXPECT_EQ(bad.status, 2) << bad.out;
    EXPECT_NE(bad.out.find("--render"), std::string::npos) << bad.out;
}

TEST(QrishellRun, TheStageIsEasedUpForTheNativeEditor)
{
    if (qx::test::shell("convert -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    setenv("FONTCONFIG_FILE", QX_FONTCONFIG_FILE, 1);
    Scratch scratch;
    const fs::path png = scratch.root() / "png";
    const qx::test::CommandRun run = scratch.run("--seed 1 --frames 12 --png " + png.string() + " --snapshots 2,3,4,5,6,7,8,9,11 --input " +
                                                 scratch.input("100 focus 50 360\n150 text X\n") + " -- nativeinput");
    ASSERT_EQ(run.status, 0) << run.out;
    std::vector<int> rows;
    for (int frame : {2, 3, 4, 5, 6, 7, 8, 9, 11}) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%04d.png", frame);
        rows.push_back(blackPixelsInColumn(png / name, 600, 1136));
    }
    // 2 (84 ms) before the tap, then frames 3 to 8 at 134, 167, 217, 250,
    // 300 and 334 ms show the steps 32, 64, 112, 144, 192 and 224 ms into
    // the move (384 × the eased share: 12.5, 52.1, 157.8, 241.6, 341.5,
    // 375.8), then ended (250 ms).
    EXPECT_EQ(rows, (std::vector<int> {0, 13, 52, 158, 242, 342, 376, 384, 384}));
}

// The stage full screen without interaction (the stage view's client
// says so): a tap on the platform text input brings no keyboard and typing
// changes nothing; the same run on a normal stage edits.
TEST(QrishellRun, FullScreenWithoutInteractionKeepsThePlatformTextInputShut)
{
    for (const bool fullScreen : {false, true}) {
        Scratch scratch;
        const qx::test::CommandRun run =
            scratch.run("--frames 10 --input " + scratch.input("100 focus 50 360\n150 text X\n") + " -- nativeinput" + (fullScreen ? " fullscreen" : ""));
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(run.out.find("softKeyboardActivate contentTriggered\n") != std::string::npos, !fullScreen) << run.out;
        EXPECT_EQ(run.out.find("change Xnative\n") != std::string::npos, !fullScreen) << run.out;
    }
}

// Hiding the keyboard ends editing on the stage view: the content
// clearing the focus while the platform text input edits resigns it (the
// keyboard goes and later typing reaches nothing). Moving from a classic
// field to the platform text input hides the field's keyboard as the
// player's focus moves, just after that input became first responder:
// the input keeps its edit.
TEST(QrishellRun, HidingTheKeyboardEndsEditingOnTheStageView)
{
    const struct {
        const char* name;
        const char* arguments;
        const char* input;
        const char* heard;
        const char* unheard;
    } cases[] = {
        { "the content clears the focus", "nativeinput textinput unfocus=8", "100 focus 50 360\n150 text X\n400 text Y\n",
          "change Xnative\nfocus cleared\nsoftKeyboardDeactivate", "change YXnative" },
        { "from a classic field to the platform input", "textinput nativeinput", "100 focus 50 107\n150 text ab\n200 focus 50 360\n250 text X\n",
          "change ab\n", "" },
        { "the platform input keeps its edit", "textinput nativeinput", "100 focus 50 107\n150 text ab\n200 focus 50 360\n250 text X\n",
          "change Xnative\n", "" },
        { "the content moves the focus from a classic field to the platform input", "textinput nativeinput nativefocus=8",
          "100 focus 50 107\n150 text ab\n400 text X\n", "change ab\nnative focus\n", "" },
        { "and that input edits", "textinput nativeinput nativefocus=8", "100 focus 50 107\n150 text ab\n400 text X\n",
          "change Xnative\n", "" },
    };
    for (const auto& c : cases) {
        Scratch scratch;
        const qx::test::CommandRun run = scratch.run("--frames 12 --input " + scratch.input(c.input) + " -- " + c.arguments);
        EXPECT_EQ(run.status, 0) << c.name << "\n" << run.out;
        EXPECT_NE(run.out.find(c.heard), std::string::npos) << c.name << "\n" << run.out;
        if (*c.unheard) {
            EXPECT_EQ(run.out.find(c.unheard), std::string::npos) << c.name << "\n" << run.out;
        }
    }
}

// The platform text input resigns first responder as the application
// resigns active: the keyboard goes with a content-triggered deactivate,
// and what is typed after (also once active again) reaches nothing.
TEST(QrishellRun, ThePlatformTextInputResignsWithTheApplication)
{
    const std::string head = "hello\ninvoke standard [nativeinput]\nactivate\nframe 1\nmouseDown 100 720\nmouseUp 100 720\n"
                             "softKeyboardActivate contentTriggered\n";
    const struct {
        const char* name;
        const char* input;
        std::string out;
    } cases[] = {
        { "typed while focused", "100 focus 50 360\n200 text Y\n", head + "change Ynative\n" },
        { "a resign ends the edit", "100 focus 50 360\n150 app resign\n200 text Y\n250 app active\n300 text Z\n",
          head + "deactivate\nsoftKeyboardDeactivate contentTriggered\nactivate\ninvoke standard []\n" },
    };
    for (const auto& c : cases) {
        Scratch scratch;
        const qx::test::CommandRun run = scratch.run("--frames 10 --input " + scratch.input(c.input) + " -- nativeinput");
        EXPECT_EQ(run.status, 0) << c.name << "\n" << run.out;
        EXPECT_EQ(run.out, c.out) << c.name;
    }
}

// A multi-line input field (30 pixels high: about two lines) edited
// through the platform editor follows the editor's scroll, which keeps the
// caret visible: typing on the fourth line scrolls the field. The field's
// "change" is dispatched before the write-back's caret is placed, so each
// line shows the scroll the edit before it left.
TEST(QrishellRun, AMultiLineFieldScrollsWithTheEditorsCaret)
{
    Scratch scratch;
    const char* input = "100 focus 50 107\n150 text a\n160 key return\n170 text b\n180 key return\n190 text c\n200 key return\n"
                        "210 text d\n220 text e\n";
    const qx::test::CommandRun run = scratch.run("--frames 10 --input " + scratch.input(input) + " -- textinput multiline");
    EXPECT_EQ(run.status, 0) << run.out;
    std::string changes;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("change ", 0) == 0)
            changes += line + "\n";
    EXPECT_EQ(changes, "change a scrollV 1\nchange a|b scrollV 1\nchange a|b|c scrollV 1\nchange a|b|c|d scrollV 2\n"
                       "change a|b|c|de scrollV 3\n");
}

TEST(QrishellRun, BadInputFilesStopTheRunBeforeItStarts)
{
    const struct {
        const char* input;
        const char* line;
    } cases[] = {
        { "0 app sleep\n", "line 1: app: app takes one of resign, active, background, foreground, quit, network" },
        { "0 app resign\n5 touch-begin 1 10\n", "line 2: touch-begin" },
        { "0 focus 10\n", "line 1: focus: focus takes two coordinates" },
        { "0 text\n", "line 1: text: text takes a text" },
        { "0 key escape\n", "line 1: key: key takes return or backspace" },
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


// --audio takes sdl, null or a WAV file's path (the case of either is
// free); anything else stops the run before the content starts, with the
// choices named. The lab's runs check what the WAV file receives.
TEST(QrishellRun, TheAudioOptionTakesSdlNullOrAWavFile)
{
    const struct {
        const char* value;
        int status;
        const char* line;
    } cases[] = {
        { "null", 0, "hello\n" },
        { "NULL", 0, "hello\n" },
        // Headless and silent: the device opens with the first sound only.
        { "sdl", 0, "hello\n" },
        { "/out.WAV", 0, "hello\n" },
        // The file is made before the content starts, so a path that cannot be written stops the run.
        { "/missing/out.wav", 1, "/missing/out.wav: cannot write: No such file or directory\n" },
        { "pulse", 2, "qrishell: --audio: 'pulse' is not sdl, null or a FILE.wav; see 'qrishell --help'\n" },
        { "out.mp3", 2, "qrishell: --audio: 'out.mp3' is not sdl, null or a FILE.wav; see 'qrishell --help'\n" },
        { ".wav", 2, "qrishell: --audio: '.wav' is not sdl, null or a FILE.wav; see 'qrishell --help'\n" },
        { "''", 2, "qrishell: --audio: '' is not sdl, null or a FILE.wav; see 'qrishell --help'\n" },
    };
    for (const auto& c : cases) {
        Scratch scratch;
        // A path goes into the scratch folder.
        const std::string value = c.value[0] == '/' ? scratch.root().string() + c.value : c.value;
        const qx::test::CommandRun run = scratch.run("--frames 2 --audio " + value);
        EXPECT_EQ(run.status, c.status) << c.value << "\n" << run.out;
        EXPECT_NE(run.out.find(c.line), std::string::npos) << c.value << "\n" << run.out;
        if (c.status != 0) {
            EXPECT_EQ(run.out.find("hello"), std::string::npos) << "the content never ran: " << run.out;
        }
    }
}
// --camera takes the same values as qvxrun's: a V4L2 device that does not
// open stops the run before the content starts, with the device's reason.
TEST(QrishellRun, TheCameraOptionTakesBarsNoneOrAV4l2DeviceThatOpens)
{
    const struct {
        const char* value;
        int status;
        const char* line;
    } cases[] = {
        { "bars", 0, "hello\n" },
        { "none", 0, "hello\n" },
        { "v4l2:/dev/video-cam166-none", 1,
          "qrishell: cannot open camera device /dev/video-cam166-none: No such file or directory\n" },
        { "webcam", 2, "qrishell: --camera: 'webcam' is not bars, none or v4l2:DEVICE; see 'qrishell --help'\n" },
    };
    for (const auto& c : cases) {
        Scratch scratch;
        const qx::test::CommandRun run = scratch.run(std::string("--frames 2 --camera ") + c.value);
        EXPECT_EQ(run.status, c.status) << c.value << "\n" << run.out;
        EXPECT_NE(run.out.find(c.line), std::string::npos) << c.value << "\n" << run.out;
        if (c.status != 0) {
            EXPECT_EQ(run.out.find("hello"), std::string::npos) << "the content never ran: " << run.out;
        }
    }
}

TEST(QrishellRun, TheSameSeedGivesTheSamePngs)
{
    Scratch scratch;
    auto frame = [&](const char* name, const char* seed, const char* more = "") {
        const fs::path dir = scratch.root() / name;
        const qx::test::CommandRun run =
            scratch.run(std::string("--frames 3 --seed ") + seed + " --png " + dir.string() + " --snapshots 2" + more);
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_FALSE(fs::exists(dir / "frame-0001.png")) << "only the snapshot is written";
        return readFile(dir / "frame-0002.png");
    };
    const std::string first = frame("a", "7");
    ASSERT_GT(first.size(), 8u);
    EXPECT_EQ(first.substr(1, 3), "PNG");
    EXPECT_EQ(frame("b", "7"), first);
    // Paced on the real clock, the content still sees the manual clock's frames.
    EXPECT_EQ(frame("d", "7", " --paced"), first);
    // The seed decides where the square is.
    EXPECT_NE(frame("c", "8"), first);
}



// The lines of a run that start with 'prefix'.
std::vector<std::string> linesStartingWith(const std::string& out, const std::string& prefix)
{
    std::vector<std::string> found;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(prefix, 0) == 0)
            found.push_back(line);
    }
    return found;
}

struct AccelerometerLine {
    double timestamp, x, y, z, timer;
};

AccelerometerLine parseAccelerometer(const std::string& line)
{
    AccelerometerLine a {};
    std::string word, at;
    std::istringstream(line) >> word >> a.timestamp >> a.x >> a.y >> a.z >> at >> a.timer;
    return a;
}


// The hello bundle launched with "sensors" traces the stand-in device: the
// first sample is stamped getTimer, later ones keep the device's spacing
// (the requested interval; the script's 50 ms timer, served at frames that
// the 1/60 s display ticks place 33 or 50 ms apart, now and then reads a
// sample late, when the next one has replaced it: a gap of twice the
// interval); tilt keys move the reading in small steps, a shake jolts the
// samples of 200 ms, and gravity always has a direction.
TEST(QrishellSensors, TheAccelerometerFollowsTheDevicesTiltOnTheScriptsClock)
{
    Scratch scratch;
    const std::string input = scratch.input("0 tilt right\n0 tilt right\n300 shake\n600 tilt up\n700 accel 0.5 -0.5 0.25\n");
    const qx::test::CommandRun run = scratch.run("--frames 30 --input " + input + " -- sensors interval=50");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("accelerometer supported true muted false\n"), std::string::npos) << run.out;
    const std::vector<std::string> lines = linesStartingWith(run.out, "accelerometer ");
    ASSERT_GT(lines.size(), 15u) << run.out;
    std::vector<AccelerometerLine> samples;
    for (size_t i = 1; i < lines.size(); ++i)
        samples.push_back(parseAccelerometer(lines[i]));
    EXPECT_EQ(samples[0].timestamp, samples[0].timer) << lines[1];
    int jolts = 0, spaced = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        const AccelerometerLine& a = samples[i - 1];
        const AccelerometerLine& b = samples[i];
        const int64_t gap = int64_t(b.timestamp - a.timestamp);
        EXPECT_TRUE(gap == 50 || gap == 100) << lines[i + 1];
        spaced += gap == 50;
        EXPECT_FALSE(b.x == 0 && b.y == 0) << lines[i + 1];
        // A tilt step moves the reading by 0.07 at most a sample; a jolt by
        // more than 1.
        const double step = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
        if (step >= 0.5)
            ++jolts;
    }
    EXPECT_GT(2 * spaced, int(samples.size())) << "most samples one interval apart\n" << run.out;
    // The shake out and back, and the explicit reading taken at once.
    EXPECT_EQ(jolts, 3) << run.out;
    // Tilted right the event's x grows; the explicit reading arrives negated.
    EXPECT_GT(samples[3].x, samples[1].x);
    const AccelerometerLine last = samples.back();
    EXPECT_EQ(last.x, -0.5);
    EXPECT_EQ(last.y, 0.5);
    EXPECT_EQ(last.z, -0.25);
}

// The accelerometer's readings follow the interface: once the stage has
// turned (the device turned and the content auto-orients), the same reading
// arrives turned by the stage's new orientation; a turn the content does
// not take leaves them as they were.
TEST(QrishellSensors, ReadingsTurnWithTheInterface)
{
    const struct {
        const char* name;
        const char* input;
        const char* words;
        double x, y;
    } cases[] = {
        { "not turned", "700 accel 0.5 -0.5 0.25\n", "sensors interval=50", -0.5, 0.5 },
        { "turned right", "100 rotate 3\n700 accel 0.5 -0.5 0.25\n", "sensors interval=50 orientation autoorients", -0.5, -0.5 },
        { "turned left", "100 rotate 4\n700 accel 0.5 -0.5 0.25\n", "sensors interval=50 orientation autoorients", 0.5, 0.5 },
        { "upside down", "100 rotate 2\n700 accel 0.5 -0.5 0.25\n", "sensors interval=50 orientation autoorients", 0.5, -0.5 },
        { "the content does not turn", "100 rotate 3\n700 accel 0.5 -0.5 0.25\n", "sensors interval=50 orientation", -0.5, 0.5 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch scratch;
        const qx::test::CommandRun run = scratch.run("--frames 30 --input " + scratch.input(c.input) + " -- " + c.words);
        ASSERT_EQ(run.status, 0) << run.out;
        const std::vector<std::string> lines = linesStartingWith(run.out, "accelerometer ");
        ASSERT_GT(lines.size(), 2u) << run.out;
        const AccelerometerLine last = parseAccelerometer(lines.back());
        EXPECT_EQ(last.x, c.x) << run.out;
        EXPECT_EQ(last.y, c.y) << run.out;
        EXPECT_EQ(last.z, -0.25) << run.out;
    }
}

// The hello bundle launched with "cameraroll" saves a bitmap, then browses
// twice: the album is --camera-roll's folder or else the sandbox's
// Documents/CameraRoll, the first browse takes the input file's queued pick
// and the second, with nothing queued, cancels.
TEST(QrishellRun, TheCameraRollSavesIntoItsAlbumAndBrowsesTakeTheQueuedPicks)
{
    for (const bool namedAlbum : {true, false}) {
        SCOPED_TRACE(namedAlbum ? "--camera-roll" : "the sandbox's album");
        Scratch scratch;
        const fs::path picture = scratch.root() / "picked.png";
        ASSERT_EQ(qx::test::shell(("convert -size 16x8 xc:blue 'png24:" + picture.string() + "'").c_str()), 0);
        const fs::path sandbox = scratch.root() / "sandbox";
        const fs::path album = namedAlbum ? scratch.root() / "album" : sandbox / "Documents" / "CameraRoll";
        std::string options = "--frames 20 --sandbox " + sandbox.string() + " --input " + scratch.input("0 camera-roll pick " + picture.string() + "\n");
        if (namedAlbum)
            options += " --camera-roll " + album.string();
        const qx::test::CommandRun run = scratch.run(options + " -- cameraroll");
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(linesStartingWith(run.out, "cameraroll "),
                  (std::vector<std::string> {"cameraroll complete", "cameraroll select image", "cameraroll cancel"}))
            << run.out;
        EXPECT_TRUE(fs::is_regular_file(album / "IMG_0001.JPG")) << album;
        EXPECT_EQ(qx::test::shell(("djpeg '" + (album / "IMG_0001.JPG").string() + "' > /dev/null").c_str()), 0);
    }
}

TEST(QrishellSensors, TheLocationComesOnlyWithThePermission)
{
    const struct {
        const char* options;
        const char* input;
        std::vector<std::string> lines;   // "status" and "geolocation" lines, in order
    } cases[] = {
        { "--geo 47.37,8.54 --geo-auth always", "", { "status Geolocation.Unmuted", "geolocation 134 47.37 8.54 0" } },
        { "--geo 47.37,8.54,408 --geo-auth wheninuse", "", { "status Geolocation.Unmuted", "geolocation 134 47.37 8.54 408" } },
        // Muted before the answer, reported all the same; no position follows.
        { "--geo 47.37,8.54 --geo-auth denied", "", { "status Geolocation.Muted" } },
        // No answer: no event at all.
        { "--geo 47.37,8.54", "", {} },
        // The user allows it later; the device then moves. The positions
        // come at frames (3 at 134 ms, 8 at 334, on the display timer's
        // ticks); the move at 500 ms is handed over then and heard on the
        // geolocation object's next timer pass, frame 13 (534 ms).
        { "--geo 47.37,8.54", "300 geo-auth always\n500 geo -33.9 151.2\n",
          { "status Geolocation.Unmuted", "geolocation 334 47.37 8.54 0", "geolocation 534 -33.9 151.2 0" } },
    };
    for (const auto& c : cases) {
        Scratch scratch;
        std::string options = std::string(c.options) + " --frames 16";
        if (*c.input)
            options += " --input " + scratch.input(c.input);
        const qx::test::CommandRun run = scratch.run(options + " -- sensors");
        ASSERT_EQ(run.status, 0) << c.options << "\n" << run.out;
        EXPECT_NE(run.out.find("geolocation supported true muted true\n"), std::string::npos) << c.options << "\n" << run.out;
        std::vector<std::string> lines;
        for (const std::string& line : linesStartingWith(run.out, "")) {
            if (line.rfind("status ", 0) == 0 || (line.rfind("geolocation ", 0) == 0 && line.find("supported") == std::string::npos))
                lines.push_back(line);
        }
        EXPECT_EQ(lines, c.lines) << c.options << " " << c.input << "\n" << run.out;
    }
}

TEST(QrishellSensors, BadSensorInputIsRefusedBeforeTheRun)
{
    const struct {
        const char* options;
        const char* input;
        int status;
        const char* message;
    } cases[] = {
        { "", "0 accel 0 0 -1\n", 2, "accel: x and y cannot both be 0" },
        { "", "0 tilt sideways\n", 2, "tilt takes one of left, right, up, down" },
        { "", "0 geo 91 0\n", 2, "geo takes a latitude within" },
        { "--geo 47,200", "", 2, "geo" },
        { "--geo-auth maybe", "", 2, "geo-auth" },
        // A negative interval is the script's ArgumentError.
        { "", "", 0, "ArgumentError: Error #1508" },
    };
    for (const auto& c : cases) {
        Scratch scratch;
        std::string options = std::string(c.options) + " --frames 3";
        if (*c.input)
            options += " --input " + scratch.input(c.input);
        const qx::test::CommandRun run = scratch.run(options + " -- sensors interval=-1");
        EXPECT_EQ(run.status, c.status) << c.options << c.input << "\n" << run.out;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << c.options << c.input << "\n" << run.out;
        if (c.status != 0) {
            EXPECT_EQ(run.out.find("hello"), std::string::npos) << "nothing ran: " << run.out;
        }
    }
}

TEST(QrishellSensors, TheUserDefaultMutesTheAccelerometer)
{
    Scratch scratch;
    const fs::path sandbox = scratch.root() / "sandbox";
    fs::create_directories(sandbox / "Library/Preferences");
    writeFile(sandbox / "Library/Preferences/defaults.plist",
              "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>ZPIsAccelerometerMuted</key><true/></dict></plist>");
    const qx::test::CommandRun run = scratch.run("--frames 12 --sandbox " + sandbox.string() + " -- sensors");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("accelerometer supported true muted true\n"), std::string::npos) << run.out;
    EXPECT_TRUE(linesStartingWith(run.out, "accelerometer 1").empty()) << "a muted sensor delivers nothing\n" << run.out;
}


// The number after the last " at " of a line.
double timeOf(const std::string& line) { return std::stod(line.substr(line.rfind(" at ") + 4)); }

// The start-up invoke, dispatched before the listener existed, reaches a
// listener added at the fifth frame once per registration, after a
// zero-delay timer, with the application as its target.
TEST(QrishellApplication, ALateListenerHearsTheStartUpInvokeOnTheNextTimerPass)
{
    for (int added : {1, 2}) {
        Scratch scratch;
        const std::string word = "lateinvoke=" + std::to_string(added);
        const qx::test::CommandRun run = scratch.run("--frames 12 -- " + word);
        ASSERT_EQ(run.status, 0) << run.out;
        const std::vector<std::string> addedAt = linesStartingWith(run.out, "late listener at ");
        ASSERT_EQ(addedAt.size(), 1u) << run.out;
        const std::vector<std::string> heard = linesStartingWith(run.out, "late invoke ");
        ASSERT_EQ(heard.size(), size_t(added)) << run.out;
        for (const std::string& line : heard) {
            EXPECT_EQ(line.substr(0, line.rfind(" at ")), "late invoke standard [" + word + "] target application") << line;
            EXPECT_GE(timeOf(line), timeOf(addedAt[0])) << run.out;
        }
        EXPECT_LT(run.out.find(addedAt[0]), run.out.find(heard[0])) << "heard only after it was added\n" << run.out;
        // Not during addEventListener: on the timer's pass after it.
        EXPECT_LT(run.out.find("late listeners added\n"), run.out.find(heard[0])) << run.out;
    }
}

// Launch arguments that are not UTF-8 reach the invoke with each
// ill-formed sequence as U+FFFD: a lone continuation byte, a byte that
// never starts a sequence, a truncated sequence at the end.
TEST(QrishellApplication, LaunchArgumentsThatAreNotUtf8ArriveRepaired)
{
    Scratch scratch;
    const qx::test::CommandRun run = scratch.run("--frames 2 -- 'a\x80" "b' '\xff' 'ok\xe2\x82' '\xc3\xa9'");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(linesStartingWith(run.out, "invoke "),
              (std::vector<std::string> {"invoke standard [a\xef\xbf\xbd" "b|\xef\xbf\xbd|ok\xef\xbf\xbd|\xc3\xa9]"}))
        << run.out;
}

// With executeInBackground set, going to the background neither suspends
// nor pauses: every frame is played, though at the display timer's slow
// rate (4 ticks a second) until the application is active again.
TEST(QrishellApplication, ExecutingInTheBackgroundKeepsThePlayerRunning)
{
    const struct {
        const char* name;
        const char* input;
        const char* out;
    } cases[] = {
        // One frame a slow tick: frame 11, due at 417 ms, comes only after
        // the foreground.
        { "half a second in the background", "100 app background\n600 app foreground\n",
          "deactivate\nactivate\ninvoke standard []\nframe 11\nframe 21\nframe 31\n" },
        // Long enough for frame 11 to come in the background.
        { "three seconds in the background", "100 app background\n3100 app foreground\n",
          "deactivate\nframe 11\nactivate\ninvoke standard []\nframe 21\nframe 31\n" },
    };
    for (const auto& c : cases) {
        Scratch scratch;
        scratch.setMovieVersion(kSlowDisplayVersion);
        const qx::test::CommandRun run = scratch.run("--frames 40 --input " + scratch.input(c.input) + " -- inbackground");
        ASSERT_EQ(run.status, 0) << c.name << "\n" << run.out;
        EXPECT_EQ(run.out, std::string("hello\ninvoke standard [inbackground]\nactivate\nframe 1\n") + c.out) << c.name;
    }
}

// The display timer slows to 4 ticks a second while the application is not
// active only when the root movie's code has the compatibility flag for it
// (on from level 5): the hello movie as version 14 (level 5) has it, as
// version 13 (level 4) or 4 it has not, and keeps 60 ticks a second.
// Frame 11 is due at 417 ms, inside the half second the application is
// inactive.
TEST(QrishellApplication, TheDisplayTimerSlowsWhileInactiveOnlyUnderTheRootCodesFlag)
{
    const struct {
        const char* name;
        int version;
        const char* input;
        const char* arguments;
        const char* out;   // after "hello", the invoke, "activate" and "frame 1"
    } cases[] = {
        // Slow: two or three frames in the half second, frame 11 only once active.
        { "resigned, with the flag", kSlowDisplayVersion, "100 app resign\n600 app active\n", "",
          "deactivate\nactivate\ninvoke standard []\nframe 11\nframe 21\nframe 31\n" },
        { "resigned, without it", 13, "100 app resign\n600 app active\n", "",
          "deactivate\nframe 11\nactivate\ninvoke standard []\nframe 21\nframe 31\n" },
        { "resigned, without it at version 4", 4, "100 app resign\n600 app active\n", "",
          "deactivate\nframe 11\nactivate\ninvoke standard []\nframe 21\nframe 31\n" },
        // Running in the background (with the flag: ExecutingInTheBackground
        // above): every frame at the timer's own rate.
        { "in the background, without the flag", 4, "100 app background\n600 app foreground\n", " -- inbackground",
          "deactivate\nframe 11\nactivate\ninvoke standard []\nframe 21\nframe 31\n" },
        // Suspended and paused in the background (with the flag:
        // LifecycleLines): the 60 ticks a second pass 12 frames unplayed,
        // and the counter does not reach 31.
        { "suspended, without the flag", 4, "100 app background\n600 app foreground\n", "",
          "deactivate\nsuspend\nactivate\ninvoke standard []\nframe 11\nframe 21\n" },
    };
    for (const auto& c : cases) {
        Scratch scratch;
        scratch.setMovieVersion(c.version);
        const qx::test::CommandRun run = scratch.run("--frames 40 --input " + scratch.input(c.input) + c.arguments);
        ASSERT_EQ(run.status, 0) << c.name << "\n" << run.out;
        const std::string invoke = *c.arguments ? "invoke standard [inbackground]\n" : "invoke standard []\n";
        EXPECT_EQ(run.out, "hello\n" + invoke + "activate\nframe 1\n" + c.out) << c.name;
    }
}

// Notifications at 0 s and 1 s: one event, two seconds after the second.
TEST(QrishellApplication, NetworkNotificationsOneSecondApartGiveOneEvent)
{
    Scratch scratch;
    const qx::test::CommandRun run =
        scratch.run("--frames 100 --input " + scratch.input("0 app network\n1000 app network\n") + " -- network");
    ASSERT_EQ(run.status, 0) << run.out;
    const std::vector<std::string> events = linesStartingWith(run.out, "networkChange at ");
    ASSERT_EQ(events.size(), 1u) << run.out;
    // The timer fires at the first frame pass at or after 3 s (24 frames a second).
    EXPECT_GE(timeOf(events[0]), 3000) << events[0];
    EXPECT_LT(timeOf(events[0]), 3000 + 1000.0 / 24 + 1) << events[0];
}

TEST(QrishellApplication, TheIdleThresholdKeepsFiveSecondsToADay)
{
    Scratch scratch;
    const qx::test::CommandRun run = scratch.run("--frames 2 -- idle=4,5,86400,86401,300");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(linesStartingWith(run.out, "idleThreshold "),
              (std::vector<std::string> {"idleThreshold 4 error 2004", "idleThreshold 5 kept 5", "idleThreshold 86400 kept 86400",
                                         "idleThreshold 86401 error 2004", "idleThreshold 300 kept 300"}));
}

// The error of an "exiting" listener is reported as uncaught; the
// application ends all the same.
TEST(QrishellApplication, AThrowingExitingListenerIsReportedAndTheRunEnds)
{
    Scratch scratch;
    const qx::test::CommandRun run = scratch.run("--frames 40 --input " + scratch.input("300 app quit\n") + " -- throwexiting");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, "hello\ninvoke standard [throwexiting]\nactivate\nframe 1\nexiting\nError: the exiting listener fails\n");
}

// The shell's window is the stage's; one the content makes is a window of
// its own and leaves the stage's window alone.
TEST(QrishellApplication, TheInitialWindowIsTheStagesAndAScriptWindowIsAnother)
{
    Scratch scratch;
    const qx::test::CommandRun run = scratch.run("--frames 2 -- window");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(linesStartingWith(run.out, "stage window ").size(), 2u) << run.out;
    EXPECT_NE(run.out.find("stage window active true closed false same stage true\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("new window stage [object Stage] closed false active false\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("stage window kept true\n"), std::string::npos) << run.out;
}

// The colour of pixel x, y of a PNG and its size ("W H RRGGBB"), as
// ImageMagick reads it; empty when it cannot be run.
std::string pngPixel(const fs::path& png, int x, int y)
{
    const std::string command = "convert " + png.string() + " -format '%w %h %[hex:p{" + std::to_string(x) + "," + std::to_string(y) +
                                "}]' info: 2>/dev/null";
    FILE* pipe = qx::test::openToolOutput(command.c_str(), "r");
    if (!pipe)
        return {};
    char text[64] = {};
    const size_t n = std::fread(text, 1, sizeof text - 1, pipe);
    qx::test::closeToolOutput(pipe);
    return std::string(text, n);
}

// A window the content makes has a stage of its own, of the window's size
// (400 x 300 at first, then what its bounds say, with the stage's
// "resize"), becomes active when activated, refuses null options and a
// render mode the player does not have, and is drawn on every frame until
// it closes: its screen is written beside the stage's snapshot.
TEST(QrishellApplication, AScriptWindowHasItsOwnStageAndFrames)
{
    Scratch scratch;
    const fs::path png = scratch.root() / "png";
    const qx::test::CommandRun run =
        scratch.run("--frames 25 --png " + png.string() + " --snapshots 1,20 -- secondwindow closesecond=11 windowerrors");
    ASSERT_EQ(run.status, 0) << run.out;
    const std::vector<std::string> expected {
        "second window stage other true closed false active false bounds (x=0, y=0, w=400, h=300) stage 400 300",
        "window activate cancelable false closed false",
        "second window active true",
        "second stage resize 300 200",
        "second window bounds (x=10, y=20, w=300, h=200) stage 300 200",
        "second stage resize 320 200",
        "second window bounds (x=40, y=20, w=320, h=200) stage 320 200",
        "window error null options 2007",
        "window error gpu 1508",
        "second close requested closed false",
        "window closing cancelable false closed false",
        "window close cancelable false closed true",
    };
    std::vector<std::string> heard;
    for (const std::string& line : linesStartingWith(run.out, ""))
        if (line.rfind("second ", 0) == 0 || line.rfind("window ", 0) == 0)
            heard.push_back(line);
    EXPECT_EQ(heard, expected) << run.out;
    // The close came at frame 11 and the run went on: the stage's window is open.
    EXPECT_NE(run.out.find("second close requested closed false\nwindow closing"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("frame 21\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("exiting"), std::string::npos) << run.out;
    ASSERT_TRUE(fs::is_regular_file(png / "window-1-frame-0001.png")) << run.out;
    EXPECT_TRUE(fs::is_regular_file(png / "frame-0020.png"));
    EXPECT_FALSE(fs::exists(png / "window-1-frame-0020.png")) << "a closed window is not drawn";
    // Its blue rectangle (100 x 50 at the top left) on white, at the size its bounds say.
    const std::string inside = pngPixel(png / "window-1-frame-0001.png", 50, 25);
    if (inside.empty())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    EXPECT_EQ(inside, "320 200 0000FF");
    EXPECT_EQ(pngPixel(png / "window-1-frame-0001.png", 150, 25), "320 200 FFFFFF");
    EXPECT_EQ(pngPixel(png / "window-1-frame-0001.png", 50, 60), "320 200 FFFFFF");
}

// The application exits once its last window has closed: the stage's
// window closing first leaves it running until the content's window closes
// too; a quit closes both at once and "exiting" comes once.
TEST(QrishellApplication, TheApplicationExitsWhenItsLastWindowCloses)
{
    const struct {
        const char* name;
        const char* arguments;
        const char* input;
        std::vector<std::string> out;   // the window, exiting and frame lines
    } cases[] = {
        {"the stage's window first", "windowevents closewindow secondwindow closesecond=11", "",
         {"window activate cancelable false closed false", "window closing cancelable false closed false",
          "window close cancelable false closed true", "frame 1", "frame 11", "window closing cancelable false closed false",
          "window close cancelable false closed true", "exiting"}},
        {"a quit", "windowevents secondwindow", "300 app quit\n",
         {"window activate cancelable false closed false", "frame 1", "window closing cancelable false closed false",
          "window close cancelable false closed true", "window closing cancelable false closed false",
          "window close cancelable false closed true", "exiting"}},
    };
    for (const auto& c : cases) {
        Scratch scratch;
        const std::string input = *c.input ? " --input " + scratch.input(c.input) : "";
        const qx::test::CommandRun run = scratch.run("--frames 40" + input + " -- " + c.arguments);
        EXPECT_EQ(run.status, 0) << c.name << "\n" << run.out;
        std::vector<std::string> heard;
        for (const std::string& line : linesStartingWith(run.out, ""))
            if (line.rfind("window ", 0) == 0 || line == "exiting" || line.rfind("frame ", 0) == 0)
                heard.push_back(line);
        EXPECT_EQ(heard, c.out) << c.name << "\n" << run.out;
    }
}

// The descriptor's identifier reaches the application object and the
// player's identity, so that the application's storage folder is its own;
// the runtime version is the application object's.
TEST(QrishellApplication, TheApplicationsIdentityNamesItsStorageFolder)
{
    Scratch scratch;
    const fs::path sandbox = scratch.root() / "sandbox";
    const qx::test::CommandRun run = scratch.run("--frames 2 --sandbox " + sandbox.string() + " -- identity sharedobject");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("identity id com.example.hello publisher [] runtime 21.0.0.150 patch 150\n"), std::string::npos) << run.out;
    const fs::path store = sandbox / "Library/Application Support/com.example.hello/Local Store";
    EXPECT_NE(run.out.find("storage " + store.string() + "\n"), std::string::npos) << run.out;
    // The application's shared objects are kept in that folder too.
    EXPECT_NE(run.out.find("shared object flush flushed\n"), std::string::npos) << run.out;
    EXPECT_TRUE(fs::is_regular_file(store / "#SharedObjects/hello.sol")) << run.out;
    EXPECT_FALSE(fs::exists(sandbox / "Library/Application Support/Local Store")) << run.out;
}

// NativeWindow.close() on the stage's window closes it on the run loop's
// next turn: "closing" and "close" on the window, then "exiting", and the
// application ends with status 0 unless a listener prevents the exit. A
// quit closes the window at once, and "exiting" comes once.
TEST(QrishellApplication, ClosingTheStagesWindowEndsTheApplication)
{
    const std::string start = "hello\n";
    const struct {
        const char* name;
        const char* arguments;
        const char* input;
        const char* out;   // after "hello"
    } cases[] = {
        // The close waits for the next frame's turn, and that frame never runs.
        {"a close ends the run", "closewindow", "",
         "invoke standard [closewindow]\nclose requested closed false active false\nactivate\n"
         "window closing cancelable false closed false\nwindow close cancelable false closed true\nexiting\n"},
        {"a prevented exit keeps it running", "keepopen closewindow", "",
         "invoke standard [keepopen|closewindow]\nclose requested closed false active false\nactivate\n"
         "window closing cancelable false closed false\nwindow close cancelable false closed true\nexiting\nexiting prevented\n"
         "frame 1\nframe 11\nframe 21\nframe 31\n"},
        {"a quit closes the window at once", "windowevents", "300 app quit\n",
         "invoke standard [windowevents]\nactivate\nframe 1\n"
         "window closing cancelable false closed false\nwindow close cancelable false closed true\nexiting\n"},
    };
    for (const auto& c : cases) {
        Scratch scratch;
        const std::string input = *c.input ? " --input " + scratch.input(c.input) : "";
        const qx::test::CommandRun run = scratch.run("--frames 40" + input + " -- " + c.arguments);
        EXPECT_EQ(run.status, 0) << c.name << "\n" << run.out;
        EXPECT_EQ(run.out, start + c.out) << c.name;
    }
}

// Before the first invoke the stage hears "resize" and the application
// the StatusEvent "primary"; the invoke's current directory is the home
// folder, the sandbox.
TEST(QrishellApplication, TheStartAnnouncesItselfBeforeTheFirstInvoke)
{
    Scratch scratch;
    const fs::path sandbox = scratch.root() / "sandbox";
    const qx::test::CommandRun run = scratch.run("--frames 2 --sandbox " + sandbox.string() + " -- startevents");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(linesStartingWith(run.out, "start events "),
              (std::vector<std::string> {"start events resize status primary status directory " + fs::weakly_canonical(sandbox).string()}))
        << run.out;
}

// Drag and drop is unsupported on this platform: the drop action stays
// "none" and a drag asked for never starts.
TEST(QrishellApplication, DragAndDropIsUnsupported)
{
    Scratch scratch;
    const qx::test::CommandRun run = scratch.run("--frames 2 -- drag");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(linesStartingWith(run.out, "drag "),
              (std::vector<std::string> {"drag supported false dropAction none dragging false initiator null"}));
}

// The width and height a PNG's header gives.
std::pair<uint32_t, uint32_t> pngSize(const fs::path& file)
{
    const std::string png = readFile(file);
    if (png.size() < 24)
        return {0, 0};
    auto word = [&](size_t at) {
        return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 | uint32_t(uint8_t(png[at + 2])) << 8 |
               uint32_t(uint8_t(png[at + 3]));
    };
    return {word(16), word(20)};
}

// The stand-in device turned by "rotate N" lines: the stage turns when the
// content lets it (auto-orientation), hears "orientationChanging" only up to
// content version 23 and "orientationChange" after the turn, and the stage
// (the phone's screen, 640 x 1136, the hello movie unscaled at its top
// left) swaps its sides.
TEST(QrishellOrientation, TheDeviceTurnsTheStage)
{
    const struct {
        const char* name;
        int version;
        const char* input;
        const char* words;
        std::vector<std::string> lines;
        std::pair<uint32_t, uint32_t> lastFrame;
    } cases[] = {
        { "content 13 turned right", 13, "100 rotate 3\n", "autoorients",
          {"orientationChanging default rotatedRight stage 640 1136 default",
           "orientationChange default rotatedRight stage 1136 640 rotatedRight"}, {1136, 640} },
        { "content 23 turned left", 23, "100 rotate 4\n", "autoorients",
          {"orientationChanging default rotatedLeft stage 640 1136 default",
           "orientationChange default rotatedLeft stage 1136 640 rotatedLeft"}, {1136, 640} },
        { "content 25 hears no orientationChanging", 25, "100 rotate 3\n", "autoorients",
          {"orientationChange default rotatedRight stage 1136 640 rotatedRight"}, {1136, 640} },
        { "prevented", 13, "100 rotate 3\n", "autoorients|preventturns",
          {"orientationChanging default rotatedRight stage 640 1136 default prevented"}, {640, 1136} },
        { "no auto-orientation", 13, "100 rotate 3\n", "", {}, {640, 1136} },
        { "face up", 13, "100 rotate 5\n", "autoorients", {}, {640, 1136} },
        { "upside down keeps the sides", 25, "100 rotate 2\n", "autoorients",
          {"orientationChange default upsideDown stage 640 1136 upsideDown"}, {640, 1136} },
        { "there and back", 25, "100 rotate 3\n200 rotate 1\n", "autoorients",
          {"orientationChange default rotatedRight stage 1136 640 rotatedRight",
           "orientationChange rotatedRight default stage 640 1136 default"}, {640, 1136} },
        // Asked for before the stage is shown: applied as it is shown.
        { "asked for at the invoke", 25, "", "turnto=rotatedLeft",
          {"orientationChange default rotatedLeft stage 1136 640 rotatedLeft"}, {1136, 640} },
    };
    for (const auto& c : cases) {
        Scratch scratch;
        scratch.setMovieVersion(c.version);
        const fs::path png = scratch.root() / "png";
        fs::create_directories(png);
        std::string words = std::string("orientation") + (*c.words ? "|" : "") + c.words;
        std::replace(words.begin(), words.end(), '|', ' ');
        const qx::test::CommandRun run = scratch.run("--frames 8 --png " + png.string() + " --snapshots 1,7 --input " +
                                                     scratch.input(c.input) + " -- " + words);
        ASSERT_EQ(run.status, 0) << c.name << "\n" << run.out;
        std::vector<std::string> lines;
        std::istringstream out(run.out);
        for (std::string line; std::getline(out, line);)
            if (line.rfind("orientation", 0) == 0)
                lines.push_back(line);
        EXPECT_EQ(lines, c.lines) << c.name;
        EXPECT_EQ(pngSize(png / "frame-0001.png"), (c.version == 25 && !*c.input ? c.lastFrame : std::pair<uint32_t, uint32_t> {640, 1136}))
            << c.name;
        EXPECT_EQ(pngSize(png / "frame-0007.png"), c.lastFrame) << c.name;
    }
}

// The editor's room follows the turned stage: turned right, the view is
// 568 x 320 points and the keyboard 128 of them, so the editor (350..375,
// below the turned stage) is brought up only as far as the bounds allow,
// 320 - 192 = 128 points: 256 black rows at the bottom of the 1136 x 640
// frame (with the upright bounds it would be 192.1 points).
TEST(QrishellRun, TheEditorsRoomFollowsTheTurnedStage)
{
    if (qx::test::shell("convert -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    setenv("FONTCONFIG_FILE", QX_FONTCONFIG_FILE, 1);
    Scratch scratch;
    const fs::path png = scratch.root() / "png";
    const qx::test::CommandRun run = scratch.run("--seed 1 --frames 20 --png " + png.string() + " --snapshots 19 --input " +
                                                 scratch.input("100 rotate 3\n200 focus 50 360\n250 text X\n") +
                                                 " -- nativeinput orientation autoorients");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("orientationChange default rotatedRight stage 1136 640 rotatedRight\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("change Xnative\n"), std::string::npos) << run.out;
    EXPECT_EQ(pngSize(png / "frame-0019.png"), (std::pair<uint32_t, uint32_t> {1136, 640}));
    EXPECT_EQ(blackPixelsInColumn(png / "frame-0019.png", 1000, 640), 256);
}

// A keyboard that is up when the device turns shows again in the turned
// stage (the stand-in's system keeps it up through the turn): one more
// "softKeyboardActivate" between the stage's resize and its
// orientationChange, for an overlay editor and for a classic field alike.
TEST(QrishellOrientation, AKeyboardThatIsUpShowsAgainInTheTurnedStage)
{
    const struct {
        const char* name;
        const char* arguments;
        const char* input;
        std::vector<std::string> out;
    } cases[] = {
        {"overlay editor", "nativeinput orientation autoorients", "100 focus 50 360\n200 rotate 3\n",
         {"softKeyboardActivate contentTriggered", "resize - - stage 1136 640 rotatedRight", "softKeyboardActivate contentTriggered",
          "orientationChange default rotatedRight stage 1136 640 rotatedRight"}},
        {"classic field", "textinput orientation autoorients", "100 focus 50 107\n200 rotate 3\n300 key return\n",
         {"softKeyboardActivating contentTriggered", "softKeyboardActivate contentTriggered", "resize - - stage 1136 640 rotatedRight",
          "softKeyboardActivate contentTriggered", "orientationChange default rotatedRight stage 1136 640 rotatedRight",
          "softKeyboardDeactivate userTriggered"}},
    };
    for (const auto& c : cases) {
        Scratch scratch;
        const qx::test::CommandRun run = scratch.run("--frames 12 --input " + scratch.input(c.input) + " -- " + c.arguments);
        ASSERT_EQ(run.status, 0) << c.name << "\n" << run.out;
        std::vector<std::string> heard;
        for (const std::string& line : linesStartingWith(run.out, ""))
            if (line.rfind("softKeyboard", 0) == 0 || line.rfind("resize ", 0) == 0 || line.rfind("orientationChange ", 0) == 0)
                heard.push_back(line);
        EXPECT_EQ(heard, c.out) << c.name << "\n" << run.out;
    }
}

// The launch image the bundle has for the stand-in phone (568 points at
// scale 2) is snapshot "L", pixel for pixel (ImageMagick compares them).
TEST(QrishellOrientation, TheLaunchImageIsSnapshotL)
{
    if (qx::test::shell("convert -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    const struct {
        const char* name;
        const char* file;   // the image put into the bundle, or none
        bool shown;
    } cases[] = {
        { "the 568-point image", "Default-568h@2x.png", true },
        { "its plain form", "Default-568h.png", true },
        { "the base image is not the 568-point phone's", "Default@2x.png", false },
        { "no image", nullptr, false },
    };
    for (const auto& c : cases) {
        Scratch scratch;
        const fs::path png = scratch.root() / "png";
        fs::create_directories(png);
        const fs::path image = scratch.bundle() / (c.file ? c.file : "none.png");
        if (c.file) {
            ASSERT_EQ(qx::test::shell(("convert -size 640x1136 xc:'#204080' -fill '#ff8000' -draw 'rectangle 0,0 99,49' " +
                                   image.string()).c_str()), 0);
        }
        const qx::test::CommandRun run = scratch.run("--frames 2 --png " + png.string() + " --snapshots L,1");
        ASSERT_EQ(run.status, 0) << c.name << "\n" << run.out;
        EXPECT_TRUE(fs::exists(png / "frame-0001.png")) << c.name;
        ASSERT_EQ(fs::exists(png / "frame-L.png"), c.shown) << c.name;
        if (!c.shown)
            continue;
        EXPECT_EQ(pngSize(png / "frame-L.png"), (std::pair<uint32_t, uint32_t> {640, 1136})) << c.name;
        const std::string differing = "compare -metric AE " + image.string() + " " + (png / "frame-L.png").string() + " null: 2>&1";
        FILE* pipe = qx::test::openToolOutput(differing.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char count[64] = {};
        const size_t n = std::fread(count, 1, sizeof count - 1, pipe);
        qx::test::closeToolOutput(pipe);
        EXPECT_EQ(std::string(count, n), "0") << c.name;
    }
    // "L" is qrishell's alone among the tools' snapshot lists, and no other word is.
    Scratch scratch;
    EXPECT_EQ(scratch.run("--frames 2 --png " + scratch.root().string() + " --snapshots 1,X").status, 2);
}

TEST(QrishellOrientation, ABadRotateLineIsRefused)
{
    for (const char* line : {"0 rotate 7\n", "0 rotate\n", "0 rotate 1 2\n", "0 rotate x\n", "0 rotate -1\n"}) {
        Scratch scratch;
        const qx::test::CommandRun run = scratch.run("--frames 2 --input " + scratch.input(line));
        EXPECT_EQ(run.status, 2) << line;
        // One line on standard error, before any of the content's code runs.
        EXPECT_NE(run.out.find("rotate takes a device orientation from 0 to 6"), std::string::npos) << line << run.out;
        EXPECT_EQ(run.out.find("hello"), std::string::npos) << line << run.out;
    }
}

// The encrypted local store's items live in the sandbox: an item set in
// one shell run is read by the next run over the same sandbox and not over
// another, and its file is sealed (the text is not in it) with mode 0600.
// The hello movie is made content of version 23 for these runs (byte 3 of
// its uncompressed header): the store is there only above version 14.
TEST(QrishellRun, AnEncryptedItemSurvivesASecondRunOverTheSameSandbox)
{
    Scratch scratch;
    const fs::path movie = scratch.bundle() / "main.qvx";
    std::string bytes = readFile(movie);
    ASSERT_GT(bytes.size(), 8u);
    ASSERT_EQ(bytes.substr(0, 3), "XVQ");
    bytes[3] = char(23);
    writeFile(movie, bytes);
    const std::string text = "h\xc3\xa9llo w\xc3\xb6rld";
    auto storeLines = [&](const fs::path& sandbox, const std::string& word) {
        const qx::test::CommandRun run = scratch.run("--frames 3 --sandbox " + sandbox.string() + " -- 'store=" + word + "'");
        EXPECT_EQ(run.status, 0) << run.out;
        return linesStartingWith(run.out, "store ");
    };
    const fs::path sandbox = scratch.root() / "sandbox";
    EXPECT_EQ(storeLines(sandbox, "greeting:" + text), std::vector<std::string> {"store greeting set"});
    EXPECT_EQ(storeLines(sandbox, "greeting"), std::vector<std::string> {"store greeting " + text});
    EXPECT_EQ(storeLines(scratch.root() / "other", "greeting"), std::vector<std::string> {"store greeting null"});

    std::vector<fs::path> items;
    for (const fs::directory_entry& entry : fs::directory_iterator(sandbox / "Library" / "Keychain" / "Mirel.APS"))
        items.push_back(entry.path());
    ASSERT_EQ(items.size(), 1u) << "one file for the one item, no temporary file left";
    EXPECT_EQ(fs::status(items[0]).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(readFile(items[0]).find("llo w"), std::string::npos) << "the text is sealed";
}

} // namespace
} // namespace shell
