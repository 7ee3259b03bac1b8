#include "render/raster/primitives/FloatMatrix.h"

#include <gtest/gtest.h>

namespace {

render::FloatMatrix make(float a, float b, float c, float d, float tx, float ty)
{
    render::FloatMatrix m;
    m.a = a, m.b = b, m.c = c, m.d = d, m.tx = tx, m.ty = ty;
    return m;
}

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
    expectSame(out, make(0.5f, 0, 0, 0.25f, -5, -5), "scale and translation");

    // A rotation by 90 degrees with a move: the inverse undoes both exactly.
    const render::FloatMatrix turn = make(0, 1, -1, 0, 30, -7);
    ASSERT_TRUE(render::FloatMatrix::invert(turn, out));
    expectSame(out, make(0, -1, 1, 0, 7, 30), "quarter turn");
    expectSame(render::FloatMatrix::concat(turn, out), render::FloatMatrix(), "turn then its inverse");

    out = make(9, 9, 9, 9, 9, 9);
    EXPECT_FALSE(render::FloatMatrix::invert(make(1, 2, 2, 4, 5, 6), out));
    expectSame(out, render::FloatMatrix(), "singular gives the identity");
}

TEST(FloatMatrix, ConcatAppliesTheFirstThenTheSecond)
{
    // Scale-only pair: the short form.
    expectSame(render::FloatMatrix::concat(make(2, 0, 0, 3, 1, 1), make(5, 0, 0, 7, 10, 20)), make(10, 0, 0, 21, 15, 27), "scales");
    // Move by (1, 0), then a quarter turn: the point lands at (0, 1).
    const render::FloatMatrix m = render::FloatMatrix::concat(make(1, 0, 0, 1, 1, 0), make(0, 1, -1, 0, 0, 0));
    expectSame(m, make(0, 1, -1, 0, 0, 1), "move then turn");
}

TEST(FloatMatrix, FromMatrixTakesEitherForm)
{
    render::MATRIX fixed;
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
    EXPECT_EQ(r.xmin, 3);
    EXPECT_EQ(r.ymin, 4);
    EXPECT_EQ(r.xmax, 3);
    EXPECT_EQ(r.ymax, 4);
    r.addPoint(-1.5f, 10.5f);
    r.addPoint(2.5f, 2.6f);
    const render::SRECT s = r.toSRect();
    EXPECT_EQ(s.xmin, -2) << "ties go to even";
    EXPECT_EQ(s.xmax, 3);
    EXPECT_EQ(s.ymin, 3);
    EXPECT_EQ(s.ymax, 10);
}

}
