/*
 * Fills a 4-connected region of equal pixels and finds the bounds of the pixels matching a masked
 * colour. The fill works in horizontal runs: a segment popped from the stack names a run and a
 * direction, the next row that way is searched along it, and runs found there push further
 * segments. The bounds search trims rows first, then columns within the rows that remain. Both
 * read stored words under a StoreRectLock.
 */
#include "render/bitmaps/pixelops/FloodFill.h"

#include "render/bitmaps/pixelops/StoreRectLock.h"

#include <vector>

namespace render {

namespace {

// The run xl..xr, both ends included, lies on row y; the row to search is y + dy, with dy 1 or -1.
struct Segment {
    int32_t y, xl, xr, dy;
};

// The fixed work buffer of 16,000 segments.
class SegmentStack {
public:
    explicit SegmentStack(int32_t height)
        : m_height(height)
    {
        m_segments.reserve(kFloodFillMaxPending + 1);
    }
    void push(int32_t y, int32_t xl, int32_t xr, int32_t dy)
    {
        // Once set, the flag makes pop refuse everything still pending, so the fill ends early and
        // keeps the pixels already written.
        if (int32_t(m_segments.size()) >= kFloodFillMaxPending) {
            m_overflow = true;
            return;
        }
        const int64_t next = int64_t(y) + dy;
        if (next < 0 || next >= m_height)
            return;
        m_segments.push_back({ y, xl, xr, dy });
    }
    bool pop(Segment& s)
    {
        if (m_segments.empty() || m_overflow)
            return false;
        s = m_segments.back();
        m_segments.pop_back();
        return true;
    }

private:
    std::vector<Segment> m_segments;
    int32_t m_height;
    bool m_overflow = false;
};

} // namespace

int32_t floodFill(LockablePixelStore& store, const SRECT& bounds, int32_t x, int32_t y, uint32_t colour,
                  SRECT& changed)
{
    if (store.format() == kStoreArgbOpaque)
        colour |= 0xff000000u;
    // The seed must lie in both bounds and store, because word(x, y) is read without a further
    // check.
    if (bounds.isEmpty() || x < bounds.xmin || x >= bounds.xmax || y < bounds.ymin || y >= bounds.ymax
        || !store.isValid() || y < 0 || y >= store.height() || x < 0 || x >= store.width())
        return 0;
    SRECT area;
    SRECT::intersect(area, bounds, storeBounds(store));
    if (area.isEmpty())
        return 0;
    StoreRectLock lock(store, area);
    if (!lock.ok())
        return 0;
    // Words addressed in store coordinates.
    auto word = [&](int32_t px, int32_t py) { return lock.pixel(uint32_t(px - area.xmin), uint32_t(py - area.ymin)); };
    const uint32_t old = *word(x, y);
    // A written pixel must stop matching old, or the search would keep finding it again.
    if (old == colour)
        return 0;

    bool filled = false;
    auto member = [&](int32_t px, int32_t py) {
        return px >= area.xmin && px < area.xmax && py >= area.ymin && py < area.ymax && *word(px, py) == old;
    };
    auto fill = [&](int32_t px, int32_t py) {
        *word(px, py) = colour;
        SRECT::unionPoint(changed, SPOINT { px, py });
        filled = true;
    };

    SegmentStack stack(store.height());
    // One segment is enough, as the pushes toward -dy also cover the row above the seed. With x =
    // 10 and a run of 8..12, they are 8..10 up, 8..12 down and 11..12 up.
    stack.push(y - 1, x, x, 1);
    Segment s;
    while (stack.pop(s)) {
        const int32_t row = s.y + s.dy;
        int32_t px;
        for (px = s.xl; member(px, row); --px)
            fill(px, row);
        int32_t left;
        bool scanRight;
        if (px < s.xl) {
            left = px + 1;
            stack.push(row, left, s.xl, -s.dy);
            px = s.xl + 1;
            scanRight = true;
        } else {
            px = s.xl;
            left = px;
            scanRight = false;
        }
        for (;;) {
            if (scanRight) {
                for (; member(px, row); ++px)
                    fill(px, row);
                stack.push(row, left, px - 1, s.dy);
                // Past the parent's right end, the parent's row may still hold unfilled pixels.
                if (px > s.xr + 1)
                    stack.push(row, s.xr + 1, px - 1, -s.dy);
            }
            // px stands on a pixel that did not match. One parent segment can feed several
            // separate runs up to xr.
            for (++px; px <= s.xr && !member(px, row); ++px) {
            }
            if (px > s.xr)
                break;
            left = px;
            scanRight = true;
        }
    }
    return filled ? 1 : 0;
}

// colour is not masked here: with a colour bit outside mask, no word compares equal.
int32_t getColorBoundsRect(LockablePixelStore& store, const SRECT& rect, uint32_t mask, uint32_t colour, SRECT& out,
                           bool findColor)
{
    if (store.format() == kStoreArgbOpaque) {
        mask |= 0xff000000u;
        colour |= 0xff000000u;
    }
    out = SRECT { 0, 0, 0, 0 };
    if (!store.isValid())
        return 0;
    if (rect.isEmpty())
        return 1;
    StoreRectLock lock(store, rect);
    if (!lock.ok())
        return 0;
    const int32_t w = rect.xmax - rect.xmin;
    const int32_t h = rect.ymax - rect.ymin;
    auto matches = [&](int32_t x, int32_t y) { return ((*lock.pixel(uint32_t(x), uint32_t(y)) & mask) == colour) == findColor; };
    auto rowMatches = [&](int32_t y) {
        for (int32_t x = 0; x < w; ++x)
            if (matches(x, y))
                return true;
        return false;
    };
    int32_t top = 0;
    while (top < h && !rowMatches(top))
        ++top;
    if (top == h)
        return 1;
    int32_t bottom = h - 1;
    while (bottom > top && !rowMatches(bottom))
        --bottom;
    auto columnMatches = [&](int32_t x) {
        for (int32_t y = top; y <= bottom; ++y)
            if (matches(x, y))
                return true;
        return false;
    };
    // Needs no limit, since row top is known to hold a match.
    int32_t left = 0;
    while (!columnMatches(left))
        ++left;
    int32_t right = w - 1;
    while (right > left && !columnMatches(right))
        --right;
    // The far sides are exclusive: matches at (2, 1) and (5, 3) give x 2..6 and y 1..4.
    out = SRECT { left, right + 1, top, bottom + 1 };
    return 1;
}

} // namespace render
