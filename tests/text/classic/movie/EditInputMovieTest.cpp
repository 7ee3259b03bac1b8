// An input field placed by a movie's timeline, edited through `qvxrun
// --input`: a press gives it the text focus, "type" and key lines edit it,
// and "--trace text" prints every edit's text, selection and scroll
// ("edit: depth=1 selection=b,e scroll=v,h text=...").

#include "tests/support/RunCommand.h"
#include "tools/qvx/QvxText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string fontLine()
{
    std::ifstream in(QX_DEJAVU_FONT_LINE);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Edits {
    int status = -1;
    std::string out;
    std::vector<std::string> lines;   // the "edit:" lines, in order
    std::vector<std::string> ime;     // the input method's answers ("ime: ..."), in order
};

// The movie around the field.
struct FieldMovie {
    std::string flags = "0x20";   // the field's definition flags
    int frames = 4;
    int rate = 12;
    int fieldDepth = 1;
    std::string tags = "";   // more definitions and placements on the first frame
    std::string matrix = "";   // the field's placement matrix ("a,b,c,d,tx,ty"); none: identity
};

// A 300 x 50 pixel input field (three lines of 12-pixel DejaVu Sans, a
// device font, so that every character is kept) at the stage's origin,
// edited by 'input'.
Edits edit(const std::string& name, const std::string& input, const FieldMovie& m = {})
{
    const fs::path dir = fs::temp_directory_path() / ("edit-input-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string text = "movie version=10 frame=0,8000,0,3000 rate=" + std::to_string(m.rate) + "\n"
        + "SetBackgroundColor color=#ffffff\n" + fontLine()
        + "DefineEditText id=3 bounds=0,6000,0,1000 font=1 height=240 flags=" + m.flags
        + "\nPlaceObject version=2 depth=" + std::to_string(m.fieldDepth) + " id=3"
        + (m.matrix.empty() ? "" : " matrix=" + m.matrix) + "\n" + m.tags + "ShowFrame\nEnd\n";
    const qvx::TextMovie movie = qvx::readMovieText(text);
    const std::vector<uint8_t> bytes = movie.writer.movieBytes();
    const fs::path file = dir / "movie.qvx";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::ofstream(dir / "input.txt") << input;
    Edits r;
    const qx::test::CommandRun run = qx::test::runCommand("QVXRUN",
        file.string() + " --frames " + std::to_string(m.frames) + " --workers 0 --trace text --input " + (dir / "input.txt").string());
    r.status = run.status;
    r.out = run.out;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("edit: ", 0) == 0)
            r.lines.push_back(line);
        else if (const size_t at = line.find("ime: "); at != std::string::npos)
            r.ime.push_back(line.substr(at));
    fs::remove_all(dir);
    return r;
}

// A press and release in the field's first line gives it the focus.
const std::string kFocus = "0 mouse 3 30 8\n0 mouse 4 30 8\n";

TEST(EditInputMovie, KeySequencesLeaveTextSelectionAndScroll)
{
    struct Case {
        const char* name;
        std::string input;
        std::string last;   // the last edit line after "edit: depth=1 "
    };
    const Case cases[] = {
        {"typed", "10 type hello\n", "selection=5,5 scroll=0,0 text=hello"},
        {"words", "10 type ab cd\n", "selection=5,5 scroll=0,0 text=ab cd"},
        {"shift-left twice", "10 type hello\n20 key-down left shift\n30 key-down left shift\n",
            "selection=5,3 scroll=0,0 text=hello"},
        {"left collapses", "10 type hello\n20 key-down left shift\n30 key-down left shift\n40 key-down left\n",
            "selection=3,3 scroll=0,0 text=hello"},
        {"right collapses", "10 type hello\n20 key-down home shift\n30 key-down right\n",
            "selection=5,5 scroll=0,0 text=hello"},
        {"a surrogate pair is one step", "10 type a\xF0\x9F\x98\x80" "b\n20 key-down left\n30 key-down left\n",
            "selection=1,1 scroll=0,0 text=a\xF0\x9F\x98\x80" "b"},
        {"backspace deletes a pair", "10 type a\xF0\x9F\x98\x80\n20 key-down backspace\n", "selection=1,1 scroll=0,0 text=a"},
        {"space with shift", "10 type a\n20 key-down space shift\n", "selection=2,2 scroll=0,0 text=a "},
        {"space with alt", "10 type a\n20 key-down space alt\n", "selection=2,2 scroll=0,0 text=a\xC2\xA0"},
        {"space with shift and alt", "10 type a\n20 key-down space shift,alt\n", "selection=2,2 scroll=0,0 text=a\xC2\xA0"},
        {"space with command does nothing", "10 type a\n20 key-down space cmd\n", "selection=1,1 scroll=0,0 text=a"},
        {"enter breaks the line", "10 type x\n20 key-down enter\n30 type y\n", "selection=3,3 scroll=0,0 text=x\\ry"},
        {"up on the first line", "10 type abc\n20 key-down up\n", "selection=3,3 scroll=0,0 text=abc"},
        {"typing past the bottom scrolls", "10 type a\n20 key-down enter\n21 key-down enter\n22 key-down enter\n"
            "23 key-down enter\n24 key-down enter\n25 type b\n", "selection=7,7 scroll=3,0 text=a\\r\\r\\r\\r\\rb"},
        {"page up near the top", "10 type a\n20 key-down enter\n21 key-down enter\n22 key-down enter\n"
            "23 key-down enter\n24 key-down enter\n25 type b\n26 key-down left\n30 key-down pageup\n",
            "selection=3,3 scroll=0,0 text=a\\r\\r\\r\\r\\rb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Edits r = edit("keys", kFocus + c.input);
        ASSERT_EQ(r.status, 0) << r.out;
        ASSERT_FALSE(r.lines.empty()) << r.out;
        EXPECT_EQ(r.lines.back(), std::string("edit: depth=1 ") + c.last) << r.out;
    }
}

TEST(EditInputMovie, ReadOnlyUnselectableAndSingleLineFields)
{
    // Read-only: nothing typed; the caret still moves.
    const Edits readOnly = edit("readonly", kFocus + "10 type ab\n20 key-down end\n30 key-down left\n", {.flags = "0x28"});
    ASSERT_EQ(readOnly.status, 0) << readOnly.out;
    ASSERT_FALSE(readOnly.lines.empty()) << readOnly.out;
    EXPECT_EQ(readOnly.lines.back(), "edit: depth=1 selection=0,0 scroll=0,0 text=") << readOnly.out;
    // Not selectable: typing works, moves do not.
    const Edits noSelect = edit("noselect", kFocus + "10 type ab\n20 key-down left\n", {.flags = "0x1020"});
    ASSERT_FALSE(noSelect.lines.empty()) << noSelect.out;
    EXPECT_EQ(noSelect.lines.back(), "edit: depth=1 selection=2,2 scroll=0,0 text=ab") << noSelect.out;
    // One line: Enter does nothing.
    const Edits single = edit("single", kFocus + "10 type ab\n20 key-down enter\n", {.flags = "0x0"});
    ASSERT_FALSE(single.lines.empty()) << single.out;
    EXPECT_EQ(single.lines.back(), "edit: depth=1 selection=2,2 scroll=0,0 text=ab") << single.out;
}

TEST(EditInputMovie, PressesCountedByTheFieldSelectWordsAndParagraphs)
{
    // Three presses at one point within the double-click time: the third
    // takes the paragraph with its break.
    const Edits r = edit("triple", kFocus + "10 type one two\n20 key-down enter\n30 type three\n"
                                            "600 mouse 3 10 8\n600 mouse 4 10 8\n650 mouse 3 10 8\n650 mouse 4 10 8\n"
                                            "700 mouse 3 10 8\n");
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_FALSE(r.lines.empty()) << r.out;
    EXPECT_EQ(r.lines.back(), "edit: depth=1 selection=0,8 scroll=0,0 text=one two\\rthree") << r.out;
}

// A press and release inside a selection, without a drag, leaves a caret
// where it was; a press dragged down by more than a line (and less than
// two) scrolls the text one line.
TEST(EditInputMovie, PressesInsideASelectionAndDragsOverALine)
{
    const Edits inside = edit("inside", kFocus + "10 type hello world\n20 key-down home shift\n600 mouse 3 40 8\n600 mouse 4 40 8\n");
    ASSERT_EQ(inside.status, 0) << inside.out;
    ASSERT_GE(inside.lines.size(), 2u) << inside.out;
    EXPECT_NE(std::find(inside.lines.begin(), inside.lines.end(), "edit: depth=1 selection=0,11 scroll=0,0 text=hello world"),
        inside.lines.end())
        << inside.out;
    int b = -1, e = -1;
    ASSERT_EQ(std::sscanf(inside.lines.back().c_str(), "edit: depth=1 selection=%d,%d", &b, &e), 2) << inside.out;
    EXPECT_EQ(b, e) << inside.lines.back();
    EXPECT_GT(b, 0) << inside.lines.back();
    EXPECT_LT(b, 11) << inside.lines.back();

    std::string input = kFocus + "10 type a\n";
    for (int i = 0; i < 12; ++i)
        input += "11 key-down enter\n";
    input += "11 type z\n600 mouse 3 30 20\n610 mouse 1 30 40\n620 mouse 4 30 40\n";
    const Edits drag = edit("drag", input);
    ASSERT_EQ(drag.status, 0) << drag.out;
    std::vector<int> scrolls;
    for (const std::string& line : drag.lines) {
        const int v = std::stoi(line.substr(line.find("scroll=") + 7));
        if (scrolls.empty() || scrolls.back() != v)
            scrolls.push_back(v);
    }
    ASSERT_GE(scrolls.size(), 2u) << drag.out;
    EXPECT_EQ(scrolls[scrolls.size() - 1], scrolls[scrolls.size() - 2] - 1) << drag.out;
    EXPECT_EQ(scrolls[scrolls.size() - 2], 10) << "thirteen lines in three: the last ten lines down" << drag.out;
}

// A drag selection held below the field scrolls it by one line at most
// every 100 ms of the run's clock, whatever the frame rate.
TEST(EditInputMovie, AutoScrollStepsAtMostEveryHundredMilliseconds)
{
    std::string input = kFocus + "10 type a\n";
    for (int i = 0; i < 12; ++i)
        input += "11 key-down enter\n";
    input += "11 type z\n12 key-down home\n600 mouse 3 10 8\n600 mouse 4 10 8\n650 mouse 3 10 8\n650 mouse 4 10 8\n700 mouse 3 10 8\n"
             "710 mouse 1 10 200\n";
    const Edits r = edit("autoscroll", input, {.frames = 60, .rate = 60});
    ASSERT_EQ(r.status, 0) << r.out;
    // The scroll positions the edits went through after the drag began.
    std::vector<int> scrolls;
    bool dragging = false;
    for (const std::string& line : r.lines) {
        if (line.find("selection=0,2 ") != std::string::npos)
            dragging = true;
        const size_t at = line.find("scroll=");
        if (dragging && at != std::string::npos) {
            const int v = std::stoi(line.substr(at + 7));
            if (scrolls.empty() || scrolls.back() != v)
                scrolls.push_back(v);
        }
    }
    ASSERT_GE(scrolls.size(), 3u) << r.out;
    for (size_t i = 1; i < scrolls.size(); ++i)
        EXPECT_EQ(scrolls[i], scrolls[i - 1] + 1) << "one line per step";
    // 60 frames at 60 per second end at 1000 ms; the drag held from 710 ms
    // leaves room for at most three steps.
    EXPECT_LE(scrolls.size() - 1, 3u) << r.out;
}

// The movie runs no script code, so nothing but the focused field answers
// the input method: a composition replaced and committed leaves one
// character and an empty range; a read-only field takes no text.
TEST(EditInputMovie, TheInputMethodReachesAFieldOfAMovieWithoutCode)
{
    const std::string composing = "30 ime-update ab 2 2\n31 ime-composition\n32 ime-update c 1 1\n33 ime-confirm c\n"
                                  "34 ime-composition\n35 ime-text 0 3\n36 ime-selection\n37 ime-type z\n";
    const Edits r = edit("ime", kFocus + "10 type xy\n20 key-down left\n" + composing);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.ime, (std::vector<std::string> {"ime: true 1 3", "ime: false 0 0", "ime: true \"xcy\"",
                         "ime: true 2 2 client=true", "ime: true"}))
        << r.out;
    ASSERT_FALSE(r.lines.empty()) << r.out;
    EXPECT_EQ(r.lines.back(), "edit: depth=1 selection=3,3 scroll=0,0 text=xczy") << r.out;
    // Read-only: the composition and the typed text are refused.
    const Edits readOnly = edit("ime-readonly", kFocus + composing, {.flags = "0x28"});
    ASSERT_EQ(readOnly.status, 0) << readOnly.out;
    EXPECT_EQ(readOnly.ime, (std::vector<std::string> {"ime: false 0 0", "ime: false 0 0", "ime: true \"\"",
                                "ime: true 0 0 client=true", "ime: false"}))
        << readOnly.out;
    // Without a focused field there is no one to answer.
    const Edits unfocused = edit("ime-unfocused", "10 ime-type z\n11 ime-composition\n");
    ASSERT_EQ(unfocused.status, 0) << unfocused.out;
    EXPECT_EQ(unfocused.ime, (std::vector<std::string> {"ime: false", "ime: false -2 -2"})) << unfocused.out;
    EXPECT_TRUE(unfocused.lines.empty()) << unfocused.out;
}

// The input method's character boxes are in the field's own pixels with
// the horizontal scroll taken off: a device-font field drawn at twice its
// size scrolls in device units, which are turned into the field's pixels
// before they are taken off.
TEST(EditInputMovie, CharacterBoxesOfAScaledScrolledFieldAreInItsPixels)
{
    std::string typed;
    for (int i = 0; i < 6; ++i)
        typed += "abcdefghij";
    const Edits r = edit("ime-scaled", kFocus + "10 type " + typed + "\n20 ime-bounds 59 60\n21 ime-bounds 0 1\n",
        {.flags = "0x0", .matrix = "2,0,0,2,0,0"});
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_FALSE(r.lines.empty()) << r.out;
    const std::string& last = r.lines.back();
    ASSERT_EQ(last.find("scroll=0,0 "), std::string::npos) << "sixty letters scroll the 300-pixel field: " << last;
    ASSERT_EQ(r.ime.size(), 2u) << r.out;
    // "ime: true xmin,ymin xmax,ymax"
    auto box = [](const std::string& answer, int& xmin, int& xmax) {
        std::istringstream in(answer.substr(std::string("ime: true ").size()));
        char comma = 0;
        int ymin = 0, ymax = 0;
        in >> xmin >> comma >> ymin >> xmax >> comma >> ymax;
        return bool(in);
    };
    int xmin = 0, xmax = 0;
    ASSERT_TRUE(box(r.ime[0], xmin, xmax)) << r.ime[0];
    EXPECT_GE(xmin, 0) << "the last letter is in view: " << r.ime[0];
    EXPECT_LE(xmax, 300) << r.ime[0];
    int firstMin = 0, firstMax = 0;
    ASSERT_TRUE(box(r.ime[1], firstMin, firstMax)) << r.ime[1];
    EXPECT_LT(firstMax, 0) << "the first letter is scrolled out on the left: " << r.ime[1];
    EXPECT_GT(firstMin, xmin - 600) << "sixty letters are less than 600 pixels: " << r.ime[1];
}

// A button drawn over the field's left 100 pixels takes a press there; a
// field drawn over the button keeps it.
TEST(EditInputMovie, AButtonOverTheFieldTakesThePress)
{
    const std::string button = "DefineShape id=4 bounds=0,2000,0,1000 fills=#ff0000 "
                               "path=\"M 2000,1000 F1 1 l -2000,0 l 0,-1000 l 2000,0 l 0,1000\"\n"
                               "DefineButton2 id=5 records=15:4:1\n";
    struct Case {
        const char* name;
        int fieldDepth, buttonDepth;
        int x;   // of the press, in the field's first line
        bool typed;
    };
    const Case cases[] = {
        {"on the button", 1, 2, 30, false},
        {"beside the button", 1, 2, 200, true},
        {"on a button below the field", 2, 1, 30, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string press = "0 mouse 3 " + std::to_string(c.x) + " 8\n0 mouse 4 " + std::to_string(c.x) + " 8\n";
        const Edits r = edit("button", press + "10 type ab\n",
            {.fieldDepth = c.fieldDepth,
             .tags = button + "PlaceObject version=2 depth=" + std::to_string(c.buttonDepth) + " id=5\n"});
        ASSERT_EQ(r.status, 0) << r.out;
        if (c.typed) {
            ASSERT_FALSE(r.lines.empty()) << r.out;
            EXPECT_EQ(r.lines.back(), "edit: depth=" + std::to_string(c.fieldDepth) + " selection=2,2 scroll=0,0 text=ab")
                << r.out;
        } else {
            EXPECT_TRUE(r.lines.empty()) << r.out;
        }
    }
}

} // namespace
