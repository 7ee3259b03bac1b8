/*
 * Cubic curves are cut into quadratic pieces, split in half and boxed, and each result is compared
 * with points on the curve itself or with an independent solver. A cubic is eight floats, four
 * points as x, y pairs. For the quadratics, a CubicQuads is first reset with an error matrix, then
 * filled by cubicToQuads, and read back through its depth, piece count, control points and ends.
 * The bounds test sends random cubics to Python as text and pairs the answers with them by
 * position.
 */
#include "render/raster/primitives/CubicCurve.h"

#include "tests/vm/core/numbers/ExternalTool.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <set>
#include <sstream>

namespace coreplayer {
namespace {

using qorex::testing::runTool;
using qorex::testing::toolAvailable;

// Serves as the error matrix, through which the conversion measures distance. The same factor both
// ways means that every distance is simply multiplied by s.
render::MATRIX scale(float s)
{
    render::MATRIX m;
    render::MATRIX::setScaleFloat(s, s, m);
    return m;
}

// The quadratic piece i of 'q' (starting where piece i - 1 ended) at t.
render::FloatPoint quadPointAt(const render::CubicQuads& q, const float cubic[8], int32_t i, float t)
{
    // A piece stores no start of its own. The first one starts at the cubic's first point, since
    // there is no earlier end to read.
    const render::FloatPoint a = i == 0 ? render::FloatPoint { cubic[0], cubic[1] } : q.end(i - 1);
    const render::FloatPoint& c = q.control(i);
    const render::FloatPoint& b = q.end(i);
    // The weights u * u, 2 * t * u and t * t add up to 1, so t = 0 gives the start exactly and t =
    // 1 the end.
    const float u = 1 - t;
    return { u * u * a.x + 2 * t * u * c.x + t * t * b.x, u * u * a.y + 2 * t * u * c.y + t * t * b.y };
}

TEST(CubicToQuads, AStraightCubicIsOnePieceThroughTheChordMidpoint)
{
    // Control points on the chord from (0, 0) to (300, 150).
    const float cubic[8] = { 0, 0, 100, 50, 200, 100, 300, 150 };
    render::CubicQuads q;
    render::resetCubicQuads(q, scale(1));
    render::cubicToQuads(cubic, 0, 1, q);
    // One piece at depth 0 means no cut was made. Its control point lies halfway between (0, 0)
    // and (300, 150), which keeps the quadratic on the chord.
    ASSERT_EQ(q.pieces(), 1);
    EXPECT_EQ(q.lastDepth, 0);
    EXPECT_FLOAT_EQ(q.control(0).x, 150);
    EXPECT_FLOAT_EQ(q.control(0).y, 75);
    EXPECT_FLOAT_EQ(q.end(0).x, 300);
    EXPECT_FLOAT_EQ(q.end(0).y, 150);
}

// Bent cubics are cut into 2^k equal pieces, k <= 5; with the tolerance
// they are cut for, every piece stays within the flatness bound of the
// cubic at every sample (distance measured through the error matrix).
TEST(CubicToQuads, BentCubicsAreCutUniformlyAndStayWithinTheBound)
{
    // The tolerance is in units after the error matrix, so the same cubic needs fewer pieces under
    // a small errorScale than under a large one.
    struct Case {
        float cubic[8];
        float tolerance;
        float errorScale;
    };
    const Case cases[] = {
        { { 0, 0, 0, 400, 400, 400, 400, 0 }, 4, 1 },
        { { 0, 0, 1000, 2000, -1000, 2000, 0, 0 }, 2, 1 },    // a loop
        { { 0, 0, 3000, 0, 0, 3000, 3000, 3000 }, 1, 1 },     // an S
        { { 0, 0, 20000, -20000, -20000, -20000, 0, 0 }, 0.5f, 1 },
        { { 0, 0, 4000, 0, 4000, 4000, 8000, 4000 }, 4, 0.2f },
        { { 0, 0, 400, 0, 400, 400, 800, 400 }, 1, 16.0f },
    };
    // Collects each depth reached, so that the checks at the end can tell whether the table
    // exercised shallow and deep cuts alike.
    std::set<int32_t> depths;
    for (const Case& c : cases) {
        // The x of the first control point differs in every case, which is enough to name the
        // failing one.
        SCOPED_TRACE(c.cubic[2]);
        render::CubicQuads q;
        render::resetCubicQuads(q, scale(c.errorScale));
        render::cubicToQuads(c.cubic, 0, c.tolerance, q);
        const int32_t k = q.lastDepth;
        ASSERT_GE(k, 0);
        ASSERT_LE(k, render::CubicQuads::kMaxDepth);
        depths.insert(k);
        // The piece count follows from the depth alone: depth 3 must give 8 pieces.
        ASSERT_EQ(q.pieces(), 1 << k);
        const int32_t n = q.pieces();
        float worst = 0;
        for (int32_t i = 0; i < n; ++i) {
            // Piece ends fall on the cubic at i / n.
            const render::FloatPoint end = render::cubicPointAt(c.cubic, float(i + 1) / float(n));
            // Float rounding is all that may separate a piece's end from the cubic, hence a small
            // fixed margin and not the flatness tolerance.
            EXPECT_NEAR(q.end(i).x, end.x, 0.05f);
            EXPECT_NEAR(q.end(i).y, end.y, 0.05f);
            // Seventeen samples per piece, both ends included.
            for (int s = 0; s <= 16; ++s) {
                const float t = float(s) / 16;
                const render::FloatPoint a = quadPointAt(q, c.cubic, i, t);
                // Equal cuts make piece i cover the parameters from i / n to (i + 1) / n. With n =
                // 4, the middle of piece 1 is compared with the cubic at 0.375.
                const render::FloatPoint b = render::cubicPointAt(c.cubic, (float(i) + t) / float(n));
                // Distances are scaled as the error matrix would scale them: at 0.2, a gap of 10
                // units counts as 2.
                worst = std::max(worst, std::hypot(a.x - b.x, a.y - b.y) * c.errorScale);
            }
        }
        // Depth 5 is the last resort: no bound holds beyond it.
        if (k < render::CubicQuads::kMaxDepth) {
            EXPECT_LE(worst, 2 * c.tolerance);
        }
    }
    EXPECT_GE(depths.size(), 3u) << "the cases should reach several depths";
    // The depth limit itself must be hit, or the clamp at kMaxDepth would go untested.
    EXPECT_TRUE(depths.count(render::CubicQuads::kMaxDepth));
}

TEST(CubicCurve, SplitHalfMeetsThePointAtOneHalf)
{
    const float cubic[8] = { 10, -20, 300, 700, -50, 90, 400, 400 };
    float a[8], b[8];
    render::cubicSplitHalf(cubic, a, b);
    const render::FloatPoint mid = render::cubicPointAt(cubic, 0.5f);
    // The halves share the midpoint: the last point of the first half is checked by its x and the
    // first point of the second half by its y.
    EXPECT_FLOAT_EQ(a[6], mid.x);
    EXPECT_FLOAT_EQ(b[1], mid.y);
    // The halves trace the cubic: their quarter points are the cubic's.
    const render::FloatPoint q1 = render::cubicPointAt(a, 0.5f), c1 = render::cubicPointAt(cubic, 0.25f);
    // Parameter t of the second half is 0.5 + t / 2 on the whole cubic, so its middle is the point
    // at 0.75, as the first half's middle is the point at 0.25.
    const render::FloatPoint q3 = render::cubicPointAt(b, 0.5f), c3 = render::cubicPointAt(cubic, 0.75f);
    EXPECT_NEAR(q1.x, c1.x, 1e-3);
    EXPECT_NEAR(q1.y, c1.y, 1e-3);
    EXPECT_NEAR(q3.x, c3.x, 1e-3);
    EXPECT_NEAR(q3.y, c3.y, 1e-3);
}

// The box from the derivative's roots in single precision agrees with a
// double-precision solve in Python to one twip.
constexpr const char* kBoundsOracle = R"(python3 -c '
import sys, math
def pt(p, t):
    u = 1 - t
    return u*u*u*p[0] + 3*t*u*u*p[1] + 3*t*t*u*p[2] + t*t*t*p[3]
def axis(p):
    lo, hi = min(p[0], p[3]), max(p[0], p[3])
    a = -p[0] + 3*p[1] - 3*p[2] + p[3]
    b = 2*(p[0] - 2*p[1] + p[2])
    c = p[1] - p[0]
    roots = []
    if abs(a) < 1e-12:
        if b != 0: roots.append(-c / b)
    else:
        d = b*b - 4*a*c
        if d >= 0:
            r = math.sqrt(d)
            roots += [(-b + r) / (2*a), (-b - r) / (2*a)]
    for t in roots:
        if 0 < t < 1:
            v = pt(p, t)
            lo, hi = min(lo, v), max(hi, v)
    return lo, hi
for line in sys.stdin:
    v = list(map(float, line.split()))
    x0, x1 = axis(v[0::2])
    y0, y1 = axis(v[1::2])
    print(x0, y0, x1, y1)
')";

TEST(CubicCurve, BoundsAgreeWithADoublePrecisionRootSolve)
{
    // The comparison needs the external interpreter, so a machine without it skips the test
    // instead of failing it.
    if (!toolAvailable("python3"))
        GTEST_SKIP() << "python3 not installed";
    std::mt19937 random(52);
    std::uniform_int_distribution<int32_t> coordinate(-20000, 20000);
    std::vector<std::array<float, 8>> cubics;
    std::vector<std::string> lines;
    for (int i = 0; i < 2000; ++i) {
        std::array<float, 8> c;
        std::ostringstream line;
        for (float& v : c) {
            // Coordinates are whole numbers of at most five digits, which the stream writes
            // exactly at its default of six significant digits. Python therefore solves the very
            // same cubic.
            v = float(coordinate(random));
            line << v << ' ';
        }
        cubics.push_back(c);
        lines.push_back(line.str());
    }
    auto out = runTool(kBoundsOracle, lines);
    ASSERT_TRUE(out);
    // Answers carry no index and are matched by position, so one missing line would shift all
    // those after it.
    ASSERT_EQ(out->size(), cubics.size());
    int widened = 0;
    for (size_t i = 0; i < cubics.size(); ++i) {
        std::istringstream in((*out)[i]);
        double expect[4];
        in >> expect[0] >> expect[1] >> expect[2] >> expect[3];
        const render::SRECT r = render::cubicBoundsRect(cubics[i].data());
        EXPECT_NEAR(r.xmin, expect[0], 1.0) << i;
        EXPECT_NEAR(r.ymin, expect[1], 1.0) << i;
        EXPECT_NEAR(r.xmax, expect[2], 1.0) << i;
        EXPECT_NEAR(r.ymax, expect[3], 1.0) << i;
        const auto& c = cubics[i];
        // Counts cubics whose left or ymax side goes more than one unit beyond both end points.
        // Without such cases a box around the end points alone would pass.
        if (expect[0] < std::min(c[0], c[6]) - 1 || expect[3] > std::max(c[1], c[7]) + 1)
            ++widened;
    }
    // Most random cubics bulge past their end points.
    EXPECT_GT(widened, 1000);
}

} // namespace
} // namespace coreplayer
