// Line metrics, the measurement of a line (indents, margins, tabs,
// password masking, alignment) and the reflow that breaks paragraphs into
// lines that fit: the algorithm of version 8 and later and the older one.

#include "text/classic/engine/RichEdit.h"

#include "base/text/charsets/SystemCodePage.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/list/SObject.h"
#include "player/display/runner/MovieCharacter.h"
#include "player/display/runner/ScriptPlayer.h"
#include "text/classic/engine/BreakRules.h"
#include "text/classic/engine/EDevice.h"
#include "text/classic/engine/EditTextDefinition.h"
#include "text/classic/engine/SSaffronRenderer.h"
#include "text/classic/fonts/FieldVersions.h"
#include "text/classic/fonts/GlyphSettings.h"

#include <algorithm>

namespace coreplayer::text {

namespace {

// From version 8 on, the average character width is taken from at most this many characters of the
// first line, so a long unwrapped line isn't measured whole just for an estimate.
constexpr int32_t kMaxEstimateChars = 100;
constexpr uint16_t kTab = 9;

// 160, the no-break space, counts too: both kinds may hang past the right edge and both are left
// out of a line's width when it is aligned.
bool isSpace(uint16_t c) { return c == 32 || c == 160; }

// The language byte of a DefineFont2/3 record, or of the info record of an
// older font; 1 when there is none.
int32_t fontLanguage(const MovieCharacter& font, int32_t version)
{
    const FontDefinition* d = font.fontDefinitionIfAny();
    if (!d)
        return 1;
    if (font.tagCode == 48 || font.tagCode == 75) {
        if (!d->glyphData.data || d->glyphData.length < 2)
            return 1;
        const uint8_t flags = d->glyphData.data[0], language = d->glyphData.data[1];
        // The language byte counts only for versions with Unicode text; for the others, bit 0x40
        // of the flags alone chooses between 2 and 1.
        return versions::usesUnicodeText(version) ? language : flags & 0x40 ? 2 : 1;
    }
    const DataSpan& info = d->info;
    // The record opens with a length byte n, then n bytes, then the flags. With n = 5 the flags
    // are at index 6, so 7 bytes are needed, and a language byte at index 7 needs 8.
    if (!info.data || info.length < 1 || info.length < 2 + info.data[0])
        return 1;
    const uint8_t flags = info.data[1 + info.data[0]];
    if (font.fontDefinitionIfAny()->infoTagCode == 62 && info.length >= 3 + info.data[0])
        return info.data[2 + info.data[0]];
    return flags & 0x40 ? 2 : 1;
}

}

// Reads the definition again on every call and gives 1 when any link from the field to its font is
// missing. The wrapping methods therefore ask once before their loops.
int32_t RichEdit::fieldLanguage()
{
    SCharacter* c = m_owner ? m_owner->character() : nullptr;
    if (!c || !c->data || c->dataLength <= 0 || !m_movie)
        return 1;
    const EditTextDefinition d = EditTextDefinition::read(c->data, c->dataLength, m_movie->runsVmCode());
    if (!(d.flags & kHasFont) || !d.fontId)
        return 1;
    auto* font = dynamic_cast<MovieCharacter*>(m_movie->dictionary().find(d.fontId));
    return font && font->kind == kCharFont ? fontLanguage(*font, getMovieVersion()) : 1;
}

// The position counts through the whole text, and findLineOfChar turns it into a line and an
// offset. When the result is false, the output character is left untouched.
bool RichEdit::charAt(int32_t pos, EChar& out) const
{
    if (pos < 0 || pos >= m_length)
        return false;
    int32_t lineIndex = 0, offset = 0;
    findLineOfChar(pos, lineIndex, offset);
    out = line(lineIndex).at(offset);
    return true;
}

// Needs a character on both sides, so the answer for the last character of the text is false.
bool RichEdit::isBreakAfter(int32_t pos)
{
    EChar ch, next;
    if (!charAt(pos, ch) || !charAt(pos + 1, next))
        return false;
    const int32_t version = getMovieVersion();
    if (!versions::usesUnicodeText(version)) {
        const ECharFormat* a = charFormatAt(ch.charFormatIndex);
        const ECharFormat* b = charFormatAt(next.charFormatIndex);
        const bool japanese = (a && (a->flags & ECharFormat::kJapaneseFont)) || (b && (b->flags & ECharFormat::kJapaneseFont));
        return breaks::canBreakLegacy(ch.code, next.code, japanese, base::isDoubleByteSystemCodePage());
    }
    // For some versions the letter a stands in for the real next character, so the answer depends
    // only on the character before the break and the language.
    return breaks::canBreak(ch.code, versions::breaksWithoutNextCharacter(version) ? uint16_t('a') : next.code, fieldLanguage());
}

bool RichEdit::isWordSeparator(int32_t pos)
{
    EChar c;
    if (!charAt(pos, c))
        return false;
    // Space and hyphen are named apart from the break rules because isBreakAfter is false at the
    // end of the text, where they must still separate words.
    return isParagraphBreak(c.code) || isBreakAfter(pos) || (c.code < 256 && (c.code == ' ' || c.code == '-'));
}

// The first character's paragraph format governs the whole line; an empty line, or an index with
// no format behind it, falls back to the field's default.
const EParaFormat& RichEdit::paraFormatOfLine(int32_t lineIndex) const
{
    const ELine& l = line(lineIndex);
    const EParaFormat* p = l.count() ? paraFormatAt(l.at(0).paraFormatIndex) : nullptr;
    return p ? *p : paraFormat;
}

const ECharFormat& RichEdit::charFormatOf(const EChar& c) const
{
    const ECharFormat* f = charFormatAt(c.charFormatIndex);
    return f ? *f : charFormat;
}

// Computes the metrics once and keeps them on the line until metricsValid is cleared, so a change
// to the line's characters or formats must clear it. An index out of range gives a default result.
RichEdit::LineMetrics RichEdit::lineMetrics(int32_t lineIndex)
{
    if (lineIndex < 0 || lineIndex >= lineCount())
        return {};
    DevicePass pass(*m_device);
    const int32_t version = getMovieVersion();
    ELine& l = line(lineIndex);
    // An empty line has no character to take a format from and uses the ascent and descent of the
    // field's default, which must be ready by then.
    charFormat.ensureMetrics(*m_device, version);
    if (!l.metricsValid) {
        l.leading = toLayoutUnits(paraFormatOfLine(lineIndex).leading, true);
        if (l.count() == 0) {
            l.ascent = charFormat.ascent;
            l.descent = charFormat.descent;
        } else {
            l.ascent = l.descent = 0;
            // Neighbours with the same format are looked at once. A format that comes back later
            // in the line is visited again, which doesn't change a maximum.
            int32_t last = -1;
            for (int32_t i = 0; i < l.count(); ++i) {
                if (l.at(i).charFormatIndex == last)
                    continue;
                last = l.at(i).charFormatIndex;
                ECharFormat& f = m_charFormats.mutableAt(last);
                f.ensureMetrics(*m_device, version);
                l.ascent = std::max(l.ascent, f.ascent);
                l.descent = std::max(l.descent, f.descent);
            }
        }
        l.height = l.ascent + l.descent + l.leading;
        // Negative leading can outweigh the glyphs: ascent 200, descent 50 and leading -300 give
        // -50, which becomes 0 from version 8 on and stays negative before it.
        if (versions::appliesVersion8Rules(version) && l.height < 0)
            l.height = 0;
        l.metricsValid = true;
    }
    return { true, l.ascent, l.descent, l.leading, l.height };
}

// Finds where the line's text starts and how much room it has. The indent counts only on the first
// line of a paragraph, while block indent and bullet indent count on each of its lines.
RichEdit::LineEdges RichEdit::lineEdges(int32_t lineIndex)
{
    const EParaFormat& p = paraFormatOfLine(lineIndex);
    const int32_t version = getMovieVersion();
    LineEdges e;
    e.offset = (startsParagraph(lineIndex) ? toLayoutUnits(p.indent, false) : 0) + toLayoutUnits(p.blockIndent, false)
        + (p.bullet ? toLayoutUnits(EParaFormat::kBulletIndent, false) : 0);
    e.leftMargin = toLayoutUnits(lineLeftMargin(lineIndex, p), false);
    e.rightMargin = toLayoutUnits(lineRightMargin(lineIndex, p), false);
    const int32_t xmin = layoutRect.xmin, xmax = layoutRect.xmax;
    // Summed in 64 bits so that large indents and margins can't overflow before the result is
    // limited to the layout rectangle.
    const int64_t inset = int64_t(e.offset) + e.leftMargin;
    // From version 8 on a negative inset is pulled back to the left edge; older versions let the
    // line start to the left of it. In both cases the start stays at or before xmax.
    if (!versions::appliesVersion8Rules(version) || inset >= 0)
        e.start = int32_t(std::min<int64_t>(xmin + inset, xmax));
    else
        e.start = xmin;
    // With xmin 0, xmax 2000, an inset of 300 and a right margin of 200, the room is 1500. It is
    // never negative, even when the margins meet.
    e.room = int32_t(std::max<int64_t>(0, int64_t(xmax) - e.start - e.rightMargin));
    return e;
}

// The characters from `from` up to but not including `to` must share one format, because only the
// first one's is selected. The pen position is passed along since pixel-fitted widths depend on
// it.
double RichEdit::measureRun(const ELine& l, int32_t from, int32_t to, int32_t measurableEnd, double pen, double startX)
{
    const ECharFormat& f = charFormatOf(l.at(from));
    m_device->selectFormat(f, getMovieVersion());
    const EChar* next = to < measurableEnd ? &l.at(to) : nullptr;
    SSaffronRenderer* renderer = glyphRenderer();
    if (flags & kPassword) {
        // A password is measured as a row of asterisks, one for each character, so the width shows
        // the length of the text and not its letters.
        std::vector<EChar> stars(size_t(to - from), EChar { '*', l.at(from).charFormatIndex, l.at(from).paraFormatIndex });
        return m_device->measureText(stars.data(), next, to - from, nullptr, renderer, nullptr, pen + startX);
    }
    return m_device->measureText(&l.at(from), next, to - from, nullptr, renderer, nullptr, pen + startX);
}

// Moves a pen over the characters from `first` to before `end`, run by run, and returns where it
// stops. The pen begins at the line's start whatever `first` is, so the result less that start is
// the range's width as if it opened the line.
double RichEdit::walkLine(int32_t lineIndex, const LineEdges& e, int32_t first, int32_t end, double startX,
    std::vector<LineRun>* runs)
{
    ELine& l = line(lineIndex);
    const EParaFormat& p = paraFormatOfLine(lineIndex);
    // The break that closes a paragraph takes no width.
    const int32_t measurableEnd = l.endsParagraph() ? l.count() - 1 : l.count();
    const int32_t limit = std::min(measurableEnd, end);
    double pen = e.start;
    for (int32_t i = std::max(first, 0); i < limit;) {
        const EChar& c = l.at(i);
        if (c.code == kTab && !(flags & kPassword)) {
            const double before = pen;
            ECharFormat& f = m_charFormats.mutableAt(c.charFormatIndex);
            f.ensureMetrics(*m_device, getMovieVersion());
            if (p.tabStops.empty()) {
                const int64_t unit = 4 * int64_t(f.tabUnit);
                // Default tabs lie at multiples of the unit from x = 0, and a tab always advances:
                // with a unit of 400, a pen at 950 goes to 1200, and a pen exactly at 800 also
                // goes to 1200.
                if (unit > 0)
                    pen = double((int64_t(pen) / unit + 1) * unit);
            } else {
                // The first listed stop to the right of the pen wins. When the pen is past them
                // all, it stays where it is and the tab has no width.
                for (int32_t stop : p.tabStops) {
                    const double x = double(e.leftMargin) + layoutRect.xmin
                        + toLayoutUnits(int32_t(std::clamp<int64_t>(int64_t(stop) * 20, INT32_MIN, INT32_MAX)), false);
                    if (x > pen) {
                        pen = x;
                        break;
                    }
                }
            }
            if (runs)
                runs->push_back({ 1, pen - before, true });
            ++i;
            continue;
        }
        int32_t j = i + 1;
        // A run ends at a change of format or at a tab. In a password field tabs are masked like
        // other characters and don't end it.
        while (j < limit && l.at(j).charFormatIndex == c.charFormatIndex && (l.at(j).code != kTab || (flags & kPassword)))
            ++j;
        const double width = measureRun(l, i, j, measurableEnd, pen, startX);
        if (runs)
            runs->push_back({ j - i, width, false });
        pen += width;
        i = j;
    }
    return pen;
}

// The reference points into the line itself, so it is good only until the runs are rebuilt or the
// line is removed.
const LineRunCache& RichEdit::lineRuns(int32_t lineIndex, const LineEdges& e)
{
    ELine& l = line(lineIndex);
    // Tabs advance to stops counted from the layout origin, so runs made
    // from another start x are measured again.
    if (!l.runCache || l.runCache->start != e.start) {
        auto cache = std::make_unique<LineRunCache>();
        cache->start = e.start;
        cache->runs.reserve(16);
        cache->end = walkLine(lineIndex, e, 0, INT32_MAX, 0, &cache->runs);
        l.runCache = std::move(cache);
    }
    return *l.runCache;
}

// Finds the x before the character at `offset` by adding the cached advances of the runs ahead of
// it and measuring just the part of the run it falls in. With runs of 5 characters, a tab and 4
// characters, offset 7 adds the first two advances and measures one character. An offset past the
// end gives the line's end.
double RichEdit::xInRuns(int32_t lineIndex, const LineRunCache& cache, int32_t offset)
{
    const ELine& l = line(lineIndex);
    const int32_t measurableEnd = l.endsParagraph() ? l.count() - 1 : l.count();
    double pen = cache.start;
    int32_t counted = 0;
    for (const LineRun& run : cache.runs) {
        if (offset <= counted)
            return pen;
        if (offset < counted + run.count && !run.tab)
            return pen + measureRun(l, counted, offset, measurableEnd, pen, 0);
        pen += run.advance;
        counted += run.count;
    }
    return pen;
}

// Returns the pen's end, counted from the line's start when `relative` is set, while `endX`
// receives the absolute x. Wrapping passes `noAlign`, because an alignment shift depends on the
// finished line and would distort the test against the right edge.
double RichEdit::measureLine(int32_t lineIndex, int32_t first, int32_t end, int32_t* endX, bool relative, bool noAlign,
    double startX)
{
    if (lineIndex < 0 || lineIndex >= lineCount())
        return 0;
    DevicePass pass(*m_device);
    // Called for its side effect: it fills the line's metrics and those of the formats in use when
    // they are out of date.
    lineMetrics(lineIndex);
    const int32_t version = getMovieVersion();
    const LineEdges e = lineEdges(lineIndex);
    double pen = walkLine(lineIndex, e, first, end, startX);
    double result = relative ? pen - e.start : pen;
    if (!noAlign) {
        const int64_t shift = alignmentShift(lineIndex, e, end, versions::appliesVersion8Rules(version), false, startX);
        // An overfull line would give a negative shift; it is dropped, so such text stays at its
        // start and runs over on the right.
        if (shift >= 1) {
            pen += double(shift);
            result += double(shift);
        }
    }
    if (endX)
        *endX = int32_t(std::clamp<double>(pen, INT32_MIN, INT32_MAX));
    return result;
}

// For right and centre the result is the shift of the whole line; for justified text it is the
// extra space gathered before `end`. A caller that already knows where the line ends passes
// `lineEnd` and saves another walk.
int64_t RichEdit::alignmentShift(int32_t lineIndex, const LineEdges& e, int32_t end, bool trailingOff, bool lastSpacingOff,
    double startX, const double* lineEnd)
{
    const EParaFormat& p = paraFormatOfLine(lineIndex);
    if (p.align == EParaFormat::kLeft)
        return 0;
    ELine& l = line(lineIndex);
    // Trailing breaks and spaces; a trailing 10 or the last line ends a paragraph.
    double trailing = 0;
    int32_t trailingCount = 0, k = l.count() - 1;
    bool lastOfParagraph = lineIndex == lineCount() - 1;
    // Breaks are stripped before spaces so that spaces standing in front of the break count as
    // trailing. Only code 10 marks the paragraph's end here; a line closed by another break can
    // still be justified.
    for (; k >= 0 && isParagraphBreak(l.at(k).code); --k)
        lastOfParagraph |= l.at(k).code == 10;
    for (; trailingOff && k >= 0 && isSpace(l.at(k).code); --k, ++trailingCount)
        trailing += measureRun(l, k, k + 1, k + 1, 0, 0);
    double width = (lineEnd ? *lineEnd : walkLine(lineIndex, e, 0, INT32_MAX, startX)) - e.start - (trailingOff ? trailing : 0);
    if (p.align == EParaFormat::kRight)
        return int64_t(e.room - width) - 1;
    if (p.align == EParaFormat::kCenter)
        return int64_t(e.room - width) >> 1;
    // The last line of a paragraph isn't stretched, and versions before 8 don't stretch justified
    // text at all.
    if (lastOfParagraph || !versions::appliesVersion8Rules(getMovieVersion()))
        return 0;
    // Spacing after the last visible character would keep it short of the right edge, so it can be
    // taken off the width.
    if (lastSpacingOff && k >= 0)
        width -= toLayoutUnits(charFormatOf(l.at(k)).letterSpacing, false);
    int32_t before = 0, total = 0;
    for (int32_t i = 0; i < l.count(); ++i)
        if (l.at(i).code == 32) {
            total += 1;
            // A space that opens the line doesn't count towards the stretch before `end`, though
            // it does count in the total.
            before += i >= 1 && i < end ? 1 : 0;
        }
    const int32_t spaces = total - trailingCount;
    if (spaces < 1)
        return 0;
    // With room 2000, width 1700, 3 stretchable spaces and 2 of them before `end`, the shift is 2
    // * 300 / 3 = 200. Once `end` lies beyond trailing spaces the count before it can exceed the
    // stretchable ones, and the whole 300 is given.
    return spaces < before ? int64_t(e.room - width) : int64_t(before) * int64_t(e.room - width) / spaces;
}

// Wraps again from `firstLine` on and stops before the last `keepTail` lines, which are kept as
// they are. Lines are added and removed on the way, so the stopping point is worked out anew after
// each step.
void RichEdit::reflow(int32_t firstLine, int32_t keepTail)
{
    firstLine = std::max(firstLine, 0);
    if (firstLine > lineCount() - keepTail || firstLine >= lineCount())
        return;
    DevicePass pass(*m_device);
    const int32_t version = getMovieVersion();
    int32_t estimate = 0;
    const ELine& first = line(firstLine);
    if (first.count() > 0 && (flags & kWordWrap)) {
        const int32_t n = versions::appliesVersion8Rules(version) ? std::min(first.count(), kMaxEstimateChars) : first.count();
        // Average width of a character: 20 characters over 2400 units give 120. At least 1,
        // because 0 tells the wrapping that there is no estimate.
        estimate = std::max(1, int32_t(measureLine(firstLine, 0, n, nullptr, true, true, 0)) / n);
    }
    // The images' running totals cover the lines before the first one.
    wrapCharTotal = wrapHeightTotal = 0;
    for (int32_t i = 0; i < firstLine; ++i) {
        wrapCharTotal += line(i).count();
        wrapHeightTotal += lineMetrics(i).height;
    }
    if (firstLine == 0 && !m_imageTags.empty()) {
        // A pass from the top places every image again: margins left by
        // an earlier layout would narrow lines no image stands beside.
        resetLineMargins();
        for (ImageTag& image : m_imageTags)
            image.placeState = ImageTag::PlaceState::NotPlaced;
        if (m_imageTags.front().startsText)
            placeImageLines(0, 0, true);
    }
    m_placingImages = true;
    for (int32_t i = firstLine;;) {
        // wrapLines finishes a whole paragraph and returns its last line, so the next round starts
        // with the next paragraph. wrapLinesOld returns after one split, and the loop itself steps
        // to the rest of the paragraph.
        if (versions::appliesVersion8Rules(version))
            i = wrapLines(i, estimate);
        else
            wrapLinesOld(i, estimate);
        if (i >= lineCount() - keepTail)
            break;
        ++i;
    }
    m_placingImages = false;
    // Extents and bounds measured before this pass no longer fit the new lines.
    cachedTextWidth = cachedMaxLineHeight = -1;
    textBoundsValid = false;
}

// Margins are cut to the width and the right edge never falls left of the left one: over 0 to
// 2000, margins of 500 and 1800 give 500 for both, hence no room. Indents aren't included; they
// enter through measureLine, whose pen starts after them.
RichEdit::WrapEdges RichEdit::wrapEdges(int32_t lineIndex)
{
    const EParaFormat& p = paraFormatOfLine(lineIndex);
    const int32_t xmin = layoutRect.xmin, xmax = layoutRect.xmax;
    const int32_t width = xmax - xmin;
    WrapEdges w;
    w.left = std::min(xmin + std::min(width, toLayoutUnits(lineLeftMargin(lineIndex, p), false)), xmax);
    w.right = std::max({ xmax - std::min(width, toLayoutUnits(lineRightMargin(lineIndex, p), false)), xmin, w.left });
    return w;
}

// Moves everything after index `last` to a new line below: with 10 characters and `last` 4,
// indices 5 to 9 move. False means there was nothing to move and no line was added.
bool RichEdit::splitLineAfter(int32_t lineIndex, int32_t last)
{
    ELine& l = line(lineIndex);
    if (last + 1 >= l.count())
        return false;
    insertLine(lineIndex + 1);
    ELine& rest = line(lineIndex + 1);
    // The rest is copied out before it is deleted, as the source is the line's own character
    // array.
    rest.insertChars(0, l.chars() + last + 1, l.count() - last - 1, false);
    l.deleteChars(last + 1, l.count() - last - 1);
    return true;
}

// A line's end after the break point: an inner paragraph break splits the
// rest off (the wrap goes on with it), a line without a break takes in the
// next line (and is wrapped again); false when the paragraph is complete.
bool RichEdit::finishLine(int32_t& lineIndex)
{
    ELine& l = line(lineIndex);
    // The final character is left out of the search: a break there closes the line and is dealt
    // with below.
    if (l.count() >= 2)
        for (int32_t i = 0; i < l.count() - 1; ++i)
            if (isParagraphBreak(l.at(i).code)) {
                splitLineAfter(lineIndex, i);
                lineFinished(lineIndex);
                ++lineIndex;
                return true;
            }
    if (l.endsParagraph()) {
        lineFinished(lineIndex);
        // Text that ends in a paragraph break gets an empty line after it.
        if (lineIndex == lineCount() - 1)
            insertLine(lineCount());
        return false;
    }
    if (lineIndex == lineCount() - 1) {
        lineFinished(lineIndex);
        return false;
    }
    // Joining the next line is how words move back up after text was removed or the field grew
    // wider. The wrap then runs over the joined line and splits it again if it is too long.
    ELine& next = line(lineIndex + 1);
    l.insertChars(l.count(), next.chars(), next.count(), false);
    deleteLines(lineIndex + 1, lineIndex + 1);
    return true;
}

// Measured as if the characters stood at the line's start, so adding such widths to a line's end
// can differ from measuring it whole when tabs or pixel fitting are involved.
double RichEdit::charsWidth(int32_t lineIndex, int32_t from, int32_t to)
{
    if (to <= from)
        return 0;
    return measureLine(lineIndex, from, to, nullptr, true, true, 0);
}

// Breaks one paragraph into lines and returns the index of its last one. Each round guesses a
// break point from the estimate, measures up to it, moves back or forward to the last break that
// fits, and splits there; the rest becomes the line of the next round.
int32_t RichEdit::wrapLines(int32_t lineIndex, int32_t estimate)
{
    DevicePass pass(*m_device);
    const int32_t version = getMovieVersion();
    const int32_t language = fieldLanguage();
    const bool pixelFit = glyphRenderer() && glyphRenderer()->gridFitType() == GlyphSettings::kGridPixel;
    // Asks for a break after index k, with 0 as the next character at the line's end. The older
    // code asks for one before an index instead.
    auto breakAt = [&](const ELine& l, int32_t k) {
        return breaks::canBreakWrap(l.at(k).code, k + 1 < l.count() ? l.at(k + 1).code : 0, language);
    };
    while (lineIndex < lineCount()) {
        ELine& l = line(lineIndex);
        const int32_t count = l.count();
        if (count >= 1 && (flags & kWordWrap) && !layoutRect.isEmpty()) {
            const WrapEdges edges = wrapEdges(lineIndex);
            const int32_t room = edges.right - edges.left;
            // Index of the first paragraph break, or of the last character without one; the
            // forward search goes no further than this.
            int32_t hard = count - 1;
            for (int32_t i = 0; i < count; ++i)
                if (isParagraphBreak(l.at(i).code)) {
                    hard = i;
                    break;
                }
            int32_t u = hard;
            if (estimate >= 1) {
                const int32_t q = room / estimate;
                // One less than the estimate says, to begin on the short side: room 2000 at 150 a
                // character gives 13, so index 12. When not even one character fits by the
                // estimate, the guess is the end of the line.
                u = q > 1 ? q - 1 : q == 1 ? 1 : hard;
                if (u >= count)
                    u = hard;
            }
            int32_t d = u;
            bool found = false;
            double e = 0;
            for (;;) {
                d = u;
                found = false;
                // Moves the guess back to a break opportunity. Without one it stays in the middle
                // of a word, and `found` being false steers the steps below.
                for (int32_t k = std::min(u, count - 1); k >= 0; --k)
                    if (breakAt(l, k)) {
                        d = k;
                        found = true;
                        break;
                    }
                d = std::min(d, count - 1);
                e = measureLine(lineIndex, 0, std::min(count, d + 1), nullptr, false, true, 0);
                // Pixel-fitted glyph widths follow the pen's position, so
                // widths measured apart do not add up to the line's: an
                // overlong guess is scaled to the room and measured whole
                // again rather than taken back piece by piece.
                if (!pixelFit || paraFormatOfLine(lineIndex).align != EParaFormat::kLeft || d <= 0 || e <= edges.right)
                    break;
                // E - left > room, so the scaled guess is below D.
                u = int32_t(double(d) * room / (e - edges.left));
            }
            bool added = false;
            if (e > edges.right) {
                // Back by break opportunities, then by characters; one stays.
                if (found) {
                    for (int32_t g = d; g >= 1 && e > edges.right;) {
                        int32_t previous = -1;
                        // A break after t - 1 makes t the first character to drop. With
                        // opportunities after 4 and 10 and d = 10, characters 5 to 10 are taken
                        // off and d becomes 4.
                        for (int32_t t = g; t >= 1; --t)
                            if (breakAt(l, t - 1) && t - 1 < d) {
                                previous = t;
                                break;
                            }
                        if (previous < 0)
                            break;
                        e -= charsWidth(lineIndex, previous, d + 1);
                        d = previous - 1;
                        g = d;
                    }
                }
                // No opportunity was left that fits, so the word itself is cut. Index 0 stays even
                // if it is too wide, which lets each split make progress.
                while (e > edges.right && d >= 1) {
                    e -= charsWidth(lineIndex, d, d + 1);
                    --d;
                }
            } else {
                // Word by word while the next word fits.
                for (;;) {
                    int32_t h = -1;
                    const double left = edges.right - e;
                    // The search looks ahead by at most as many characters as there are units
                    // left, which keeps it short in long text without breaks.
                    for (int32_t k = d + 1; k <= hard && k - d <= left; ++k)
                        if (breakAt(l, k) || k == hard) {
                            h = k;
                            break;
                        }
                    if (h < 0)
                        break;
                    const double width = charsWidth(lineIndex, d + 1, h + 1);
                    if (e + width > edges.right)
                        break;
                    e += width;
                    d = h;
                    added = true;
                    if (d >= hard)
                        break;
                }
            }
            // From version 9 a word with no break in it fills the line character by character.
            if (versions::replacesImagesOnInsert(version) && !found && !added) {
                while (d + 1 <= hard && !isParagraphBreak(l.at(d + 1).code)) {
                    const double width = charsWidth(lineIndex, d + 1, d + 2);
                    // A character that ends exactly on the edge is refused here, while whole words
                    // above may reach it.
                    if (e + width >= edges.right)
                        break;
                    e += width;
                    ++d;
                }
            }
            // Spaces after the break, and a break after them, hang on the line.
            while (d + 1 < count && isSpace(l.at(d + 1).code))
                ++d;
            // Without this a break right after the last word that fits would move down and make an
            // empty line.
            if (d + 1 < count && isParagraphBreak(l.at(d + 1).code))
                ++d;
            if (splitLineAfter(lineIndex, d)) {
                lineFinished(lineIndex);
                ++lineIndex;
                continue;
            }
        }
        if (!finishLine(lineIndex))
            break;
    }
    return lineIndex;
}

// Wraps a single line and returns after splitting it. It goes on only while finishLine splits off
// an inner paragraph or joins the next line.
void RichEdit::wrapLinesOld(int32_t lineIndex, int32_t estimate)
{
    DevicePass pass(*m_device);
    const int32_t language = fieldLanguage();
    auto breakPair = [&](const ELine& l, int32_t t) { return oldBreakBefore(l, t, language); };
    for (int32_t guard = 0; lineIndex < lineCount() && guard < 1 << 20; ++guard) {
        ELine& l = line(lineIndex);
        const int32_t count = l.count();
        if (count >= 1 && (flags & kWordWrap) && !layoutRect.isEmpty()) {
            const WrapEdges edges = wrapEdges(lineIndex);
            const int32_t room = edges.right - edges.left;
            int32_t g = count - 1;
            if (estimate >= 1) {
                const int32_t q = room / estimate;
                g = q > 1 ? q - 1 : count - 1;
            }
            g = std::min(g, count - 1);
            // For some content versions, a guess that ends just before a space takes that space
            // in.
            if (m_player && versions::wrapEstimateTakesFollowingSpace(contentVersionOf(*m_player)) && g < count - 1 && !isSpace(l.at(g).code) && l.at(g + 1).code == ' ')
                ++g;
            bool hardBreak = false;
            for (int32_t i = 0; i <= g; ++i)
                if (isParagraphBreak(l.at(i).code)) {
                    g = i;
                    hardBreak = true;
                    break;
                }
            if (!hardBreak)
                for (int32_t t = g; t >= 1; --t)
                    if (breakPair(l, t)) {
                        g = t - 1;
                        break;
                    }
            double h = measureLine(lineIndex, 0, g + 1, nullptr, false, true, 0);
            if (h > edges.right) {
                while (h > edges.right && g >= 1) {
                    int32_t t = g;
                    while (t >= 1 && !breakPair(l, t))
                        --t;
                    // Back to the nearest opportunity, or by one character when there is none, so
                    // each round drops at least one.
                    const int32_t to = t >= 1 && t - 1 < g ? t - 1 : g - 1;
                    h -= charsWidth(lineIndex, to + 1, g + 1);
                    g = to;
                }
            } else {
                while (g + 1 < count && !isParagraphBreak(l.at(g).code)) {
                    int32_t t = g + 1;
                    while (t + 1 < count && !breakPair(l, t + 1) && !isParagraphBreak(l.at(t).code))
                        ++t;
                    // No opportunity before the line's end: the line then grows by a single
                    // character instead of a word.
                    if (t + 1 >= count)
                        t = g + 1;
                    const double width = charsWidth(lineIndex, g + 1, t + 1);
                    if (h + width > edges.right)
                        break;
                    h += width;
                    g = t;
                }
            }
            // m is the number of characters that stay. Only one space or a 10 after the fitted
            // text is kept with it; wrapLines keeps a whole row of spaces.
            int32_t m = count;
            if (g < count - 1) {
                if (l.at(g + 1).code == 10 || l.at(g + 1).code == 32)
                    m = g + 2;
                else if (breakPair(l, g + 1))
                    m = g + 1;
                else {
                    // The fitted text ends inside a word, so the split goes back to the last
                    // opportunity, or stays in the word if the line has none.
                    m = g + 1;
                    for (int32_t t = g; t >= 1; --t)
                        if (breakPair(l, t)) {
                            m = t;
                            break;
                        }
                }
            }
            if (m > 0 && m < count) {
                splitLineAfter(lineIndex, m - 1);
                lineFinished(lineIndex);
                return;
            }
        }
        if (!finishLine(lineIndex))
            return;
    }
}

// Asks whether a line may begin at index t, which must have a character before it. For text
// without Unicode only the left character's font decides on the Japanese rules.
bool RichEdit::oldBreakBefore(const ELine& l, int32_t t, int32_t language)
{
    if (!versions::usesUnicodeText(getMovieVersion()))
        return breaks::canBreakLegacy(l.at(t - 1).code, l.at(t).code,
            charFormatOf(l.at(t - 1)).flags & ECharFormat::kJapaneseFont, base::isDoubleByteSystemCodePage());
    return breaks::canBreak(l.at(t - 1).code, l.at(t).code, language);
}

// Works from character positions instead of an estimate: it looks up which character lies at the
// right edge and splits before it, then goes on until finishLine reports the end of the paragraph.
void RichEdit::reflowOld(int32_t lineIndex)
{
    DevicePass pass(*m_device);
    const int32_t language = fieldLanguage();
    lineIndex = std::max(lineIndex, 0);
    for (int32_t guard = 0; lineIndex < lineCount() && guard < 1 << 20; ++guard) {
        ELine& l = line(lineIndex);
        const int32_t count = l.count();
        if ((flags & kWordWrap) && count >= 1) {
            int32_t endX = 0;
            xOfChar(lineIndex, 0, &endX, true);
            const int32_t right = std::max(layoutRect.xmin, layoutRect.xmax - toLayoutUnits(paraFormatOfLine(lineIndex).rightMargin, false));
            if (endX >= right) {
                // n: the last character that ends left of the edge.
                int32_t n = std::min(count - 1, charAtX(lineIndex, right, true));
                while (n > 0 && xOfChar(lineIndex, n + 1, nullptr, true) >= right)
                    --n;
                int32_t last = -1;
                if (count >= 2)
                    for (int32_t i = 0; i <= n && last < 0; ++i)
                        if (isParagraphBreak(l.at(i).code))
                            last = i;
                // Begins one past n, since a break between n and n + 1 still leaves everything up
                // to n on the line.
                for (int32_t t = std::min(n + 1, count - 1); last < 0 && t >= 1; --t)
                    if (oldBreakBefore(l, t, language))
                        last = t - 1;
                if (last < 0)
                    last = n - 1;
                if (last > 0 && splitLineAfter(lineIndex, last)) {
                    ++lineIndex;
                    continue;
                }
            }
        }
        if (!finishLine(lineIndex))
            break;
    }
}

} // namespace coreplayer::text
