// The cached scale, rotation and skew of a node against its matrix, the size
// setters, the mask pairing, the focus-rectangle option and the legacy
// display properties by index.

#include "player/display/list/DisplayProperty.h"
#include "tests/player/display/DisplayTreeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace coreplayer;
using namespace coreplayer::test;

namespace {

// The fixed-point sine and arc tangent step in quarter degrees: angles read
// back within a quarter degree, scales within half a percent.
constexpr double kAngleTolerance = 0.25;
constexpr double kScaleTolerance = 0.005;

render::MATRIX floatMatrix(float a, float b, float c, float d)
{
    render::MATRIX m;
    m.fl = { a, b, c, d };
    m.type = render::MATRIX::kFloat;
    return m;
}

struct MatrixCase {
    const char* what;
    render::MATRIX m;
    double xScale, yScale, rotation;
};

TEST(NodeProperties, StoredMatrixUpdatesTheCachedValuesFromVersionNine)
{
    const MatrixCase cases[] = {
        // Single precision: 0.7f * 100 is exactly 70 (the double formula gives 69.9999988...).
        {"x scale only", floatMatrix(0.7f, 0, 0, 1), 70.0, 100.0, 0.0},
        {"y scale only", floatMatrix(1, 0, 0, 0.3f), 100.0, double(0.3f * 100.0f), 0.0},
        // Mirrored: no shortcut for a negative scale.
        {"mirrored x", floatMatrix(-1, 0, 0, 1), 100.0, -100.0, 180.0},
        {"mirrored y", floatMatrix(1, 0, 0, -1), 100.0, -100.0, 0.0},
        {"rotated 90", floatMatrix(0, 2, -0.5f, 0), 200.0, 50.0, 90.0},
    };
    TreeFixture t({}, 9);
    SCharacter* sprite = t.character(6);
    for (const MatrixCase& c : cases) {
        SObject* n = t.place(t.root(), sprite, 1);
        n->setMatrix(c.m);
        EXPECT_EQ(n->xScale, c.xScale) << c.what;
        EXPECT_NEAR(n->yScale, c.yScale, 1e-4) << c.what;
        EXPECT_NEAR(n->rotation, c.rotation, 1e-9) << c.what;
        EXPECT_TRUE(n->matrix().isFloat()) << c.what;
        DisplayList::removeObject(t.player, t.root(), 1);
    }
    // The exact cases exactly.
    SObject* n = t.place(t.root(), sprite, 2);
    n->setMatrix(floatMatrix(1, 0, 0, 0.7f));
    EXPECT_EQ(n->yScale, 70.0);
    EXPECT_EQ(n->xScale, 100.0);
}

TEST(NodeProperties, VersionEightMatrixLeavesTheCachedValues)
{
    TreeFixture t({}, 8);
    SObject* n = t.place(t.root(), t.character(6), 1);
    n->xScale = 150;
    n->rotation = 12;
    n->setMatrix(floatMatrix(0.5f, 0, 0, 3));
    EXPECT_EQ(n->xScale, 150);
    EXPECT_EQ(n->yScale, 100);
    EXPECT_EQ(n->rotation, 12);
    EXPECT_EQ(n->matrix().fl.d, 3.0f);
}

TEST(NodeProperties, RotationRebuildsTheMatrixFromTheScales)
{
    for (bool floatForm : {true, false}) {
        // Content of version 8 and above computes in float matrices.
        TreeFixture t({}, floatForm ? 8 : 7);
        SObject* n = t.place(t.root(), t.character(6), 1);
        n->xScale = 200;
        n->yScale = 50;
        n->setScaleRotationOrSize(SObject::kPropertyRotation, 90);
        const render::MATRIX& m = n->matrix();
        ASSERT_EQ(m.isFloat(), floatForm);
        if (floatForm) {
            EXPECT_EQ(m.fl.a, 0.0f);
            EXPECT_EQ(m.fl.b, 2.0f);
            EXPECT_EQ(m.fl.c, -0.5f);
            EXPECT_EQ(m.fl.d, 0.0f);
        } else {
            EXPECT_EQ(m.fx.a, 0);
            EXPECT_EQ(m.fx.b, 131072);
            EXPECT_EQ(m.fx.c, -32768);
            EXPECT_EQ(m.fx.d, 0);
        }
    }
}

TEST(NodeProperties, SkewSurvivesRotationAndScaleEdits)
{
    TreeFixture t({}, 10);
    t.player->displayTree().floatMatrices = true;
    SObject* n = t.place(t.root(), t.character(6), 1);
    // A 10-degree skew: the y axis leans 10 degrees further than the x axis.
    n->setMatrix(floatMatrix(1, 0, float(-std::sin(10 * M_PI / 180)), float(std::cos(10 * M_PI / 180))));
    const int32_t skew = n->yAxisAngle - n->xAxisAngle;
    EXPECT_NEAR(skew / 65536.0, 10.0, 0.01);
    n->setScaleRotationOrSize(SObject::kPropertyRotation, 30);
    n->setScaleRotationOrSize(SObject::kPropertyXScale, 250);
    n->recomputeScaleAndRotation();
    EXPECT_NEAR((n->yAxisAngle - n->xAxisAngle) / 65536.0, 10.0, kAngleTolerance);
    EXPECT_NEAR(n->rotation, 30.0, kAngleTolerance);
    EXPECT_NEAR(n->xScale, 250.0, 250.0 * kScaleTolerance);
}

// Random scales, rotations and skews set on one node and read back from the
// matrix they produced: equal within the 16.16 rounding of the matrix terms.
TEST(NodeProperties, ValuesSetReadBackFromTheMatrix)
{
    TreeFixture t({}, 10);
    t.player->displayTree().floatMatrices = true;
    SObject* n = t.place(t.root(), t.character(6), 1);
    std::mt19937 random(55);
    std::uniform_real_distribution<double> scale(10, 400), angle(-179, 179), skew(-40, 40);
    for (int i = 0; i < 500; ++i) {
        const double xs = scale(random), ys = scale(random), r = angle(random), k = skew(random);
        n->xAxisAngle = 0;
        n->yAxisAngle = int32_t(k * 65536);
        n->setScaleRotationOrSize(SObject::kPropertyXScale, xs);
        n->setScaleRotationOrSize(SObject::kPropertyYScale, ys);
        n->setScaleRotationOrSize(SObject::kPropertyRotation, r);
        const int32_t setSkew = n->yAxisAngle - n->xAxisAngle;
        n->recomputeScaleAndRotation();
        SCOPED_TRACE(testing::Message() << "x " << xs << " y " << ys << " rotation " << r << " skew " << k);
        EXPECT_NEAR(n->rotation, r, kAngleTolerance);
        EXPECT_NEAR(n->xScale, xs, xs * kScaleTolerance);
        // The y scale is measured along the skewed axis: its length is the y scale.
        EXPECT_NEAR(n->yScale, ys, ys * kScaleTolerance);
        // The skew is the difference of two read-back angles, taken modulo 360.
        const double skewError = std::remainder((n->yAxisAngle - n->xAxisAngle - setSkew) / 65536.0, 360.0);
        EXPECT_NEAR(skewError, 0.0, 2 * kAngleTolerance);
    }
}

TEST(NodeProperties, SizeSettersScaleToTheMeasuredBounds)
{
    TreeFixture t({}, 10);
    t.player->displayTree().floatMatrices = true;
    SCharacter* shape = t.character(0);
    shape->bounds = shape->edgeBounds = render::SRECT { 0, 1000, 0, 400 };   // 50 x 20 pixels
    SObject* n = t.place(t.root(), shape, 1);
    n->clearFlags(SObject::kChangeBits);

    n->setScaleRotationOrSize(SObject::kPropertyWidth, 100);
    EXPECT_NEAR(n->xScale, 200.0, 1e-9);
    EXPECT_NEAR(n->yScale, 100.0, 1e-9);
    EXPECT_NEAR(getDisplayProperty(n, 8), 100.0, 0.05);
    EXPECT_TRUE(n->flags() & SObject::kChanged);

    // The same width again: nothing changes, nothing is marked.
    n->clearFlags(SObject::kChangeBits);
    ASSERT_FALSE(n->flags() & SObject::kChanged);
    n->setScaleRotationOrSize(SObject::kPropertyWidth, getDisplayProperty(n, 8));
    EXPECT_FALSE(n->flags() & SObject::kChanged);

    n->setScaleRotationOrSize(SObject::kPropertyHeight, 10);
    EXPECT_NEAR(n->yScale, 50.0, 1e-9);
    EXPECT_NEAR(n->xScale, 200.0, 0.01);

    // A node that measures nothing gets the scale 0, not a division by zero.
    SObject* empty = t.place(t.root(), t.character(0), 2);
    empty->setScaleRotationOrSize(SObject::kPropertyWidth, 30);
    EXPECT_EQ(empty->xScale, 0.0);
}

TEST(NodeProperties, MaskPairsLinkBothWaysAndMoveOn)
{
    TreeFixture t({}, 10);
    SCharacter* sprite = t.character(6);
    SObject* mask = t.place(t.root(), sprite, 1);
    SObject* second = t.place(t.root(), sprite, 2);
    SObject* third = t.place(t.root(), sprite, 3);
    second->setClipDepth(7);

    EXPECT_EQ(mask->setMask(mask), 0);
    EXPECT_EQ(mask->aux().maskPartner, nullptr);

    EXPECT_EQ(second->setMask(mask), 1);
    EXPECT_EQ(second->aux().maskPartner, mask);
    EXPECT_EQ(mask->aux().maskPartner, second);
    EXPECT_TRUE(mask->flags() & SObject::kIsMask);
    EXPECT_FALSE(second->flags() & SObject::kIsMask);
    EXPECT_EQ(second->aux().clipDepth, 0);

    // The same mask for a third node: the second loses its partner.
    EXPECT_EQ(third->setMask(mask), 1);
    EXPECT_EQ(second->aux().maskPartner, nullptr);
    EXPECT_FALSE(second->flags() & SObject::kIsMask);
    EXPECT_EQ(mask->aux().maskPartner, third);
    EXPECT_EQ(third->aux().maskPartner, mask);

    // Unpairing from the masked side.
    EXPECT_EQ(third->setMask(nullptr), 1);
    EXPECT_EQ(mask->aux().maskPartner, nullptr);
    EXPECT_FALSE(mask->flags() & SObject::kIsMask);
}

TEST(NodeProperties, FocusRectOptionComparesBeforeCopying)
{
    TreeFixture t({}, 10);
    SObject* n = t.place(t.root(), t.character(6), 1);
    EXPECT_EQ(n->focusRectOption(), -1);
    n->setFocusRect(-1);
    EXPECT_FALSE(n->hasPrivateAux());
    n->setFocusRect(1);
    EXPECT_TRUE(n->hasPrivateAux());
    EXPECT_EQ(n->focusRectOption(), 1);
    n->setFocusRect(-1);
    EXPECT_EQ(n->aux().optionBits & 3, 3);
    EXPECT_EQ(n->focusRectOption(), -1);
    n->setFocusRect(0);
    EXPECT_EQ(n->focusRectOption(), 0);
}

TEST(NodeProperties, DisplayPropertiesByIndex)
{
    TreeFixture t({}, 10);
    SObject* n = t.place(t.root(), t.character(6), 1);
    n->matrix().tx = 210;
    n->matrix().ty = -40;
    n->xScale = 123.5;
    n->rotation = 270;
    EXPECT_EQ(getDisplayProperty(n, 0), 10.5);
    EXPECT_EQ(getDisplayProperty(n, 1), -2.0);
    // Without a running legacy context: the cached values.
    EXPECT_EQ(getDisplayProperty(n, 2), 123.5);
    EXPECT_EQ(getDisplayProperty(n, 10), -90.0);
    EXPECT_EQ(getDisplayProperty(n, 6), 100.0);
    n->setFlags(SObject::kVisible);
    EXPECT_EQ(getDisplayProperty(n, 7), 1.0);
    for (int32_t i : {22, 23, 24, 25})
        EXPECT_EQ(getDisplayProperty(n, i), 0.0) << i;
    for (int32_t i : {4, 11, 19, 26})
        EXPECT_EQ(getDisplayProperty(n, i), 1.0) << i;

    // While a legacy context runs: from the matrix.
    const LegacyActionContext old { 7, false }, current { 9, false };
    render::MATRIX::setIdentity(n->matrix(), false);
    EXPECT_EQ(getDisplayProperty(n, 2, &old), 100.0);
    EXPECT_EQ(getDisplayProperty(n, 2, &current), 100.0);
    n->matrix().fx.a = 0x7fffffff;
    EXPECT_EQ(getDisplayProperty(n, 2, &old), 32767.999267578125);
    render::MATRIX::setRotationFloat(90, n->matrix());
    EXPECT_NEAR(getDisplayProperty(n, 10, &current), 90.0, 1e-3);
}

} // namespace
