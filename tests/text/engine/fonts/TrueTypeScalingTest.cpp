// TrueType scale functions, the transformation set-up and its flags, the
// projection factor and the matrix helpers, on the cases that decide their
// rounding and forms.

#include "text/engine/fonts/truetype/TrueTypeScaling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace fontengine {
namespace {

constexpr int32_t kOne = 0x10000;

TEST(TrueTypeScaling, ScaleFunctionForms)
{
    // 2048 units at 12 px reduce to 384 / 1024: the shift form.
    ScaleFunction f = makeScaleFunction(12 * kOne, 2048);
    EXPECT_EQ(f.form, ScaleFunction::Form::Shift);
    EXPECT_EQ(f.numerator, 384);
    EXPECT_EQ(f.denominator, 1024);
    EXPECT_EQ(f.shift, 10);
    for (int32_t v : {0, 1, 2, -1, -2, 1000, -2048, 32767})
        EXPECT_EQ(scaleValue(f, v), (v * 384 + 512) >> 10) << v;
    EXPECT_EQ(scaleValue(f, 2048), 12 * 64);

    // 1000 units at 12 px: 384 / 500, the divide form, halves away from 0.
    ScaleFunction d = makeScaleFunction(12 * kOne, 1000);
    EXPECT_EQ(d.form, ScaleFunction::Form::Divide);
    EXPECT_EQ(d.numerator, 384);
    EXPECT_EQ(d.denominator, 500);
    EXPECT_EQ(scaleValue(d, 1), 1);
    EXPECT_EQ(scaleValue(d, -1), -1);
    EXPECT_EQ(scaleValue(d, 1000), 768);
    EXPECT_EQ(scaleValue(d, -1000), -768);

    // A large scale: the numerator passes 0x7FFF, the multiply form.
    ScaleFunction m = makeScaleFunction(1000 * kOne + 3, 1000);
    EXPECT_EQ(m.form, ScaleFunction::Form::Multiply);
    EXPECT_NEAR(scaleValue(m, 1000), 1000 * 64, 1);  // one pixel a unit

    // Arrays, 26.6 font units, and back.
    int32_t values[3] = {64, -64, 2048 * 64};
    scaleArray64(f, values, 3);
    EXPECT_EQ(values[0], 0);  // (64 x 384 + 32768) >> 16
    EXPECT_EQ(values[2], 12 * 64);
    int32_t pixels[2] = {12 * 64, -6 * 64};
    unscaleArray(f, pixels, 2);
    EXPECT_EQ(pixels[0], 2048 * 64);
    EXPECT_EQ(pixels[1], -1024 * 64);
}

Matrix3 matrix(int32_t m00, int32_t m01, int32_t m10, int32_t m11)
{
    Matrix3 m;
    m.m[0][0] = m00;
    m.m[0][1] = m01;
    m.m[1][0] = m10;
    m.m[1][1] = m11;
    m.m[2][2] = 1 << 30;
    return m;
}

TEST(TrueTypeScaling, CoordinatesScaleAsEachValueDoes)
{
    // Every 16-bit value through the coordinate pass equals scaleValue, in
    // each form and at the shift form's limits (numerators up to 2^15 - 1,
    // denominators up to 2^30), with and without the copy.
    ScaleFunction wide;
    wide.form = ScaleFunction::Form::Shift;
    wide.numerator = 0x7FFF;
    wide.denominator = 1 << 30;
    wide.shift = 30;
    ScaleFunction unit = wide;
    unit.numerator = 0x7FFF;
    unit.denominator = 1;
    unit.shift = 0;
    ScaleFunction forms[] = {makeScaleFunction(12 * kOne, 2048), makeScaleFunction(128 * kOne, 2048),
                             makeScaleFunction(2047 * kOne, 2048), makeScaleFunction(12 * kOne, 1000),
                             makeScaleFunction(1500 * kOne, 1000), wide, unit};
    std::vector<int32_t> values;
    for (int32_t v = -32768; v <= 32767; ++v)
        values.push_back(v);
    const uint32_t n = uint32_t(values.size());
    for (const ScaleFunction& f : forms) {
        std::vector<int32_t> to(n), copy(n, 7), alone(n);
        scaleCoordinates(f, values.data(), to.data(), copy.data(), n);
        scaleCoordinates(f, values.data(), alone.data(), nullptr, n);
        uint32_t wrong = 0;
        for (uint32_t i = 0; i < n; ++i)
            wrong += to[i] != scaleValue(f, values[i]) || copy[i] != to[i] || alone[i] != to[i];
        EXPECT_EQ(wrong, 0u) << int(f.form) << " " << f.numerator << "/" << f.denominator;
        // Short runs around both ends of the range, each value in every
        // place of a run, and nothing written past a run's end.
        for (uint32_t count = 1; count <= 9; ++count)
            for (uint32_t start : {0u, n - count, n / 2 - count / 2})
                for (uint32_t at = 0; at < count; ++at) {
                    std::vector<int32_t> run(values.begin() + start, values.begin() + start + count);
                    std::rotate(run.begin(), run.begin() + at, run.end());
                    std::vector<int32_t> out(count + 1, 7), outCopy(count + 1, 7);
                    scaleCoordinates(f, run.data(), out.data(), outCopy.data(), count);
                    for (uint32_t i = 0; i < count; ++i)
                        ASSERT_TRUE(out[i] == scaleValue(f, run[i]) && outCopy[i] == out[i])
                            << int(f.form) << " " << f.numerator << "/" << f.denominator << ": " << run[i];
                    EXPECT_TRUE(out[count] == 7 && outCopy[count] == 7) << count;
                }
    }
}

TEST(TrueTypeScaling, TransformationsAndTheirFlags)
{
    TrueTypeScales s;
    // A uniform positive scale at point size 72, resolution 1: no flags
    // beyond the y scale.
    uint32_t flags = setTransformation(s, false, matrix(12 * kOne, 0, 0, 12 * kOne), 2048, 72 * kOne, 1, 1);
    EXPECT_EQ(flags, 12u);
    EXPECT_TRUE(s.uniform);
    EXPECT_EQ(s.pixelsPerEm, 12);
    EXPECT_EQ(s.xRatio, kOne);
    EXPECT_EQ(s.yRatio, kOne);
    EXPECT_EQ(s.transformBits, 0u);
    EXPECT_EQ(s.matrix.m[2][2], kOne);

    // Point size 36 at resolution 2 is the same size.
    setTransformation(s, false, matrix(12 * kOne, 0, 0, 12 * kOne), 2048, 36 * kOne, 2, 2);
    EXPECT_EQ(s.xScale, 12 * kOne);

    // A quarter turn: not rotated for GETINFO (m00 is 0), but off-diagonal
    // for the loader, and not an axis-aligned positive scale.
    flags = setTransformation(s, false, matrix(0, 12 * kOne, -12 * kOne, 0), 2048, 72 * kOne, 1, 1);
    EXPECT_EQ(s.transformBits & 1, 0u);
    EXPECT_EQ(flags & 0xFF, 12u);
    EXPECT_TRUE(flags & transformflags::kOffDiagonal);
    EXPECT_TRUE(flags & transformflags::kNotAxisAlignedPositive);
    EXPECT_TRUE(flags & transformflags::kNotUniformPositive);

    // Stretched: x 24, y 12; the y ratio is 0.5 and CVT reads along y halve.
    flags = setTransformation(s, false, matrix(24 * kOne, 0, 0, 12 * kOne), 2048, 72 * kOne, 1, 1);
    EXPECT_FALSE(s.uniform);
    EXPECT_EQ(s.transformBits, 2u);
    EXPECT_EQ(s.pixelsPerEm, 24);
    EXPECT_EQ(s.xRatio, kOne);
    EXPECT_EQ(s.yRatio, kOne / 2);
    EXPECT_EQ(s.uniformScale.numerator, s.x.numerator);
    EXPECT_EQ(flags, 12u | transformflags::kNotUniformPositive);
    EXPECT_EQ(projectionFactor(0, 0x4000, s.xRatio, s.yRatio), kOne / 2);
    EXPECT_EQ(projectionFactor(0x4000, 0, s.xRatio, s.yRatio), kOne);

    // Rotated and mirrored; integer pixels per em round the scales.
    flags = setTransformation(s, true, matrix(10 * kOne + 0x4000, 3 * kOne, -3 * kOne, -(10 * kOne)), 1000,
                              72 * kOne, 1, 1);
    EXPECT_EQ(s.transformBits & 1, 1u);
    EXPECT_EQ(s.xScale, 10 * kOne);
    EXPECT_TRUE(flags & transformflags::kOffDiagonal);
    EXPECT_TRUE(flags & transformflags::kNotAxisAlignedPositive);
}

TEST(TrueTypeScaling, TransformPointsDividesTheMatrixByTheAxisScales)
{
    // The divided matrix maps the point (4.0, 2.0): entries equal to their
    // divisor, its negation or 0 divide exactly, the others round.
    constexpr int32_t kMin = INT32_MIN;
    struct Case {
        Matrix22 m;
        int32_t xDivisor, yDivisor;
        int32_t x, y;
    } cases[] = {
        {{3 * kOne, 0, 0, -3 * kOne}, 3 * kOne, 3 * kOne, 4 * kOne, -2 * kOne},
        {{-3 * kOne, 0, 0, 3 * kOne}, 3 * kOne, 3 * kOne, -4 * kOne, 2 * kOne},
        {{3 * kOne, 0, 0, 3 * kOne}, -3 * kOne, 3 * kOne, -4 * kOne, 2 * kOne},
        {{kMin, 0, 0, kMin}, kMin, kMin, 4 * kOne, 2 * kOne},
        // m01 = 1.5 / 3.0 = 0.5: y' = 0.5 x - y.
        {{3 * kOne, 3 * kOne / 2, 0, -3 * kOne}, 3 * kOne, 3 * kOne, 4 * kOne, 0},
        // 1.0 / 3.0 rounds to 21845 / 65536: x' = 4.0 x 21845 / 65536.
        {{kOne, 0, 0, kOne}, 3 * kOne, kOne, 87380, 2 * kOne},
    };
    for (const Case& c : cases) {
        int32_t xs[1] = {4 * kOne}, ys[1] = {2 * kOne};
        transformPoints(1, xs, ys, c.m, c.xDivisor, c.yDivisor, kOne, kOne);
        EXPECT_EQ(xs[0], c.x) << c.m.m00 << " / " << c.xDivisor;
        EXPECT_EQ(ys[0], c.y) << c.m.m11 << " / " << c.yDivisor;
    }
}

TEST(TrueTypeScaling, ProjectionFactorAndMatrixHelpers)
{
    // (0x2D41, 0x2D41) with ratios 1.0 and 0.5: sqrt(0.5 x 1 + 0.5 x 0.25).
    int32_t factor = projectionFactor(0x2D41, 0x2D41, kOne, kOne / 2);
    EXPECT_NEAR(factor / 65536.0, std::sqrt(0.5 + 0.5 * 0.25), 4.0 / 65536);
    EXPECT_NEAR(projectionFactor(0x2D41, 0x2D41, kOne, kOne), kOne, 8);

    int32_t xs[2] = {kOne, 2 * kOne}, ys[2] = {0, kOne};
    transformPoints(2, xs, ys, {0, kOne, -kOne, 0}, kOne, kOne, 2 * kOne, kOne);
    EXPECT_EQ(xs[0], 0);
    EXPECT_EQ(ys[0], kOne);
    EXPECT_EQ(xs[1], -2 * kOne);
    EXPECT_EQ(ys[1], 2 * kOne);
    transformPoints(2, xs, ys, {kOne, 0, 0, kOne}, 0, kOne, kOne, kOne);
    EXPECT_EQ(xs[1] | ys[1], 0);

    struct Case {
        Matrix22 m;
        int32_t orientation;
        bool positive, plusMinusIdentity, rotation;
    } cases[] = {
        {{2 * kOne, 0, 0, kOne}, 0, true, false, false},
        {{-kOne, 0, 0, -kOne}, 2, false, true, false},
        {{0, kOne, -kOne, 0}, 1, false, false, true},
        {{0, -kOne, kOne, 0}, 3, false, false, true},
        {{kOne, 0, 0, -kOne}, 4, false, true, false},
        {{kOne, 5, 0, kOne}, 4, false, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(orientation(c.m), c.orientation);
        EXPECT_EQ(isPositiveScale(c.m), c.positive);
        EXPECT_EQ(isPlusMinusIdentity(c.m), c.plusMinusIdentity);
        EXPECT_EQ(hasRotation(c.m), c.rotation);
    }
}

} // namespace
} // namespace fontengine
