// Script Rectangles as integer rectangles: rounding half to even, negative
// and NaN sizes, and the int range checked on every edge.

#include "player/geom/script/RectangleConversion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace coreplayer::test {
namespace {

TEST(RectangleConversion, EdgesRoundAndRangeIsChecked)
{
    struct Case {
        double x, y, width, height;
        bool converts;
        render::SRECT edges;
    };
    const double nan = NAN;
    // Edges are listed left, right, top, bottom. A negative or NaN size counts as 0, so x 10.5
    // with width -3 gives 10 and 10; y 20.5 with height 4 ends at 24.5, which goes to the even 24.
    // A NaN position does not convert. 2147483646 plus 1 still fits an int, while 2147483647 plus
    // 1 does not.
    const Case cases[] = {
        {10.5, 20.5, -3, 4, true, {10, 10, 20, 24}},
        {11.5, -0.5, nan, 2.5, true, {12, 12, -0, 2}},
        {-2147483648.0, 0, 0, 0, true, {INT32_MIN, INT32_MIN, 0, 0}},
        {2147483646.0, 0, 1, 0, true, {2147483646, 2147483647, 0, 0}},
        {2e9, 0, 1, 1, true, {2000000000, 2000000001, 0, 1}},
        {2147483647.0, 0, 1, 0, false, {}},
        {-3e9, 0, 6e9, 1, false, {}},
        {0, -3e9, 1, 6e9, false, {}},
        {nan, 0, 1, 1, false, {}},
        {0, nan, 1, 1, false, {}},
        {0, 0, HUGE_VAL, 1, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.width << " " << c.height);
        std::optional<render::SRECT> r = rectangleEdgesToSRECT(c.x, c.y, c.width, c.height);
        ASSERT_EQ(r.has_value(), c.converts);
        // The empty edges of a refused case are not compared.
        if (r) {
            EXPECT_EQ(*r, c.edges);
        }
    }
}

} // namespace
} // namespace coreplayer::test
