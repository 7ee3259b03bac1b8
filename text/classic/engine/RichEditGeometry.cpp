// Where characters sit on their lines, how wide and tall the text is, and
// how far the field scrolls vertically (lines) and horizontally (layout
// units), following the caret.

#include "text/classic/engine/RichEdit.h"

#include "text/classic/engine/EDevice.h"
#include "text/classic/fonts/FieldVersions.h"

#include <algorithm>

namespace coreplayer::text {

namespace {

constexpr int32_t kMinScrollStep = 16;
constexpr int32_t kCaretMargin = 4;
constexpr int32_t kGutter = 40;   // twips around the text of a field

// For a positive v, 17 with step 16 becomes 32 while 16 stays 16. The sum is made in 64 bits so
// that it can't overflow.
int32_t roundUpTo(int32_t v, int32_t step) { return step > 0 ? int32_t((int64_t(v) + step - 1) / step * step) : v; }

}

// The result is in layout units before horizontal scrolling, so callers subtract scrollH
// themselves. With raw set, the alignment shift is left out. A line index out of range returns 0
// and leaves endX unwritten.
double RichEdit::xOfChar(int32_t lineIndex, int32_t offset, int32_t* endX, bool raw)
{
    if (lineIndex < 0 || lineIndex >= lineCount())
        return 0;
    DevicePass pass(*m_device);
    lineMetrics(lineIndex);
    const int32_t version = getMovieVersion();
    const LineEdges e = lineEdges(lineIndex);
    const LineRunCache& runs = lineRuns(lineIndex, e);
    double x = xInRuns(lineIndex, runs, std::max(offset, 0));
    double end = runs.end;
    if (!raw) {
        const int64_t shift = alignmentShift(lineIndex, e, offset, versions::roundsSmallText(version), true, 0, &runs.end);
        // A shift of zero or less is dropped, so alignment can only move text to the right.
        if (shift >= 1) {
            x += double(shift);
            end += double(shift);
        }
    }
    if (endX)
        *endX = int32_t(std::clamp<double>(end, INT32_MIN, INT32_MAX));
    return x;
}

// Binary search over the positions xOfChar gives, truncated to whole units. An exact hit returns
// its offset, otherwise the first offset to the right of x: with edges at 0, 10, 20, 30 and 40, x
// = 25 returns 3. Beyond the last edge the result is count + 1, which callers must allow for.
int32_t RichEdit::charAtX(int32_t lineIndex, int32_t x, bool raw)
{
    if (lineIndex < 0 || lineIndex >= lineCount())
        return 0;
    int32_t lo = 0, hi = line(lineIndex).count();
    for (;;) {
        const int32_t mid = (lo + hi) >> 1;
        const int32_t m = int32_t(xOfChar(lineIndex, mid, nullptr, raw));
        if (m == x)
            return mid;
        if (x < m) {
            hi = mid - 1;
            if (hi < lo)
                return lo;
        } else {
            lo = mid + 1;
            if (mid >= hi)
                return lo;
        }
    }
}

// The widest line is kept until invalidateAllMetrics sets the cache to -1; 0 is a valid cached
// width.
int32_t RichEdit::textWidth()
{
    if (cachedTextWidth >= 0)
        return cachedTextWidth;
    DevicePass pass(*m_device);
    const bool aligned = versions::roundsSmallText(getMovieVersion());
    int64_t widest = 0;
    for (int32_t i = 0; i < lineCount(); ++i) {
        int32_t end = 0;
        const double start = xOfChar(i, 0, &end, false);
        // Depending on the version, a line is measured from where its text starts or from the left
        // of the layout rectangle. The second way includes any indent and alignment shift in the
        // width.
        widest = std::max<int64_t>(widest, int64_t(end) - (aligned ? int64_t(start) : layoutRect.xmin));
    }
    cachedTextWidth = int32_t(std::min<int64_t>(widest, INT32_MAX));
    return cachedTextWidth;
}

// A read-only field leaves out an empty last line, so three lines ending in an empty one count as
// two. An editable field counts it.
int32_t RichEdit::countedLines() const
{
    const int32_t n = lineCount();
    return isReadOnly() && n > 0 && line(n - 1).count() == 0 ? n - 1 : n;
}

int32_t RichEdit::textHeight()
{
    DevicePass pass(*m_device);
    const int32_t n = countedLines();
    const bool v8 = versions::appliesVersion8Rules(getMovieVersion());
    if (n <= 0)
        return 0;
    int64_t height = 0;
    // With a single character format and a single paragraph format, the first line's height stands
    // for each line. Under version 8 rules the last line's leading is dropped if there is more
    // than one line: three lines of height 14 with leading 2 give 42 - 2 = 40.
    if (charFormatCount() == 1 && paraFormatCount() == 1) {
        const LineMetrics first = lineMetrics(0);
        height = int64_t(n) * first.height - (n > 1 && v8 ? first.leading : 0);
    } else {
        for (int32_t i = 0; i < n; ++i)
            height += lineMetrics(i).height;
        if (n > 1 && v8)
            height -= lineMetrics(n - 1).leading;
    }
    return int32_t(std::clamp<int64_t>(height, INT32_MIN, INT32_MAX));
}

// Walks up from the last line while the lines still fit; the highest line reached is the largest
// scroll position. With room 30, ascent plus descent 12, leading 2 and height 14 under version 8
// rules, the last line needs 12, the next 26 and the one above 40, so two lines remain in view.
int32_t RichEdit::maxScrollV()
{
    if (lineCount() < 2)
        return 0;
    DevicePass pass(*m_device);
    const bool v8 = versions::appliesVersion8Rules(getMovieVersion());
    const int32_t n = countedLines();
    const int64_t room = int64_t(layoutRect.ymax) - layoutRect.ymin;
    int64_t used = 0;
    if (v8 && n > 0) {
        const int32_t leading = lineMetrics(n - 1).leading;
        if (leading >= 1)
            used = -leading;
    }
    // If not even the last counted line fits, top stays at n and the final clamp makes the last
    // line the limit.
    int32_t top = n;
    for (int32_t i = n - 1; i >= 0; --i) {
        const LineMetrics m = lineMetrics(i);
        const int64_t need = used + m.ascent + m.descent + (v8 && m.leading > 0 ? m.leading : 0);
        if (need > room)
            break;
        used += m.height;
        top = i;
    }
    return std::clamp(top, 0, lineCount() - 1);
}

// Zero is valid for any text, so it skips maxScrollV and the line measuring that goes with it.
void RichEdit::setScrollV(int32_t v) { scrollV = v == 0 ? 0 : std::clamp(v, 0, maxScrollV()); }

// Returns the scroll limit, not the new position.
int32_t RichEdit::scrollLines(int32_t delta)
{
    const int32_t limit = maxScrollV();
    scrollV = int32_t(std::clamp<int64_t>(int64_t(scrollV) + delta, 0, limit));
    return limit;
}

int32_t RichEdit::visibleLineCount()
{
    DevicePass pass(*m_device);
    int64_t top = layoutRect.ymin;
    int32_t count = 0;
    for (int32_t i = std::max(scrollV, 0); i < lineCount(); ++i) {
        const LineMetrics m = lineMetrics(i);
        // Only ascent and descent must fit, so the leading of the bottom line may fall outside the
        // rectangle.
        if (top + m.ascent + m.descent > layoutRect.ymax)
            break;
        ++count;
        top += m.height;
    }
    // At least 1, even if the top line is taller than the field; scrollToCaret then never scrolls
    // beyond the caret's line.
    return std::max(count, 1);
}

int32_t RichEdit::heightAboveScroll()
{
    DevicePass pass(*m_device);
    int64_t height = 0;
    for (int32_t i = 0; i < std::min(scrollV, lineCount()); ++i)
        height += lineMetrics(i).height;
    return int32_t(std::min<int64_t>(height, INT32_MAX));
}

int32_t RichEdit::maxScrollH()
{
    if (flags & kWordWrap)
        return 0;
    DevicePass pass(*m_device);
    // In these versions an empty layout rectangle is treated as running from 0 to 0, whatever its
    // stored edges.
    const bool emptyAsZero = versions::replacesImagesOnInsert(getMovieVersion()) && layoutRect.isEmpty();
    const int64_t xmin = emptyAsZero ? 0 : layoutRect.xmin, xmax = emptyAsZero ? 0 : layoutRect.xmax;
    int64_t widest = 0;
    for (int32_t i = 0; i < lineCount(); ++i) {
        int32_t end = 0;
        xOfChar(i, 0, &end, false);
        widest = std::max<int64_t>(widest, end - xmin);
    }
    // An editable field can scroll further than its text by a quarter of its width, at least 16
    // units. With a rectangle from 0 to 400 and text 500 wide, the limit is 200 instead of 100.
    if (isEditable())
        widest += std::max<int64_t>(kMinScrollStep, (xmax - xmin) / 4);
    return int32_t(std::clamp<int64_t>(xmin + widest - xmax, 0, INT32_MAX));
}

void RichEdit::setScrollH(int32_t v)
{
    // kScrollHSet lifts the kNoSelect restriction. A word-wrapped field still ends at 0, because
    // maxScrollH returns 0 for it.
    const bool allowed = !(flags & (kWordWrap | kNoSelect)) || (flags & kScrollHSet);
    scrollH = v != 0 && allowed ? std::clamp(v, 0, maxScrollH()) : 0;
}

void RichEdit::scrollToCaret()
{
    int32_t lineIndex = 0, offset = 0;
    findLineOfChar(m_selectionEnd, lineIndex, offset);
    if (lineIndex >= lineCount())
        return;
    DevicePass pass(*m_device);
    if (lineIndex < scrollV)
        setScrollV(lineIndex);
    else if (lineIndex - scrollV >= visibleLineCount())
        setScrollV(lineIndex - visibleLineCount() + 1);
    if (flags & kWordWrap)
        return;
    const int32_t xmin = layoutRect.xmin, xmax = layoutRect.xmax;
    if (textWidth() < xmax - xmin) {
        scrollH = 0;
        return;
    }
    const int32_t version = getMovieVersion();
    const bool right = paraFormat.align == EParaFormat::kRight;
    const int32_t c = int32_t(xOfChar(lineIndex, offset, nullptr, false)) - scrollH;
    int32_t f = xmax - kCaretMargin + (right ? 3 : 0);
    if (autoSize != AutoSize::None && versions::replacesImagesOnInsert(version))
        f = xmax;
    const int32_t step = std::max(kMinScrollStep, (xmax - xmin) / 4);
    // Scrolling goes in steps of a quarter of the width, so typing doesn't move the text at each
    // character. With a rectangle from 0 to 400, f is 396 and a caret at 410 scrolls by 100, not
    // 14. Right-aligned text moves by the exact distance.
    if (c >= f) {
        const int32_t g = right ? c - f : roundUpTo(c - f, step);
        setScrollH(scrollH + g);
    } else if (c < xmin) {
        setScrollH(right ? scrollH - (xmin - c) : scrollH - roundUpTo(xmin - c, step));
    } else if (right) {
        // A caret inside the view of right-aligned text is drawn to the right limit; c - f is
        // negative here, and setScrollH stops at 0.
        setScrollH(scrollH + (c - f));
    }
}

// With nearest, offset is the character edge closest to the point, otherwise the character under
// it. With strict, a point below the text gives -1 for both results; without it, the last line in
// view takes such points. A field without lines gives 0 and 0.
void RichEdit::pointToCharacter(int32_t x, int32_t y, int32_t& lineIndex, int32_t& offset, bool nearest, bool strict)
{
    lineIndex = offset = 0;
    if (lineCount() == 0)
        return;
    DevicePass pass(*m_device);
    const int32_t yc = std::clamp(y, layoutRect.ymin, layoutRect.ymax);
    int64_t top = layoutRect.ymin;
    int32_t found = -1;
    for (int32_t i = std::clamp(scrollV, 0, lineCount() - 1); i < lineCount(); ++i) {
        const int64_t bottom = top + lineMetrics(i).height;
        const bool last = i == lineCount() - 1 || bottom >= layoutRect.ymax;
        if ((yc >= top && yc < bottom) || (!strict && last)) {
            found = i;
            break;
        }
        if (last)
            break;
        top = bottom;
    }
    if (found < 0) {
        lineIndex = offset = -1;
        return;
    }
    lineIndex = found;
    const int32_t xc = std::clamp(x, layoutRect.xmin, layoutRect.xmax);
    const int32_t m = charAtX(found, xc + scrollH, false);
    offset = m;
    // For a point between two edges charAtX returns the right-hand one. Between edge 2 at 20 and
    // edge 3 at 30, nearest turns 24 into 2 and 26 into 3; without nearest both give 2.
    if (m > 0 && m <= line(found).count()) {
        if (nearest) {
            const double mid = (xOfChar(found, m - 1, nullptr, false) + xOfChar(found, m, nullptr, false)) / 2 - scrollH;
            offset = xc < mid ? m - 1 : m;
        } else {
            offset = m - 1;
        }
    }
}

int32_t RichEdit::charIndexAtPoint(int32_t x, int32_t y)
{
    int32_t lineIndex = 0, offset = 0;
    pointToCharacter(x, y, lineIndex, offset, true, false);
    return charIndex(lineIndex, offset);
}

// Drops measurements only and doesn't wrap the lines again; a caller whose line breaks may have
// changed must also call reflow.
void RichEdit::invalidateAllMetrics()
{
    m_charFormats.forEach([](ECharFormat& f) { f.invalidateMetrics(); });
    charFormat.invalidateMetrics();
    for (auto& l : m_lines)
        l->invalidateMetrics();
    textBoundsValid = false;
    cachedTextWidth = cachedMaxLineHeight = -1;
}

// Returns true when the caller has to reflow the text. Under version 8 rules a rectangle that only
// moved is stored and returns false, since its size still suits the line breaks.
bool RichEdit::setLayoutRect(const render::SRECT& r)
{
    const bool wrap = flags & kWordWrap;
    const bool sameSize = r.xmax - r.xmin == layoutRect.xmax - layoutRect.xmin && r.ymax - r.ymin == layoutRect.ymax - layoutRect.ymin;
    const bool sameOrigin = r.xmin == layoutRect.xmin && r.ymin == layoutRect.ymin;
    if (sameSize && sameOrigin && wrap == lastWordWrap)
        return false;
    layoutRect = r;
    const bool wrapChanged = wrap != lastWordWrap;
    lastWordWrap = wrap;
    bool stale = false;
    if (!sameSize || wrapChanged || !versions::appliesVersion8Rules(getMovieVersion())) {
        invalidateAllMetrics();
        stale = true;
    }
    // The old positions are set again so that they are clamped to the limits of the new rectangle.
    if (scrollV != 0)
        setScrollV(scrollV);
    setScrollH(scrollH);
    if (!m_imageTags.empty()) {
        placeImagesAfterLayout();
        positionImages();
        for (size_t i = 0; i < m_imageTags.size(); ++i)
            if (m_imageTags[i].width && m_imageTags[i].height)
                createImageMask(i);
    }
    return stale;
}

render::SRECT RichEdit::calcTextBounds()
{
    if (autoSize == AutoSize::None || textBoundsValid)
        return bounds;
    DevicePass pass(*m_device);
    // The widest pair of side margins is added to the widest text, even if they come from
    // different lines.
    int64_t a = 0;
    if (versions::appliesVersion8Rules(getMovieVersion()))
        for (int32_t i = 0; i < lineCount(); ++i) {
            const LineEdges e = lineEdges(i);
            a = std::max<int64_t>(a, int64_t(e.rightMargin) + std::max<int64_t>(0, int64_t(e.offset) + e.leftMargin));
        }
    int64_t width = a + textWidth();
    if (isEditable()) {
        charFormat.ensureMetrics(*m_device, getMovieVersion());
        width += charFormat.tabUnit / 2;
    }
    render::SRECT box { 0, int32_t(std::min<int64_t>(width, INT32_MAX)), 0, textHeight() };
    // Device text is measured in device units, so pixelMatrix, the inverse of layoutMatrix, takes
    // the box back before the gutter is added in twips.
    if (!(flags & kEmbedFonts)) {
        render::SRECT mapped;
        render::MATRIX::transformRect(pixelMatrix, box, mapped);
        box = mapped;
    }
    box = { box.xmin - kGutter, box.xmax + kGutter, box.ymin - kGutter, box.ymax + kGutter };
    const render::SRECT before = bounds;
    if (!(flags & kWordWrap)) {
        const int32_t w = box.xmax - box.xmin;
        // The alignment decides which edge stays put. Centred bounds from 100 to 300 with a new
        // width of 120 become 140 to 260.
        if (autoSize == AutoSize::Right) {
            bounds.xmin = bounds.xmax - w;
        } else if (autoSize == AutoSize::Center) {
            const int32_t middle = (bounds.xmin + bounds.xmax) / 2;
            bounds.xmin = middle - w / 2;
            bounds.xmax = middle + w / 2;
        } else {
            bounds.xmax = bounds.xmin + w;
        }
    }
    bounds.ymax = box.ymax + bounds.ymin - box.ymin;
    // Only ever set here; updateDeviceMatrix reads the flag, clears it and derives the new layout
    // rectangle.
    boundsChanged |= !(bounds == before);
    scrollV = scrollH = 0;
    textBoundsValid = true;
    return bounds;
}

bool RichEdit::getLineMetrics(int32_t lineIndex, TextLineMetrics& out)
{
    if (lineIndex < 0 || lineIndex >= lineCount())
        return false;
    DevicePass pass(*m_device);
    const LineMetrics m = lineMetrics(lineIndex);
    out.ascent = layoutToPixels(m.ascent);
    out.descent = layoutToPixels(m.descent);
    out.height = layoutToPixels(m.height);
    // The sign is taken off before conversion and put back only in versions that report negative
    // leading.
    const double leading = layoutToPixels(m.leading < 0 ? -m.leading : m.leading);
    out.leading = m.leading < 0 && versions::reportsNegativeLeading(getMovieVersion()) ? -leading : leading;
    int32_t end = 0;
    const double start = xOfChar(lineIndex, 0, &end, false);
    out.x = layoutToPixels(int32_t(start));
    out.width = layoutToPixels(int32_t(end - int32_t(start)));
    return true;
}

} // namespace coreplayer::text
