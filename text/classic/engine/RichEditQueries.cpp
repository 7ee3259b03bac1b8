// What script code asks of a field at a point in pixels, and the box of a
// character. Both count the field's space from the layout origin, which
// sits one gutter (40 twips) inside the field's rectangle; fields placed
// from a definition of version 9 or later report their boxes from the
// rectangle's corner instead.

#include "text/classic/engine/RichEdit.h"

#include "base/Saturating.h"
#include "player/display/character/SCharacter.h"
#include "player/display/list/SObject.h"
#include "text/classic/engine/EDevice.h"
#include "text/classic/fonts/FieldVersions.h"

#include <algorithm>
#include <cmath>

namespace coreplayer::text {

namespace {

// Two pixels at 20 twips each, added by getCharBoundaries to both axes for the later kind of
// field.
constexpr int32_t kGutter = 40;

// Script Numbers: NaN counts as 0.
int32_t twipsOf(double pixels) { return base::saturatingToInt32(pixels * 20.0); }

}

// True for an owner whose character carries a non-empty block of data; a missing owner, character
// or data gives false.
bool RichEdit::placedFromDefinition() const
{
    const SCharacter* c = m_owner ? m_owner->character() : nullptr;
    return c && c->data && c->dataLength > 0;
}

void RichEdit::pixelPointToLayout(double x, double y, int32_t& lx, int32_t& ly)
{
    const bool later = placedFromDefinition() && versions::replacesImagesOnInsert(getMovieVersion());
    // Whole pixels added before the change to twips. The point (10, 10) becomes (11, 9), or 220
    // and 180 twips, for later fields, and (9, 8), or 180 and 160, for the others.
    const double dx = later ? 1 : -1, dy = later ? -1 : -2;
    lx = toLayoutUnits(twipsOf(x + dx), false);
    ly = toLayoutUnits(twipsOf(y + dy), true);
}

// Walks down from the first visible line. before receives the number of characters ahead of the
// line found, hidden lines included, and top its upper edge. There must be at least one line,
// which the callers check first.
int32_t RichEdit::lineAtLayoutY(int32_t y, int32_t& before, int64_t& top)
{
    before = 0;
    const int32_t first = std::clamp(scrollV, 0, lineCount() - 1);
    for (int32_t i = 0; i < first; ++i)
        before += line(i).count();
    top = layoutRect.ymin;
    for (int32_t i = first;; ++i) {
        const int64_t bottom = top + lineMetrics(i).height;
        if ((y >= top && y < bottom) || i == lineCount() - 1 || bottom >= layoutRect.ymax)
            return i;
        before += line(i).count();
        top = bottom;
    }
}

bool RichEdit::layoutPointInside(double x, double y, int64_t& px, int64_t& py)
{
    int32_t lx = 0, ly = 0;
    pixelPointToLayout(x, y, lx, ly);
    // Summed in 64 bits, because a far-off point may already sit at the 32-bit limit and adding
    // the origin would overflow.
    px = int64_t(layoutRect.xmin) + lx;
    py = int64_t(layoutRect.ymin) + ly;
    return px >= layoutRect.xmin && px <= layoutRect.xmax && ly >= 0 && py <= layoutRect.ymax;
}

int32_t RichEdit::getCharIndexAtPoint(double x, double y)
{
    if (lineCount() == 0)
        return -1;
    DevicePass pass(*m_device);
    int64_t px = 0, py = 0;
    if (!layoutPointInside(x, y, px, py))
        return -1;
    int32_t before = 0;
    int64_t top = 0;
    const int32_t found = lineAtLayoutY(int32_t(py), before, top);
    const int32_t g = charAtX(found, int32_t(px), false);
    int32_t endX = 0;
    const double start = xOfChar(found, 0, &endX, false);
    // A point beside the line's text is inside the field but on no character.
    if (px < start || px > endX)
        return -1;
    // The index from charAtX is moved back by one, except at 0, where it would leave the line.
    return before + (g > 0 ? g - 1 : g);
}

// Unlike getCharIndexAtPoint this does not refuse points outside the text: it settles for a nearby
// position, and for 0 when there are no lines.
int32_t RichEdit::getCharIndexNearestPoint(double x, double y)
{
    if (lineCount() == 0)
        return 0;
    DevicePass pass(*m_device);
    int32_t lx = 0, ly = 0;
    pixelPointToLayout(x, y, lx, ly);
    const int64_t px = int64_t(layoutRect.xmin) + lx, py = int64_t(layoutRect.ymin) + ly;
    int32_t before = 0;
    int64_t top = 0;
    const int32_t found = lineAtLayoutY(int32_t(std::clamp<int64_t>(py, INT32_MIN, INT32_MAX)), before, top);
    // Below the line found, the answer is the position after its last character.
    if (py >= top + lineMetrics(found).height)
        return before + line(found).count();
    const int32_t g = charAtX(found, int32_t(std::clamp<int64_t>(px, INT32_MIN, INT32_MAX)), false);
    return before + (g > 0 ? g - 1 : g);
}

int32_t RichEdit::getLineIndexAtPoint(double x, double y)
{
    if (lineCount() == 0)
        return -1;
    DevicePass pass(*m_device);
    int64_t px = 0, py = 0;
    if (!layoutPointInside(x, y, px, py))
        return -1;
    int32_t before = 0;
    int64_t top = 0;
    return lineAtLayoutY(int32_t(py), before, top);
}

bool RichEdit::getCharBoundaries(int32_t index, render::SRECT& rect, bool caret)
{
    // At m_length there is no character to measure, so that index is accepted for a caret alone.
    if (index < 0 || index > m_length || (index == m_length && !caret))
        return false;
    int32_t lineIndex = 0, offset = 0;
    findLineOfChar(index, lineIndex, offset);
    // The caret at the end of a wrapped line stays on that line.
    if (caret && offset == 0 && lineIndex > 0 && lineIndex <= lineCount() && !line(lineIndex - 1).endsParagraph()) {
        --lineIndex;
        offset = line(lineIndex).count();
    }
    if (lineIndex >= lineCount())
        return false;
    DevicePass pass(*m_device);
    // Lines scrolled out of view have no box.
    if (lineIndex < scrollV || lineIndex > scrollV + visibleLineCount())
        return false;
    int64_t top = layoutRect.ymin;
    // Depending on the version, heights count from the first visible line or from the start of the
    // text. In the second case textBoundsInPixels takes off the part above the scroll.
    for (int32_t i = versions::boxesFollowScroll(getMovieVersion()) ? scrollV : 0; i < lineIndex; ++i)
        top += lineMetrics(i).height;
    const int32_t x0 = int32_t(xOfChar(lineIndex, offset, nullptr, false));
    const int32_t x1 = caret ? x0 : int32_t(xOfChar(lineIndex, offset + 1, nullptr, false));
    if (!caret && x1 == x0)
        return false;
    const LineMetrics m = lineMetrics(lineIndex);
    const int64_t bottom = top + m.ascent + m.descent;
    render::SRECT box { x0, x1, int32_t(std::clamp<int64_t>(top, INT32_MIN, INT32_MAX)), int32_t(std::clamp<int64_t>(bottom, INT32_MIN, INT32_MAX)) };
    // The layout's corner as a rectangle without area, so that it can go through the same mapping
    // as the box and the subtraction below stays in one space.
    render::SRECT origin { layoutRect.xmin, layoutRect.xmin, layoutRect.ymin, layoutRect.ymin };
    // Device-font layout is in device units: back to the node's twips.
    if (!(flags & kEmbedFonts) && layoutMatrixInvertible) {
        render::SRECT mapped;
        render::MATRIX::transformRect(pixelMatrix, box, mapped);
        box = mapped;
        render::MATRIX::transformRect(pixelMatrix, origin, mapped);
        origin = mapped;
    }
    const int32_t shift = placedFromDefinition() && versions::replacesImagesOnInsert(getMovieVersion()) ? kGutter : 0;
    rect = render::SRECT { box.xmin - origin.xmin + shift, box.xmax - origin.xmin + shift, box.ymin - origin.ymin + shift,
        box.ymax - origin.ymin + shift };
    return true;
}

bool RichEdit::textBoundsInPixels(int32_t index, render::SRECT& box)
{
    render::SRECT twips;
    if (!getCharBoundaries(index, twips, false))
        return false;
    // Whole pixels, with the fraction cut off: 50 twips become 2.
    box = {twips.xmin / 20, twips.xmax / 20, twips.ymin / 20, twips.ymax / 20};
    const int32_t dx = int32_t(layoutToPixels(scrollH));
    box.xmin -= dx;
    box.xmax -= dx;
    if (!versions::boxesFollowScroll(getMovieVersion()) && !box.isEmpty()) {
        const int32_t dy = int32_t(layoutToPixels(heightAboveScroll()));
        box.ymin -= dy;
        box.ymax -= dy;
    }
    return true;
}

} // namespace coreplayer::text
