/*
 * Float matrices are inverted, concatenated, built from other forms and fitted to points and
 * rectangles, and FloatRect is grown from points and rounded. Most expected values are chosen to
 * be exact in floats, so they are compared without a tolerance. Operations that can fail return
 * false or fall back to the identity, and the tests check that the output is overwritten in that
 * case.
 */
#include "render/raster/primitives/FloatMatrix.h"

#include <gtest/gtest.h>

#include <array>

namespace {

render::FloatMatrix make(float a, float b, float c, float d, float tx, float ty)
{
    render::FloatMatrix m;
    m.a = a, m.b = b, m.c = c, m.d = d, m.tx = tx, m.ty = ty;
    return m;
}

// Comparing term by term names the one that differs. The equality is exact, except that -0 counts
// as equal to 0, which matters for the zeros an inverse of a turn may produce.
void expectSame(const render::FloatMatrix& got, const render::FloatMatrix& want, const char* what)
{
    EXPECT_EQ(got.a, want.a) << what;
    EXPECT_EQ(got.b, want.b) << what;
    EXPECT_EQ(got.c, want.c) << what;
    EXPECT_EQ(got.d, want.d) << what;
    EXPECT_EQ(got.tx, want.tx) << what;
    EXPECT_EQ(got.ty, want.ty) << what;
}

TEST(FloatMatrix, InvertScalesRotationsAndSingularMatrices)
{
    render::FloatMatrix out;
    ASSERT_TRUE(render::FloatMatrix::invert(make(2, 0, 0, 4, 10, 20), out));
    // The move is undone after the scale: -10 * 0.5 and -20 * 0.25 both give -5.
    expectSame(out, make(0.5f, 0, 0, 0.25f, -5, -5), "scale and translation");

    // A rotation by 90 degrees with a move: the inverse undoes both exactly.
    const render::FloatMatrix turn = make(0, 1, -1, 0, 30, -7);
    ASSERT_TRUE(render::FloatMatrix::invert(turn, out));
    // The turn sends (0, 0) to (30, -7). The inverse sends that point to (-7 + 7, -30 + 30), which
    // is the origin again.
    expectSame(out, make(0, -1, 1, 0, 7, 30), "quarter turn");
    expectSame(render::FloatMatrix::concat(turn, out), render::FloatMatrix(), "turn then its inverse");

    // Filling the output with nines first proves that the failing call writes the identity itself.
    // The matrix is singular because 1 * 4 - 2 * 2 is 0.
    out = make(9, 9, 9, 9, 9, 9);
    EXPECT_FALSE(render::FloatMatrix::invert(make(1, 2, 2, 4, 5, 6), out));
    expectSame(out, render::FloatMatrix(), "singular gives the identity");
}

// The second matrix also acts on the first one's move: in the pair of scales, 1 * 5 + 10 gives 15
// and 1 * 7 + 20 gives 27.
TEST(FloatMatrix, ConcatAppliesTheFirstThenTheSecond)
{
    // Scale-only pair: the short form.
    expectSame(render::FloatMatrix::concat(make(2, 0, 0, 3, 1, 1), make(5, 0, 0, 7, 10, 20)), make(10, 0, 0, 21, 15, 27), "scales");
    // Move by (1, 0), then a quarter turn: the point lands at (0, 1).
    const render::FloatMatrix m = render::FloatMatrix::concat(make(1, 0, 0, 1, 1, 0), make(0, 1, -1, 0, 0, 0));
    // In the opposite order the origin would stay put under the turn and end at (1, 0), so the
    // last two terms tell the orders apart.
    expectSame(m, make(0, 1, -1, 0, 0, 1), "move then turn");
}

TEST(FloatMatrix, FromMatrixTakesEitherForm)
{
    render::MATRIX fixed;
    // Fixed terms count 65536ths, so 0x8000 becomes 0.5 and -0x20000 becomes -2, while the move of
    // 40 and -60 is carried over unscaled.
    fixed.fx = {0x8000, 0x10000, -0x20000, 0x18000};
    fixed.tx = 40, fixed.ty = -60;
    expectSame(render::FloatMatrix::fromMatrix(fixed), make(0.5f, 1, -2, 1.5f, 40, -60), "fixed");
    render::MATRIX floating;
    floating.type = render::MATRIX::kFloat;
    floating.fl = {0.3f, 0.1f, -0.2f, 7.0f};
    floating.tx = 3;
    expectSame(render::FloatMatrix::fromMatrix(floating), make(0.3f, 0.1f, -0.2f, 7.0f, 3, 0), "float");
}

TEST(FloatRect, PointsWidenAndRoundToTwips)
{
    render::FloatRect r;
    EXPECT_TRUE(r.isEmpty());
    r.addPoint(3, 4);
    // The first point replaces the empty box. If it merely widened a box at the origin, xmin would
    // be 0 here and not 3.
    EXPECT_EQ(r.xmin, 3);
    EXPECT_EQ(r.ymin, 4);
    EXPECT_EQ(r.xmax, 3);
    EXPECT_EQ(r.ymax, 4);
    r.addPoint(-1.5f, 10.5f);
    r.addPoint(2.5f, 2.6f);
    // The box is now -1.5..3 by 2.6..10.5. Each side goes to the nearest whole number, not
    // outwards: 2.6 becomes 3 and 10.5 becomes 10.
    const render::SRECT s = r.toSRect();
    EXPECT_EQ(s.xmin, -2) << "ties go to even";
    EXPECT_EQ(s.xmax, 3);
    EXPECT_EQ(s.ymin, 3);
    EXPECT_EQ(s.ymax, 10);
}


using render::FloatMatrix;

TEST(FloatMatrix, InverseOrIdentityTable)
{
    // An empty 'out' is the identity, the result for every matrix without an inverse. In the
    // rotated case the origin goes to (4, 6), and the expected inverse takes it back: 0.5 * 6 - 3
    // = 0 and -4 + 4 = 0.
    struct Case {
        const char* name;
        FloatMatrix in, out;
    } cases[] = {
        {"scale", {2, 0, 0, 4, 10, 20}, {0.5f, 0, 0, 0.25f, -5, -5}},
        {"rotated", {0, 2, -1, 0, 4, 6}, {0, -1, 0.5f, 0, -3, 4}},
        {"singular", {1, 2, 2, 4, 7, 9}, {}},
        {"zero scale without skew", {0, 0, 0, 3, 7, 9}, {}},
        {"all zero", {0, 0, 0, 0, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FloatMatrix m = FloatMatrix::inverseOrIdentity(c.in);
        EXPECT_EQ(m, c.out) << m.a << " " << m.b << " " << m.c << " " << m.d << " " << m.tx << " " << m.ty;
    }
    // Inverting twice gives the matrix back where it is exact in floats.
    FloatMatrix rotated {0, 2, -1, 0, 4, 6};
    rotated = FloatMatrix::inverseOrIdentity(FloatMatrix::inverseOrIdentity(rotated));
    EXPECT_EQ(rotated, (FloatMatrix {0, 2, -1, 0, 4, 6}));
}

TEST(FloatMatrix, ThreePointsAndRectangleMappings)
{
    // (0, 0), (10, 0), (0, 10) onto a rotated, scaled and moved copy.
    const float p[6] = {0, 0, 10, 0, 0, 10};
    // The point (10, 0) ends 20 further along y than the origin's image, and (0, 10) ends 20 back
    // along x: a quarter turn with a scale of 2, moved by (5, 7).
    const float q[6] = {5, 7, 5, 27, -15, 7};
    FloatMatrix m;
    ASSERT_TRUE(FloatMatrix::fromThreePoints(p, q, m));
    EXPECT_EQ(m, (FloatMatrix {0, 2, -2, 0, 5, 7}));
    float x, y;
    // (3, 4) becomes (-2 * 4 + 5, 2 * 3 + 7) = (-3, 13).
    m.apply(3, 4, x, y);
    EXPECT_FLOAT_EQ(x, -3);
    EXPECT_FLOAT_EQ(y, 13);
    const float inLine[6] = {0, 0, 1, 1, 2, 2};
    // Three points in line span no area and fix no mapping. The matrix still holds the good result
    // from above, so the identity seen next was written by this call.
    EXPECT_FALSE(FloatMatrix::fromThreePoints(inLine, q, m));
    EXPECT_TRUE(m.isIdentity());

    // These rectangles are xmin, ymin, xmax, ymax, unlike the member order of SRECT. Width 20 onto
    // 40 doubles x and height 40 onto 20 halves y, so opposite corners meet.
    const float source[4] = {10, 20, 30, 60};
    const float target[4] = {0, 0, 40, 20};
    ASSERT_TRUE(FloatMatrix::rectToRect(source, target, m));
    m.apply(10, 60, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 20);
    m.apply(30, 20, x, y);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 0);
    // Both x values are 5, so the width is zero and no scale exists. The failed call leaves the
    // identity, which then has to appear as the 4 by 4 unit matrix.
    const float empty[4] = {5, 5, 5, 9};
    EXPECT_FALSE(FloatMatrix::rectToRect(empty, target, m));
    EXPECT_EQ(m.columnMajor(), (std::array<float, 16> {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
}

}
