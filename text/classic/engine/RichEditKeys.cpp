// Keys on a focused field: the key table binds special keys with their
// modifier bits to named edit commands, the command table runs them when
// their test allows; printable characters are typed. The moves, word
// bounds and deletions the commands run live here too. The caret is the
// selection's end; no move or deletion leaves it between the halves of a
// surrogate pair.

#include "text/classic/engine/RichEdit.h"

#include "player/core/input/ZolvoKey.h"
#include "text/classic/engine/EDevice.h"
#include "text/classic/fonts/FieldVersions.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

namespace coreplayer::text {

namespace {

// Turns key presses into edits and caret moves. handleKey sends a special key through modifierBits
// and boundCommand to a command name, which runEditCommand looks up and runs, while other keys go
// to typeCharacter. The moves work out a new position, mostly from the selection's end, and hand
// it to setSelection either as a caret or as the moving end of a kept selection. The deletions
// find a range, call deleteRange and then set the caret, because the old selection may point into
// removed text. The 1 or 0 a command returns becomes the result of handleKey.
constexpr int32_t kShiftBit = 4, kControlBit = 1, kAltBit = 2, kCommandBit = 8;

// Bits must match exactly, not as a subset. Key 13 is listed with bits 0 alone, so with shift held
// it finds no command and handleKey returns 0.
struct EditKeyBinding {
    int32_t key;
    // Sum of the modifier constants: 6 is shift with alt, 12 is shift with command.
    int32_t bits;
    const char* command;
};

// Searched in order; the first entry whose key and bits both match wins.
constexpr EditKeyBinding kEditKeyBindings[] = {
    {32, 0, "InsertSpace"},
    {32, 4, "InsertSpace"},
    {13, 0, "InsertNewline"},
    {7, 0, "Clear"},
    {5, 0, "ToggleInsert"},
    {9, 0, "Cut"},
    {10, 0, "Copy"},
    {11, 0, "Paste"},
    {12, 0, "SelectAll"},
    {6, 0, "ForwardDelete"},
    {6, 4, "ForwardDelete"},
    {8, 0, "BackwardDelete"},
    {8, 4, "BackwardDelete"},
    {1, 0, "MoveLeft"},
    {1, 4, "MoveLeftAndModifySelection"},
    {2, 0, "MoveRight"},
    {2, 4, "MoveRightAndModifySelection"},
    {14, 0, "MoveUp"},
    {14, 4, "MoveUpAndModifySelection"},
    {15, 0, "MoveDown"},
    {15, 4, "MoveDownAndModifySelection"},
    {16, 0, "MoveUpByPageAndModifyCaret"},
    {17, 0, "MoveDownByPageAndModifyCaret"},
    {16, 4, "MovePageUpAndModifySelection"},
    {17, 4, "MovePageDownAndModifySelection"},
    {32, 2, "InsertNonBreakingSpace"},
    {32, 6, "InsertNonBreakingSpace"},
    {6, 2, "DeleteWordForward"},
    {8, 2, "DeleteWordBackward"},
    {1, 2, "MoveWordLeft"},
    {1, 6, "MoveWordLeftAndModifySelection"},
    {2, 2, "MoveWordRight"},
    {2, 6, "MoveWordRightAndModifySelection"},
    {1, 8, "MoveToBeginningOfLine"},
    {1, 12, "MoveToBeginningOfLineAndModifySelection"},
    {2, 8, "MoveToEndOfLine"},
    {2, 12, "MoveToEndOfLineAndModifySelection"},
    {1, 1, "MoveToBeginningOfLine"},
    {1, 5, "MoveToBeginningOfLineAndModifySelection"},
    {2, 1, "MoveToEndOfLine"},
    {2, 5, "MoveToEndOfLineAndModifySelection"},
    {14, 2, "MoveBackwardAndToBeginningOfParagraph"},
    {14, 6, "MoveToBeginningOfParagraphAndModifySelection"},
    {15, 2, "MoveForwardAndToEndOfParagraph"},
    {15, 6, "MoveToEndOfParagraphAndModifySelection"},
    {14, 8, "MoveToBeginningOfDocument"},
    {14, 12, "MoveToBeginningOfDocumentAndModifySelection"},
    {15, 8, "MoveToEndOfDocument"},
    {15, 12, "MoveToEndOfDocumentAndModifySelection"},
    {3, 0, "MoveToBeginningOfDocument"},
    {3, 4, "MoveToBeginningOfDocumentAndModifySelection"},
    {4, 0, "MoveToEndOfDocument"},
    {4, 4, "MoveToEndOfDocumentAndModifySelection"},
};

using CanExecute = bool (*)(const RichEdit&);
using Execute = int32_t (*)(RichEdit&);

// The test and the action are plain function pointers, so the lambdas in the table cannot capture;
// everything they need comes from the field passed in.
struct EditCommand {
    const char* name;
    CanExecute canExecute;
    Execute execute;
};

bool editable(const RichEdit& f) { return f.isEditable(); }
bool editableWithSelection(const RichEdit& f) { return f.canClear(); }
bool copyable(const RichEdit& f) { return f.canCopy(); }
bool cuttable(const RichEdit& f) { return f.canCut(); }
bool pastable(const RichEdit& f) { return f.canPaste(); }
// Guards the moves and SelectAll, so a field that is not editable can still run them unless
// kNoSelect is set.
bool selectable(const RichEdit& f) { return !(f.flags & RichEdit::kNoSelect); }

// Returns 1 even if the script prevented the character, unlike InsertNewline, which passes on the
// answer of typeCharacter.
int32_t typeUnit(RichEdit& f, uint16_t unit)
{
    f.typeCharacter(unit);
    return 1;
}

// Each name here must match its binding letter for letter. The two commands that step back or
// forward before seeking a paragraph bound do so to get off a bound the caret already stands on;
// without the step a repeated press would stay in place. InsertNewline returns 0 on a field
// without kMultiline and types nothing.
constexpr EditCommand kEditCommands[] = {
    {"InsertSpace", editable, [](RichEdit& f) { return typeUnit(f, 0x20); }},
    {"InsertNonBreakingSpace", editable, [](RichEdit& f) { return typeUnit(f, 0xA0); }},
    {"InsertNewline", editable,
     [](RichEdit& f) { return (f.flags & RichEdit::kMultiline) ? int32_t(f.typeCharacter(10)) : 0; }},
    {"Clear", editableWithSelection, [](RichEdit& f) { f.deleteSelection(); return 1; }},
    {"ToggleInsert", editable,
     [](RichEdit& f) {
         // The mode lives in the services object, not in the field, so the switch reaches every
         // field that uses the same services. insertText reads it to choose overwriting.
         if (f.services())
             f.services()->insertMode = !f.services()->insertMode;
         return 0;
     }},
    {"Copy", copyable, [](RichEdit& f) { f.copy(); return 1; }},
    {"Cut", cuttable, [](RichEdit& f) { f.cut(); return 1; }},
    {"Paste", pastable, [](RichEdit& f) { f.paste(); return 1; }},
    {"SelectAll", selectable, [](RichEdit& f) { f.selectAll(false); return 1; }},
    {"ForwardDelete", editable, [](RichEdit& f) { f.forwardDelete(); return 1; }},
    {"BackwardDelete", editable, [](RichEdit& f) { f.backwardDelete(); return 1; }},
    {"DeleteWordForward", editable, [](RichEdit& f) { f.deleteToWordEnd(); return 1; }},
    {"DeleteWordBackward", editable, [](RichEdit& f) { f.deleteToWordStart(); return 1; }},
    {"MoveLeft", selectable, [](RichEdit& f) { f.moveLeft(false, false); return 1; }},
    {"MoveLeftAndModifySelection", selectable, [](RichEdit& f) { f.moveLeft(true, false); return 1; }},
    {"MoveRight", selectable, [](RichEdit& f) { f.moveRight(false, false); return 1; }},
    {"MoveRightAndModifySelection", selectable, [](RichEdit& f) { f.moveRight(true, false); return 1; }},
    {"MoveUp", selectable, [](RichEdit& f) { f.moveUp(false); return 1; }},
    {"MoveUpAndModifySelection", selectable, [](RichEdit& f) { f.moveUp(true); return 1; }},
    {"MoveDown", selectable, [](RichEdit& f) { f.moveDown(false); return 1; }},
    {"MoveDownAndModifySelection", selectable, [](RichEdit& f) { f.moveDown(true); return 1; }},
    {"MoveWordLeft", selectable, [](RichEdit& f) { f.moveLeft(false, true); return 1; }},
    {"MoveWordLeftAndModifySelection", selectable, [](RichEdit& f) { f.moveLeft(true, true); return 1; }},
    {"MoveWordRight", selectable, [](RichEdit& f) { f.moveRight(false, true); return 1; }},
    {"MoveWordRightAndModifySelection", selectable, [](RichEdit& f) { f.moveRight(true, true); return 1; }},
    {"MoveToBeginningOfLine", selectable, [](RichEdit& f) { f.moveToLineStart(false); return 1; }},
    {"MoveToBeginningOfLineAndModifySelection", selectable, [](RichEdit& f) { f.moveToLineStart(true); return 1; }},
    {"MoveToEndOfLine", selectable, [](RichEdit& f) { f.moveToLineEnd(false); return 1; }},
    {"MoveToEndOfLineAndModifySelection", selectable, [](RichEdit& f) { f.moveToLineEnd(true); return 1; }},
    {"MoveUpByPageAndModifyCaret", selectable, [](RichEdit& f) { f.pageUp(false); return 1; }},
    {"MoveDownByPageAndModifyCaret", selectable, [](RichEdit& f) { f.pageDown(false); return 1; }},
    {"MovePageUpAndModifySelection", selectable, [](RichEdit& f) { f.pageUp(true); return 1; }},
    {"MovePageDownAndModifySelection", selectable, [](RichEdit& f) { f.pageDown(true); return 1; }},
    {"MoveBackwardAndToBeginningOfParagraph", selectable,
     [](RichEdit& f) { f.moveLeft(false, false); f.moveToParagraphStart(false); return 1; }},
    {"MoveBackwardAndToBeginningOfParagraphAndModifySelection", selectable,
     [](RichEdit& f) { f.moveLeft(false, false); f.moveToParagraphStart(true); return 1; }},
    {"MoveForwardAndToEndOfParagraph", selectable,
     [](RichEdit& f) { f.moveRight(false, false); f.moveToParagraphEnd(false); return 1; }},
    {"MoveForwardAndToEndOfParagraphAndModifySelection", selectable,
     [](RichEdit& f) { f.moveRight(false, false); f.moveToParagraphEnd(true); return 1; }},
    {"MoveToBeginningOfParagraph", selectable, [](RichEdit& f) { f.moveToParagraphStart(false); return 1; }},
    {"MoveToBeginningOfParagraphAndModifySelection", selectable, [](RichEdit& f) { f.moveToParagraphStart(true); return 1; }},
    {"MoveToEndOfParagraph", selectable, [](RichEdit& f) { f.moveToParagraphEnd(false); return 1; }},
    {"MoveToEndOfParagraphAndModifySelection", selectable, [](RichEdit& f) { f.moveToParagraphEnd(true); return 1; }},
    {"MoveToBeginningOfDocument", selectable, [](RichEdit& f) { f.setSelection(0, 0, false, true); return 1; }},
    {"MoveToBeginningOfDocumentAndModifySelection", selectable,
     [](RichEdit& f) { f.setSelection(0, f.selectionEnd(), false, true); return 1; }},
    {"MoveToEndOfDocument", selectable, [](RichEdit& f) { f.setSelection(f.length(), f.length(), false, true); return 1; }},
    {"MoveToEndOfDocumentAndModifySelection", selectable,
     [](RichEdit& f) { f.setSelection(f.selectionBegin(), f.length(), false, true); return 1; }},
};

// Names hash without regard to case and compare exactly.
struct NoCaseHash {
    // "Cut" and "cut" both hash to 98882, but the exact comparison still keeps them apart, so a
    // lookup of "cut" fails.
    size_t operator()(std::string_view s) const
    {
        size_t h = 0;
        // The cast matters because std::tolower has undefined behaviour for negative values other
        // than EOF, which a signed char can hold.
        for (char c : s)
            h = h * 31 + size_t(std::tolower(static_cast<unsigned char>(c)));
        return h;
    }
};

// Loaded on first use and shared by every field of the process.
const std::unordered_map<std::string_view, const EditCommand*, NoCaseHash>& commandNameTable()
{
    // Built once, even if threads race to the first call, as C++ guarantees for local statics. The
    // keys view the string literals of kEditCommands and the values point into that array, so
    // neither can dangle. Should a name appear twice, emplace keeps the first entry.
    static const auto table = [] {
        std::unordered_map<std::string_view, const EditCommand*, NoCaseHash> t(64);
        for (const EditCommand& c : kEditCommands)
            t.emplace(c.name, &c);
        return t;
    }();
    return table;
}

bool isSpaceOrHyphen(uint16_t c) { return c == ' ' || c == '-'; }

}

size_t RichEdit::keyBindingCount() { return std::size(kEditKeyBindings); }
size_t RichEdit::editCommandCount() { return std::size(kEditCommands); }

int32_t RichEdit::modifierBits(const ZolvoKey& key)
{
    const KeyModifiers& m = key.modifiers();
    return (m.shift ? kShiftBit : 0) | (m.control ? kControlBit : 0) | (m.alt ? kAltBit : 0) | (m.command ? kCommandBit : 0);
}

// Returns null when the key has no entry for exactly these bits; the caller must test for that
// before making a string view of it.
const char* RichEdit::boundCommand(int32_t keyId, int32_t bits)
{
    for (const EditKeyBinding& b : kEditKeyBindings)
        if (b.key == keyId && b.bits == bits)
            return b.command;
    return nullptr;
}

// An unknown name and a command whose test refuses give the same 0, which a command such as
// ToggleInsert also returns after it has run.
int32_t RichEdit::runEditCommand(std::string_view name)
{
    const auto& table = commandNameTable();
    const auto found = table.find(name);
    if (found == table.end() || !found->second->canExecute(*this))
        return 0;
    return found->second->execute(*this);
}

int32_t RichEdit::handleKey(const ZolvoKey& key)
{
    // A password field would tell the platform's view client whether the
    // key is special; no client here asks.
    if (key.special()) {
        // A special key without a binding ends here with 0 and is never typed as a character.
        const char* command = boundCommand(key.key(), modifierBits(key));
        return command ? runEditCommand(command) : 0;
    }
    // Character keys held with the command modifier are left unhandled, so a shortcut does not put
    // its letter into the text.
    if (key.modifiers().command)
        return 0;
    int32_t result = 0;
    // The low 16 bits are typed as one UTF-16 unit. A result of 0 means the field is not editable
    // or the script prevented the unit.
    if (isEditable())
        result = typeCharacter(uint16_t(key.key() & 0xffff)) ? 1 : 0;
    scrollToCaret();
    return result;
}

// ---- Moves ----

namespace {

// The surrogate rule: a position between a high and a low surrogate moves
// one further in the direction of travel.
int32_t keepPairWhole(RichEdit& f, int32_t p, bool forward)
{
    // The two ends of the text cannot lie inside a pair, and returning early keeps the result
    // within 0 and the length.
    if (p <= 0 || p >= f.length())
        return p;
    int32_t lineIndex = 0, offset = 0;
    f.findLineOfChar(p, lineIndex, offset);
    if (offset <= 0 || lineIndex >= f.lineCount())
        return p;
    const ELine& l = f.line(lineIndex);
    // With a pair in units 4 and 5, position 5 becomes 6 going forward and 4 going back. Both
    // halves are looked for in the same line.
    if (offset < l.count() && isHighSurrogate(l.at(offset - 1).code) && isLowSurrogate(l.at(offset).code))
        return forward ? p + 1 : p - 1;
    return p;
}

}

// A plain move with a selection jumps to its right edge instead of stepping: from 3 to 7 the caret
// lands on 7, not 8. Extending, or interaction mode 1, moves the end by one and keeps the
// beginning.
void RichEdit::moveRight(bool extend, bool byWord)
{
    int32_t p = 0;
    if (byWord) {
        p = wordEnd(m_selectionEnd);
        EChar c;
        // Skips tabs, line feeds, carriage returns and spaces, so the caret comes to rest at the
        // start of the next word, not at the end of this one.
        while (p < m_length && charAt(p, c) && (c.code == 9 || c.code == 10 || c.code == 13 || c.code == 32))
            ++p;
    } else if (m_selectionBegin == m_selectionEnd || extend || textInteractionMode == 1) {
        p = std::min(m_selectionEnd + 1, m_length);
    } else {
        p = std::max(m_selectionBegin, m_selectionEnd);
    }
    p = keepPairWhole(*this, p, true);
    const bool keep = extend || textInteractionMode == 1;
    setSelection(keep ? m_selectionBegin : p, p, false, true);
}

// Mirrors moveRight: a plain move with 3 to 7 selected lands on 3. By word no blanks need skipping
// afterwards, because wordStart already stops at the front of a word.
void RichEdit::moveLeft(bool extend, bool byWord)
{
    int32_t p = 0;
    if (byWord)
        p = wordStart(m_selectionEnd);
    else if (m_selectionBegin == m_selectionEnd || extend || textInteractionMode == 1)
        p = std::max(m_selectionEnd - 1, 0);
    else
        p = std::min(m_selectionBegin, m_selectionEnd);
    p = keepPairWhole(*this, p, false);
    const bool keep = extend || textInteractionMode == 1;
    setSelection(keep ? m_selectionBegin : p, p, false, true);
}

// Keeps the x that moveUp and moveDown aim for. It is measured again only when marked stale, so
// passing through a short line need not pull the caret left for the lines after it.
int32_t RichEdit::currentCaretX()
{
    if (caretXStale) {
        int32_t lineIndex = 0, offset = 0;
        findLineOfChar(m_selectionEnd, lineIndex, offset);
        if (lineIndex < lineCount())
            caretX = int32_t(xOfChar(lineIndex, offset, nullptr, false));
        caretXStale = false;
    }
    return caretX;
}

// Searches the line for the position nearest to x, which needs xOfChar to grow with the index. An
// exact hit returns at once, and an index outside the field gives 0.
int32_t RichEdit::nearestCharInLine(int32_t lineIndex, int32_t x)
{
    if (lineIndex < 0 || lineIndex >= lineCount())
        return 0;
    DevicePass pass(*m_device);
    const int32_t n = line(lineIndex).count();
    int32_t lo = 0, hi = n;
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const int32_t m = int32_t(xOfChar(lineIndex, mid, nullptr, false));
        if (m == x)
            return mid;
        if (m < x)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    // After the loop lo is the first position right of x. 0 means x lies before the line, and more
    // than n means it lies past the last position.
    if (lo == 0)
        return 0;
    if (lo > n)
        return n;
    const int32_t w = int32_t(charsWidth(lineIndex, lo - 1, lo));
    // Picks the nearer edge of the character around x. With edges at 10 and 20, x = 14 leaves 6,
    // more than half of 10, and gives the left edge; x = 15 leaves 5 and gives the right one.
    return int32_t(xOfChar(lineIndex, lo, nullptr, false)) - x > w / 2 ? lo - 1 : lo;
}

// On the first line the position stays, but setSelection still runs, so a plain move drops an
// existing selection there.
void RichEdit::moveUp(bool extend)
{
    if (flags & kNoSelect)
        return;
    int32_t lineIndex = 0, offset = 0;
    findLineOfChar(m_selectionEnd, lineIndex, offset);
    int32_t p = m_selectionEnd;
    if (lineIndex > 0) {
        // Set before setSelection runs, because this move is meant to keep its column; moveDown
        // does the same.
        keepCaretX = true;
        p = charIndex(lineIndex - 1, nearestCharInLine(lineIndex - 1, currentCaretX()));
    }
    p = keepPairWhole(*this, p, false);
    const bool keep = extend || textInteractionMode == 1;
    setSelection(keep ? m_selectionBegin : p, p, false, true);
    scrollToCaret();
}

void RichEdit::moveDown(bool extend)
{
    if (flags & kNoSelect)
        return;
    int32_t lineIndex = 0, offset = 0;
    findLineOfChar(m_selectionEnd, lineIndex, offset);
    int32_t p = m_selectionEnd;
    if (lineIndex + 1 < lineCount()) {
        keepCaretX = true;
        p = charIndex(lineIndex + 1, nearestCharInLine(lineIndex + 1, currentCaretX()));
    }
    // Rounds forward, the direction of travel, where moveUp rounds back. A column match in the new
    // line can fall inside a pair, since nearestCharInLine looks at widths alone.
    p = keepPairWhole(*this, p, true);
    const bool keep = extend || textInteractionMode == 1;
    setSelection(keep ? m_selectionBegin : p, p, false, true);
    scrollToCaret();
}

void RichEdit::moveToLineStart(bool extend)
{
    int32_t lineIndex = 0, offset = 0;
    findLineOfChar(m_selectionEnd, lineIndex, offset);
    // Past the last line there is no line start to ask for, so the position stays where it is.
    const int32_t p = lineIndex < lineCount() ? charIndex(lineIndex, 0) : m_selectionEnd;
    setSelection(extend ? m_selectionBegin : p, p, true, true);
}

void RichEdit::moveToLineEnd(bool extend)
{
    int32_t lineIndex = 0, offset = 0;
    findLineOfChar(m_selectionEnd, lineIndex, offset);
    const int32_t p = lineIndex < lineCount() ? charIndex(lineIndex, 0) + line(lineIndex).count() : m_selectionEnd;
    setSelection(extend ? m_selectionBegin : p, p, true, true);
}

void RichEdit::pageUp(bool extend)
{
    const int32_t n = visibleLineCount();
    // The view scrolls by a page before the caret moves, and the clamp keeps it between 0 and
    // maxScrollV. With 10 visible lines, scrollV goes from 14 to 4, and from 6 to 0.
    scrollV = std::max(0, std::min(maxScrollV(), scrollV - n));
    int32_t lineIndex = 0, offset = 0;
    findLineOfChar(m_selectionEnd, lineIndex, offset);
    lineIndex -= n;
    if (lineIndex < 0)
        lineIndex = offset = 0;
    const int32_t p = charIndex(lineIndex, offset);
    setSelection(extend ? m_selectionBegin : p, p, false, true);
    scrollToCaret();
}

void RichEdit::pageDown(bool extend)
{
    const int32_t n = visibleLineCount();
    scrollV = std::max(0, std::min(maxScrollV(), scrollV + n));
    int32_t lineIndex = 0, offset = 0;
    findLineOfChar(m_selectionEnd, lineIndex, offset);
    lineIndex += n;
    const int32_t last = lineCount() - 1;
    // Without lines there is no last line to index, so the caret stays put.
    if (last < 0)
        return;
    if (lineIndex >= last) {
        offset = lineIndex == last ? std::min(offset, line(last).count()) : line(last).count();
        lineIndex = last;
    }
    const int32_t p = charIndex(lineIndex, offset);
    setSelection(extend ? m_selectionBegin : p, p, false, true);
    scrollToCaret();
}

// Extending moves the beginning and keeps the end, the reverse of the other moves: with 8 to 12
// selected and the paragraph starting at 5, the result is 5 to 12. A negative answer from
// paragraphBegin means the end of the text.
void RichEdit::moveToParagraphStart(bool extend)
{
    int32_t p = paragraphBegin(m_selectionBegin);
    if (p < 0)
        p = m_length;
    setSelection(p, extend ? m_selectionEnd : p, false, true);
    scrollToCaret();
}

// Starts from the selection's end, so extending keeps the beginning and grows the far side.
void RichEdit::moveToParagraphEnd(bool extend)
{
    int32_t p = paragraphEnd(m_selectionEnd);
    if (p < 0)
        p = m_length;
    setSelection(extend ? m_selectionBegin : p, p, false, true);
    scrollToCaret();
}

// ---- Word bounds ----

int32_t RichEdit::wordStart(int32_t pos, bool firstPhase)
{
    pos = std::clamp(pos, 0, m_length);
    EChar c;
    // Steps back over separators first, so that a caret behind a blank reaches the word before it.
    // Spaces and hyphens are passed as a run, but one separator of another kind ends the phase:
    // behind two of those, the call moves by one.
    if (firstPhase) {
        while (pos > 0 && isWordSeparator(pos - 1)) {
            const bool spaceOrHyphen = charAt(pos - 1, c) && isSpaceOrHyphen(c.code);
            const bool aboveOne = pos > 1;
            --pos;
            if (!spaceOrHyphen || !aboveOne)
                break;
        }
    }
    while (pos > 0 && !isWordSeparator(pos - 1))
        --pos;
    return keepPairWhole(*this, pos, false);
}

int32_t RichEdit::wordEnd(int32_t pos, bool firstPhase)
{
    pos = std::clamp(pos, 0, m_length);
    EChar c;
    // Skips the spaces and hyphens in front of the next word. Another separator is not skipped
    // here, so a call that starts on one leaves both loops at once.
    if (firstPhase)
        while (pos < m_length && isWordSeparator(pos) && charAt(pos, c) && isSpaceOrHyphen(c.code))
            ++pos;
    while (pos < m_length && !isWordSeparator(pos))
        ++pos;
    // Takes one separator along unless it is a space or hyphen. If the comma in "ab, cd" is a
    // separator, the call from 0 returns 3; in "ab cd" it stops at 2. This also lets a call that
    // starts on such a separator move forward.
    if (pos < m_length && !(charAt(pos, c) && isSpaceOrHyphen(c.code)))
        ++pos;
    return keepPairWhole(*this, std::min(pos, m_length), true);
}

// ---- Deletions ----

void RichEdit::deleteSelection()
{
    if (!isEditable())
        return;
    if (m_selectionBegin != m_selectionEnd) {
        // The selection may run backward, so its ends are ordered before deleteRange gets them.
        const int32_t lo = std::min(m_selectionBegin, m_selectionEnd), hi = std::max(m_selectionBegin, m_selectionEnd);
        deleteRange(lo, hi);
        // The old ends may now lie past the text; both collapse to the start of the gap.
        setSelection(lo, lo, false, true);
    }
    scrollToCaret();
}

void RichEdit::forwardDelete()
{
    if (!isEditable())
        return;
    if (m_selectionBegin != m_selectionEnd) {
        // A selection is deleted instead of the next character, never along with it.
        deleteSelection();
        return;
    }
    const int32_t caret = m_selectionEnd;
    if (caret < m_length) {
        // With the caret at 4 before a pair in 4 and 5, the end 5 becomes 6 and both halves go.
        // Removing one unit would leave half a character behind.
        const int32_t end = keepPairWhole(*this, caret + 1, true);
        deleteRange(caret, end);
        setSelection(caret, caret, false, true, true, true);
    }
    scrollToCaret();
}

void RichEdit::backwardDelete()
{
    if (!isEditable())
        return;
    if (m_selectionBegin != m_selectionEnd) {
        deleteSelection();
        return;
    }
    const int32_t caret = m_selectionEnd;
    if (caret > 0) {
        // The same guard going back: from caret 6 the start 5 becomes 4, so 4 to 6 is deleted. At
        // position 0 nothing is removed.
        const int32_t p = keepPairWhole(*this, caret - 1, false);
        deleteRange(p, caret);
        setSelection(p, p, false, true);
    }
    scrollToCaret();
}

void RichEdit::deleteToWordStart()
{
    if (!isEditable())
        return;
    // The search starts at the selection's beginning and the deletion runs to its end, so the
    // selected text goes together with the word part before it. In "one two three" with 6 to 9
    // selected, 4 to 9 is removed.
    const int32_t p = wordStart(m_selectionBegin);
    const int32_t end = m_selectionEnd;
    if (p < end)
        deleteRange(p, end);
    setSelection(p, p, false, true);
    scrollToCaret();
}

void RichEdit::deleteToWordEnd()
{
    if (!isEditable())
        return;
    // The search starts at the selection's end. In "one two three" a caret at 3 gives 7: the space
    // before "two" goes with it, the one after it stays, and "one three" remains.
    const int32_t p = wordEnd(m_selectionEnd);
    const int32_t begin = m_selectionBegin;
    if (begin < p) {
        deleteRange(begin, p);
        setSelection(begin, begin, false, true, true, true);
    }
    scrollToCaret();
}

} // namespace coreplayer::text
