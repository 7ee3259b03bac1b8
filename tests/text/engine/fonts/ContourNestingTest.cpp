// The test that lets the scan converter sum whole outlines without its
// per-row winding work: which sets of contours it shows to wind only 0 and
// one sign, and the sign.

#include "text/engine/fonts/scaler/ContourNesting.h"
#include "tests/text/engine/fonts/ScalerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace fontengine {
namespace {

using testing::kPx;

using Contour = std::vector<PathPoint>;

// A rectangle in pixels; 'down' draws its left side downwards first (a
// counterclockwise turn on the screen), which winds +1 inside.
Contour box(double x0, double y0, double x1, double y1, bool down = true)
{
    auto p = [](double x, double y) { return PathPoint{int32_t(x * kPx), int32_t(y * kPx)}; };
    if (down)
        return {p(x0, y0), p(x0, y1), p(x1, y1), p(x1, y0)};
    return {p(x0, y0), p(x1, y0), p(x1, y1), p(x0, y1)};
}

Contour pixels(std::vector<std::pair<double, double>> points)
{
    Contour c;
    for (auto [x, y] : points)
        c.push_back({int32_t(x * kPx), int32_t(y * kPx)});
    return c;
}

// Each contour's lines in order, back to its start, as the converter
// gives them (a repeated closing point gives no line).
int32_t signOf(ContourNesting& nesting, const std::vector<Contour>& contours)
{
    nesting.reset();
    for (const Contour& c : contours) {
        for (size_t i = 0; i < c.size(); ++i)
            nesting.line(c[i], c[(i + 1) % c.size()]);
        nesting.end();
    }
    return nesting.windingSign();
}

TEST(ContourNesting, ShowsOnlyContoursThatNeitherMeetNorNestTheSameWay)
{
    struct Case {
        std::string name;
        std::vector<Contour> contours;
        int32_t sign;
    };
    const Case cases[] = {
        {"one box down its left side", {box(1, 1, 5, 4)}, 1},
        {"one box the other way", {box(1, 1, 5, 4, false)}, -1},
        {"a box with a hole turning back", {box(0, 0, 10, 10), box(2.5, 2.5, 7.5, 7.5, false)}, 1},
        {"a hole turning the same way", {box(0, 0, 10, 10), box(2.5, 2.5, 7.5, 7.5)}, 0},
        {"three deep, turning back each time",
         {box(0, 0, 12, 12, false), box(2, 2, 10, 10), box(4.25, 4.5, 7.75, 7.5, false)}, -1},
        {"three deep, the innermost wound twice",
         {box(0, 0, 12, 12, false), box(2, 2, 10, 10), box(4.25, 4.5, 7.75, 7.5)}, 0},
        {"side by side, the same way", {box(0, 0, 3, 3), box(5, 0, 8, 3), box(0.5, 5, 2.5, 7)}, 1},
        {"side by side, opposite ways", {box(0, 0, 3, 3), box(5, 0, 8, 3, false)}, 0},
        {"a hole's box inside another's box, apart", {box(0, 0, 10, 4), box(1, 1, 3, 3, false), box(4, 1, 6, 3, false)}, 1},
        {"overlapping boxes", {box(0, 0, 3, 2), box(1, 0.5, 4, 2.5)}, 0},
        {"boxes sharing part of a side", {box(0, 0, 3, 2), box(3, 1, 5, 3, false)}, 0},
        {"boxes touching at a pixel corner", {box(0, 0, 2, 2), box(2, 2, 4, 4)}, 0},
        {"boxes touching at a corner inside a pixel", {box(0.5, 0.5, 2.25, 2.25), box(2.25, 2.25, 4, 4)}, 0},
        {"a tip resting on a horizontal side", {box(0, 2, 6, 4), pixels({{2, 0}, {3, 2}, {4, 0}})}, 0},
        {"a tip just above it", {box(0, 2, 6, 4), pixels({{2, 0}, {3, 1.99}, {4, 0}})}, 1},
        {"a hole touching its box from inside", {box(0, 0, 6, 6), pixels({{0, 3}, {3, 5}, {3, 1}})}, 0},
        {"a bow tie", {pixels({{0, 0}, {2, 2}, {2, 0}, {0, 2}})}, 0},
        {"crossing at a pixel corner only", {pixels({{0, 0}, {1, 1}, {2, 2}, {2, 0}, {1, 1.0}, {0, 2}})}, 0},
        {"a figure eight touching itself", {pixels({{0, 0}, {1, 1}, {2, 0}, {2, 2}, {1, 1}, {0, 2}})}, 0},
        {"a spike running back", {pixels({{0, 0}, {0, 3}, {3, 3}, {3, 1}, {5, 1}, {3, 1}, {3, 0}})}, 0},
        {"a closing edge running back", {pixels({{0, 0}, {0, 3}, {3, 3}, {3, 0}, {-1, 0}})}, 0},
        {"a closing vertex running back", {pixels({{0, 0}, {-2, 0}, {-2, 2}, {-1, 0}})}, 0},
        {"there and back", {pixels({{0, 0}, {3, 2}})}, 0},
        {"a straight run through a vertex", {pixels({{0, 0}, {0, 1.5}, {0, 3}, {3, 3}, {3, 0}})}, 1},
        {"a box in a U's gap, the same way",
         {pixels({{0, 0}, {0, 6}, {6, 6}, {6, 0}, {4, 0}, {4, 4}, {2, 4}, {2, 0}}), box(2.5, 0.5, 3.5, 3.5)}, 1},
        {"a box in a U's gap, turning back",
         {pixels({{0, 0}, {0, 6}, {6, 6}, {6, 0}, {4, 0}, {4, 4}, {2, 4}, {2, 0}}), box(2.5, 0.5, 3.5, 3.5, false)}, 0},
        {"a hole in a U's base",
         {pixels({{0, 0}, {0, 6}, {6, 6}, {6, 0}, {4, 0}, {4, 4}, {2, 4}, {2, 0}}),
          pixels({{0.5, 4.5}, {5.5, 4.5}, {5.5, 5.5}, {0.5, 5.5}})}, 1},
        {"seven boxes in a row", {box(0, 0, 1, 3), box(2, 0, 3, 3), box(4, 0, 5, 3), box(6, 0, 7, 3), box(8, 0, 9, 3),
                                  box(10, 0, 11, 3), box(12, 0, 13, 3)}, 1},
        {"seven boxes in a row, the last touching its neighbour",
         {box(0, 0, 1, 3), box(2, 0, 3, 3), box(4, 0, 5, 3), box(6, 0, 7, 3), box(8, 0, 9, 3), box(10, 0, 11, 3),
          box(11, 1, 12.5, 2)}, 0},
        {"nothing", {}, 0},
        {"past the coordinate limit", {pixels({{0, 0}, {0, 3}, {8192, 3}, {8192, 0}})}, 0},
    };
    uint32_t error = 0;
    ContourNesting nesting(systemHeapContext(), &error);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(signOf(nesting, c.contours), c.sign);
        EXPECT_EQ(error, 0u);
    }
    // Reversing every contour reverses the sign; reordering changes nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + ", reversed and reordered");
        std::vector<Contour> turned(c.contours.rbegin(), c.contours.rend());
        for (Contour& contour : turned)
            std::reverse(contour.begin(), contour.end());
        EXPECT_EQ(signOf(nesting, turned), -c.sign);
    }
    // Starting each contour at another of its points changes nothing: the
    // contour's turn is read at its lowest vertex, and taken at any other
    // (a reflex vertex of the U, say) it would come out the wrong way.
    for (const Case& c : cases) {
        size_t longest = 0;
        for (const Contour& contour : c.contours)
            longest = std::max(longest, contour.size());
        for (size_t start = 1; start < longest; ++start) {
            SCOPED_TRACE(c.name + ", started at point " + std::to_string(start));
            std::vector<Contour> rotated = c.contours;
            for (Contour& contour : rotated)
                std::rotate(contour.begin(), contour.begin() + ptrdiff_t(start % contour.size()), contour.end());
            EXPECT_EQ(signOf(nesting, rotated), c.sign);
        }
    }
}

} // namespace
} // namespace fontengine
