/*
 * Matrices with fixed or float terms are applied to points, lengths and rectangles, inverted,
 * concatenated, compared, fitted and taken apart. The type field tells which set of terms is in
 * use, and many expected values differ only in how that form rounds: fixed halves go up, float
 * halves go to the even number. Some calls convert their operands in place, so the tests also
 * check the type afterwards. The flag set by setSimdAvailable is shared by the whole process and
 * changes fixed concatenation, so tests that turn it on turn it off again at their end.
 */
#include "render/raster/primitives/Matrix.h"
#include "render/raster/primitives/RasterFlags.h"
#include "render/raster/primitives/LineWidth.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace {

// 1.0 in fixed terms, which count 65536ths. Moves are whole units in both forms and are never
// multiplied by this.
constexpr int32_t kOne = 0x10000;

render::MATRIX fixedMatrix(int32_t a, int32_t b, int32_t c, int32_t d, int32_t tx = 0, int32_t ty = 0)
{
    render::MATRIX m;
    m.fx = { a, b, c, d };
    m.tx = tx;
    m.ty = ty;
    m.type = render::MATRIX::kFixed;
    return m;
}

// Only the four linear terms are floats here; the move stays an integer, so results that feed it
// have to be rounded.
render::MATRIX floatMatrix(float a, float b, float c, float d, int32_t tx = 0, int32_t ty = 0)
{
    render::MATRIX m;
    m.fl = { a, b, c, d };
    m.tx = tx;
    m.ty = ty;
    m.type = render::MATRIX::kFloat;
    return m;
}

// The type is checked along with the numbers, because fixed terms mean nothing in a matrix marked
// as float.
void expectFixed(const render::MATRIX& m, int32_t a, int32_t b, int32_t c, int32_t d, int32_t tx, int32_t ty)
{
    EXPECT_EQ(m.type, render::MATRIX::kFixed);
    EXPECT_EQ(m.fx.a, a);
    EXPECT_EQ(m.fx.b, b);
    EXPECT_EQ(m.fx.c, c);
    EXPECT_EQ(m.fx.d, d);
    EXPECT_EQ(m.tx, tx);
    EXPECT_EQ(m.ty, ty);
}

TEST(Matrix, PointMappingRoundsPerForm)
{
    struct Case { render::MATRIX m; render::SPOINT in; render::SPOINT out; };
    // In the quarter turn (3, 4) goes to (-4 + 5, 3) = (1, 3). The same half is treated
    // differently by form: fixed 1.5 and -0.5 go up to 2 and 0, while float 2.5 goes to the even
    // 2.
    const Case cases[] = {
        { fixedMatrix(0x18000, 0, 0, kOne), { 1, 1 }, { 2, 1 } },                 // 1.5 -> 2
        { fixedMatrix(0x8000, 0, 0, 0x8000, 10, 20), { -1, 3 }, { 10, 22 } },     // -0.5 -> 0, 1.5 -> 2
        { fixedMatrix(0, kOne, -kOne, 0, 5, 0), { 3, 4 }, { 1, 3 } },             // quarter turn
        { floatMatrix(1.5f, 0, 0, 1.0f), { 1, 0 }, { 2, 0 } },
        { floatMatrix(2.5f, 0, 0, 0.5f), { 1, 5 }, { 2, 2 } },                     // ties to even
        { floatMatrix(0.5f, 0.25f, -0.5f, 0.5f, 7, -7), { 3, 1 }, { 8, -6 } },     // 1.0 -> 1, 1.25 -> 1
    };
    for (const Case& c : cases) {
        render::SPOINT out;
        render::MATRIX::transformPoint(c.m, c.in, out);
        EXPECT_EQ(out, c.out) << c.in.x << "," << c.in.y << " type " << c.m.type;
        render::MATRIX::deltaTransformPoint(c.m, c.in, out);
        // The delta form leaves out the move. Since the move is whole, taking it off the full
        // result must give the same numbers.
        EXPECT_EQ(out, (render::SPOINT { c.out.x - c.m.tx, c.out.y - c.m.ty }));
    }
}

TEST(Matrix, InvertCases)
{
    // The player flag picks the form of the identity handed back on failure, and 'result' is 1 for
    // an inverse and 0 for that fallback.
    struct Case { const char* what; render::MATRIX m; bool floatPlayer; int result; render::MATRIX expected; };
    // A scale of 2 with a move of 100 inverts to 0.5 and -50. In the float scale, -10 * 0.25 is
    // -2.5 and goes to the even -2. A term as small as 1e-40 counts as singular, and with the flag
    // false the identity comes back fixed although the input was float.
    const Case cases[] = {
        { "fixed scale", fixedMatrix(0x20000, 0, 0, kOne, 100, 0), false, 1, fixedMatrix(0x8000, 0, 0, kOne, -50, 0) },
        { "fixed quarter turn", fixedMatrix(0, kOne, -kOne, 0, 100, 0), false, 1, fixedMatrix(0, -kOne, kOne, 0, 0, 100) },
        { "fixed a = 0", fixedMatrix(0, 0, 0, kOne, 3, 4), false, 0, fixedMatrix(kOne, 0, 0, kOne) },
        { "fixed a = 0, float player", fixedMatrix(0, 0, 0, kOne, 3, 4), true, 0, floatMatrix(1, 0, 0, 1) },
        { "fixed singular skew", fixedMatrix(kOne, kOne, kOne, kOne), false, 0, fixedMatrix(kOne, 0, 0, kOne) },
        { "float scale", floatMatrix(4, 0, 0, 0.5f, 10, 10), true, 1, floatMatrix(0.25f, 0, 0, 2, -2, -20) },
        { "float quarter turn", floatMatrix(0, 1, -1, 0, 100, 0), true, 1, floatMatrix(0, -1, 1, 0, 0, 100) },
        { "float subnormal", floatMatrix(1e-40f, 0, 0, 1), false, 0, fixedMatrix(kOne, 0, 0, kOne) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        render::MATRIX out;
        EXPECT_EQ(render::MATRIX::invert(c.m, out, c.floatPlayer), c.result);
        EXPECT_EQ(out.type, c.expected.type);
        EXPECT_EQ(out.tx, c.expected.tx);
        EXPECT_EQ(out.ty, c.expected.ty);
        // Only the terms of the expected form are compared.
        if (c.expected.isFloat()) {
            EXPECT_EQ(out.fl.a, c.expected.fl.a);
            EXPECT_EQ(out.fl.b, c.expected.fl.b);
            EXPECT_EQ(out.fl.c, c.expected.fl.c);
            EXPECT_EQ(out.fl.d, c.expected.fl.d);
        } else {
            expectFixed(out, c.expected.fx.a, c.expected.fx.b, c.expected.fx.c, c.expected.fx.d, c.expected.tx, c.expected.ty);
        }
    }
}

// The fixed inverse is normalised before dividing: whatever the magnitude of
// the terms, m followed by its inverse stays close to the identity.
TEST(Matrix, FixedInverseUndoesRandomMatrices)
{
    // Turns on the concatenation that rounds the sum of both products once, which keeps the error
    // of the product small.
    render::setSimdAvailable(true);
    std::mt19937 random(7);
    for (int i = 0; i < 2000; ++i) {
        // Cycling the width from 12 to 19 bits varies the magnitude from one matrix to the next,
        // so that the normalising step has to shift by different amounts.
        int bits = 12 + i % 8;   // terms from about 1/16 to 8
        std::uniform_int_distribution<int32_t> term(-(1 << bits), 1 << bits);
        render::MATRIX m = fixedMatrix(term(random), term(random), term(random), term(random), term(random) % 4000, term(random) % 4000);
        // Worked out in double, because the product of two 19-bit terms does not fit in 32 bits.
        // It is scaled by 65536 twice, so the limit below stands for a determinant of 1/64.
        double det = double(m.fx.a) * m.fx.d - double(m.fx.b) * m.fx.c;
        if (std::fabs(det) < double(kOne) * kOne / 64)
            continue;   // near-singular: the inverse's terms lose their meaning
        render::MATRIX inverse;
        ASSERT_EQ(render::MATRIX::invert(m, inverse, false), 1);
        render::MATRIX product;
        render::MATRIX::concat(m, inverse, product);
        // Rounding errors are magnified by the inverse's terms, so the margin grows with the
        // largest of them. If that term is 4.0, scale is 5: the linear terms may be off by 40
        // 65536ths and the move by 7 units.
        double scale = 1 + std::max({ std::fabs(double(inverse.fx.a)), std::fabs(double(inverse.fx.b)),
                                      std::fabs(double(inverse.fx.c)), std::fabs(double(inverse.fx.d)) }) / kOne;
        EXPECT_NEAR(product.fx.a, kOne, 8 * scale) << i;
        EXPECT_NEAR(product.fx.b, 0, 8 * scale) << i;
        EXPECT_NEAR(product.fx.c, 0, 8 * scale) << i;
        EXPECT_NEAR(product.fx.d, kOne, 8 * scale) << i;
        EXPECT_NEAR(product.tx, 0, 2 + scale) << i;
        EXPECT_NEAR(product.ty, 0, 2 + scale) << i;
    }
    // Later tests expect the flag to be off; their rounding would change otherwise.
    render::setSimdAvailable(false);
}

TEST(Matrix, FixedConcatRoundingBeforeAndAfterTheRasterTables)
{
    // Two half products: rounded separately they give 2, rounded once 1.
    struct Case { bool tables; int32_t a; int32_t tx; };
    // The first term is the sum of two products of 0.5, hence 1 + 1 or just 1. The move is 4 * 0.5
    // added to the largest int32, which wraps round to the minimum plus 1 in one mode and stays at
    // the maximum in the other.
    const Case cases[] = { { false, 2, std::numeric_limits<int32_t>::min() + 1 },
                           { true, 1, std::numeric_limits<int32_t>::max() } };
    for (auto c : cases) {
        render::setSimdAvailable(c.tables);
        render::MATRIX first = fixedMatrix(1, 1, 0, kOne, 4, 0);
        render::MATRIX second = fixedMatrix(0x8000, 0, 0x8000, kOne, std::numeric_limits<int32_t>::max(), 0);
        render::MATRIX out;
        render::MATRIX::concat(first, second, out);
        EXPECT_EQ(out.fx.a, c.a) << c.tables;
        EXPECT_EQ(out.tx, c.tx) << c.tables;   // saturates only with the tables built
        EXPECT_EQ(out.type, render::MATRIX::kFixed);
    }
    render::setSimdAvailable(false);
}

TEST(Matrix, ConcatOfFixedAndFloatConvertsBothOperands)
{
    render::MATRIX first = floatMatrix(2, 0, 0, 2, 3, 0);
    render::MATRIX second = fixedMatrix(0x8000, 0, 0, kOne, 10, 0);
    render::MATRIX out;
    // One float operand is enough to make the whole concatenation float. The fixed operand is
    // converted where it stands, so the caller finds it changed.
    render::MATRIX::concat(first, second, out);
    EXPECT_EQ(first.type, render::MATRIX::kFloat);
    EXPECT_EQ(second.type, render::MATRIX::kFloat);
    EXPECT_EQ(second.fl.a, 0.5f);
    EXPECT_EQ(out.type, render::MATRIX::kFloat);
    EXPECT_EQ(out.fl.a, 1.0f);
    EXPECT_EQ(out.tx, 12);   // 10 + round(3 * 0.5) with ties to even

    // Aliasing the output with an operand reads the operand first.
    render::MATRIX::concat(first, second, first);
    // The same 1.0 and 12 as with a separate output, so no term was overwritten before its last
    // use.
    EXPECT_EQ(first.fl.a, 1.0f);
    EXPECT_EQ(first.tx, 12);
}

TEST(Matrix, ConcatToFloatSnapsHalfUp)
{
    render::MATRIX first = fixedMatrix(kOne, 0, 0, kOne, 5, 0);
    render::MATRIX second = floatMatrix(0.5f, 0, 0, 1);
    render::MATRIX out;
    // The move is 5 * 0.5 = 2.5. With the last argument true it snaps up to 3, with false it goes
    // to the even 2.
    EXPECT_EQ(render::MATRIX::concatToFloat(first, second, out, true), 1);
    EXPECT_EQ(out.tx, 3);
    render::MATRIX::concatToFloat(first, second, out, false);
    EXPECT_EQ(out.tx, 2);
    EXPECT_EQ(first.type, render::MATRIX::kFixed);   // operands are read, not converted
}

// Stroke widths: the exact length of the image of (n, n) over sqrt 2,
// rounded. transformLength truncates that length before scaling, so at the
// twips-to-sub-samples scale (0.2) 60 twips, 3 pixels, came out 11, not 12.
TEST(Matrix, LineWidthRoundsTheExactLength)
{
    struct Case {
        render::MATRIX m;
        int32_t n;
        int32_t width;
        int32_t length;   // transformLength of the same
    };
    const render::MATRIX fifth = fixedMatrix(0x3333, 0, 0, 0x3333);   // 0.2
    // At 0.2, 60 twips map to a length of 16.97. Divided by sqrt 2 that is 12, but cut to 16 first
    // it is 11.31 and gives 11. For 20 twips both agree, since the cut length 5 gives 3.54 and
    // still rounds to 4. The minimum of 1 holds for positive n only, so 0 stays 0.
    const Case cases[] = {
        {fifth, 60, 12, 11},
        {fifth, 120, 24, 23},
        {fifth, 20, 4, 4},
        {fixedMatrix(0x20000, 0, 0, 0x20000), 100, 200, 199},
        {fixedMatrix(0xb505, 0xb505, -0xb505, 0xb505), 100, 100, 100},   // a turn keeps the width
        {fixedMatrix(0x1000, 0, 0, 0x1000), 1, 1, 1},                    // positive n: at least 1
        {render::MATRIX {}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(render::lineWidth(c.m, c.n), c.width);
        EXPECT_EQ(render::MATRIX::transformLength(c.m, c.n), c.length);
    }
    render::MATRIX huge;
    render::MATRIX::setScaleFloat(1e30f, 1e30f, huge);
    // A width beyond int32 is clamped to the largest value and does not wrap to a negative one.
    EXPECT_EQ(render::lineWidth(huge, 100), INT32_MAX);
}

TEST(Matrix, TransformLengthAndRect)
{
    render::MATRIX identity;
    EXPECT_EQ(render::MATRIX::transformLength(identity, 1), 1);
    EXPECT_EQ(render::MATRIX::transformLength(identity, 0), 0);
    EXPECT_EQ(render::MATRIX::transformLength(identity, 20), 20);   // 28 * 46341 / 65536
    EXPECT_EQ(render::MATRIX::transformLength(fixedMatrix(0x1000, 0, 0, 0x1000), 1), 1);   // positive n: at least 1
    EXPECT_EQ(render::MATRIX::transformLength(fixedMatrix(0x20000, 0, 0, 0x20000), 100), 100 * 2 - 1);   // 282 * 46341 / 65536

    render::MATRIX turn = fixedMatrix(0xb505, 0xb505, -0xb505, 0xb505, 1000, 0);   // 45 degrees
    render::SRECT out;
    // The empty rectangle must come back as empty. Mapping its marker values like real corners
    // would turn it into some ordinary box.
    render::MATRIX::transformRect(turn, render::SRECT::empty(), out);
    EXPECT_EQ(out, render::SRECT::empty());
    render::MATRIX::transformRect(turn, { 0, 100, 0, 100 }, out);
    // 100 * 0.7071 is 70.71 and rounds to 71. The far corner's y adds two such products, each
    // rounded by itself, hence 142 where rounding 141.42 once would give 141.
    EXPECT_EQ(out, (render::SRECT { 1000 - 71, 1000 + 71, 0, 142 }));
    // The negative scale mirrors x, so 10 and 20 map to -5 and -15 and the sides have to be sorted
    // again.
    render::MATRIX::transformRect(fixedMatrix(-kOne, 0, 0, 0x8000, 5, 5), { 10, 20, -3, 3 }, out);
    EXPECT_EQ(out, (render::SRECT { -15, -5, 4, 7 }));   // -1.5 -> -1, 1.5 -> 2
}

TEST(Matrix, ConstructionAndConversion)
{
    render::MATRIX m;
    render::MATRIX::setRotationFloat(90, m);
    // The float turn by 90 degrees leaves a tiny residue where the exact cosine is zero, so code
    // that looks for a quarter turn cannot count on a plain zero here.
    EXPECT_NE(m.fl.a, 0.0f);
    EXPECT_NEAR(m.fl.a, -2.051e-10, 1e-13);
    EXPECT_EQ(m.fl.d, m.fl.a);
    EXPECT_EQ(m.fl.b, 1.0f);
    EXPECT_EQ(m.fl.c, -1.0f);

    // The fixed call takes its angle in 65536ths of a degree. Its residue is far below one unit,
    // so the zeros are exact.
    render::MATRIX::setRotationFixed(90 * kOne, m);
    expectFixed(m, 0, kOne, -kOne, 0, 0, 0);

    render::MATRIX::setIdentity(m, false);
    // In fixed form -1e-6 is under half a unit and becomes 0, 1/3 becomes 21845, and 40000 is
    // clamped because the form ends just below 32768.
    render::MATRIX::set(m, 0.5, -1e-6, 1.0 / 3, 40000.0, 7, 8);
    expectFixed(m, 0x8000, 0, 21845, std::numeric_limits<int32_t>::max(), 7, 8);
    render::MATRIX::setA(m, 1.0 / 3);   // float(1/3) * 65536 rounded
    EXPECT_EQ(m.fx.a, 21845);
    // The getter reports the stored value, so 1/3 does not come back as it was put in.
    EXPECT_EQ(render::MATRIX::getA(m), 21845 / 65536.0);

    render::MATRIX f = floatMatrix(0.5f, -0.25f, 1e-5f, 2.0f);
    render::MATRIX::toFixed(f);
    expectFixed(f, 0x8000, -0x4000, 1, 0x20000, 0, 0);   // 0.65536 -> 1
    render::MATRIX::toFloat(f);
    // Going to fixed and back loses precision: 1e-5 was rounded to one unit and is now 1/65536.
    EXPECT_EQ(f.fl.c, 1.0f / 65536);
    EXPECT_TRUE(render::MATRIX::setIdentity(f, true));
    EXPECT_TRUE(render::MATRIX::isIdentity(f));
}

TEST(Matrix, ShapePredicates)
{
    struct Case { render::MATRIX m; bool translationOnly, positiveScale, rotatedOrSkewed; };
    // The margin is 16 units of 1/65536, inclusive: 16 passes and 17 fails, and for floats 1/4096
    // is exactly 16 units while 1/2048 is 32. The skew predicate has no such margin in fixed form,
    // where a single unit is enough. So the first matrix counts as translation only and as skewed
    // at once, and callers cannot treat the answers as exclusive.
    const Case cases[] = {
        { fixedMatrix(kOne + 16, -16, 16, kOne - 16, 99, 99), true, true, true },
        { fixedMatrix(kOne + 17, 0, 0, kOne), false, true, false },
        { fixedMatrix(0, kOne, -kOne, 0), false, false, false },   // a quarter turn is axis-aligned
        { fixedMatrix(kOne, 1, 0, kOne), true, true, true },
        { fixedMatrix(-kOne, 0, 0, kOne), false, false, false },
        { floatMatrix(1 + 1.0f / 4096, 0, 0, 1), true, true, false },
        { floatMatrix(1 + 1.0f / 2048, 0, 0, 1), false, true, false },
        { floatMatrix(1, 0.01f, 0, 1), false, false, true },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(render::MATRIX::isTranslationOnly(c.m), c.translationOnly) << c.m.fx.a;
        EXPECT_EQ(render::MATRIX::isPositiveScaleOnly(c.m), c.positiveScale) << c.m.fx.a;
        EXPECT_EQ(render::MATRIX::isRotatedOrSkewed(c.m), c.rotatedOrSkewed) << c.m.fx.a;
    }
}

TEST(Matrix, EqualityWithinTolerance)
{
    render::MATRIX m = fixedMatrix(kOne, 0, 0, kOne, 10, 10);
    // The terms differ by 5 at most, and so does the move, which this comparison includes. The
    // margin is inclusive, so 5 passes and 4 does not.
    render::MATRIX n = fixedMatrix(kOne + 5, -5, 0, kOne, 15, 10);
    EXPECT_TRUE(render::MATRIX::equalsFixed(m, n, 5));
    EXPECT_FALSE(render::MATRIX::equalsFixed(m, n, 4));

    render::MATRIX f = floatMatrix(1.0f + 5.0f / 65536, 0, 0, 1, 10, 10);
    // A copy is passed because the second operand gets converted; m itself is still needed in
    // fixed form.
    render::MATRIX fixedCopy = m;
    EXPECT_TRUE(render::MATRIX::equalsWithin(f, fixedCopy, 5));
    EXPECT_EQ(fixedCopy.type, render::MATRIX::kFloat);   // converted to the first operand's form
    render::MATRIX floatCopy = f;
    // In fixed form the difference is 5 units, over the margin of 4. The operand is converted even
    // when the answer is no.
    EXPECT_FALSE(render::MATRIX::equalsWithin(m, floatCopy, 4));
    EXPECT_EQ(floatCopy.type, render::MATRIX::kFixed);

    render::MATRIX far = fixedMatrix(kOne, 0, 0, kOne, 5000, 5000);   // translation is not compared
    render::MATRIX near = m;
    // With a margin of 0 the linear terms have to be equal. The last argument asks for float, and
    // the first operand is converted as well.
    EXPECT_TRUE(render::MATRIX::equalsLinearWithin(far, near, 0, true));
    EXPECT_EQ(far.type, render::MATRIX::kFloat);
}

TEST(Matrix, RectToRectAndTriangles)
{
    // Either form has to give the same mapping, so the values are read through getA and getD,
    // which work for both.
    for (bool floatPlayer : { false, true }) {
        render::MATRIX out;
        // SRECT lists xmin, xmax, ymin, ymax. Width 100 onto 50 and height 200 onto 100 both give
        // 0.5.
        render::MATRIX::rectToRect({ 0, 100, 0, 200 }, { 10, 60, 20, 120 }, out, floatPlayer);
        EXPECT_EQ(render::MATRIX::getA(out), 0.5);
        EXPECT_EQ(render::MATRIX::getD(out), 0.5);
        EXPECT_EQ(out.tx, 10);
        EXPECT_EQ(out.ty, 20);   // anchored at ymax: 120 - 200 / 2
        // The source is 1 wide and 0 high. Counting both as 1 avoids a division by zero and makes
        // the scales the target's own 30 and 40.
        render::MATRIX::rectToRect({ 5, 6, 0, 0 }, { 0, 30, 0, 40 }, out, floatPlayer);
        EXPECT_EQ(render::MATRIX::getA(out), 30.0);   // sizes below 2 count as 1
        EXPECT_EQ(render::MATRIX::getD(out), 40.0);
    }

    const render::FloatPoint p[3] = { { 1, 1 }, { 3, 1 }, { 1, 2 } };
    // Two units along x become 4 and one along y becomes 3, so the mapping scales by 2 and 3 and
    // moves by (8, 17): (1, 1) goes to (10, 20).
    const render::FloatPoint q[3] = { { 10, 20 }, { 14, 20 }, { 10, 23 } };
    render::MATRIX out;
    ASSERT_TRUE(render::MATRIX::mapTriangle(p, q, out));
    EXPECT_EQ(out.type, render::MATRIX::kFloat);
    for (int i = 0; i < 3; ++i) {
        render::FloatPoint mapped;
        render::MATRIX::transformPointF(out, p[i], mapped);
        EXPECT_FLOAT_EQ(mapped.x, q[i].x) << i;
        EXPECT_FLOAT_EQ(mapped.y, q[i].y) << i;
    }
    const render::FloatPoint line[3] = { { 0, 0 }, { 1, 1 }, { 2, 2 } };
    // Points in line span no triangle. The output still holds the mapping from above, so the
    // identity must have been written by the failed call.
    EXPECT_FALSE(render::MATRIX::mapTriangle(line, q, out));
    EXPECT_TRUE(render::MATRIX::isIdentity(out));
}

TEST(Matrix, DecomposeFindsScaleRotationAndSkew)
{
    render::MATRIX scaled;
    render::MATRIX::setScaleFixed(2 * kOne, 3 * kOne, scaled);
    render::MATRIX turn;
    render::MATRIX::setRotationFixed(45 * kOne, turn);
    render::MATRIX scaledTurn;
    // The scale comes first and the turn second. This order keeps the axes at right angles even
    // with unequal scales; the other way round, 2 and 3 after the turn would skew them.
    render::MATRIX::concat(scaled, turn, scaledTurn);
    struct Case { const char* what; render::MATRIX m; int32_t sx, sy, rotation; bool skewed; };
    // In the skewed cases the second axis is (1, 1), whose length of sqrt 2 is 92681 in 65536ths.
    // The move of 50 in the first case must not affect anything.
    const Case cases[] = {
        { "identity", fixedMatrix(kOne, 0, 0, kOne, 50, 50), kOne, kOne, 0, false },
        { "scale", scaled, 2 * kOne, 3 * kOne, 0, false },
        { "quarter turn", fixedMatrix(0, kOne, -kOne, 0), kOne, kOne, 90 * kOne, false },
        { "skew", fixedMatrix(kOne, 0, kOne, kOne), kOne, 92681, 0, true },
        { "float skew", floatMatrix(1, 0, 1, 1), kOne, 92681, 0, true },
    };
    // Both version numbers have to give the same answers for these matrices.
    for (int version : { 8, 9 }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            render::SPOINT scales;
            // Starting from -1 and from the opposite of the expected flag makes an output that is
            // never written fail the checks.
            int32_t rotation = -1;
            bool skewed = !c.skewed;
            render::MATRIX::decompose(c.m, scales, rotation, &skewed, version);
            EXPECT_EQ(scales, (render::SPOINT { c.sx, c.sy }));
            EXPECT_EQ(rotation, c.rotation);
            EXPECT_EQ(skewed, c.skewed) << version;
        }
        render::SPOINT scales;
        int32_t rotation;
        bool skewed = true;
        render::MATRIX::decompose(scaledTurn, scales, rotation, &skewed, version);
        EXPECT_FALSE(skewed);
        EXPECT_EQ(rotation, 45 * kOne);
        // The turned terms were rounded to 65536ths, yet the scales have to come back as exactly 2
        // and 3, with no unit of error left.
        EXPECT_EQ(scales, (render::SPOINT { 2 * kOne, 3 * kOne }));
    }
}

} // namespace
