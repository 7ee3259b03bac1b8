// drawPath entries built into edges: against the same outline drawn with
// moveTo, lineTo and curveTo, for both winding rules, the ends of the walk
// (an invalid command, short data), and a cubic out to Infinity.

#include "player/display/drawinglist/DrawingEdges.h"

#include "player/display/drawinglist/DrawingList.h"
#include "tests/render/raster/context/RasterTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace coreplayer::testing {
namespace {

using namespace drawing;

constexpr int32_t kAntialias = 4;
constexpr int32_t kW = 48, kH = 48;

std::vector<uint32_t> paint(const std::function<void(DrawingList&)>& draw)
{
    Target t(kW, kH, render::kStoreArgb, kAntialias);
    DrawingList l(nullptr);
    draw(l);
    DrawingBuild b;
    render::MATRIX::setScaleFloat(float(kAntialias) / 20, float(kAntialias) / 20, b.matrix);
    b.context = &t.context;
    b.host = &t.host;
    b.display.antialias = kAntialias;
    DrawingShape shape;
    buildDrawingEdges(l, b, shape);
    t.context.addShape(shape.edges, shape.colors, 0, nullptr);
    t.context.flush();
    std::vector<uint32_t> out(size_t(kW * kH));
    for (int32_t y = 0; y < kH; ++y)
        std::memcpy(out.data() + size_t(y * kW), t.store.getPixels() + size_t(y) * size_t(t.store.getRowBytes()), kW * 4);
    return out;
}

int differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        n += a[i] != b[i];
    return n;
}

int covered(const std::vector<uint32_t>& a)
{
    int n = 0;
    for (uint32_t v : a)
        n += v != 0;
    return n;
}

struct Point {
    double x, y;
};

// A pentagram: its centre is inside under non-zero, outside under even-odd.
const std::vector<Point> kStar { { 24, 2 }, { 37, 44 }, { 3, 17 }, { 45, 17 }, { 11, 44 } };

void starPath(DrawingList& l, int32_t winding)
{
    std::vector<int32_t> commands { 1, 2, 2, 2, 2, 2 };
    std::vector<double> data;
    for (const Point& p : kStar)
        data.insert(data.end(), { p.x, p.y });
    data.insert(data.end(), { kStar[0].x, kStar[0].y });
    l.beginFill(0xff0000, 100, false);
    l.drawPath(commands.data(), int32_t(commands.size()), data.data(), int32_t(data.size()), winding);
    l.endFill();
}

void starLines(DrawingList& l)
{
    l.beginFill(0xff0000, 100, false);
    l.moveTo(int32_t(kStar[0].x * 20), int32_t(kStar[0].y * 20));
    for (size_t i = 1; i <= kStar.size(); ++i)
        l.lineTo(int32_t(kStar[i % kStar.size()].x * 20), int32_t(kStar[i % kStar.size()].y * 20));
    l.endFill();
}

uint32_t centre(const std::vector<uint32_t>& p) { return p[size_t(26 * kW + 24)]; }

TEST(DrawingPath, EvenOddPathsPaintAsTheDrawingApiDoes)
{
    const auto path = paint([](DrawingList& l) { starPath(l, 1); });
    const auto lines = paint(starLines);
    EXPECT_GT(covered(path), 400);
    EXPECT_EQ(differing(path, lines), 0);
    EXPECT_EQ(centre(path), 0u);
    // Non-zero fills the centre and nothing else differs.
    const auto nonZero = paint([](DrawingList& l) { starPath(l, 2); });
    EXPECT_EQ(centre(nonZero), 0xffff0000u);
    EXPECT_GT(covered(nonZero), covered(path));
}

TEST(DrawingPath, NonZeroCurvedPathsAndStrokesPaintAsTheDrawingApiDoes)
{
    const auto path = paint([](DrawingList& l) {
        const int32_t commands[] = { 1, 2, 3, 2, 2 };
        const double data[] = { 4, 4, 40, 4, 46, 24, 40, 44, 4, 44, 4, 4 };
        l.lineStyle(2, 0x0000ff, 100, false, 0, 0);
        l.beginFill(0x00ff00, 100, false);
        l.drawPath(commands, 5, data, 12, 2);
        l.endFill();
    });
    const auto api = paint([](DrawingList& l) {
        l.lineStyle(2, 0x0000ff, 100, false, 0, 0);
        l.beginFill(0x00ff00, 100, false);
        l.moveTo(80, 80);
        l.lineTo(800, 80);
        l.curveTo(920, 480, 800, 880);
        l.lineTo(80, 880);
        l.lineTo(80, 80);
        l.endFill();
    });
    EXPECT_GT(covered(path), 1000);
    EXPECT_EQ(differing(path, api), 0);
}

TEST(DrawingPath, AnInvalidCommandOrShortDataEndsTheWalkWithTheSubpathClosed)
{
    struct Case {
        const char* name;
        std::vector<int32_t> commands;
        std::vector<double> data;
        std::vector<Point> closed;   // the outline that is filled
    };
    const Case cases[] = {
        { "code 9", { 1, 2, 2, 9, 2 }, { 4, 4, 40, 8, 20, 40, 44, 44 }, { { 4, 4 }, { 40, 8 }, { 20, 40 } } },
        { "negative code", { 1, 2, 2, -1, 2 }, { 4, 4, 40, 8, 20, 40, 44, 44 }, { { 4, 4 }, { 40, 8 }, { 20, 40 } } },
        // The last line reads the pair the list appends: it ends at the origin.
        { "short data", { 1, 2, 2, 2, 2 }, { 4, 30, 40, 8, 44, 40, 20, 44 },
            { { 4, 30 }, { 40, 8 }, { 44, 40 }, { 20, 44 }, { 0, 0 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = paint([&](DrawingList& l) {
            l.beginFill(0xff00ff, 100, false);
            l.drawPath(c.commands.data(), int32_t(c.commands.size()), c.data.data(), int32_t(c.data.size()), 1);
        });
        const auto expected = paint([&](DrawingList& l) {
            l.beginFill(0xff00ff, 100, false);
            l.moveTo(int32_t(c.closed[0].x * 20), int32_t(c.closed[0].y * 20));
            for (size_t i = 1; i < c.closed.size(); ++i)
                l.lineTo(int32_t(c.closed[i].x * 20), int32_t(c.closed[i].y * 20));
            l.endFill();
        });
        EXPECT_GT(covered(path), 100);
        EXPECT_EQ(differing(path, expected), 0);
    }
}

// A drawPath found by fuzzing: a cubic whose first control is at y = Infinity,
// under a 3-pixel line that does not scale. Its quadratic pieces run from
// the top of the 32-bit rows to y = 0 and back. Built as the exact-bounds
// pass builds strokes (identity, one sub-sample), the thin stroke's pieces
// beyond the maximal rows are kept whole instead of being cut 15 levels
// deep (over two million edges); what lies within is cut as always.
TEST(DrawingPath, ACubicOutToInfinityIsStrokedWithFewEdges)
{
    const int32_t commands[] = { 6, 0, 6, 1, 2, 1, 6, 0 };
    std::vector<double> data(57, 0.0);
    data[0] = 3232;
    data[1] = INFINITY;
    data[2] = 227.5;
    DrawingList l(nullptr);
    l.lineStyle(3, 0xff, 100, false, 0xf7, 3712);
    l.beginFill(0xff00, 100, false);
    l.drawPath(commands, 8, data.data(), int32_t(data.size()), 2);
    l.endFill();
    DrawingBuild b;
    render::MATRIX::setIdentity(b.matrix, true);
    b.strokesOnly = true;
    DrawingShape shape;
    buildDrawingEdges(l, b, shape);
    size_t within = 0, beyond = 0;
    for (const render::REdge* e = shape.edges; e; e = e->next) {
        if (e->anchor2.y < render::SRECT::kMaximalMin || e->anchor1.y > render::SRECT::kMaximalMax) {
            ++beyond;
        } else {
            ++within;
            EXPECT_LE(e->anchor2.y - e->anchor1.y, render::REdge::kMaxCurveRows);
        }
    }
    EXPECT_GT(within, 0u);
    EXPECT_LT(within, size_t(1) << 17);
    EXPECT_LT(beyond, 4096u);
    // The pass itself, on the list the drawing API recorded.
    ASSERT_TRUE(l.needsExactPass());
    updateExactBounds(l);
    // The stroke reaches from the origin to the saturated rows, its sides
    // past the fill's.
    const render::SRECT r = l.strokeBounds();
    EXPECT_EQ(r.ymin, 0);
    EXPECT_EQ(r.ymax, INT32_MAX);
    EXPECT_LT(r.xmin, l.fillBounds().xmin);
    EXPECT_GT(r.xmax, l.fillBounds().xmax);
}

} // namespace
} // namespace coreplayer::testing
