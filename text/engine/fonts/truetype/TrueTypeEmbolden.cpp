/*
 * Moves the points of a TrueType outline so that its strokes change weight. The main function
 * walks each contour segment by segment; segmentOffsets turns a segment's direction into offsets,
 * and applyOffsets moves its two ends, settling corners with what the neighbouring segments
 * already did. Walk carries that history, so shift() must run between segments. Points move in
 * place, and a later segment starts from the already moved position of its first point.
 */
#include "text/engine/fonts/truetype/TrueTypeEmbolden.h"

#include <cstdlib>

namespace fontengine {

namespace {

constexpr int32_t kPlus07 = 45875, kMinus07 = -45874;

int64_t magnitude(int64_t v) { return v < 0 ? -v : v; }
bool oppositeSigns(int32_t a, int32_t b) { return (a > 0 && b < 0) || (a < 0 && b > 0); }
// A half rounds up: 3 and 4 give 4, -3 and -4 give -3.
int32_t half(int32_t a, int32_t b) { return int32_t((int64_t(a) + b + 1) >> 1); }

// The walk's state: this segment and the two before it.
struct Walk {
    int32_t end = -1, start = -1, beforeStart = -1;  // point indices; -1 for implied points
    SegmentOffsets now;
    int32_t previousX = 0, previousY = 0, beforePreviousX = 0;
    bool previousSteep = false, beforePreviousSteep = false;

    void shift()
    {
        beforePreviousX = previousX;
        previousX = now.x;
        previousY = now.y;
        beforePreviousSteep = previousSteep;
        previousSteep = now.steep;
    }
};

void applyOffsets(TrueTypeZoneView& z, Walk& w)
{
    // A reference, so the halving of x below also reaches the next segment through shift().
    SegmentOffsets& o = w.now;
    // 1.
    if (w.end >= 0) {
        z.xs[w.end] += o.x;
        z.ys[w.end] += o.y;
        // The start already took the previous x offset; a steep segment replaces it with its own.
        // With 6 before and 10 now the start moves by 4 more, and setting previousX equal to x
        // keeps step 4 from moving it again.
        if (o.steep && w.previousX != 0 && w.start >= 0) {
            z.xs[w.start] += o.x - w.previousX;
            w.previousX = o.x;
        }
    }
    // 2.
    if (w.start < 0)
        return;
    // 3.
    if (w.previousY == 0)
        z.ys[w.start] += o.y;
    else if (oppositeSigns(o.y, w.previousY))
        z.ys[w.start] += o.y - w.previousY;
    // 4.
    if (oppositeSigns(o.x, w.previousX)) {
        // With 6 before and -4 now, neither steep, the start gives back its 6 and then the end
        // keeps only -2 of its -4.
        if (!o.steep && !w.previousSteep) {
            z.xs[w.start] -= w.previousX;
            w.previousX = 0;
        }
        if (w.end >= 0 && !o.steep) {
            o.x /= 2;
            z.xs[w.end] -= o.x;
        }
        if (w.beforeStart >= 0 && !w.previousSteep && !w.beforePreviousSteep)
            z.xs[w.beforeStart] -= w.beforePreviousX / 2;
    } else if (w.previousX == 0) {
        z.xs[w.start] += o.x;
    }
}

} // namespace

SegmentOffsets segmentOffsets(const EmboldenAmounts& a, int32_t x0, int32_t y0, int32_t x1, int32_t y1, PathBox& area)
{
    SegmentOffsets o;
    // 1.
    if (x0 == x1 && y0 == y1)
        return o;
    area.addArea(x0, y0, x1, y1);
    if (a.x == 0 && a.y == 0)
        return o;
    // 2.
    int64_t dx = int64_t(x1) - x0, dy = int64_t(y1) - y0;
    // With dx 10, a dy up to 4 is flat, 5 to 20 is diagonal at about 0.7 of the x amount, and from
    // 21 on takes it whole; past 80 the segment is steep.
    if (2 * magnitude(dy) < magnitude(dx)) {
        int32_t f = a.y, absF = std::abs(f);
        o.y = dx > 0 ? f + absF : absF - f;
    } else if (2 * magnitude(dx) >= magnitude(dy)) {
        o.x = fixedMultiply(a.x, dy >= 0 ? kPlus07 : kMinus07);
    } else {
        o.x = dy >= 0 ? a.x : -a.x;
        o.steep = magnitude(dy) > 8 * magnitude(dx);
    }
    return o;
}

void emboldenTrueTypeOutline(TrueTypeZoneView& z, const EmboldenAmounts& amounts, PathBox& area)
{
    if (amounts.x == 0)
        return;
    int32_t first = 0;
    for (uint32_t c = 0; c < z.contours; first = z.ends[c] + 1, ++c) {
        int32_t last = z.ends[c];
        if (last - first < 1)
            continue;
        auto on = [&](int32_t i) { return (z.onCurve[i] & 1) != 0; };
        bool firstOn = on(first), lastOn = on(last);
        int32_t firstX = z.xs[first], firstY = z.ys[first];
        Walk w;
        // The walk's current node: a point index, or -1 with its position.
        int32_t at = firstOn ? first : lastOn ? last : -1;
        int32_t atX = at >= 0 ? z.xs[at] : half(z.xs[last], z.xs[first]);
        int32_t atY = at >= 0 ? z.ys[at] : half(z.ys[last], z.ys[first]);
        int32_t beforeAt = -1;
        auto step = [&](int32_t to, int32_t toX, int32_t toY) {
            w.start = at;
            w.end = to;
            w.beforeStart = beforeAt;
            w.now = segmentOffsets(amounts, atX, atY, toX, toY, area);
            if (w.now.x || w.now.y || w.now.steep)
                applyOffsets(z, w);
            w.shift();
            beforeAt = at;
            at = to;
            atX = to >= 0 ? z.xs[to] : toX;
            atY = to >= 0 ? z.ys[to] : toY;
        };
        int32_t begin = firstOn ? first + 1 : first;
        for (int32_t i = begin; i <= last; ++i) {
            // Two off-curve neighbours imply an on-curve midpoint. It has no index, so it bounds
            // the segments but is never moved.
            if (!on(i) && i > begin && !on(i - 1))
                step(-1, half(z.xs[i - 1], z.xs[i]), half(z.ys[i - 1], z.ys[i]));
            step(i, z.xs[i], z.ys[i]);
        }
        if (!firstOn) {
            // Back to the anchor: the last point, or the implied midpoint.
            if (!lastOn)
                step(-1, half(z.xs[last], z.xs[first]), half(z.ys[last], z.ys[first]));
            continue;
        }
        if (!lastOn)
            step(-1, half(z.xs[last], z.xs[first]), half(z.ys[last], z.ys[first]));
        // 3. The closing segment back to the on-curve first point.
        w.start = at;
        w.end = -1;
        w.beforeStart = beforeAt;
        w.now = segmentOffsets(amounts, atX, atY, z.xs[first], z.ys[first], area);
        // How far the walk has already moved the first point, which the closing segment must
        // correct rather than repeat.
        int32_t movedX = z.xs[first] - firstX, movedY = z.ys[first] - firstY;
        // If the first point moved by 3 and a steep closing segment asks for 5, it moves 2 more.
        if (w.now.steep && at >= 0) {
            z.xs[at] += w.now.x - w.previousX;
            z.xs[first] += w.now.x - movedX;
            continue;
        }
        applyOffsets(z, w);
        if (movedX == 0)
            z.xs[first] += w.now.x;
        else if (oppositeSigns(movedX, w.now.x))
            z.xs[first] -= movedX / 2;
        if (oppositeSigns(movedY, w.now.y))
            z.ys[first] = firstY + w.now.y;
        else if (movedY == 0)
            z.ys[first] += w.now.y;
    }
}

} // namespace fontengine
