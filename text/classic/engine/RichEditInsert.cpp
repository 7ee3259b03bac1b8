// The one road of new text into a field: the glyph and restrict filters,
// maxChars, overwrite mode and paragraph splitting; and typing.

#include "text/classic/engine/RichEdit.h"

#include "text/classic/engine/EDevice.h"
#include "text/classic/fonts/FieldVersions.h"
#include "text/classic/engine/RestrictSet.h"
#include "text/classic/engine/Utf8.h"

#include <algorithm>

namespace coreplayer::text {

namespace {

// Turns raw UTF-16 units into formatted characters and places them in the field's lines.
// insertText removes the selection, has filterUnits drop or change units, lets insertSegments
// spread the rest over lines, and then repairs image positions, wrapping and the caret.
// typeCharacter is the entry for one typed unit and asks the script first where Unicode text is in
// use. The userInput flag travels through the whole path and decides whether restrict, maxChars
// and overwrite mode apply.
bool isAsciiLetter(char16_t u) { return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z'); }
// Meant for ASCII letters alone: whatever is not a to z gets 32 added, so '1' would become 'Q'.
// Callers test isAsciiLetter first.
char16_t otherCase(char16_t u) { return u >= 'a' && u <= 'z' ? char16_t(u - 32) : char16_t(u + 32); }

}

// Glyphs are checked before the restrict pattern, and the second test sees the case the first one
// chose. Paragraph breaks skip both. Each unit kept carries the two format indices given by the
// caller.
std::vector<EChar> RichEdit::filterUnits(const char16_t* units, int32_t n, bool userInput, uint16_t charIndex, uint16_t paraIndex)
{
    std::vector<EChar> out;
    out.reserve(size_t(n));
    const int32_t version = getMovieVersion();
    const bool embedded = flags & kEmbedFonts;
    const RestrictFilter restrict(restrictPattern, hasRestrict, version);
    EmbeddedFont font;
    const bool hasFont = embedded && m_device->findEmbeddedFont(charFormat, font);
    // Without an embedded font for the current format no unit has a glyph, so typed units other
    // than paragraph breaks are dropped in an embedding field.
    auto hasGlyph = [&](char16_t u) { return hasFont && m_device->findGlyphIndex(font, u) != EDevice::kNoGlyph; };
    for (int32_t i = 0; i < n; ++i) {
        char16_t u = units[i];
        bool take = true;
        if (!isParagraphBreak(u) && embedded) {
            bool found = hasGlyph(u);
            // If the font has 'A' but not 'a', a typed 'a' goes in as 'A'. Text set by the program
            // is never switched.
            if (!found && userInput && isAsciiLetter(u) && hasGlyph(otherCase(u))) {
                u = otherCase(u);
                found = true;
            }
            if (!found)
                take = !userInput && versions::usesUnicodeText(version);
        }
        if (take && !isParagraphBreak(u) && userInput && !restrict.allows(u)) {
            if (isAsciiLetter(u) && restrict.allows(otherCase(u)))
                u = otherCase(u);
            else
                take = false;
        }
        if (take)
            out.push_back({ uint16_t(u), charIndex, paraIndex });
    }
    return out;
}

// Works one paragraph at a time, each run ending with its break if it has one. The caret is
// advanced by the units really placed, which may be fewer than given once maxChars is reached.
void RichEdit::insertSegments(const std::vector<EChar>& chars, bool userInput, bool overwrite, int32_t& caret)
{
    int32_t lineIndex = 0, offset = 0;
    findLineOfChar(caret, lineIndex, offset);
    const int32_t total = int32_t(chars.size());
    for (int32_t i = 0; i < total;) {
        int32_t end = i;
        while (end < total && !isParagraphBreak(chars[size_t(end)].code))
            ++end;
        if (end < total)
            ++end;
        int32_t n = end - i;
        ELine& l = line(lineIndex);
        if (userInput && maxChars) {
            int32_t cap = maxChars - m_length;
            if (overwrite) {
                // The most units whose growth of the line stays within maxChars.
                int32_t lo = 0, hi = n;
                // Finds the largest fitting count, provided growth never falls as the count rises.
                // If 3 of 4 units fit, mid goes 2, 3, 4 and cap ends at 3. Rounding mid up is
                // needed: with lo = 2 and hi = 3, rounding down would repeat 2 forever.
                while (lo < hi) {
                    const int32_t mid = lo + (hi - lo + 1) / 2;
                    if (m_length + l.overwriteGrowth(offset, &chars[size_t(i)], mid) <= maxChars)
                        lo = mid;
                    else
                        hi = mid - 1;
                }
                cap = lo;
            }
            // Leaves n at 1 or more below, which the index i + n - 1 relies on.
            if (cap < 1)
                return;
            n = std::min(n, cap);
        }
        // Looked at after the cut: if "ab" and a break are limited to 2 units, the last one is 'b'
        // and the line is not split.
        const bool endsParagraph = isParagraphBreak(chars[size_t(i + n - 1)].code);
        l.insertChars(offset, &chars[size_t(i)], n, overwrite);
        offset += n;
        caret += n;
        i += n;
        bool split = false;
        // Text behind the new break moves to a line of its own. A run of 'X' and a break put at 2
        // in "abcd" leaves "abX" with the break here and "cd" on the next line.
        if (endsParagraph && offset < l.count()) {
            insertLine(lineIndex + 1);
            ELine& rest = line(lineIndex + 1);
            rest.insertChars(0, l.chars() + offset, l.count() - offset, false);
            l.deleteChars(offset, l.count() - offset);
            split = true;
        }
        // A run cut short by maxChars has no break at its end, so this also drops the paragraphs
        // after it.
        if (i >= total || !endsParagraph)
            return;
        if (!split)
            insertLine(lineIndex + 1);
        ++lineIndex;
        // After a split the next run goes in front of the moved tail; otherwise it fills the empty
        // line just made.
        offset = 0;
    }
}

bool RichEdit::insertText(const char16_t* units, int32_t n, bool userInput, bool deferScroll)
{
    DevicePass pass(*m_device);
    const int32_t version = getMovieVersion();
    // Ignored input still counts as success; false is kept for a full format table. An empty
    // string goes on under the version 8 rules, where it deletes the selection.
    if (n < 0 || (n == 0 && !versions::appliesVersion8Rules(version)) || (n > 0 && !units))
        return true;
    // The formats first: a table that stays full leaves the text as it was.
    const int32_t charIndex = internCharFormat(charFormat);
    const int32_t paraIndex = internParaFormat(paraFormat);
    if (charIndex < 0 || paraIndex < 0)
        return false;
    const int32_t start = std::min(m_selectionBegin, m_selectionEnd);
    deleteRange(start, std::max(m_selectionBegin, m_selectionEnd));
    m_selectionBegin = m_selectionEnd = start;
    int32_t lineIndex = 0, offset = 0;
    findLineOfChar(m_selectionEnd, lineIndex, offset);
    // A field without lines gets its first one here, since insertSegments writes into an existing
    // line.
    if (lineIndex == lineCount())
        insertLine(lineCount());
    const std::vector<EChar> chars = filterUnits(units, n, userInput, uint16_t(charIndex), uint16_t(paraIndex));
    const bool overwrite = userInput && m_player && m_services && !m_services->insertMode;
    textBoundsValid = false;
    cachedTextWidth = cachedMaxLineHeight = -1;
    int32_t caret = m_selectionEnd;
    const int32_t firstLine = lineIndex;
    // Taken after the deletion, so the image shift counts inserted units alone: replacing 3 units
    // with 5 moves later images by 5 here.
    const int32_t lengthBefore = m_length;
    insertSegments(chars, userInput, overwrite, caret);
    // Images after the insertion point move with their placeholders.
    for (ImageTag& image : m_imageTags)
        if (image.position >= start)
            image.position += m_length - lengthBefore;
    // This mode returns before wrapping and before setSelection, with the last selection pair
    // moved to the caret as well.
    if (selectAfterInsertAll) {
        m_selectionBegin = m_selectionEnd = lastSelectionBegin = lastSelectionEnd = caret;
        accountMemory();
        return true;
    }
    if (flags & kWordWrap) {
        // Wrapping starts a line early from version 7 (the line before may
        // take the new text's first word); older content keeps the lines
        // after the insertion as they were.
        int32_t lastLine = 0, lastOffset = 0;
        findLineOfChar(caret, lastLine, lastOffset);
        const bool v7 = versions::reflowsFromLineBefore(version);
        const int32_t first = v7 && firstLine > 0 ? firstLine - 1 : firstLine;
        if (!m_imageTags.empty() && versions::replacesImagesOnInsert(version)) {
            reflow(0, 0);
        } else {
            reflow(first, v7 ? 0 : std::max(0, lineCount() - 1 - lastLine));
            if (!v7 && firstLine > 0)
                reflowOld(firstLine - 1);
        }
    }
    if (caret != m_selectionEnd && !keepSelectionOnInsert) {
        setSelection(caret, caret, deferScroll, true);
    }
    accountMemory();
    return true;
}

// False means the script prevented the character. A read-only field returns true although nothing
// is typed.
bool RichEdit::typeCharacter(uint16_t code)
{
    if (isReadOnly())
        return true;
    bool prevented = false;
    const char16_t unit = char16_t(code);
    if (versions::usesUnicodeText(getMovieVersion())) {
        FieldScriptSide* script = m_services ? m_services->scriptSide : nullptr;
        if (script && script->hasDisplayObject(*this))
            prevented = script->dispatchTextInput(*this, utf8Of(std::u16string(1, unit)));
        if (!prevented)
            insertText(&unit, 1, true, true);
    } else if (code != 0) {
        insertText(&unit, 1, true, true);
    }
    scrollToCaret();
    return !prevented;
}

} // namespace coreplayer::text
