// qvxrun --input: the reader of input files, and pointer events replayed
// into pointer-log.qvx, whose document class logs every pointer event its
// sprites receive at their target. The logs are the run's "input:" and
// "vm:" lines, compared exactly.

#include "tests/tools/qvxrun/RunQvxrun.h"
#include "player/session/replay/InputScript.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace coreplayer {
namespace {

// Runs the qvxrun binary; its exit status, standard output and error.
int runQvxrun(const std::string& arguments, std::string& output) { return test::runQvxrun(arguments, output, true); }

// Named by the process: runs of other checkouts share the temporary folder.
std::string writeInput(const std::string& name, const std::string& text)
{
    // The process number keeps processes apart, not calls: a second call with the same name
    // overwrites the file. The cases below reuse one name in a loop, which works because each run
    // has ended before the next file is written.
    const std::string path = testing::TempDir() + std::to_string(getpid()) + "-" + name;
    // The stream is a temporary, destroyed at the end of this statement, so the text is flushed
    // and the file closed before qvxrun is started on it.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// The "input:" and "vm:" lines of a replay of 'text' into a movie
// (pointer-log.qvx unless named).
std::vector<std::string> replay(const std::string& name, const std::string& text, int frames = 2,
                                const char* movie = QX_POINTER_LOG)
{
    std::string output;
    // The input file is written while the command line is put together, so it exists by the time
    // the binary runs.
    const int status = runQvxrun(std::string(movie) + " --frames " + std::to_string(frames) + " --input "
                                     + writeInput(name, text),
                                 output);
    // An EXPECT, since an ASSERT cannot be used in a function that returns a value. After a failed
    // run the lines gathered so far are still returned and compared.
    EXPECT_EQ(status, 0) << output;
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        // rfind from position 0 can match only at the start of the line. Everything else the run
        // prints is dropped, so the comparisons depend on the replayed events and the movie's log
        // alone.
        if (line.rfind("input: ", 0) == 0 || line.rfind("vm: ", 0) == 0)
            lines.push_back(line);
    }
    return lines;
}

// Every line gets its newline, the last one too, which is how the expected logs below are written;
// no lines give an empty string.
std::string joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines)
        out += line + "\n";
    return out;
}

// The movie's root, root1, is a child of the run's Stage: it is rolled
// over and out with the objects under it.
//
// Stage pixels of pointer-log.qvx: "a" 50..150 × 50..150 and "b" 200..300
// × 50..150 in container "c"; "twice" (double clicks enabled) 50..150 ×
// 250..350; "plain" 350..450 × 250..350; "tiny" 500..502 × 50..52.
TEST(InputRun, ClicksMakeADoubleClickOnlyQuicklyWithoutAMoveBetweenOnAnEnabledSprite)
{
    struct Case {
        const char* name;
        const char* input;
        const char* log;
    };
    // In these scripts code 3 presses and code 4 releases. The first press lands where the pointer
    // has not been, so the move and the roll-overs come before its mouseDown; a second press at
    // the same point logs mouseDown alone. The cases fix the time limit only to somewhere between
    // 400 and 600 ms, and show that a move of one pixel breaks the pair. In a double click the
    // second release logs doubleClick in place of click.
    const Case cases[] = {
        { "400 ms apart",
          "0 mouse 3 100 300\n0 mouse 4 100 300\n400 mouse 3 100 300\n400 mouse 4 100 300\n",
          "input: 0 mouse 3 100 300\n"
          "vm: mouseMove(twice)\nvm: rollOver(twice)\nvm: rollOver(root1)\nvm: mouseOver(twice)\nvm: mouseDown(twice)\n"
          "input: 0 mouse 4 100 300\nvm: mouseUp(twice)\nvm: click(twice)\n"
          "input: 400 mouse 3 100 300\nvm: mouseDown(twice)\n"
          "input: 400 mouse 4 100 300\nvm: mouseUp(twice)\nvm: doubleClick(twice)\n" },
        { "600 ms apart",
          "0 mouse 3 100 300\n0 mouse 4 100 300\n600 mouse 3 100 300\n600 mouse 4 100 300\n",
          "input: 0 mouse 3 100 300\n"
          "vm: mouseMove(twice)\nvm: rollOver(twice)\nvm: rollOver(root1)\nvm: mouseOver(twice)\nvm: mouseDown(twice)\n"
          "input: 0 mouse 4 100 300\nvm: mouseUp(twice)\nvm: click(twice)\n"
          "input: 600 mouse 3 100 300\nvm: mouseDown(twice)\n"
          "input: 600 mouse 4 100 300\nvm: mouseUp(twice)\nvm: click(twice)\n" },
        { "a move between",
          "0 mouse 3 100 300\n0 mouse 4 100 300\n200 mouse 1 101 300\n400 mouse 3 100 300\n400 mouse 4 100 300\n",
          "input: 0 mouse 3 100 300\n"
          "vm: mouseMove(twice)\nvm: rollOver(twice)\nvm: rollOver(root1)\nvm: mouseOver(twice)\nvm: mouseDown(twice)\n"
          "input: 0 mouse 4 100 300\nvm: mouseUp(twice)\nvm: click(twice)\n"
          "input: 200 mouse 1 101 300\nvm: mouseMove(twice)\n"
          // The press away from the pointer comes with a move of its own.
          "input: 400 mouse 3 100 300\nvm: mouseMove(twice)\nvm: mouseDown(twice)\n"
          "input: 400 mouse 4 100 300\nvm: mouseUp(twice)\nvm: click(twice)\n" },
        { "double clicks not enabled",
          "0 mouse 3 400 300\n0 mouse 4 400 300\n400 mouse 3 400 300\n400 mouse 4 400 300\n",
          "input: 0 mouse 3 400 300\n"
          "vm: mouseMove(plain)\nvm: rollOver(plain)\nvm: rollOver(root1)\nvm: mouseOver(plain)\nvm: mouseDown(plain)\n"
          "input: 0 mouse 4 400 300\nvm: mouseUp(plain)\nvm: click(plain)\n"
          "input: 400 mouse 3 400 300\nvm: mouseDown(plain)\n"
          "input: 400 mouse 4 400 300\nvm: mouseUp(plain)\nvm: click(plain)\n" },
    };
    // These scripts run up to 600 ms, so they get 30 frames instead of the default 2. The case's
    // name marks a failure, since all cases share this line.
    for (const Case& c : cases)
        EXPECT_EQ(joined(replay("clicks.txt", c.input, 30)), c.log) << c.name;
}

// Each case is a run of its own, so no pointer, finger or rolled-over object carries over from the
// one before.
TEST(InputRun, RollOverPathsTouchPhasesAndTheNearSearch)
{
    struct Case {
        const char* name;
        const char* input;
        const char* log;
    };
    // Going from a to b rolls out of a and into b but logs nothing for c, which holds both;
    // leaving the content rolls out of b, c and root1 in turn. The touch phases are bits: 0x03 is
    // begin with move, and logs only touchBegin. The near search is shown at tiny, whose right
    // edge is at 502: a touch at 503 finds it, one at 505 does not.
    const Case cases[] = {
        { "from a to its sibling b under c, then off the content",
          "0 mouse 1 100 100\n10 mouse 1 250 100\n20 mouse 1 520 300\n",
          "input: 0 mouse 1 100 100\nvm: mouseMove(a)\nvm: rollOver(a)\nvm: rollOver(c)\nvm: rollOver(root1)\nvm: mouseOver(a)\n"
          "input: 10 mouse 1 250 100\nvm: mouseMove(b)\nvm: mouseOut(a)\nvm: rollOut(a)\nvm: rollOver(b)\nvm: mouseOver(b)\n"
          "input: 20 mouse 1 520 300\nvm: mouseOut(b)\nvm: rollOut(b)\nvm: rollOut(c)\nvm: rollOut(root1)\n" },
        { "touch begin and move together, an end over the begin node",
          "0 touch 0x03 1 100 300\n10 touch 0x01 1 110 300\n20 touch 0x04 1 110 300\n",
          "input: 0 touch 0x03 1 100 300\nvm: touchBegin(twice)\n"
          "input: 10 touch 0x01 1 110 300\nvm: touchMove(twice)\n"
          "input: 20 touch 0x04 1 110 300\nvm: touchEnd(twice)\nvm: touchTap(twice)\nvm: touchOut(twice)\n"
          "vm: touchRollOut(twice)\nvm: touchRollOut(root1)\n" },
        // Finger lines give the same samples; a cancel ends the finger as an end does.
        { "a finger that begins, moves and is cancelled",
          "0 touch-begin 1 100 300\n10 touch-move 1 110 300\n20 touch-cancel 1 110 300\n",
          "input: 0 touch-begin 1 100 300\nvm: touchBegin(twice)\n"
          "input: 10 touch-move 1 110 300\nvm: touchMove(twice)\n"
          "input: 20 touch-cancel 1 110 300\nvm: touchEnd(twice)\nvm: touchTap(twice)\nvm: touchOut(twice)\n"
          "vm: touchRollOut(twice)\nvm: touchRollOut(root1)\n" },
        // A finger that never began gives no sample.
        { "a move of no finger", "0 touch-move 4 100 300\n10 touch-end 4 100 300\n",
          "input: 0 touch-move 4 100 300\ninput: 10 touch-end 4 100 300\n" },
        { "a touch a pixel beside tiny", "0 touch 0x02 2 503 51\n10 touch 0x04 2 503 51\n",
          "input: 0 touch 0x02 2 503 51\nvm: touchBegin(tiny)\n"
          "input: 10 touch 0x04 2 503 51\nvm: touchEnd(tiny)\nvm: touchTap(tiny)\nvm: touchOut(tiny)\n"
          "vm: touchRollOut(tiny)\nvm: touchRollOut(root1)\n" },
        // Nothing under the point: no object of the movie is told.
        { "three pixels beside it nothing is near", "0 touch 0x02 3 505 51\n", "input: 0 touch 0x02 3 505 51\n" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(joined(replay("paths.txt", c.input)), c.log) << c.name;
}

// text-mirrors.qvx shows one line of two elements with event mirrors
// ("first", "second") and gives their regions' stage rectangles; a mouse
// path across both and off the line.
TEST(InputRun, AMouseAcrossTwoMirrorRegionsMovesOutOfTheFirstIntoTheSecond)
{
    // A first run with an empty script, one frame long, only fetches the line in which the movie
    // gives its rectangles. The mouse path is computed from them, so no text positions are written
    // into the test.
    const std::vector<std::string> shown = replay("mirrors-shown", "", 1, QX_TEXT_MIRRORS);
    // An ASSERT, because shown[0] is read next.
    ASSERT_FALSE(shown.empty());
    // Each rectangle is left, top, right, bottom, as the midpoints below use them.
    int first[4] = {}, second[4] = {};
    // All eight numbers have to be read; fewer would leave zeros in the rectangles and send the
    // mouse to the wrong place.
    ASSERT_EQ(std::sscanf(shown[0].c_str(), "vm: TextMirrors: first=%d,%d,%d,%d second=%d,%d,%d,%d", &first[0],
                          &first[1], &first[2], &first[3], &second[0], &second[1], &second[2], &second[3]),
              8)
        << shown[0];
    // The first region has to end about where the second begins, with at most one pixel of
    // overlap: a right edge of 60 passes against a left edge of 59 and fails against 58.
    ASSERT_LT(first[2], second[0] + 2);
    // All three points share the height of the first region's middle, so the mouse moves level
    // along the line.
    const int y = (first[1] + first[3]) / 2;
    auto point = [&](int x) { return std::to_string(x) + " " + std::to_string(y); };
    // The path goes to the middle of the first region, the middle of the second, then 200 pixels
    // past the second's right edge, off the line.
    const std::string path = "0 mouse 1 " + point((first[0] + first[2]) / 2) + "\n10 mouse 1 "
                             + point((second[0] + second[2]) / 2) + "\n20 mouse 1 " + point(second[2] + 200) + "\n";
    std::vector<std::string> lines = replay("mirrors-path", path, 3, QX_TEXT_MIRRORS);
    ASSERT_FALSE(lines.empty());
    // The movie logs its rectangles in this run too. That line comes before the first event and is
    // not part of what is compared.
    lines.erase(lines.begin());
    // Crossing over, the second mirror gets its mouseMove before the first gets mouseOut, and its
    // own mouseOver comes last. Out and over name the line as the related object as well, as both
    // regions belong to it. Leaving the line gives a mouseOut and no move.
    EXPECT_EQ(joined(lines),
              "input: 0 mouse 1 " + point((first[0] + first[2]) / 2) + "\n"
              "vm: mirror first: mouseMove target=line related=null\n"
              "vm: mirror first: mouseOver target=line related=line\n"
              "input: 10 mouse 1 " + point((second[0] + second[2]) / 2) + "\n"
              "vm: mirror second: mouseMove target=line related=null\n"
              "vm: mirror first: mouseOut target=line related=line\n"
              "vm: mirror second: mouseOver target=line related=line\n"
              "input: 20 mouse 1 " + point(second[2] + 200) + "\n"
              "vm: mirror second: mouseOut target=line related=line\n");
}

// The reader is first called directly on many texts; then the binary is run on a few files, to
// show that it passes the reader's message on and stops before playing.
TEST(InputRun, ABadLineIsNamedAndNothingRuns)
{
    struct Case {
        std::string text;
        const char* error;   // empty: read
        size_t lines;
    };
    const Case cases[] = {
        { "# a comment\n\n  \t\n0 mouse 1 10 10\r\n10\tmouse  3 10 10\n10 touch 0x06 1 2.5 3 secondary\n20 gesture gesturePan 2 1 1\n",
          "", 4 },
        { "", "", 0 },
        { "x mouse 1 1 1\n", "line 1: bad time 'x' (whole milliseconds from 0)", 0 },
        { "-5 mouse 1 1 1\n", "line 1: bad time '-5' (whole milliseconds from 0)", 0 },
        { "0x10 mouse 1 1 1\n", "line 1: bad time '0x10' (whole milliseconds from 0)", 0 },
        { "20 mouse 1 1 1\n\n10 mouse 1 1 1\n", "line 3: time 10 is before 20", 0 },
        { "0\n", "line 1: no event after the time", 0 },
        { "0 wheel 1 1 1\n", "line 1: unknown event 'wheel'", 0 },
        { "0 mouse 1 1\n", "line 1: mouse: takes <code> <x> <y>", 0 },
        { "0 mouse 12 1 1\n", "line 1: mouse: bad code '12' (1 to 11)", 0 },
        { "0 mouse 3 1.5 1\n", "line 1: mouse: the view takes whole pixels, not '1.5 1'", 0 },
        { "0 mouse 1 nan 1\n", "line 1: mouse: bad point 'nan 1'", 0 },
        { "0 mouse 1 1e300 1\n", "line 1: mouse: bad point '1e300 1'", 0 },
        { "0 touch 0x10 1 1 1\n", "line 1: touch: bad phases '0x10' (0x02 begin, 0x01 move, 0x04 end)", 0 },
        { "0 touch 2 1 1 1 sideways\n", "line 1: touch: 'sideways' is neither primary nor secondary", 0 },
        { "0 touch-begin 1 2.5 3\n5 touch-move 1 3 3\n5 touch-cancel 1 3 3\n", "", 3 },
        { "0 touch-begin 1 2\n", "line 1: touch-begin: takes <finger> <x> <y>", 0 },
        { "0 touch-end -1 2 2\n", "line 1: touch-end: bad finger '-1' (0 to 2147483647)", 0 },
        { "0 touch-move 1 inf 2\n", "line 1: touch-move: bad point 'inf 2'", 0 },
        { "0 touch-lift 1 2 2\n", "line 1: unknown event 'touch-lift'", 0 },
        { "0 gesture gestureShake 1 1 1\n", "line 1: gesture: unknown gesture 'gestureShake'", 0 },
        { "0 gesture gestureZoom 16 1 1\n", "line 1: gesture: bad phase '16' (1 begin, 2 update, 4 end, 8 all)", 0 },
        { std::string("0 mouse 1 1 1\n0 mouse\0 1 1 1\n", 29), "line 2: a NUL byte", 0 },
    };
    for (const Case& c : cases) {
        std::vector<InputLine> lines;
        std::string error;
        // An empty expected error starts with its terminating NUL, so !*c.error is true exactly
        // for the texts that should be read.
        EXPECT_EQ(readInputScript(c.text, lines, error), !*c.error) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(lines.size(), c.lines) << c.text;
    }
    std::string output;
    EXPECT_EQ(runQvxrun(std::string(QX_POINTER_LOG) + " --input " + writeInput("bad.txt", "0 mouse 1 1 1\n5 mouse 3 1\n"), output),
              2);
    // Only the end of the file's path is matched, since the folder and the process number before
    // it vary.
    EXPECT_NE(output.find("bad.txt: line 2: mouse: takes <code> <x> <y>"), std::string::npos) << output;
    // The first line of that file is valid, so this also shows that the whole file is read before
    // any frame is played.
    EXPECT_EQ(output.find("frame="), std::string::npos) << "the movie never ran";
    // The application's lifecycle lines read, but only the shell replays them.
    EXPECT_EQ(runQvxrun(std::string(QX_POINTER_LOG) + " --input " + writeInput("app.txt", "0 mouse 1 1 1\n5 app resign\n"), output), 2);
    // The refusal names the file and line in the same form as a reading error, and the exit status
    // is 2 again.
    EXPECT_NE(output.find("app.txt: line 2: app lines are replayed only by qrishell"), std::string::npos) << output;
    EXPECT_EQ(output.find("frame="), std::string::npos) << "the movie never ran";
    EXPECT_EQ(runQvxrun(std::string(QX_POINTER_LOG) + " --input " + writeInput("text.txt", "0 focus 1 1\n"), output), 2);
    EXPECT_NE(output.find("text.txt: line 1: focus lines are replayed only by qrishell"), std::string::npos) << output;
    // No test here writes a file of this name. An unreadable file ends with the same status as a
    // bad line.
    EXPECT_EQ(runQvxrun(std::string(QX_POINTER_LOG) + " --input " + testing::TempDir() + "missing.txt", output), 2);
    EXPECT_NE(output.find("cannot read"), std::string::npos) << output;
}

} // namespace
} // namespace coreplayer
