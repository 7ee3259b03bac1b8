/*
 * Keeps a surface's dirty area as a short list of rectangles and reshapes that list so that little
 * area is painted twice. DirtyRects::add appends a rectangle and runs one merge, which must
 * succeed when the last slot fills. The merge reads the stored areas rather than measuring again,
 * so areas and rects have to stay in step by index. The optimising pass repeats the merge, then
 * cuts what still overlaps.
 */
#include "player/display/surface/DirtyRects.h"

#include <algorithm>
#include <climits>

namespace coreplayer {

int64_t rectArea(const render::SRECT& r)
{
    if (r.isEmpty())
        return 0;
    // Widening before the subtraction keeps a width such as 2000000000 − (−2000000000) from
    // overflowing 32 bits.
    return (int64_t(r.xmax) - r.xmin) * (int64_t(r.ymax) - r.ymin);
}

bool rectsOverlap(const render::SRECT& a, const render::SRECT& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    // The strict comparisons leave out a shared edge: spans 0 to 10 and 10 to 20 give 10 < 10, no
    // overlap.
    return std::max(a.xmin, b.xmin) < std::min(a.xmax, b.xmax) && std::max(a.ymin, b.ymin) < std::min(a.ymax, b.ymax);
}

render::SRECT touchingPart(const render::SRECT& a, const render::SRECT& b)
{
    if (a.isEmpty() || b.isEmpty())
        return {};
    render::SRECT r { std::max(a.xmin, b.xmin), std::min(a.xmax, b.xmax), std::max(a.ymin, b.ymin), std::min(a.ymax, b.ymax) };
    return r.xmin > r.xmax || r.ymin > r.ymax ? render::SRECT {} : r;
}

void DirtyRects::add(const render::SRECT& r)
{
    rects[count] = r;
    areas[count] = rectArea(r);
    ++count;
    mergeDirtyRects(count == kSlots, count, rects, areas);
}

bool mergeDirtyRects(bool force, int32_t& count, render::SRECT* rects, int64_t* areas)
{
    if (count < 2)
        return false;
    // Forced, the starting value lets a pair be taken even when its union wastes area. Unforced,
    // the cost must fall below 0: two 10 × 10 squares shifted by 5 along x have a union of 150, so
    // the cost is 150 − 100 − 100 = −50 and they merge.
    int64_t best = force ? INT64_MAX : 0;
    int bestJ = -1;
    int bestK = -1;
    for (int j = 0; j < count - 1; ++j) {
        for (int k = j + 1; k < count; ++k) {
            render::SRECT u;
            render::SRECT::unionRect(u, rects[j], rects[k]);
            int64_t cost = rectArea(u) - areas[j] - areas[k];
            if (cost < best) {
                best = cost;
                bestJ = j;
                bestK = k;
            }
        }
    }
    if (bestJ < 0)
        return false;
    render::SRECT::unionRect(rects[bestJ], rects[bestJ], rects[bestK]);
    areas[bestJ] = rectArea(rects[bestJ]);
    // bestJ is below bestK, so closing the gap does not move the merged entry.
    for (int i = bestK; i < count - 1; ++i) {
        rects[i] = rects[i + 1];
        areas[i] = areas[i + 1];
    }
    --count;
    return true;
}

namespace {

// Cuts the union of two overlapping rectangles into a top strip, a middle
// band and a bottom strip, and keeps whichever pairing shares least area.
void splitOverlapping(render::SRECT& first, render::SRECT& second)
{
    const render::SRECT& upper = first.ymin <= second.ymin ? first : second;
    const render::SRECT& lower = first.ymax >= second.ymax ? first : second;
    int32_t midTop = std::max(first.ymin, second.ymin);
    int32_t midBottom = std::min(first.ymax, second.ymax);
    // The strips are copies, taken before first and second are overwritten below, because upper
    // and lower refer to those same two objects.
    render::SRECT top { upper.xmin, upper.xmax, upper.ymin, midTop };
    render::SRECT middle { std::min(first.xmin, second.xmin), std::max(first.xmax, second.xmax), midTop, midBottom };
    render::SRECT bottom { lower.xmin, lower.xmax, midBottom, lower.ymax };
    render::SRECT topMiddle;
    render::SRECT middleBottom;
    render::SRECT::unionRect(topMiddle, top, middle);
    render::SRECT::unionRect(middleBottom, middle, bottom);
    int64_t savedTop = rectArea(top) + rectArea(middle) - rectArea(topMiddle);
    int64_t savedBottom = rectArea(middle) + rectArea(bottom) - rectArea(middleBottom);
    // Each value is minus the area wasted by joining that strip to the middle band, so the larger
    // one wins. A tie joins the middle to the bottom.
    if (savedBottom < savedTop) {
        first = topMiddle;
        second = bottom;
    } else {
        first = top;
        second = middleBottom;
    }
}

}

void optimizeDirtyRects(int32_t& count, render::SRECT* rects, int64_t* areas)
{
    while (mergeDirtyRects(false, count, rects, areas)) { }
    for (int i = 0; i < count - 1; ++i) {
        for (int j = i + 1; j < count; ++j) {
            if (rectsOverlap(rects[i], rects[j]))
                splitOverlapping(rects[i], rects[j]);
        }
    }
}

} // namespace coreplayer
