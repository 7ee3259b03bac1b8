// Step 6 of hinting on one axis: points no stem moved follow the touched
// points around them. Along a contour, an untouched run between two
// touched points is interpolated linearly between their moves where it
// lies within their span, takes the nearer one's shift outside it, and
// the first one's when the two coincide along the axis. A contour with no
// touched point follows the touched points of the whole outline the same
// way, sorted along the axis, so a dot or a round bowl moves with the
// stems around it.

#include "text/engine/fonts/distance/HintingWork.h"

#include <algorithm>
#include <cmath>

namespace fontengine::distance::hinting {

namespace {

struct Anchor {
    double original, shift;
    uint32_t point;  // orders anchors at one position
};

// The shift of a point at 'p' between anchors a and b.
double interpolated(double p, const Anchor& a, const Anchor& b)
{
    if (a.original == b.original)
        return a.shift;
    const double lo = std::min(a.original, b.original), hi = std::max(a.original, b.original);
    if (p < lo || p > hi)
        return std::fabs(p - a.original) <= std::fabs(p - b.original) ? a.shift : b.shift;
    const double t = (p - a.original) / (b.original - a.original);
    const double moved = (a.original + a.shift) + t * ((b.original + b.shift) - (a.original + a.shift));
    return moved - p;
}

Anchor anchorOf(const WorkPoint& p, int axis, uint32_t point = 0) { return {p.original[axis], p.shift[axis], point}; }

bool hasTouched(const WorkPoint* p, uint32_t count, int axis)
{
    for (uint32_t i = 0; i < count; ++i)
        if (p[i].touched[axis])
            return true;
    return false;
}

// The shift at 'x' among the outline's anchors sorted along the axis.
double shiftAmong(const WorkArray<Anchor>& anchors, double x)
{
    const Anchor* begin = anchors.data;
    const Anchor* end = anchors.data + anchors.size;
    const Anchor* above = std::lower_bound(begin, end, x, [](const Anchor& a, double v) { return a.original < v; });
    if (above == end)
        return anchors[anchors.size - 1].shift;
    if (above == begin || above->original == x)
        return above->shift;
    return interpolated(x, *(above - 1), *above);
}

// Along one contour that has touched points.
void interpolateContour(WorkPoint* p, uint32_t count, int axis)
{
    uint32_t firstTouched = count;
    for (uint32_t i = 0; i < count && firstTouched == count; ++i)
        if (p[i].touched[axis])
            firstTouched = i;
    if (firstTouched == count)
        return;
    uint32_t from = firstTouched;
    do {
        uint32_t to = (from + 1) % count;
        while (!p[to].touched[axis])
            to = (to + 1) % count;
        const Anchor a = anchorOf(p[from], axis), b = anchorOf(p[to], axis);
        for (uint32_t i = (from + 1) % count; i != to; i = (i + 1) % count)
            p[i].shift[axis] = interpolated(p[i].original[axis], a, b);
        from = to;
    } while (from != firstTouched);
}

} // namespace

bool interpolateUntouched(FontEngineContext* memory, Points work, int axis)
{
    bool untouchedContours = false;
    for (uint32_t c = 0; c < work.contours.size; ++c) {
        const Contour& contour = work.contours[c];
        WorkPoint* p = &work.points[contour.first];
        if (hasTouched(p, contour.count, axis))
            interpolateContour(p, contour.count, axis);
        else
            untouchedContours = true;
    }
    if (!untouchedContours)
        return true;
    // The outline's touched points in order along the axis.
    WorkArray<Anchor> anchors(memory);
    if (!anchors.reserve(work.points.size))
        return false;
    for (uint32_t i = 0; i < work.points.size; ++i)
        if (work.points[i].touched[axis])
            anchors.push(anchorOf(work.points[i], axis, i));
    if (anchors.size == 0)
        return true;
    // In place (no memory outside the record): by position, then point.
    std::sort(anchors.data, anchors.data + anchors.size, [](const Anchor& a, const Anchor& b) {
        return a.original < b.original || (a.original == b.original && a.point < b.point);
    });
    for (uint32_t c = 0; c < work.contours.size; ++c) {
        const Contour& contour = work.contours[c];
        WorkPoint* p = &work.points[contour.first];
        if (hasTouched(p, contour.count, axis))
            continue;
        for (uint32_t i = 0; i < contour.count; ++i)
            p[i].shift[axis] = shiftAmong(anchors, p[i].original[axis]);
    }
    return true;
}

} // namespace fontengine::distance::hinting
