// Emboldening of TrueType outlines: the clockwise square's edges move
// outwards (sideways by the x amount, the top up by twice the y amount, the
// bottom not at all), nothing moves and no area is counted without an x
// amount, and the accumulated area tells the contour's direction.

#include "text/engine/fonts/truetype/TrueTypeEmbolden.h"

#include <gtest/gtest.h>

#include <vector>

namespace fontengine {
namespace {

constexpr int32_t u = 0x10000;

struct Square {
    // Clockwise in y-up space: left edge up, top edge right, right edge
    // down, bottom edge left (back to the first point).
    std::vector<int32_t> xs{0, 0, 10 * u, 10 * u}, ys{0, 10 * u, 10 * u, 0};
    std::vector<uint8_t> on{1, 1, 1, 1};
    std::vector<int32_t> ends{3};
    TrueTypeZoneView zone()
    {
        TrueTypeZoneView z;
        z.xs = xs.data();
        z.ys = ys.data();
        z.onCurve = on.data();
        z.ends = ends.data();
        z.contours = 1;
        return z;
    }
};

TEST(TrueTypeEmbolden, ClockwiseSquareGrowsOutwards)
{
    const int32_t e = 3 * u, f = 2 * u;
    Square s;
    TrueTypeZoneView z = s.zone();
    PathBox area;
    emboldenTrueTypeOutline(z, {-e, f}, area);
    EXPECT_EQ(s.xs, (std::vector<int32_t>{-e, -e, 10 * u + e, 10 * u + e}));
    EXPECT_EQ(s.ys, (std::vector<int32_t>{0, 10 * u + 2 * f, 10 * u + 2 * f, 0}));
    EXPECT_LT(area.area, 0);  // clockwise

    // Without an x amount nothing moves and no area is counted, whatever y.
    Square still;
    TrueTypeZoneView zs = still.zone();
    PathBox none;
    emboldenTrueTypeOutline(zs, {0, f}, none);
    EXPECT_EQ(still.xs, (std::vector<int32_t>{0, 0, 10 * u, 10 * u}));
    EXPECT_EQ(still.ys, (std::vector<int32_t>{0, 10 * u, 10 * u, 0}));
    EXPECT_EQ(none.area, 0);
}

TEST(TrueTypeEmbolden, SegmentOffsetsByDirection)
{
    // (dx, dy) of a segment -> offsets for x amount -E and y amount f.
    const int32_t e = -4 * u, f = 2 * u;
    struct Case {
        int32_t dx, dy;
        int32_t x, y;
        bool steep;
    } cases[] = {
        {10, 1, 0, 2 * f, false},                       // rightwards: up by 2f
        {-10, 1, 0, 0, false},                          // leftwards: stays
        {0, 10, e, 0, true},                            // up, steep
        {0, -10, -e, 0, true},                          // down, steep
        {2, 10, e, 0, false},                           // up, steep-ish but not 8 times
        {10, 10, fixedMultiply(e, 45875), 0, false},    // diagonal up
        {10, -10, fixedMultiply(e, -45874), 0, false},  // diagonal down
    };
    for (const Case& c : cases) {
        PathBox area;
        SegmentOffsets o = segmentOffsets({e, f}, 0, 0, c.dx * u, c.dy * u, area);
        EXPECT_EQ(o.x, c.x) << c.dx << "," << c.dy;
        EXPECT_EQ(o.y, c.y) << c.dx << "," << c.dy;
        EXPECT_EQ(o.steep, c.steep) << c.dx << "," << c.dy;
    }
    PathBox area;
    SegmentOffsets zero = segmentOffsets({e, f}, 5, 5, 5, 5, area);
    EXPECT_EQ(zero.x | zero.y, 0);
}

} // namespace
} // namespace fontengine
