// The line array and the queries over it: lines of characters, positions
// as (line, offset), paragraphs, text and runs, deletion and the selection.

#include "text/classic/engine/RichEdit.h"

#include "text/classic/fonts/FieldVersions.h"

#include <algorithm>

namespace coreplayer::text {

namespace {

// Bounds on how many slots a full line array asks for: its own capacity again, but at least 8 and
// at most 256. Full at 4 lines it reserves for 12, full at 100 for 200, full at 1000 for 1256.
constexpr size_t kMinLineGrowth = 8, kMaxLineGrowth = 256;

}

bool RichEdit::insertLine(int32_t index)
{
    // An index outside the array is pulled in instead of refused: -1 inserts at the front,
    // anything past the count appends.
    index = std::clamp(index, 0, lineCount());
    if (m_lines.size() == m_lines.capacity())
        m_lines.reserve(m_lines.size() + std::clamp(m_lines.capacity(), kMinLineGrowth, kMaxLineGrowth));
    // The array holds pointers, so an insertion moves those and leaves the other line objects
    // where they are. References to lines stay good, while indices from this one on shift by one.
    m_lines.insert(m_lines.begin() + index, std::make_unique<ELine>(this));
    return true;
}

// Both ends are inclusive, so (3, 3) removes one line. The range is clipped to the stored lines,
// and a range with nothing left in it is ignored. Erased lines are destroyed, so no reference to
// them may be used afterwards.
void RichEdit::deleteLines(int32_t first, int32_t last)
{
    first = std::max(first, 0);
    last = std::min(last, lineCount() - 1);
    if (last < first)
        return;
    m_lines.erase(m_lines.begin() + first, m_lines.begin() + last + 1);
}

void RichEdit::findLineOfChar(int32_t pos, int32_t& lineIndex, int32_t& offset) const
{
    int32_t start = 0;
    for (int32_t i = 0; i < lineCount(); ++i) {
        const int32_t count = m_lines[size_t(i)]->count();
        if (pos < start + count) {
            lineIndex = i;
            offset = std::max(pos - start, 0);
            return;
        }
        start += count;
    }
    // Reached for positions at or past the end of the text, and needs at least one stored line.
    // After a closing break the answer is a line index equal to lineCount(), so callers must test
    // the index before they use it on the array.
    const ELine& last = *m_lines.back();
    if (last.endsParagraph()) {
        lineIndex = lineCount();
        offset = 0;
    } else {
        lineIndex = lineCount() - 1;
        offset = last.count();
    }
}

// The reverse of findLineOfChar, with the offset held in front of the line's break: on a line of 5
// whose last character is the break, offset 5 counts as 4. A line index past the end adds the
// offset to the full count unchecked.
int32_t RichEdit::charIndex(int32_t lineIndex, int32_t offset) const
{
    if (lineIndex < 0)
        return 0;
    int32_t index = 0;
    for (int32_t i = 0; i < std::min(lineIndex, lineCount()); ++i)
        index += m_lines[size_t(i)]->count();
    if (lineIndex < lineCount()) {
        const ELine& l = *m_lines[size_t(lineIndex)];
        offset = std::min(offset, l.endsParagraph() ? l.count() - 1 : l.count());
    }
    return index + offset;
}

int32_t RichEdit::lineLength(int32_t index) const
{
    // Here -1 asks for the line holding the end of the selection. If that end lies after a closing
    // break, the index found is past the last line and the result is -1.
    if (index == -1) {
        int32_t offset = 0;
        findLineOfChar(m_selectionEnd, index, offset);
    }
    return index >= 0 && index < lineCount() ? m_lines[size_t(index)]->count() : -1;
}

int32_t RichEdit::getLineLength(int32_t index) const { return index >= 0 && index < lineCount() ? m_lines[size_t(index)]->count() : 0; }

// Answers for stored characters alone, so m_length itself is refused, unlike in lineOfStoredChar,
// which accepts it.
int32_t RichEdit::lineIndexOfChar(int32_t pos) const
{
    if (pos < 0 || pos >= m_length)
        return -1;
    int32_t lineIndex = 0, offset = 0;
    findLineOfChar(pos, lineIndex, offset);
    return lineIndex;
}

int32_t RichEdit::lineOffset(int32_t lineIndex) const
{
    if (lineIndex < 0 || lineIndex >= lineCount())
        return -1;
    int32_t index = 0;
    for (int32_t i = 0; i < lineIndex; ++i)
        index += m_lines[size_t(i)]->count();
    return index;
}

int32_t RichEdit::lineOfStoredChar(int32_t pos) const
{
    if (pos < 0 || pos > m_length)
        return -1;
    int32_t lineIndex = 0, offset = 0;
    findLineOfChar(pos, lineIndex, offset);
    // The place after a closing break has no stored line, hence -1 there. paragraphBegin and
    // paragraphEnd pass that -1 on.
    return lineIndex < lineCount() ? lineIndex : -1;
}

// Steps back over lines that carry no break, since those are wrapped parts of the same paragraph.
// With lines of 10, 10 and 4 characters and a break just at the end of the third, position 22
// gives 0.
int32_t RichEdit::paragraphBegin(int32_t pos) const
{
    int32_t lineIndex = lineOfStoredChar(pos);
    if (lineIndex < 0)
        return -1;
    while (lineIndex > 0) {
        const ELine& previous = *m_lines[size_t(lineIndex - 1)];
        if (previous.count() == 0 || previous.endsParagraph())
            break;
        --lineIndex;
    }
    return lineOffset(lineIndex);
}

// Gives the position of the break itself, not the one after it: 23 for lines of 10, 10 and 4 with
// the break last. An unbroken final paragraph ends at m_length.
int32_t RichEdit::paragraphEnd(int32_t pos) const
{
    int32_t lineIndex = lineOfStoredChar(pos);
    if (lineIndex < 0)
        return -1;
    for (; lineIndex < lineCount(); ++lineIndex) {
        const ELine& l = *m_lines[size_t(lineIndex)];
        if (l.count() == 0)
            return lineOffset(lineIndex);
        if (l.endsParagraph())
            return lineOffset(lineIndex) + l.count() - 1;
    }
    return m_length;
}

int32_t RichEdit::paragraphLength(int32_t pos) const
{
    const int32_t begin = paragraphBegin(pos);
    if (begin < 0)
        return -1;
    int32_t index = pos;
    while (index < m_length && paragraphBegin(index) == begin)
        ++index;
    return index - begin;
}

bool RichEdit::getLineText(int32_t index, std::u16string& out) const
{
    if (index < 0 || index >= lineCount())
        return false;
    const ELine& l = *m_lines[size_t(index)];
    out.clear();
    for (int32_t i = 0; i < l.count(); ++i)
        out += char16_t(l.at(i).code);
    // Trailing breaks become one carriage return, so "abc" with two breaks gives "abc\r". A line
    // that is a single break character is left as it is.
    if (out.size() >= 2 && isParagraphBreak(out.back())) {
        while (!out.empty() && isParagraphBreak(out.back()))
            out.pop_back();
        out += u'\r';
    }
    return true;
}

std::u16string RichEdit::getTextRange16(int32_t begin, int32_t end, const char16_t* lfReplacement) const
{
    std::u16string out;
    begin = std::max(begin, 0);
    end = std::min(end, m_length);
    int32_t start = 0;
    for (const auto& l : m_lines) {
        for (int32_t i = 0; i < l->count(); ++i) {
            const int32_t at = start + i;
            if (at < begin || at >= end)
                continue;
            const uint16_t c = l->at(i).code;
            // Carriage returns are dropped and line feeds may be swapped, so the result can be
            // shorter than end - begin and its indices need not match positions in the field.
            if (c == 13)
                continue;
            out += c == 10 && lfReplacement ? lfReplacement[0] : char16_t(c);
        }
        start += l->count();
        if (start >= end)
            break;
    }
    return out;
}

std::vector<RichEdit::Run> RichEdit::getTextRuns(int32_t begin, int32_t end) const
{
    std::vector<Run> runs;
    int32_t lineIndex = 0, offset = 0;
    findLineOfChar(begin, lineIndex, offset);
    if (begin >= end || lineIndex >= lineCount())
        return runs;
    end = std::min(end, m_length);
    int32_t at = begin;
    const EChar* previous = nullptr;
    // Just the first line starts at the offset found; the loop step resets it to 0 for the later
    // ones.
    for (; lineIndex < lineCount() && at < end; ++lineIndex, offset = 0) {
        const ELine& l = *m_lines[size_t(lineIndex)];
        for (; offset < l.count() && at < end; ++offset, ++at) {
            const EChar& c = l.at(offset);
            // Formats are compared by index. Characters from position 4 with indices 1, 1, 2 give
            // the runs 4 to 6 and 6 to 7, ends exclusive.
            if (!previous || c.charFormatIndex != previous->charFormatIndex || c.paraFormatIndex != previous->paraFormatIndex)
                runs.push_back({ at, at + 1 });
            else
                runs.back().end = at + 1;
            previous = &c;
        }
    }
    return runs;
}

void RichEdit::deleteRange(int32_t begin, int32_t end)
{
    begin = std::clamp(begin, 0, m_length);
    end = std::clamp(end, 0, m_length);
    if (begin >= end)
        return;
    // Done before any character goes, while begin and end still match the positions in the text.
    removeImagesInRange(begin, end);
    int32_t firstLine = 0, firstOffset = 0, lastLine = 0, lastOffset = 0;
    // Both ends are looked up before the lines change. The first line exists because begin lies
    // below m_length; the last may be lineCount() when end follows a closing break, which is
    // tested below.
    findLineOfChar(begin, firstLine, firstOffset);
    findLineOfChar(end, lastLine, lastOffset);
    ELine& first = *m_lines[size_t(firstLine)];
    if (lastLine == firstLine) {
        first.deleteChars(firstOffset, end - begin);
    } else {
        first.deleteChars(firstOffset, first.count() - firstOffset);
        if (lastLine < lineCount()) {
            ELine& last = *m_lines[size_t(lastLine)];
            last.deleteChars(0, lastOffset);
            // The rest of the last line joins the first, whose break went.
            first.insertChars(first.count(), last.chars(), last.count(), false);
            last.deleteChars(0, last.count());
        }
        deleteLines(firstLine + 1, std::min(lastLine, lineCount() - 1));
    }
    // A line that lost its break takes in the lines after it up to the next break.
    ELine& joined = *m_lines[size_t(firstLine)];
    // Needed when the range took a break but stopped short of the next one: if the following
    // paragraph wraps over three lines, the other two are pulled in here. The reference stays good
    // because the lines erased are those behind it.
    while (!joined.endsParagraph() && firstLine + 1 < lineCount()) {
        ELine& next = *m_lines[size_t(firstLine + 1)];
        joined.insertChars(joined.count(), next.chars(), next.count(), false);
        deleteLines(firstLine + 1, firstLine + 1);
    }
    textBoundsValid = false;
    cachedTextWidth = cachedMaxLineHeight = -1;
    // Wrapped lines are broken again: below version 7 the line before and
    // the start line only, later from the line before to the end.
    if (flags & kWordWrap) {
        const int32_t from = std::max(0, firstLine - 1);
        if (versions::reflowsFromLineBefore(getMovieVersion()))
            reflow(from, 0);
        else
            reflow(from, std::max(0, lineCount() - 1 - firstLine));
    }
    accountMemory();
}

void RichEdit::setSelection(int32_t begin, int32_t end, bool deferScroll, bool remember, bool takeFormats, bool force)
{
    auto settle = [this](int32_t pos) {
        pos = std::clamp(pos, 0, m_length);
        // Never between the halves of a surrogate pair.
        if (pos > 0 && pos < m_length) {
            int32_t lineIndex = 0, offset = 0;
            findLineOfChar(pos, lineIndex, offset);
            const ELine& l = *m_lines[size_t(lineIndex)];
            if (offset > 0 && isLowSurrogate(l.at(offset).code) && isHighSurrogate(l.at(offset - 1).code))
                --pos;
        }
        return pos;
    };
    // The two ends are settled separately and not put in order; end is the one the caret follows.
    begin = settle(begin);
    end = settle(end);
    const bool changed = begin != m_selectionBegin || end != m_selectionEnd;
    if (!changed && !force)
        return;
    m_selectionBegin = begin;
    m_selectionEnd = end;
    // A selection of 0, 0 does not replace the remembered one unless the caller asks for it.
    if (begin != 0 || end != 0 || remember) {
        lastSelectionBegin = begin;
        lastSelectionEnd = end;
    }
    int32_t lineIndex = 0, offset = 0;
    findLineOfChar(end, lineIndex, offset);
    const int32_t version = getMovieVersion();
    // The character whose formats the caret takes on. The first rule below needs an offset above
    // 0, so a caret at the start of a line is not given the format of the line before.
    int32_t h = end;
    if (versions::caretFormatFromCharBefore(version) && (begin == end || dragSelecting) && offset > 0)
        h = end - 1;
    else if (versions::dragFormatFromCharBefore(version) && dragSelecting)
        h = end - 1;
    // The caret's x is measured when a vertical move first asks for it
    // (measuring on every selection would make typing quadratic).
    if (!keepCaretX)
        caretXStale = true;
    // Good for one call: whoever wants the caret's x kept must set it again before each move.
    keepCaretX = false;
    EChar c;
    // The step back can leave h at -1, so it is raised to 0. A forced call without a change gets
    // as far as the scroll but leaves the formats alone.
    if (changed && takeFormats && charAt(std::max(h, 0), c)) {
        // The field's own formats are saved on the first takeover alone; saving again would
        // overwrite them with formats picked up from the text.
        if (!formatFromText) {
            savedCharFormat = charFormat;
            savedParaFormat = paraFormat;
        }
        if (const ECharFormat* f = charFormatAt(c.charFormatIndex))
            charFormat = *f;
        if (versions::caretGivesParagraphFormat(version))
            if (const EParaFormat* p = paraFormatAt(c.paraFormatIndex))
                paraFormat = *p;
        formatFromText = true;
    }
    if (deferScroll)
        return;
    updateDeviceMatrix();
    scrollToCaret();
}

} // namespace coreplayer::text
