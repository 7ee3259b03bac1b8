// Exact results of Matrix3DMath on small, hand-checkable matrices.
#include "render/raster/matrix3d/Matrix3DMath.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace M3 = render::Matrix3DMath;

namespace {

render::Matrix44 diag(float a, float b, float c, float d)
{
    // Filling with 0 clears the matrix, so only the four elements set below can be non-zero.
    render::Matrix44 m;
    M3::setDiagonal(m, 0.0f);
    m[0] = a;
    m[5] = b;
    m[10] = c;
    m[15] = d;
    return m;
}

bool sameBits(const render::Matrix44& a, const render::Matrix44& b)
{
    // Stricter than comparing floats: 0.0 and -0.0 differ here, so a result with a stray negative
    // zero does not pass for the identity.
    return std::memcmp(a.m, b.m, sizeof a.m) == 0;
}

} // namespace

TEST(Matrix3DMath, MultiplyAppliesTheFirstOperandFirstAndMayAlias)
{
    render::Matrix44 t, s;
    M3::makeTranslation(t, 1, 2, 3, M3::kSet);
    M3::makeScale(s, 2, 2, 2, M3::kSet);
    render::Matrix44 ts;
    // (1, 1, 1) moves to (2, 3, 4) and doubles to (4, 6, 8); scaling first would give (3, 4, 5).
    M3::multiply(ts, t, s);   // translate, then scale
    const float p[3] = { 1, 1, 1 };
    render::Float4 out;
    M3::transformPoint(ts, out, p);
    EXPECT_EQ(out.x, 4.0f);
    EXPECT_EQ(out.y, 6.0f);
    EXPECT_EQ(out.z, 8.0f);
    // The output is also the first operand, so multiply must not overwrite elements it still has
    // to read.
    M3::multiply(t, t, s);
    EXPECT_TRUE(sameBits(t, ts));

    // Appending a builder is the same as multiplying after.
    render::Matrix44 appended;
    M3::makeTranslation(appended, 1, 2, 3, M3::kSet);
    M3::makeScale(appended, 2, 2, 2, 0);
    EXPECT_TRUE(sameBits(appended, ts));
}

TEST(Matrix3DMath, InvertFailsOnAZeroRowAndExchangesRowsExactly)
{
    render::Matrix44 m = M3::identity();
    // Row 1 becomes (5, 0, 0, 0), five times row 0, which makes the determinant 0.
    m[1] = 5;
    m[5] = 0;
    m[9] = 0;
    m[13] = 0;   // row 1 is zero
    const render::Matrix44 before = m;
    EXPECT_EQ(M3::invert(m), 0);
    // A failed inversion must leave the caller's matrix as it was, although invert works in place.
    EXPECT_TRUE(sameBits(m, before));

    render::Matrix44 id = M3::identity();
    EXPECT_EQ(M3::invert(id), 1);
    EXPECT_TRUE(sameBits(id, M3::identity()));

    // A permutation with a translation: its inverse is exact.
    render::Matrix44 p;
    // The zero diagonal leaves no pivot in place, so rows have to be exchanged. The matrix maps
    // (x, y, z) to (z + 4, x - 8, y + 2), and small whole numbers keep every step free of
    // rounding.
    M3::setDiagonal(p, 0.0f);
    p[1] = 1;    // x -> y
    p[6] = 1;    // y -> z
    p[8] = 1;    // z -> x
    p[15] = 1;
    p[12] = 4;
    p[13] = -8;
    p[14] = 2;
    render::Matrix44 inv = p;
    ASSERT_EQ(M3::invert(inv), 1);
    render::Matrix44 back;
    M3::multiply(back, p, inv);
    EXPECT_TRUE(sameBits(back, M3::identity()));
}

TEST(Matrix3DMath, DeterminantsOfTheIdentityAndOfAZeroColumn)
{
    EXPECT_EQ(M3::determinant(M3::identity()), 1.0f);
    // The legacy determinant has the opposite sign, so the two cannot be swapped where the sign
    // matters.
    EXPECT_EQ(M3::legacyDeterminant(M3::identity()), -1.0f);
    render::Matrix44 z = diag(2, 0, 3, 1);
    EXPECT_EQ(M3::determinant(z), 0.0f);
    EXPECT_EQ(M3::legacyDeterminant(z), 0.0f);
    // The full expansion (a projective bottom row) and the legacy one agree
    // up to the sign.
    render::Matrix44 p = diag(2, 3, 4, 0);
    // Elements 11 and 14 couple z and w: that block gives 4 * 0 - 5 * 1 = -5, and 2 * 3 * -5 =
    // -30.
    p[11] = 1;
    p[14] = 5;
    EXPECT_EQ(M3::determinant(p), -30.0f);
    EXPECT_EQ(M3::legacyDeterminant(p), 30.0f);
}

TEST(Matrix3DMath, DecomposeScalesSnapsMirrorsAndFails)
{
    render::Float4 t, s;
    render::Matrix44 r;
    ASSERT_EQ(M3::decompose(diag(2, 3, 4, 1), t, r, s), 1);
    EXPECT_EQ(s.x, 2.0f);
    EXPECT_EQ(s.y, 3.0f);
    EXPECT_EQ(s.z, 4.0f);
    EXPECT_TRUE(sameBits(r, M3::identity()));

    // A scale this close to 1 is snapped to exactly 1, hence the exact comparison.
    ASSERT_EQ(M3::decompose(diag(1.0005f, 1, 1, 1), t, r, s), 1);
    EXPECT_EQ(s.x, 1.0f);
    EXPECT_EQ(s.y, 1.0f);
    EXPECT_EQ(s.z, 1.0f);

    // A rotation cannot hold a mirror, so the negative sign goes into the z scale and the z axis
    // of r is turned back.
    ASSERT_EQ(M3::decompose(diag(1, 1, -1, 1), t, r, s), 1);
    EXPECT_EQ(s.z, -1.0f);
    EXPECT_EQ(r[10], 1.0f);   // unmirrored

    render::Matrix44 flat = M3::identity();
    flat[0] = flat[5] = flat[10] = 0;
    flat[12] = 7;
    // The nines are markers: after a failure they must still be there, which shows that the
    // outputs were not written.
    render::Float4 t0 = { 9, 9, 9, 9 }, s0 = { 9, 9, 9, 9 };
    render::Matrix44 r0;
    M3::setDiagonal(r0, 9.0f);
    const render::Matrix44 r0Before = r0;
    EXPECT_EQ(M3::decompose(flat, t0, r0, s0), 0);
    EXPECT_EQ(t0.x, 9.0f);
    EXPECT_EQ(s0.x, 9.0f);
    EXPECT_TRUE(sameBits(r0, r0Before));
}

TEST(Matrix3DMath, EulerAnglesIncludingTheOutOfRangeBranch)
{
    render::Matrix44 rx;
    M3::axisRotation(rx, 0, 0.5f, M3::kSet);
    render::Float4 e;
    M3::toEulerAngles(rx, e);
    EXPECT_FLOAT_EQ(e.x, 0.5f);
    EXPECT_EQ(e.y, 0.0f);
    EXPECT_EQ(e.z, 0.0f);

    render::Matrix44 bad = M3::identity();
    // The next float above 1. No angle has a sine above 1, so e.y is NaN, while x is taken from
    // elements 4 and 5 and z is set to 0.
    bad[2] = 1.0000001f;
    bad[4] = 0.25f;
    bad[5] = 0.75f;
    M3::toEulerAngles(bad, e);
    EXPECT_TRUE(std::isnan(e.y));
    EXPECT_EQ(e.x, static_cast<float>(std::atan2(0.25, 0.75)));
    EXPECT_EQ(e.z, 0.0f);
}

TEST(Matrix3DMath, QuaternionsOfIdentityAndHalfTurn)
{
    render::Float4 q;
    M3::toQuaternion(q, M3::identity(), 1);
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_EQ(q.w, 1.0f);

    render::Matrix44 half;
    // At a half turn the diagonal sums to -1 and w vanishes, so x, y and z cannot be found by
    // dividing by w. The float angle is not exactly pi, hence the tolerances.
    M3::axisRotation(half, 0, 3.14159265f, M3::kSet);
    M3::toQuaternion(q, half, 1);
    EXPECT_NEAR(q.x, 1.0f, 1e-6);
    EXPECT_NEAR(q.y, 0.0f, 1e-6);
    EXPECT_NEAR(q.z, 0.0f, 1e-6);
    EXPECT_NEAR(q.w, 0.0f, 1e-6);

    render::Float4 axis;
    // Starts at -1 so that the 0 expected below must have been written by the call. A zero
    // rotation has no axis of its own; the one returned has x = 0 and w = 1.
    float angle = -1;
    M3::quaternionToAxisAngle({ 0, 0, 0, 1 }, axis, angle);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(axis.x, 0.0f);
    EXPECT_EQ(axis.w, 1.0f);
}

TEST(Matrix3DMath, SlerpNearAndOppositeQuaternions)
{
    // d = 0.995: the linear branch.
    const render::Float4 q1 = { 0, 0, 0, 1 };
    // Makes q2 a unit quaternion; s is about 0.1.
    const float s = std::sqrt(1.0f - 0.995f * 0.995f);
    const render::Float4 q2 = { s, 0, 0, 0.995f };
    render::Float4 out;
    M3::slerp(out, q1, q2, 0.25f);
    // The plain weighted sum, not renormalised: w is 0.75 + 0.995 * 0.25 = 0.99875.
    EXPECT_EQ(out.x, q1.x * 0.75f + q2.x * 0.25f);
    EXPECT_EQ(out.w, q1.w * 0.75f + q2.w * 0.25f);

    // -q1 interpolates as q1.
    const render::Float4 a = { 0.5f, 0.5f, 0.5f, 0.5f };
    // d is -1 here. With the second end negated both ends are a, so any t gives a; without that x
    // would be 0.7 * 0.5 - 0.3 * 0.5 = 0.2.
    M3::slerp(out, a, { -0.5f, -0.5f, -0.5f, -0.5f }, 0.3f);
    EXPECT_FLOAT_EQ(out.x, 0.5f);
    EXPECT_FLOAT_EQ(out.w, 0.5f);
}

TEST(Matrix3DMath, NormalizeVectorDividesTheFourthComponentToo)
{
    // The length comes from x, y and z alone. It is 0 here, so nothing is divided and w stays 5;
    // below it is 5, and w goes from 10 to 2.
    render::Float4 v = { 0, 0, 0, 5 };
    M3::normalizeVector(v);
    EXPECT_EQ(v.w, 5.0f);
    v = { 0, 3, 4, 10 };
    M3::normalizeVector(v);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_FLOAT_EQ(v.y, 0.6f);
    EXPECT_FLOAT_EQ(v.z, 0.8f);
    EXPECT_FLOAT_EQ(v.w, 2.0f);
}

TEST(Matrix3DMath, LookAtFailsLeavingTheMatrixAlone)
{
    render::Matrix44 m;
    M3::makeTranslation(m, 1, 2, 3, M3::kSet);
    const render::Matrix44 before = m;
    // The viewing position is the matrix's own translation, so this target leaves no direction to
    // look in.
    const float atSelf[3] = { 1, 2, 3 };
    const float hint[3] = { 0, -1, 0 };
    EXPECT_EQ(M3::lookAt(m, atSelf, hint, 0), 0);
    EXPECT_TRUE(sameBits(m, before));
    const float below[3] = { 1, 10, 3 };   // viewing direction parallel to the hint
    EXPECT_EQ(M3::lookAt(m, below, hint, 0), 0);
    EXPECT_TRUE(sameBits(m, before));

    // Facing a target on +z from the origin: column 2 points from the
    // target back to the position, the translation is kept.
    const float ahead[3] = { 1, 2, 13 };
    // (1, 2, 3) - (1, 2, 13) = (0, 0, -10), which normalises to -1 in element 10.
    ASSERT_EQ(M3::lookAt(m, ahead, hint, 0), 1);
    EXPECT_FLOAT_EQ(m[10], -1.0f);
    EXPECT_EQ(m[12], 1.0f);
    EXPECT_EQ(m[14], 3.0f);
}

TEST(Matrix3DMath, FromMATRIXAndProjectToIntegers)
{
    render::MATRIX fixed;
    fixed.type = render::MATRIX::kFixed;
    // In the fixed type the four factors are 16.16 numbers, so 0x10000 is 1 and 0x8000 is 0.5; tx
    // and ty are taken as whole units. The last argument of fromMATRIX becomes the z scale.
    fixed.fx = { 0x10000, 0, 0, 0x8000 };
    fixed.tx = 200;
    fixed.ty = -40;
    render::Matrix44 m;
    M3::fromMATRIX(m, fixed, 2.0f);
    EXPECT_EQ(m[0], 1.0f);
    EXPECT_EQ(m[5], 0.5f);
    EXPECT_EQ(m[10], 2.0f);
    EXPECT_EQ(m[12], 200.0f);
    EXPECT_EQ(m[13], -40.0f);
    EXPECT_EQ(m[15], 1.0f);

    render::MATRIX unknown = fixed;
    // An unrecognised type leaves the destination unchanged.
    unknown.type = 7;
    render::Matrix44 kept = M3::identity();
    M3::fromMATRIX(kept, unknown);
    EXPECT_TRUE(sameBits(kept, M3::identity()));

    // w' = 0: no division; ties round to even.
    render::Matrix44 p;
    M3::setDiagonal(p, 0.0f);
    p[0] = 0.5f;
    p[5] = 0.5f;
    const int32_t in[2] = { 5, 3 };
    int32_t out[2];
    M3::projectToIntegers(p, nullptr, in, out);
    EXPECT_EQ(out[0], 2);   // 2.5
    EXPECT_EQ(out[1], 2);   // 1.5

    // With a projection whose w is z: (x, y, 2) / 2.
    render::Matrix44 proj = M3::identity();
    // Now w' = z = 2, so 9 and -5 become 4.5 and -2.5, both ties that go to the even neighbour.
    proj[11] = 1;
    proj[15] = 0;
    const float pt[3] = { 9, -5, 2 };
    int32_t out3[3];
    M3::projectToIntegers(M3::identity(), &proj, pt, out3);
    EXPECT_EQ(out3[0], 4);    // 4.5 -> 4
    EXPECT_EQ(out3[1], -2);   // -2.5 -> -2
    EXPECT_EQ(out3[2], 1);
}

TEST(Matrix3DMath, TransformTriplesIsAffineAndInPlace)
{
    render::Matrix44 m;
    M3::makeScale(m, 2, 3, 4, M3::kSet);
    M3::makeTranslation(m, 0.5f, 0, -1, 0);
    m[3] = 99;   // the bottom row is ignored
    double v[6] = { 1, 1, 1, 0.1, 0.2, 0.3 };
    // The count is in triples, not doubles, and source and destination are the same array. The
    // first triple gives 2 + 0.5, 3 and 4 - 1.
    M3::transformTriples(m, v, v, 2);
    EXPECT_EQ(v[0], 2.5);
    EXPECT_EQ(v[1], 3.0);
    EXPECT_EQ(v[2], 3.0);
    // Exact only if the sums are done in double; going through float would change the last digits
    // of 0.1.
    EXPECT_EQ(v[3], 0.5 + 2.0 * 0.1);
    EXPECT_EQ(v[5], -1.0 + 4.0 * 0.3);
}

TEST(Matrix3DMath, CheckScaleAndScaleAxes)
{
    render::Matrix44 m = M3::identity();
    // A zero factor is refused and the matrix is left alone.
    EXPECT_EQ(M3::scaleAxes(m, 0.0f, 1, 1, 1), 0);
    EXPECT_TRUE(sameBits(m, M3::identity()));
    EXPECT_EQ(M3::checkScale(m, 2, 2, 2), 1);
    EXPECT_EQ(M3::checkScale(m, 0.5f, 1, 1), 1);
    render::Matrix44 tiny = diag(1e-6f, 1, 1, 1);
    // The factor 0.5 passes on the identity but not here, where the axis would shrink to 5e-7: the
    // check looks at the resulting scale, not at the factor.
    EXPECT_EQ(M3::checkScale(tiny, 0.5f, 1, 1), 0);
    EXPECT_EQ(M3::scaleAxes(m, 2, 3, 4, 1), 1);
    // Exactly 2, so neither the refused call nor the checks before it had changed m.
    EXPECT_EQ(m[0], 2.0f);
    EXPECT_EQ(m[5], 3.0f);
    EXPECT_EQ(m[10], 4.0f);
}

TEST(Matrix3DMath, InterpolateMovesTranslationLinearlyAndDropsScale)
{
    render::Matrix44 m;
    M3::makeScale(m, 3, 3, 3, M3::kSet);
    render::Matrix44 target;
    M3::axisRotation(target, 2, 1.0f, M3::kSet);
    M3::makeTranslation(target, 10, 20, 30, 0);
    // The result replaces the start matrix m. At 1 it is the target's rotation and translation;
    // had the scale of 3 survived, m[0] would be about 1.62 instead of 0.54.
    M3::interpolate(m, target, 1.0f);
    render::Matrix44 rz;
    M3::axisRotation(rz, 2, 1.0f, M3::kSet);
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(m[i], rz[i], 1e-6) << i;
    EXPECT_EQ(m[12], 10.0f);
    EXPECT_EQ(m[14], 30.0f);
    EXPECT_EQ(m[15], 1.0f);
}
