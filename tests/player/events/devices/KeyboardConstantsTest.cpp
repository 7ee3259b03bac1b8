// Keyboard's constants as script code reads them, against the key table
// written out here: names, key characters, CharCodeStrings and the codes.

#include "tools/tvxprobe/Prober.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace coreplayer::test {
namespace {

using Kind = qorex::tvxrun::Outcome::Kind;

// The suffix follows both KEYNAME_ and STRING_ in the script expressions, so one entry checks two
// constants. For {"PAGEUP", "PgUp"}, KEYNAME_PAGEUP must read "PgUp".
struct NamedKey {
    std::string suffix;
    std::string name;
};

// The order is part of the expectation: the test takes an entry's index both as its offset from
// 0xf700 and as its place in CharCodeStrings. The arrows hold 0 to 3, F1 to F35 hold 4 to 38, and
// INSERT starts the rest at 39. An entry put in the middle shifts the expected code of each one
// after it.
std::vector<NamedKey> namedKeys()
{
    std::vector<NamedKey> keys = {{"UPARROW", "Up"}, {"DOWNARROW", "Down"}, {"LEFTARROW", "Left"}, {"RIGHTARROW", "Right"}};
    for (int i = 1; i <= 35; ++i)
        keys.push_back({"F" + std::to_string(i), "F" + std::to_string(i)});
    const char* rest[][2] = {{"INSERT", "Insert"}, {"DELETE", "Delete"}, {"HOME", "Home"}, {"BEGIN", "Begin"}, {"END", "End"},
                             {"PAGEUP", "PgUp"}, {"PAGEDOWN", "PgDn"}, {"PRINTSCREEN", "PrntScrn"}, {"SCROLLLOCK", "ScrlLck"},
                             {"PAUSE", "Pause"}, {"SYSREQ", "SysReq"}, {"BREAK", "Break"}, {"RESET", "Reset"}, {"STOP", "Stop"},
                             {"MENU", "Menu"}, {"USER", "User"}, {"SYSTEM", "Sys"}, {"PRINT", "Print"}, {"CLEARLINE", "ClrLn"},
                             {"CLEARDISPLAY", "ClrDsp"}, {"INSERTLINE", "InsLn"}, {"DELETELINE", "DelLn"}, {"INSERTCHAR", "InsChr"},
                             {"DELETECHAR", "DelChr"}, {"PREV", "Prev"}, {"NEXT", "Next"}, {"SELECT", "Select"},
                             {"EXECUTE", "Exec"}, {"UNDO", "Undo"}, {"REDO", "Redo"}, {"FIND", "Find"}, {"HELP", "Help"},
                             {"MODESWITCH", "ModeSw"}};
    for (auto& r : rest)
        keys.push_back({r[0], r[1]});
    return keys;
}

// Pairs a constant's full name with its number. Unlike in namedKeys(), the order is free, because
// the test looks up each pair by name. DELETE, HOME or END can appear in both tables, since the
// names built there carry a KEYNAME_ or STRING_ prefix.
std::vector<std::pair<std::string, uint32_t>> keyCodes()
{
    std::vector<std::pair<std::string, uint32_t>> codes;
    // Digits take their ASCII codes, NUMBER_0 being 48 and NUMBER_9 being 57.
    for (int i = 0; i < 10; ++i)
        codes.push_back({"NUMBER_" + std::to_string(i), 48 + i});
    for (char c = 'A'; c <= 'Z'; ++c)
        codes.push_back({std::string(1, c), uint32_t(c)});
    std::vector<std::pair<std::string, uint32_t>> fixed = {
        {"SEMICOLON", 186}, {"EQUAL", 187}, {"COMMA", 188}, {"MINUS", 189}, {"PERIOD", 190}, {"SLASH", 191}, {"BACKQUOTE", 192},
        {"LEFTBRACKET", 219}, {"BACKSLASH", 220}, {"RIGHTBRACKET", 221}, {"QUOTE", 222}, {"ALTERNATE", 18}, {"BACKSPACE", 8},
        {"CAPS_LOCK", 20}, {"COMMAND", 15}, {"CONTROL", 17}, {"DELETE", 46}, {"DOWN", 40}, {"END", 35}, {"ENTER", 13},
        {"ESCAPE", 27}, {"HOME", 36}, {"INSERT", 45}, {"LEFT", 37}, {"NUMPAD", 21}, {"PAGE_DOWN", 34}, {"PAGE_UP", 33},
        {"RIGHT", 39}, {"SHIFT", 16}, {"SPACE", 32}, {"TAB", 9}, {"UP", 38}, {"NUMPAD_ADD", 107}, {"NUMPAD_DECIMAL", 110},
        {"NUMPAD_DIVIDE", 111}, {"NUMPAD_ENTER", 108}, {"NUMPAD_MULTIPLY", 106}, {"NUMPAD_SUBTRACT", 109}};
    codes.insert(codes.end(), fixed.begin(), fixed.end());
    // F1 is 112 and F15 is 126. The numeric codes stop at F15, while the names and key characters
    // run on to F35.
    for (int i = 1; i <= 15; ++i)
        codes.push_back({"F" + std::to_string(i), 111 + i});
    // NUMPAD_0 is 96 and NUMPAD_9 is 105, directly below NUMPAD_MULTIPLY at 106.
    for (int i = 0; i < 10; ++i)
        codes.push_back({"NUMPAD_" + std::to_string(i), 96 + i});
    const char* remote[] = {"RED", "GREEN", "YELLOW", "BLUE", "CHANNEL_UP", "CHANNEL_DOWN", "RECORD", "PLAY", "PAUSE", "STOP",
                            "FAST_FORWARD", "REWIND", "SKIP_FORWARD", "SKIP_BACKWARD", "NEXT", "PREVIOUS", "LIVE", "LAST",
                            "MENU", "INFO", "GUIDE", "EXIT", "BACK", "AUDIO", "SUBTITLE", "DVR", "VOD", "INPUT", "SETUP",
                            "HELP", "MASTER_SHELL", "SEARCH"};
    // The codes count up from 0x1000000 in the order of remote, so RED is 16777216 and SEARCH
    // 16777247. The bound is the array's length written as a literal, and the two have to change
    // together.
    for (uint32_t i = 0; i < 32; ++i)
        codes.push_back({remote[i], 16777216 + i});
    return codes;
}

// Evaluates one expression and compares both how it ended and its text, so numbers and booleans
// are expected as strings. The trace puts the expression into a failure message, and the non-fatal
// checks let the loops go on to the remaining constants.
void expect(qorex::tvxprobe::Prober& prober, const std::string& expression, const std::string& text, Kind kind = Kind::Returned)
{
    SCOPED_TRACE(expression);
    qorex::tvxrun::Outcome outcome = prober.evaluate(expression);
    EXPECT_EQ(outcome.kind, kind);
    EXPECT_EQ(outcome.text, text);
}

TEST(KeyboardConstants, NamesCharactersAndCodesEqualTheKeyTable)
{
    qorex::tvxprobe::Prober prober {qorex::tvxprobe::PlayerProbe {}};
    std::vector<NamedKey> keys = namedKeys();
    // Four arrows, 35 function keys and 33 others. A wrong count ends the test here, before the
    // loop derives expected codes from the indexes.
    ASSERT_EQ(keys.size(), 72u);
    for (size_t i = 0; i < keys.size(); ++i) {
        expect(prober, "zolvo.ui.Keyboard.KEYNAME_" + keys[i].suffix, keys[i].name);
        expect(prober, "zolvo.ui.Keyboard.STRING_" + keys[i].suffix + ".charCodeAt(0)", std::to_string(0xf700 + i));
        expect(prober, "zolvo.ui.Keyboard.STRING_" + keys[i].suffix + ".length", "1");
        // Joining gives one string in which character i belongs to entry i, provided each entry is
        // one character long. The two length checks after the loop support that: 72 entries that
        // join to 72 characters.
        expect(prober, "zolvo.ui.Keyboard.CharCodeStrings.join(\"\").charCodeAt(" + std::to_string(i) + ")", std::to_string(0xf700 + i));
    }
    expect(prober, "zolvo.ui.Keyboard.CharCodeStrings.length", "72");
    expect(prober, "zolvo.ui.Keyboard.CharCodeStrings.join(\"\").length", "72");
    // Written-out numbers pin the step from the function keys to the rest without using the
    // table's indexes: 0xf700 + 38 is 63270.
    expect(prober, "zolvo.ui.Keyboard.STRING_F35.charCodeAt(0)", "63270");     // U+F726
    expect(prober, "zolvo.ui.Keyboard.STRING_INSERT.charCodeAt(0)", "63271");  // U+F727
    for (const auto& [name, code] : keyCodes())
        expect(prober, "zolvo.ui.Keyboard." + name, std::to_string(code));
}

// Uses a prober of its own, so nothing evaluated for the key table can affect the state read here.
TEST(KeyboardConstants, KeyStateOnThisPlatform)
{
    qorex::tvxprobe::Prober prober {qorex::tvxprobe::PlayerProbe {}};
    expect(prober, "zolvo.ui.Keyboard.capsLock", "false");
    expect(prober, "zolvo.ui.Keyboard.numLock", "false");
    expect(prober, "zolvo.ui.Keyboard.isAccessible()", "true");
    expect(prober, "zolvo.ui.Keyboard.physicalKeyboardType", "alphanumeric");
    expect(prober, "zolvo.ui.Keyboard.hasVirtualKeyboard", "false");
}

} // namespace
} // namespace coreplayer::test
