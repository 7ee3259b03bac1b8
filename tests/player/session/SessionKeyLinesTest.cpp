// The key lines of an input file: their parsing and errors, and the keys
// they become.

#include "player/session/replay/InputScript.h"
#include "player/session/replay/KeyInputLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace coreplayer {
namespace {

struct LineCase {
    // A whole script, not just one line: line breaks inside it count, so the line number in an
    // expected error is a position within this text.
    const char* text;
    const char* error;   // empty: accepted
};

TEST(KeyInput, LinesAndTheirErrors)
{
    const LineCase cases[] = {
        {"0 key-down tab\n", ""},
        {"# comment\n\n  \n10 key-up a\n", ""},
        {"5 key-down kp:5 shift,ctrl\n", ""},
        {"5 key-down u+e9\n", ""},
        {"0 key-down f12\r\n", ""},
        {"x key-down tab\n", "line 1: bad time 'x' (whole milliseconds from 0)"},
        {"-1 key-down tab\n", "line 1: bad time '-1' (whole milliseconds from 0)"},
        {"10 key-down tab\n5 key-down tab\n", "line 2: time 5 is before 10"},
        {"\n0 pointer-warp 1 2\n", "line 2: unknown event 'pointer-warp'"},
        {"0\n", "line 1: no event after the time"},
        {"0 key-down\n", "line 1: key-down: takes a key and optional modifiers"},
        {"0 key-down tab shift extra\n", "line 1: key-down: takes a key and optional modifiers"},
        {"0 key-down tabby\n", "line 1: key-down: bad key: tabby"},
        {"0 key-down f16\n", "line 1: key-down: bad key: f16"},
        {"0 key-down u+110000\n", "line 1: key-down: bad key: u+110000"},
        {"0 key-down a shift,\n", "line 1: key-down: bad modifiers: shift,"},
        {"0 key-down a meta\n", "line 1: key-down: bad modifiers: meta"},
    };
    for (const LineCase& c : cases) {
        // Made anew for each case, so an accepted text is compared with an error string that no
        // earlier case has filled.
        std::vector<InputLine> lines;
        std::string error;
        const bool ok = readInputScript(c.text, lines, error);
        // An empty expected message starts with its terminator, so this one field gives both the
        // expected result and the expected text.
        EXPECT_EQ(ok, *c.error == 0) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(KeyInput, KeysBecomeZolvoKeys)
{
    std::vector<InputLine> lines;
    std::string error;
    ASSERT_TRUE(readInputScript("0 key-down tab shift\n1 key-up ?\n2 key-down kp:5\n3 key-down f12\n4 key-down u+41 ctrl,alt,cmd\n",
                                lines, error))
        << error;
    // Stops the test here on a wrong count, since the checks below index up to element 4.
    ASSERT_EQ(lines.size(), 5u);
    std::vector<KeyInputEvent> events;
    for (const InputLine& line : lines)
        events.push_back(keyInput(line));
    EXPECT_TRUE(events[0].down);
    EXPECT_TRUE(events[0].key.shift());
    EXPECT_EQ(events[0].key.keyCode(), 9);
    EXPECT_FALSE(events[1].down);
    // The code names a key, not a character: "?" gives 191, the slash key's code.
    EXPECT_EQ(events[1].key.keyCode(), 191);
    // Keypad digits count from 96, so kp:5 is 96 + 5 = 101, not the 53 of the main row's 5.
    EXPECT_EQ(events[2].key.keyCode(), 101);
    EXPECT_EQ(events[3].key.keyCode(), 123);
    // The digits after "u+" are hexadecimal: 0x41 is 65, the A key.
    EXPECT_EQ(events[4].key.keyCode(), 65);
    EXPECT_TRUE(events[4].key.modifiers().control && events[4].key.modifiers().alt && events[4].key.modifiers().command);
    EXPECT_EQ(lines[4].timeMs, 4);
    EXPECT_EQ(lines[4].number, 5);
}

} // namespace
} // namespace coreplayer
