// Editing a field: key sequences against the text, selection and scroll
// they leave; the restrict filter; the input method's composition; focus;
// and the pointer (caret placement, words, paragraphs, links, touch
// scrolling). Fields are edit texts of writer movies in the DejaVu-made
// font, so layout units are the node's twips.

#include "tests/text/classic/FieldTestSupport.h"

#include "player/core/input/ZolvoKey.h"
#include "player/core/requests/PlayerRequests.h"
#include "player/display/list/DisplayList.h"
#include "text/classic/engine/Utf8.h"

#include <optional>

namespace coreplayer::test {
namespace {

using text::RichEdit;

// An input field (editable, embedded font, 12 px) of the given flags at
// the stage's origin.
std::string inputField(int32_t width, int32_t height, const std::string& flags)
{
    // The height of 240 twips is the 12 pixels. The tests vary the flags by single bits: 0x120 has
    // several lines and 0x100 has one, 0x8 makes the field read-only, 0x1000 unselectable and 0x10
    // a password field.
    return "DefineEditText id=3 bounds=0," + std::to_string(width) + ",0," + std::to_string(height)
        + " font=1 height=240 flags=" + flags + "\nPlaceObject depth=1 id=3\n";
}

// Makes a key known by its number. The bits are 1 control, 2 alt, 4 shift and 8 command, and they
// add up, so 6 is alt with shift.
ZolvoKey special(int32_t id, int32_t bits = 0)
{
    KeyModifiers m;
    m.shift = bits & 4;
    m.control = bits & 1;
    m.alt = bits & 2;
    m.command = bits & 8;
    return ZolvoKey(id, true, m);
}

// The inner special() key serves only to turn the bits into modifiers; the false then marks the
// result as a typed character instead of a key number.
ZolvoKey typed(char16_t c, int32_t bits = 0)
{
    ZolvoKey k = special(c, bits);
    return ZolvoKey(c, false, k.modifiers());
}

// Records what a field asks of its script side.
class EventsSide final : public text::FieldScriptSide {
public:
    bool hasDisplayObject(const RichEdit&) const override { return true; }
    bool dispatchTextInput(RichEdit&, const std::string& utf8) override
    {
        events.push_back("textInput " + utf8);
        return false;
    }
    void dispatchLink(RichEdit&, const std::string& text) override { events.push_back("link " + text); }
    void dispatchChange(RichEdit&) override { events.push_back("change"); }
    // The different calls go into one list, so a test can compare their order as well as their
    // contents.
    std::vector<std::string> events;
};

// Replaces whatever the field holds, since the selection is set to the whole text before the
// insert. Lines are separated by \r, which counts as one character in the positions the tests use.
void fill(RichEdit& f, const std::u16string& text)
{
    f.setSelection(0, f.length(), true, false);
    ASSERT_TRUE(f.insertText(text.data(), int32_t(text.size()), false, true));
}

using Editing = FieldTest;

TEST_F(Editing, KeySequencesLeaveTheirTextAndSelection)
{
    // The end is the caret and the begin stays put, so shift-left on 5 to 9 gives 5 to 8.
    // lastResult is what the last key returned; results of earlier keys are not looked at.
    struct Case {
        const char* name;
        std::u16string text;
        int32_t begin, end;
        std::vector<ZolvoKey> keys;
        std::u16string expected;
        int32_t expectedBegin, expectedEnd;
        int32_t lastResult;
    };
    // The literal is split because a hex escape takes every hex digit after it and would swallow
    // the b. The pair fills units 1 and 2, so a caret may stand at 1 or 3 but not at 2.
    const std::u16string pair = u"a\xD83D\xDE00" u"b";
    // In "abc\rdef" the second line runs from 4 to 7, hence those targets. The cut and paste row
    // goes from "abcd" to "cd" with the caret at 0, then the end key moves it to 2, and the paste
    // gives "cdab" with the caret at 4. In the insert row the 0 comes from the second press of the
    // insert key.
    const Case cases[] = {
        {"space with shift is a space", u"ab", 1, 1, {special(32, 4)}, u"a b", 2, 2, 1},
        {"space with command is unbound", u"ab", 1, 1, {special(32, 8)}, u"ab", 1, 1, 0},
        {"backspace with command is unbound", u"ab", 1, 1, {special(8, 8)}, u"ab", 1, 1, 0},
        {"left collapses a selection to its start", u"abcdefghij", 5, 9, {special(1)}, u"abcdefghij", 5, 5, 1},
        {"right collapses a selection to its end", u"abcdefghij", 5, 9, {special(2)}, u"abcdefghij", 9, 9, 1},
        {"shift-left moves the caret end", u"abcdefghij", 5, 9, {special(1, 4)}, u"abcdefghij", 5, 8, 1},
        {"right steps over a surrogate pair", pair, 1, 1, {special(2)}, pair, 3, 3, 1},
        {"left steps back over a surrogate pair", pair, 3, 3, {special(1)}, pair, 1, 1, 1},
        {"backspace after a pair deletes both units", pair, 3, 3, {special(8)}, u"ab", 1, 1, 1},
        {"forward delete before a pair deletes both units", pair, 1, 1, {special(6)}, u"ab", 1, 1, 1},
        {"alt-right moves past the word and its space", u"one two three", 0, 0, {special(2, 2)}, u"one two three", 4, 4, 1},
        {"alt-left moves to the word's start", u"one two three", 13, 13, {special(1, 2)}, u"one two three", 8, 8, 1},
        {"alt-backspace deletes to the word's start", u"one two", 7, 7, {special(8, 2)}, u"one ", 4, 4, 1},
        {"command-left goes to the line's start", u"abc\rdef", 6, 6, {special(1, 8)}, u"abc\rdef", 4, 4, 1},
        {"control-right goes to the line's end", u"abc\rdef", 4, 4, {special(2, 1)}, u"abc\rdef", 7, 7, 1},
        {"home goes to the document's start", u"abc\rdef", 6, 6, {special(3)}, u"abc\rdef", 0, 0, 1},
        {"shift-end selects to the end", u"abc\rdef", 2, 2, {special(4, 4)}, u"abc\rdef", 2, 7, 1},
        {"up on the first line keeps the caret", u"abc\rdef", 2, 2, {special(14)}, u"abc\rdef", 2, 2, 1},
        {"down then up comes back to the column", u"abc\rdef", 1, 1, {special(15), special(14)}, u"abc\rdef", 1, 1, 1},
        {"down moves to the next line", u"abc\rdef", 1, 1, {special(15)}, u"abc\rdef", 5, 5, 1},
        {"letters are typed", u"", 0, 0, {typed('h'), typed('i')}, u"hi", 2, 2, 1},
        {"a letter with command is not typed", u"", 0, 0, {typed('h', 8)}, u"", 0, 0, 0},
        {"enter in a multiline field types a line feed", u"ab", 1, 1, {special(13)}, u"a\nb", 2, 2, 1},
        {"cut of nothing cannot run", u"ab", 1, 1, {special(ZolvoKey::kCut)}, u"ab", 1, 1, 0},
        {"select all, then a letter replaces it", u"abc", 1, 1, {special(ZolvoKey::kSelectAll), typed('x')}, u"x", 1, 1, 1},
        {"clear deletes the selection", u"abcd", 1, 3, {special(ZolvoKey::kClear)}, u"ad", 1, 1, 1},
        {"clear of nothing cannot run", u"abcd", 1, 1, {special(ZolvoKey::kClear)}, u"abcd", 1, 1, 0},
        {"cut then paste puts it back elsewhere", u"abcd", 0, 2,
            {special(ZolvoKey::kCut), special(4), special(ZolvoKey::kPaste)}, u"cdab", 4, 4, 1},
        {"insert toggles overwrite, reporting not handled", u"abcd", 1, 1, {special(5), typed('x'), special(5)}, u"axcd", 2, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh movie per case keeps the overwrite mode, selection and scroll of one case out of
        // the next.
        FieldMovie m(10, inputField(8000, 3000, "0x120"));
        RichEdit* f = m.field();
        ASSERT_NE(f, nullptr);
        fill(*f, c.text);
        f->setSelection(c.begin, c.end, true, false);
        // Starts at a value no case expects, so a case without keys could not pass by accident.
        int32_t result = -1;
        for (const ZolvoKey& k : c.keys)
            result = f->handleKey(k);
        EXPECT_EQ(fieldText(*f), c.expected);
        EXPECT_EQ(f->selectionBegin(), c.expectedBegin);
        EXPECT_EQ(f->selectionEnd(), c.expectedEnd);
        EXPECT_EQ(result, c.lastResult);
        EXPECT_EQ(f->length(), int32_t(fieldText(*f).size())) << "the length is the sum of the lines";
    }
}

// What a space types by its modifier bits, seen in the "textInput" the
// field sends before inserting (the test font has no no-break space, so
// that character is not kept).
TEST_F(Editing, SpaceTypesByItsModifierBits)
{
    struct Row {
        int32_t bits;
        const char* typed;   // null: nothing typed
        int32_t result;
    };
    // Alt, with or without shift, turns the space into a no-break space, U+00A0, which is C2 A0 in
    // UTF-8. Shift alone changes nothing, and control or command leaves the key unbound.
    const Row rows[] = {{0, " ", 1}, {4, " ", 1}, {2, "\xC2\xA0", 1}, {6, "\xC2\xA0", 1}, {8, nullptr, 0}, {1, nullptr, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.bits);
        FieldMovie m(10, inputField(8000, 3000, "0x120"));
        EventsSide side;
        m.services.scriptSide = &side;
        RichEdit* f = m.field();
        EXPECT_EQ(f->handleKey(special(32, r.bits)), r.result);
        // The whole list is compared, so a second event, a "change" for instance, would fail the
        // row too.
        EXPECT_EQ(side.events, r.typed ? std::vector<std::string> {std::string("textInput ") + r.typed} : std::vector<std::string> {});
    }
}

TEST_F(Editing, ReadOnlyNoSelectAndSingleLineFields)
{
    {
        // Read-only: no typing or deleting, but the caret moves.
        FieldMovie m(10, inputField(8000, 3000, "0x128"));
        RichEdit* f = m.field();
        fill(*f, u"abc");
        f->setSelection(2, 2, true, false);
        // A result of 0 means the key was not handled.
        EXPECT_EQ(f->handleKey(special(32)), 0);
        EXPECT_EQ(f->handleKey(special(8)), 0);
        EXPECT_EQ(f->handleKey(typed('x')), 0);
        EXPECT_EQ(fieldText(*f), u"abc");
        EXPECT_EQ(f->handleKey(special(1)), 1);
        EXPECT_EQ(f->selectionEnd(), 1);
    }
    {
        // Not selectable: every move is refused; typing still works.
        FieldMovie m(10, inputField(8000, 3000, "0x1120"));
        RichEdit* f = m.field();
        fill(*f, u"abc");
        // Setting the selection from code still works on an unselectable field; the moves by key
        // are what it refuses. The letter typed below therefore lands at 2 and gives "abxc".
        f->setSelection(2, 2, true, false);
        // Left, right, up, down, home, end, page up and page down, by their key numbers.
        for (int32_t id : {1, 2, 14, 15, 3, 4, 16, 17})
            EXPECT_EQ(f->handleKey(special(id)), 0) << id;
        EXPECT_EQ(f->selectionEnd(), 2);
        EXPECT_EQ(f->handleKey(typed('x')), 1);
        EXPECT_EQ(fieldText(*f), u"abxc");
    }
    {
        // One line: Enter does nothing.
        FieldMovie m(10, inputField(8000, 3000, "0x100"));
        RichEdit* f = m.field();
        fill(*f, u"ab");
        f->setSelection(1, 1, true, false);
        EXPECT_EQ(f->handleKey(special(13)), 0);
        EXPECT_EQ(fieldText(*f), u"ab");
    }
}

TEST_F(Editing, CommandsAreFoundByTheirExactNames)
{
    FieldMovie m(10, inputField(8000, 3000, "0x120"));
    RichEdit* f = m.field();
    fill(*f, u"abc");
    EXPECT_EQ(f->runEditCommand("SelectAll"), 1);
    EXPECT_EQ(f->selectionEnd(), 3);
    EXPECT_EQ(f->runEditCommand("selectall"), 0) << "names hash without case but compare exactly";
    EXPECT_EQ(f->runEditCommand("NoSuchCommand"), 0);
    EXPECT_EQ(f->runEditCommand("MoveToBeginningOfParagraph"), 1) << "a command no key is bound to";
    EXPECT_EQ(f->selectionEnd(), 0);
    // Both counts pin the size of the tables, so adding or removing a binding or a command means
    // changing the number here as well.
    EXPECT_EQ(RichEdit::keyBindingCount(), 53u);
    EXPECT_EQ(RichEdit::editCommandCount(), 45u);
    // Every bound move names a command that runs on a selectable field.
    int32_t moves = 0;
    // Tries 8 keys with all 16 modifier combinations. Pairs with no binding give null and are
    // skipped.
    for (int32_t key : {1, 2, 3, 4, 14, 15, 16, 17})
        for (int32_t bits = 0; bits < 16; ++bits)
            if (const char* name = RichEdit::boundCommand(key, bits)) {
                // The caret is put back before each command, so none starts from where the one
                // before left it.
                f->setSelection(1, 1, true, false);
                EXPECT_EQ(f->runEditCommand(name), 1) << name;
                ++moves;
            }
    // The loop passes over missing bindings without a word, so only this count would reveal that
    // one was lost.
    EXPECT_EQ(moves, 36);
}

TEST_F(Editing, PageUpNearTheTopGoesToTheFirstLine)
{
    FieldMovie m(10, inputField(8000, 1000, "0x120"));
    RichEdit* f = m.field();
    fill(*f, u"l0\rl1\rl2\rl3\rl4\rl5\rl6\rl7\rl8\rl9");
    ASSERT_GT(f->maxScrollV(), 2);
    f->setScrollV(1);
    f->setSelection(7, 7, true, false);   // line 2, offset 1
    EXPECT_EQ(f->handleKey(special(16)), 1);
    EXPECT_EQ(f->scrollV, 0);
    EXPECT_EQ(f->selectionEnd(), 0);
    // Page down from the top keeps the offset on the line n below.
    const int32_t n = f->visibleLineCount();
    f->setSelection(1, 1, true, false);
    EXPECT_EQ(f->handleKey(special(17)), 1);
    EXPECT_EQ(f->selectionEnd(), f->charIndex(n, 1));
    EXPECT_GE(f->scrollV, 1);
}

TEST_F(Editing, RestrictPatternsByVersion)
{
    struct Case {
        int32_t version;
        // An empty optional stands for no pattern at all, passed on as a null pointer.
        std::optional<std::u16string> pattern;
        std::u16string allowed, refused;
    };
    // A leading ^ inverts the set, and letters match in either case, so "a-z" lets in "AQZ". The
    // escaped hyphen is a plain character: the third pattern takes a, z and the hyphen but not q
    // between them. With no pattern, version 9 takes the line breaks and refuses letters, while
    // version 8 takes both. The range up to 0xFFFF ends on the largest 16-bit unit, after which a
    // char16_t counter would wrap to 0.
    const Case cases[] = {
        {10, u"^0-9", u"aZ\n", u"059"},
        {10, u"a-z", u"aqzAQZ", u"5-_"},
        {10, u"a\\-z", u"az-AZ", u"bqB"},
        {9, std::nullopt, u"\n\r", u"a5 "},
        {8, std::nullopt, u"a5 \n", u""},
        {10, u"\uFFF0-\uFFFF", u"\uFFF0\uFFFF", u"\uFFEFa"},
        {10, u"-b", u"\x01" u"abcAB", u"{~"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " pattern "
                                        << (c.pattern ? text::utf8Of(*c.pattern) : std::string("null")));
        FieldMovie m(c.version, inputField(8000, 3000, "0x120"));
        RichEdit* f = m.field();
        f->setRestrict(c.pattern ? &*c.pattern : nullptr);
        for (char16_t u : c.allowed)
            EXPECT_EQ(f->isTextAllowed(&u, 1, 1), 1) << int(u);
        for (char16_t u : c.refused)
            EXPECT_EQ(f->isTextAllowed(&u, 1, 1), 0) << int(u);
        const char16_t digit = u'5';
        // The last argument switches the filter on. With 0 the digit passes even under "^0-9",
        // which refuses it when the check is asked for.
        EXPECT_EQ(f->isTextAllowed(&digit, 1, 0), 1) << "no check asked";
    }
    // Typing goes through the same filter.
    FieldMovie m(10, inputField(8000, 3000, "0x120"));
    RichEdit* f = m.field();
    const std::u16string digits = u"0-9";
    f->setRestrict(&digits);
    for (char16_t c : std::u16string(u"a1b2"))
        f->handleKey(typed(c));
    // The refused letters leave nothing behind and do not stop the keys after them, so "a1b2" ends
    // up as "12".
    EXPECT_EQ(fieldText(*f), u"12");
}

TEST_F(Editing, ACompositionReplacedAndCommittedLeavesOneCharacter)
{
    FieldMovie m(10, inputField(8000, 3000, "0x120"));
    EventsSide side;
    m.services.scriptSide = &side;
    RichEdit* f = m.field();
    fill(*f, u"xy");
    f->setSelection(1, 1, true, false);
    // The composition goes in at the caret: "ab" at 1 makes "xaby", and the composition covers 1
    // up to but not including 3.
    f->setCompositionText(u"ab", 2, 2);
    EXPECT_EQ(fieldText(*f), u"xaby");
    int32_t b = 0, e = 0;
    f->getComposition(b, e);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(e, 3);
    EXPECT_EQ(f->selectionEnd(), 3);
    f->setCompositionText(u"c", 1, 1);
    // The new composition takes the place of the old one, so both "ab" characters are gone and "c"
    // stands alone.
    EXPECT_EQ(fieldText(*f), u"xcy");
    // The commit replaces the composed "c" with the same letter. Added next to it, the text would
    // read "xccy".
    f->insertInputMethodText(u"c");
    EXPECT_EQ(fieldText(*f), u"xcy");
    f->getComposition(b, e);
    // Both ends at 0 mean that no composition is open.
    EXPECT_EQ(b, 0);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(f->selectionBegin(), 2);
    EXPECT_EQ(f->selectionEnd(), 2);
    // Neither of the two setCompositionText() calls shows up here; the script side hears of the
    // text at the commit, first as input and then as a change.
    EXPECT_EQ(side.events, (std::vector<std::string> {"textInput c", "change"}));
    // Without a composition the commit does nothing.
    f->insertInputMethodText(u"z");
    EXPECT_EQ(fieldText(*f), u"xcy");
}

TEST_F(Editing, LosingTheFocusCollapsesTheSelectionAndRemembersIt)
{
    FieldMovie m(10, inputField(8000, 3000, "0x120"));
    EventsSide side;
    m.services.scriptSide = &side;
    RichEdit* f = m.field();
    fill(*f, u"abcdef");
    f->setFocus(true);
    f->setSelection(5, 2, true, false);
    EXPECT_EQ(f->selectionBegin(), 5) << "the given order is kept";
    EXPECT_EQ(f->selectionEnd(), 2);
    // Losing the focus sends the selection to the start of the text, not to its caret end at 2.
    // The old ends are kept in the order they were given, which restoreSelection() needs to put
    // back 5 and 2.
    f->setFocus(false);
    EXPECT_EQ(f->selectionBegin(), 0);
    EXPECT_EQ(f->selectionEnd(), 0);
    EXPECT_EQ(f->lastSelectionBegin, 5);
    EXPECT_EQ(f->lastSelectionEnd, 2);
    f->restoreSelection();
    EXPECT_EQ(f->selectionBegin(), 5);
    EXPECT_EQ(f->selectionEnd(), 2);
    // With alwaysShowSelection the selection stays.
    f->alwaysShowSelection = true;
    f->setFocus(false);
    EXPECT_EQ(f->selectionBegin(), 5);
}

// The input method's character box is in pixels; the scroll positions it
// takes off are layout units (twips for an embedded font) and are turned
// into pixels first.
TEST_F(Editing, TextBoundsTakeOffTheScrollInPixels)
{
    FieldMovie m(10, inputField(2000, 1000, "0x120"));
    RichEdit* f = m.field();
    fill(*f, u"a long first line of text that does not fit\rsecond\rthird\rfourth\rfifth\rsixth\rseventh\reighth");
    render::SRECT atRest, scrolled;
    ASSERT_TRUE(f->textBoundsInPixels(5, atRest));
    // The line has to overflow by more than 400, or setScrollH() could not reach that position and
    // the difference below would be smaller.
    ASSERT_GT(f->maxScrollH(), 400);
    f->setScrollH(400);
    ASSERT_EQ(f->scrollH, 400);
    ASSERT_TRUE(f->textBoundsInPixels(5, scrolled));
    // Taking off the 400 without conversion would move the box by 400 pixels instead of 20.
    EXPECT_EQ(atRest.xmin - scrolled.xmin, 20) << "400 twips are 20 pixels";
    EXPECT_EQ(atRest.ymin, scrolled.ymin);
    // A line scrolled to the top sits where the first line did.
    f->setScrollH(0);
    ASSERT_GT(f->maxScrollV(), 1);
    // With the horizontal scroll back at 0, the one thing that moves the boxes now is the line.
    // Scroll position 1 puts the second line at the top.
    f->setScrollV(1);
    render::SRECT second;
    const int32_t secondLine = f->lineOffset(1);
    ASSERT_TRUE(f->textBoundsInPixels(secondLine, second));
    EXPECT_EQ(second.ymin, atRest.ymin);
    // The box goes into a variable that is not read again, since only the refusal matters here.
    EXPECT_FALSE(f->textBoundsInPixels(0, second)) << "the first line is out of view";
}

// The pointer reaches a field in device pixels of its display list.
class Pointer : public FieldTest {
protected:
    // The device point of a layout point of the field.
    static render::SPOINT device(RichEdit& f, int32_t x, int32_t y)
    {
        // The layout matrix is read right after this call, so it reflects the field's present
        // place and scroll.
        f.updateDeviceMatrix();
        render::SPOINT in {x, y}, out;
        render::MATRIX::transformPoint(f.layoutMatrix, in, out);
        DisplayList* list = f.owner()->getDisplayList();
        const int32_t factor = list ? list->antialiasFactor() : 1;
        // The matrix leads to antialiased units, while the pointer works in whole pixels: with a
        // factor of 4, 400 becomes 100. The division drops the remainder, one reason why the tests
        // aim at the middle of a character instead of its edge.
        return {out.x / factor, out.y / factor};
    }
    // The layout point in the middle of character 'index'.
    static render::SPOINT middleOf(RichEdit& f, int32_t index)
    {
        int32_t lineIndex = 0, offset = 0;
        f.findLineOfChar(index, lineIndex, offset);
        const int32_t x0 = int32_t(f.xOfChar(lineIndex, offset, nullptr, false));
        const int32_t x1 = int32_t(f.xOfChar(lineIndex, offset + 1, nullptr, false));
        int32_t top = f.layoutRect.ymin;
        // Adds the heights of the lines between the first visible one and the target. For a line
        // above the view the loop adds nothing and the point would fall on the top visible line,
        // so ask only for lines at or below scrollV.
        for (int32_t i = f.scrollV; i < lineIndex; ++i)
            top += f.lineMetrics(i).height;
        // The character's edges are measured along the whole line, so the horizontal scroll is
        // taken off to get the place where it is seen.
        return {(x0 + x1) / 2 - f.scrollH, top + f.lineMetrics(lineIndex).height / 2};
    }
    static bool press(RichEdit& f, render::SPOINT p, FieldPointer kind, int32_t clicks = 1)
    {
        return f.handlePointer(p.x, p.y, kind, clicks);
    }
};

TEST_F(Pointer, ATapOnALinkOfAReadOnlyUnselectableFieldActivatesIt)
{
    // HTML, read-only, not selectable.
    FieldMovie m(10, inputField(8000, 3000, "0x1328"));
    EventsSide side;
    m.services.scriptSide = &side;
    RichEdit* f = m.field();
    // The text reads "a long link here up plain": the first link covers characters 0 to 15, the
    // second 17 and 18, and the plain word starts at 20. The indices 2, 10, 17 and 22 used below
    // follow from that.
    ASSERT_EQ(f->importHtml("<a href=\"event:x\">a long link here</a> <a href=\"EVENT:Up\">up</a> plain", true), 1);
    const render::SPOINT on = device(*f, middleOf(*f, 2).x, middleOf(*f, 2).y);
    EXPECT_TRUE(press(*f, on, FieldPointer::Press)) << "a press on a link is used";
    // A release two pixels across and one down from the press still counts as a tap.
    press(*f, {on.x + 2, on.y + 1}, FieldPointer::Release);
    EXPECT_EQ(side.events, (std::vector<std::string> {"link x"}));
    // A drag that ends on the link is no tap.
    press(*f, on, FieldPointer::Press);
    const render::SPOINT later = device(*f, middleOf(*f, 10).x, middleOf(*f, 10).y);
    // Character 10 lies in the same link as character 2, so it is the distance moved that rules
    // out the tap, not leaving the link.
    press(*f, later, FieldPointer::Release);
    EXPECT_EQ(side.events.size(), 1u);
    // "event:" in any case; the rest of the address as given.
    const render::SPOINT up = device(*f, middleOf(*f, 17).x, middleOf(*f, 17).y);
    press(*f, up, FieldPointer::Press);
    press(*f, up, FieldPointer::Release);
    // The prefix is recognised in capitals and removed, while "Up" keeps its capital letter.
    EXPECT_EQ(side.events.back(), "link Up");
    // Plain text under the point: no link, and the press is not used.
    const render::SPOINT plain = device(*f, middleOf(*f, 22).x, middleOf(*f, 22).y);
    EXPECT_FALSE(press(*f, plain, FieldPointer::Press));
    press(*f, plain, FieldPointer::Release);
    EXPECT_EQ(side.events.size(), 2u);
    EXPECT_EQ(f->selectionEnd(), 0) << "an unselectable field keeps its caret";
}

TEST_F(Pointer, AnAddressLinkBecomesAQueuedRequest)
{
    FieldMovie m(10, inputField(8000, 3000, "0x1328"));
    RichEdit* f = m.field();
    ASSERT_EQ(f->importHtml("<a href=\"http://example.invalid/\" target=\"_blank\">somewhere</a>", true), 1);
    // The count is compared with its value before the tap, so requests the movie queued earlier do
    // not matter. Press and release together must add exactly one.
    const size_t before = m.player()->requests().queuedURLRequests();
    const render::SPOINT on = device(*f, middleOf(*f, 3).x, middleOf(*f, 3).y);
    press(*f, on, FieldPointer::Press);
    press(*f, on, FieldPointer::Release);
    EXPECT_EQ(m.player()->requests().queuedURLRequests(), before + 1);
}

TEST_F(Pointer, PressesPlaceTheCaretAndSelectWordsAndParagraphs)
{
    FieldMovie m(10, inputField(8000, 3000, "0x120"));
    RichEdit* f = m.field();
    // The break is character 7, "three" starts at 8 and "four" covers 14 to 17. Character 5 is the
    // w of "two" and 15 the o of "four".
    fill(*f, u"one two\rthree four");
    // A press places the caret at release.
    const render::SPOINT t = device(*f, middleOf(*f, 5).x, middleOf(*f, 5).y);
    EXPECT_TRUE(press(*f, t, FieldPointer::Press));
    press(*f, t, FieldPointer::Release);
    EXPECT_EQ(f->selectionBegin(), f->selectionEnd());
    // The point is the middle of character 5, where rounding decides whether the caret goes before
    // or after it, so both 5 and 6 are accepted.
    EXPECT_GE(f->selectionEnd(), 5);
    EXPECT_LE(f->selectionEnd(), 6);
    // A release inside a selection, without a drag, leaves a caret there.
    f->setSelection(0, 7, true, false);
    press(*f, t, FieldPointer::Press);
    press(*f, t, FieldPointer::Release);
    EXPECT_EQ(f->selectionBegin(), f->selectionEnd());
    EXPECT_GE(f->selectionEnd(), 5);
    // A double press takes the word, a triple press the paragraph with its break.
    f->setSelection(0, 0, true, false);
    const render::SPOINT four = device(*f, middleOf(*f, 15).x, middleOf(*f, 15).y);
    // The word is selected by the press itself, so the selection is checked before the release.
    press(*f, four, FieldPointer::Press, 2);
    EXPECT_EQ(f->selectionBegin(), 14);
    EXPECT_EQ(f->selectionEnd(), 18);
    press(*f, four, FieldPointer::Release);
    press(*f, t, FieldPointer::Press, 3);
    EXPECT_EQ(f->selectionBegin(), 0);
    // The end is 8 and not 7 because the paragraph's break is taken along.
    EXPECT_EQ(f->selectionEnd(), 8);
    press(*f, t, FieldPointer::Release);
}

// One fixture at a time: two alive at once do not tear down.
TEST_F(Pointer, APasswordFieldsDoublePressTakesTheWholeText)
{
    FieldMovie pm(10, inputField(8000, 3000, "0x130"));
    RichEdit* p = pm.field();
    fill(*p, u"secret words");
    const render::SPOINT s = device(*p, middleOf(*p, 2).x, middleOf(*p, 2).y);
    press(*p, s, FieldPointer::Press, 2);
    EXPECT_EQ(p->selectionBegin(), 0);
    // By words the selection would stop at 6, after "secret"; the whole text is 12 characters with
    // its space.
    EXPECT_EQ(p->selectionEnd(), 12);
}

TEST_F(Pointer, ADragOfMoreThanALineScrollsOneLineAndMovesTheCaret)
{
    FieldMovie m(10, inputField(8000, 1000, "0x120"));
    RichEdit* f = m.field();
    fill(*f, u"l0\rl1 long\rl2\rl3 long\rl4\rl5\rl6\rl7\rl8\rl9");
    f->setScrollV(3);
    ASSERT_EQ(f->scrollV, 3);
    // The lines start at 0, 3, 11 and 14, so character 16 is 14 + 2.
    f->setSelection(16, 16, true, false);   // line 3, offset 2
    const int32_t h = f->lineMetrics(0).height;
    // The point is worked out once, at scroll position 3, and kept. The later moves are measured
    // from the press, not from where the text has gone.
    const render::SPOINT at = middleOf(*f, 16);
    press(*f, device(*f, at.x, at.y), FieldPointer::Press);
    // Less than a line: nothing.
    EXPECT_TRUE(press(*f, device(*f, at.x, at.y + h / 2), FieldPointer::Move));
    EXPECT_EQ(f->scrollV, 3);
    // Down by more than a line: the text follows, one line up.
    press(*f, device(*f, at.x, at.y + h + 40), FieldPointer::Move);
    EXPECT_EQ(f->scrollV, 2);
    EXPECT_EQ(f->selectionEnd(), f->charIndex(2, 2)) << "the caret keeps its offset a line up";
    press(*f, device(*f, at.x, at.y + h + 40), FieldPointer::Release);
    // The drag scrolls and does not select, so a bare caret is left after the release.
    EXPECT_EQ(f->selectionBegin(), f->selectionEnd());
}

} // namespace
} // namespace coreplayer::test
