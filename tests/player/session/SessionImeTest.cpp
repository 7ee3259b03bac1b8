// Input-method sessions as a movie's code sees them: ImeRoot (the cliptest
// block) is the document class, ime lines drive the bridge on the root
// through the View of a player session, and the log holds what the
// script client was asked ("vm: <member> ...") and what each operation
// answered ("vm: ime: ...").

#include "tests/player/session/SessionReplayRun.h"
#include "player/session/replay/ImeInputLines.h"
#include "player/session/replay/InputScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace coreplayer {
namespace {

// The log without the "input:" lines, which restate the input.
std::string replay(const char* documentClass, const std::string& input)
{
    const test::SessionReplay run = test::replaySession(documentClass, input);
    EXPECT_EQ(run.status, 0);
    return test::movieLines(run);
}

TEST(ImeRun, OneCompositionSessionReachesTheClientInOrder)
{
    const std::string input =
        "0 ime-platform off\n"
        "0 ime-wants\n"
        "0 ime-clauses 0-2:sc 2-5:c\n"
        "0 ime-update kanji 0 5\n"
        "0 ime-bounds 1 3\n"
        "0 ime-bounds 3 3\n"
        "0 ime-composition\n"
        "0 ime-vertical\n"
        "0 ime-selection\n"
        "0 ime-select 1 4\n"
        "0 ime-selection\n"
        "0 ime-text 1 4\n"
        "0 ime-confirm kanji preserve\n"
        // The commit dropped the client: queries answer false without asking.
        "0 ime-vertical\n"
        "0 ime-composition\n"
        "0 ime-type x\n"
        "0 ime-type \u65e5\u672c\n";
    const std::string expected =
        "ime: true\n"
        "imeStartComposition 1\n"
        "updateComposition kanji [0-2:sc 2-5:c] 0 5\n"
        "getTextBounds 1 3\n"
        "ime: true 8,4 24,20\n"
        "getTextBounds 3 3\n"
        "ime: false\n"
        "compositionStartIndex\n"
        "compositionEndIndex\n"
        "ime: true 0 5\n"
        "verticalTextLayout\n"
        "ime: false\n"
        // Anchor 7, active 3: reported in order.
        "selectionAnchorIndex\n"
        "selectionActiveIndex\n"
        "ime: true 3 7 client=true\n"
        "selectRange 1 4\n"
        "selectionAnchorIndex\n"
        "selectionActiveIndex\n"
        "ime: true 1 4 client=true\n"
        "getTextInRange 1 4\n"
        "ime: true \"anj\"\n"
        "confirmComposition kanji preserve\n"
        "textInput kanji\n"
        "ime: false\n"
        "ime: false -2 -2\n"
        "textInput x\n"
        "ime: false\n"
        "textInput \u65e5\u672c\n"
        "ime: false\n";
    EXPECT_EQ(replay("ImeRoot", input), expected);
}

// A focus change ends the composition: the object losing the focus confirms
// it (the client's confirmComposition, then "textInput") before its
// focusOut and the new object's focusIn; the client is gone afterwards. A
// platform that composes by itself keeps the composition to itself.
TEST(ImeRun, AFocusChangeCommitsTheCompositionBeforeTheFocusEvents)
{
    const std::string input =
        // The platform composes: a focus change asks nothing of content.
        "0 key-down tab\n"
        "0 ime-update kanji 0 5\n"
        "0 ime-wants\n"
        "10 key-down tab\n"
        "20 ime-platform off\n"
        "20 ime-clauses 0-2:s 2-5\n"
        "20 ime-update kanji 0 5\n"
        // Tab from b to a.
        "30 key-down tab\n"
        "30 ime-composition\n"
        // No session: the focus moves by a click without any commit.
        "40 mouse 1 125 25\n40 mouse 3 125 25\n40 mouse 4 125 25\n"
        // A session without composed text commits the empty text; the
        // second client throws, and the text is still typed.
        "50 ime-selection\n"
        "60 mouse 1 25 25\n60 mouse 3 25 25\n60 mouse 4 25 25\n"
        "60 ime-selection\n"
        // A platform that ends compositions itself still leaves a script
        // client's to content; without a client it is the platform's.
        "70 ime-platform commits\n"
        "70 ime-update kana 0 4\n"
        "80 key-down tab\n"
        "90 key-down tab\n";
    const std::string expected =
        "focusIn a\n"
        "ime: true\n"
        "focusOut a\n"
        "focusIn b\n"
        "imeStartComposition 1\n"
        "updateComposition kanji [0-2:s 2-5] 0 5\n"
        "confirmComposition kanji\n"
        "textInput kanji\n"
        "focusOut b\n"
        "focusIn a\n"
        "ime: false -2 -2\n"
        "click b\n"
        "focusOut a\n"
        "focusIn b\n"
        "imeStartComposition 2\n"
        "selectionAnchorIndex throws\n"
        "ime: false -1 -1 client=true\n"
        "click a\n"
        "confirmComposition throws\n"
        "textInput \n"
        "focusOut b\n"
        "focusIn a\n"
        "imeStartComposition 3\n"
        "selectionAnchorIndex throws\n"
        "ime: false -1 -1 client=true\n"
        "updateComposition throws\n"
        "confirmComposition throws\n"
        "textInput kana\n"
        "focusOut a\n"
        "focusIn b\n"
        "focusOut b\n"
        "focusIn a\n";
    EXPECT_EQ(replay("ImeRoot", input), expected);
}

TEST(ImeRun, ClientFailuresAndAPlatformThatComposesItself)
{
    const std::string input =
        // The platform composes: no client is asked for.
        "0 ime-update kanji 0 5\n"
        "0 ime-selection\n"
        "0 ime-platform off\n"
        "0 ime-update kanji 0 5\n"
        // An empty text drops the client; the next update asks again.
        "0 ime-text 2 2\n"
        "0 ime-composition\n"
        "0 ime-update kana 0 4\n"
        "0 ime-composition\n"
        "0 ime-vertical\n"
        "0 ime-selection\n"
        "0 ime-bounds 0 2\n"
        "0 ime-select 0 1\n"
        "0 ime-text 0 2\n"
        // The failed fetch dropped the failing client too.
        "0 ime-vertical\n";
    const std::string expected =
        "ime: false -1 -1 client=false\n"
        "imeStartComposition 1\n"
        "updateComposition kanji null 0 5\n"
        "getTextInRange 2 2\n"
        "ime: false\n"
        "ime: false -2 -2\n"
        "imeStartComposition 2\n"
        "updateComposition throws\n"
        "compositionStartIndex throws\n"
        "ime: false -1 -1\n"
        "verticalTextLayout throws\n"
        "ime: false\n"
        "selectionAnchorIndex throws\n"
        "ime: false -1 -1 client=true\n"
        "getTextBounds throws\n"
        "ime: false\n"
        "selectRange throws\n"
        "getTextInRange throws\n"
        "ime: false\n"
        "ime: false\n";
    EXPECT_EQ(replay("ImeRoot", input), expected);
}

TEST(ImeRun, TextTypedInsideATextInputListener)
{
    const std::string input =
        // Typed text inside typed text is dropped.
        "0 ime-type again\n"
        "0 ime-platform off\n"
        "0 ime-update again 0 5\n"
        // Inside a commit's "textInput" more text may be typed, but not committed.
        "0 ime-confirm again\n"
        "0 ime-vertical\n";
    const std::string expected =
        "textInput again\n"
        "typed inside: not prevented\n"
        "ime: false\n"
        "imeStartComposition 1\n"
        "updateComposition again null 0 5\n"
        "confirmComposition again\n"
        "textInput again\n"
        "textInput more\n"
        "typed inside: not prevented\n"
        "ime: false\n";
    EXPECT_EQ(replay("ImeRoot", input), expected);
}

TEST(ImeRun, WithoutAClientTheInputMethodIsTurnedOff)
{
    // SeekRoot does not listen for "imeStartComposition".
    const std::string input =
        "0 ime-platform off\n"
        "0 ime-wants\n"
        "0 ime-update kanji 0 5\n"
        "0 ime-selection\n"
        "0 ime-type x\n";
    const std::string run = replay("SeekRoot", input);
    EXPECT_NE(run.find("ime: false\nime: input method off\nime: false -1 -1 client=false\nime: false\n"), std::string::npos) << run;
}

struct LineCase {
    const char* text;
    const char* error;   // empty: accepted
};

TEST(ImeRun, LinesAndTheirErrors)
{
    const LineCase cases[] = {
        {"0 ime-update kana 0 4\n", ""},
        {"0 ime-clauses\n", ""},
        {"0 ime-clauses 0-2:sc 2-4:c 4-6\n", ""},
        {"0 ime-confirm kana preserve\n", ""},
        {"0 ime-selection\n", ""},
        {"0 ime-bounds -1 2\n", ""},
        {"0 ime-platform maybe\n", "line 1: ime-platform: takes on, off or commits"},
        {"0 ime-clauses 2\n", "line 1: ime-clauses: bad clause '2' (<start>-<end>[:sc])"},
        {"0 ime-clauses 0-2:x\n", "line 1: ime-clauses: bad clause '0-2:x' (<start>-<end>[:sc])"},
        {"0 ime-clauses 0-2:ss\n", "line 1: ime-clauses: bad clause '0-2:ss' (<start>-<end>[:sc])"},
        {"0 ime-clauses 0-2:\n", "line 1: ime-clauses: bad clause '0-2:' (<start>-<end>[:sc])"},
        {"0 ime-update kana 0\n", "line 1: ime-update: takes a text, a start and an end index"},
        {"0 ime-update kana 0 -2\n", "line 1: ime-update: indexes are whole numbers from -1"},
        {"0 ime-confirm\n", "line 1: ime-confirm: takes a text and optionally preserve"},
        {"0 ime-confirm kana keep\n", "line 1: ime-confirm: takes a text and optionally preserve"},
        {"0 ime-type\n", "line 1: ime-type: takes a text"},
        {"0 ime-vertical now\n", "line 1: ime-vertical: takes no arguments"},
        {"0 ime-text 1\n", "line 1: ime-text: takes a start and an end index"},
        {"0 ime-select 1 2147483648\n", "line 1: ime-select: indexes are whole numbers from -1"},
    };
    for (const LineCase& c : cases) {
        std::vector<InputLine> lines;
        std::string error;
        EXPECT_EQ(readInputScript(c.text, lines, error), *c.error == 0) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    std::vector<InputLine> lines;
    std::string error;
    ASSERT_TRUE(readInputScript("0 ime-clauses 1-3:cs 3-9\n", lines, error)) << error;
    const ImeInputEvent e = imeInput(lines[0]);
    ASSERT_EQ(e.clauses.size(), 2u);
    EXPECT_EQ(e.clauses[0].start, 1u);
    EXPECT_EQ(e.clauses[0].end, 3u);
    EXPECT_TRUE(e.clauses[0].selected && e.clauses[0].converted);
    EXPECT_FALSE(e.clauses[1].selected || e.clauses[1].converted);
    EXPECT_EQ(e.clauses[1].end, 9u);
}

} // namespace
} // namespace coreplayer
