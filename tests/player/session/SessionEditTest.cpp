// Script text fields edited through a session's input lines: EditRoot (the
// cliptest block) makes the fields and logs, frame by frame, what script
// code reads of them (text, selectionBeginIndex, selectionEndIndex,
// caretIndex), the stage's focus and the "link" events it hears. Each
// field is 30 pixels below the last; a press and release at x 50 in its
// first line gives it the text focus.

#include "tests/player/session/SessionReplayRun.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace coreplayer {
namespace {

// The movie's lines, without "vm: " and without the "input:" lines.
std::vector<std::string> play(const std::string& input, int frames = 24)
{
    const test::SessionReplay run = test::replaySession(test::clipBlockMovie("EditRoot", {}, frames), input, frames);
    EXPECT_EQ(run.status, 0);
    std::vector<std::string> out;
    std::istringstream lines(test::movieLines(run));
    for (std::string line; std::getline(lines, line);)
        out.push_back(line);
    return out;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += l + "\n";
    return s;
}

// The last report of the field 'name' ("" when none).
std::string last(const std::vector<std::string>& lines, const std::string& name)
{
    std::string found;
    for (const std::string& l : lines)
        if (l.rfind(name + " text=", 0) == 0)
            found = l;
    return found;
}

std::string focusOn(int field, int ms)
{
    const std::string at = " 50 " + std::to_string(30 * field + 10) + "\n";
    return std::to_string(ms) + " mouse 3" + at + std::to_string(ms) + " mouse 4" + at;
}

TEST(SessionEdit, RestrictPatternsFilterWhatIsTyped)
{
    const std::vector<std::string> lines = play(focusOn(0, 50) + "60 type aZ5-b\n" + focusOn(1, 100) + "110 type aQ5-z\n"
        + focusOn(2, 150) + "160 type abz-AZ\n" + focusOn(3, 200) + "210 type ab\n" + focusOn(4, 250) + "260 type ab\n");
    SCOPED_TRACE(joined(lines));
    struct Row {
        const char* name;
        const char* report;
    };
    const Row rows[] = {
        {"digitsOut", "digitsOut text=aZ-b selection=4,4 caret=4"},   // "^0-9": all but digits
        // A refused capital whose small letter is allowed is typed as that letter.
        {"lower", "lower text=aqz selection=3,3 caret=3"},             // "a-z"
        {"escaped", "escaped text=az-az selection=5,5 caret=5"},       // "a\-z": a, z and the hyphen only
        {"none", "none text=ab selection=2,2 caret=2"},               // "0-9", then null: no restriction
        {"plain", "plain text=ab selection=2,2 caret=2"},             // never set: everything
    };
    for (const Row& r : rows)
        EXPECT_EQ(last(lines, r.name), r.report);
}

// A tap on a link of a read-only unselectable HTML field sends "link" with
// the address after "event:", whatever its case; a press that moves more
// than 4 pixels before its release is no tap.
TEST(SessionEdit, ATapOnALinkDispatchesItsEvent)
{
    const std::vector<std::string> lines = play("50 mouse 3 10 158\n50 mouse 4 11 159\n"
                                                "100 mouse 3 10 173\n100 mouse 4 10 173\n"
                                                "150 mouse 3 10 158\n150 mouse 4 40 158\n");
    std::vector<std::string> links;
    for (const std::string& l : lines)
        if (l.rfind("link ", 0) == 0)
            links.push_back(l);
    EXPECT_EQ(links, (std::vector<std::string> {"link x", "link Up"})) << joined(lines);
}

// A field that lost the focus to another reports the selection it had;
// the engine's own selection collapsed to 0.
TEST(SessionEdit, AFieldThatLostTheFocusReportsItsLastSelection)
{
    const std::vector<std::string> lines =
        play(focusOn(1, 50) + "60 type abc\n70 key-down left shift\n" + focusOn(0, 150));
    SCOPED_TRACE(joined(lines));
    size_t lost = 0;
    while (lost < lines.size() && lines[lost] != "focus digitsOut")
        ++lost;
    ASSERT_LT(lost, lines.size()) << "the press on another field takes the focus";
    EXPECT_EQ(last(lines, "lower"), "lower text=abc selection=2,3 caret=2");
    for (size_t i = lost; i < lines.size(); ++i)
        EXPECT_NE(lines[i].rfind("lower ", 0), 0u) << "nothing moved after the focus left: " << lines[i];
}

// The input method's lines reach the focused script field: a composition
// replaced and committed leaves one character and an empty range.
TEST(SessionEdit, ACompositionThroughImeLinesLeavesOneCharacter)
{
    const std::vector<std::string> lines = play(focusOn(4, 50) + "60 type xy\n70 key-down left\n"
        "100 ime-update ab 2 2\n101 ime-composition\n102 ime-update c 1 1\n103 ime-confirm c\n104 ime-composition\n"
        "105 ime-selection\n106 ime-text 0 3\n107 ime-bounds 1 2\n108 ime-type z\n");
    SCOPED_TRACE(joined(lines));
    std::vector<std::string> answers;
    for (const std::string& l : lines)
        if (l.rfind("ime: ", 0) == 0)
            answers.push_back(l);
    ASSERT_EQ(answers.size(), 6u);
    EXPECT_EQ(answers[0], "ime: true 1 3") << "the composition spans the two characters";
    EXPECT_EQ(answers[1], "ime: false 0 0") << "the commit empties it";
    EXPECT_EQ(answers[2], "ime: true 2 2 client=true");
    EXPECT_EQ(answers[3], "ime: true \"xcy\"");
    EXPECT_EQ(answers[4].rfind("ime: true ", 0), 0u) << "the box of the second character";
    EXPECT_EQ(answers[5], "ime: true") << "typed text is taken";
    EXPECT_EQ(last(lines, "plain"), "plain text=xczy selection=3,3 caret=3");
}

// A focused input field made dynamic by script takes the on-screen keyboard
// down; the same field made dynamic after the focus moved on leaves it up.
TEST(SessionEdit, AFocusedFieldMadeDynamicTakesTheKeyboardDown)
{
    const auto hides = [](const test::SessionReplay& run) {
        size_t n = 0;
        for (size_t at = run.keyboard.find("hideSoftKeyboard"); at != std::string::npos;
             at = run.keyboard.find("hideSoftKeyboard", at + 1))
            ++n;
        return n;
    };
    const int frames = 6;
    const test::SessionReplay focused = test::replaySession(test::clipBlockMovie("EditRoot", {}, frames),
        focusOn(4, 50) + "60 type dynamic\n", frames);
    const test::SessionReplay movedOn = test::replaySession(test::clipBlockMovie("EditRoot", {}, frames),
        focusOn(4, 50) + "60 type dynamic\n" + focusOn(3, 62), frames);
    ASSERT_EQ(focused.status, 0);
    ASSERT_EQ(movedOn.status, 0);
    SCOPED_TRACE(focused.lines + "--\n" + focused.keyboard + "--\n" + movedOn.lines + "--\n" + movedOn.keyboard);
    EXPECT_NE(test::movieLines(focused).find("plain type=dynamic"), std::string::npos);
    EXPECT_NE(test::movieLines(movedOn).find("plain type=dynamic"), std::string::npos);
    EXPECT_EQ(hides(focused), 1u);
    EXPECT_EQ(hides(movedOn), 0u);
}

} // namespace
} // namespace coreplayer
