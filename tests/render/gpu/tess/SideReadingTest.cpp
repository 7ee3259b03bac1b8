// A stroke side as the rasteriser's walk paints it.

#include "render/gpu/tess/SideReading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace render {
namespace {

QuadCurve curve(SPOINT a, SPOINT c, SPOINT b)
{
    QuadCurve q;
    QuadCurve::setCurve(q, a, c, b);
    return q;
}

// A rising side, handed over either way, reads in its own order from its
// start through the middle of each of the 100 sub-rows it crosses (each
// once, going up) to its end; the middles lie at the walk's whole
// sub-samples, near the curve. A side past the span is not read.
TEST(SideReading, ASideIsReadInItsOrderThroughEachSubRowAndAHugeOneNotAtAll)
{
    const QuadCurve rising = curve({0, 100}, {50, 20}, {60, 0});
    SideReader reader;
    for (bool backwards : {false, true}) {
        SCOPED_TRACE(backwards);
        std::vector<ReadPoint> line;
        reader.read(rising, backwards, 0, line);
        ASSERT_EQ(line.size(), 102u);
        EXPECT_EQ(line.front().x, 0);
        EXPECT_EQ(line.front().y, 100);
        EXPECT_EQ(line.back().x, 60);
        EXPECT_EQ(line.back().y, 0);
        for (size_t k = 1; k + 1 < line.size(); ++k) {
            EXPECT_EQ(line[k].y, 100 - double(k) + 0.5) << k;
            EXPECT_EQ(line[k].x, std::round(line[k].x)) << k;
            // The curve's x where it crosses the sub-row's top: y = 100 (1 - t)^2 + 40 t (1 - t).
            const double y = line[k].y - 0.5;
            const double t = (160 - std::sqrt(160.0 * 160 - 4 * 60 * (100 - y))) / 120;
            const double x = 100 * t * (1 - t) + 60 * t * t;
            EXPECT_NEAR(line[k].x, x, 3) << k;
        }
    }
    std::vector<ReadPoint> line {{1, 2}};
    reader.read(curve({0, 0}, {1000000, 5}, {2000000, 10000000}), false, 0, line);
    EXPECT_TRUE(line.empty());
    EXPECT_EQ(nearestOn(line, {3, 4}).x, 3);
}

// The nearest point of a polyline, on a segment or at a corner.
TEST(SideReading, TheNearestPointLiesOnTheLine)
{
    const std::vector<ReadPoint> line {{0, 0}, {10, 0}, {10, 10}};
    const struct {
        ReadPoint p, nearest;
    } cases[] = {{{4, 3}, {4, 0}}, {{13, 5}, {10, 5}}, {{14, -2}, {10, 0}}, {{-3, -4}, {0, 0}}};
    for (const auto& c : cases) {
        const ReadPoint q = nearestOn(line, c.p);
        EXPECT_DOUBLE_EQ(q.x, c.nearest.x) << c.p.x << ", " << c.p.y;
        EXPECT_DOUBLE_EQ(q.y, c.nearest.y) << c.p.x << ", " << c.p.y;
    }
}

} // namespace
} // namespace render
