// The geometry of a requested rotation: the angle between the two
// orientations, its duration, the new bounds and transforms.

#include "shell/controller/CTViewRotationContext.h"

#include <gtest/gtest.h>

#include <cmath>

namespace shell {
namespace {

constexpr double kTolerance = 1e-9;

void expectTransform(const ViewTransform& actual, const ViewTransform& expected, const char* what)
{
    EXPECT_NEAR(actual.a, expected.a, kTolerance) << what;
    EXPECT_NEAR(actual.b, expected.b, kTolerance) << what;
    EXPECT_NEAR(actual.c, expected.c, kTolerance) << what;
    EXPECT_NEAR(actual.d, expected.d, kTolerance) << what;
    EXPECT_NEAR(actual.tx, expected.tx, kTolerance) << what;
    EXPECT_NEAR(actual.ty, expected.ty, kTolerance) << what;
}

// Status-bar frames of no size (systems from 7 pass them so): the bounds
// swap on a quarter turn and the transform is the bare rotation.
TEST(CTViewRotationContext, DeltasTimesBoundsAndTransforms)
{
    const ViewRectF bounds {0, 0, 320, 568};
    const ViewRectF noBar {0, 0, 0, 0};
    const struct {
        int32_t before, after;
        int32_t delta;
        double time;
        double width, height;
        ViewTransform transform;
    } cases[] = {
        { 1, 3, 90, 0.4, 568, 320, {0, 1, -1, 0, 0, 0} },
        { 3, 4, 180, 0.8, 320, 568, {-1, 0, 0, -1, 0, 0} },
        { 4, 3, -180, 0.8, 320, 568, {-1, 0, 0, -1, 0, 0} },
        { 1, 4, 270, 0.4, 568, 320, {0, -1, 1, 0, 0, 0} },
        { 3, 1, -90, 0.4, 568, 320, {0, -1, 1, 0, 0, 0} },
        { 4, 1, -270, 0.4, 568, 320, {0, 1, -1, 0, 0, 0} },
        { 2, 2, 0, 0, 320, 568, {1, 0, 0, 1, 0, 0} },
        { 0, 1, 0, 0, 320, 568, {1, 0, 0, 1, 0, 0} },
    };
    for (const auto& c : cases) {
        CTViewRotationContext context(bounds, ViewTransform::identity(), c.before, c.after, noBar, noBar);
        const std::string what = std::to_string(c.before) + " to " + std::to_string(c.after);
        EXPECT_EQ(context.beforeOrientation(), c.before);
        EXPECT_EQ(context.afterOrientation(), c.after);
        EXPECT_EQ(context.rotationDelta(), c.delta) << what;
        EXPECT_DOUBLE_EQ(context.rotationTime(), c.time) << what;
        EXPECT_EQ(context.newBounds(), (ViewRectF {0, 0, c.width, c.height})) << what;
        expectTransform(context.oldTransform(), ViewTransform::identity(), what.c_str());
        expectTransform(context.newTransform(), c.transform, what.c_str());
    }
}

// Whole status-bar frames (systems below 7): the bar's height moves between
// the sides, and the offsets keep the view under it.
TEST(CTViewRotationContext, StatusBarFramesMoveTheBoundsAndOffsets)
{
    const ViewRectF bounds {0, 20, 320, 548};
    const ViewRectF bar {0, 0, 320, 20};
    // Portrait to landscape right: the before frame stays (angle 0), the
    // after frame turns by 90 degrees into a 20-wide, 320-high strip.
    CTViewRotationContext turn(bounds, ViewTransform::identity(), 1, 3, bar, bar);
    EXPECT_EQ(turn.beforeStatusBarFrame(), bar);
    EXPECT_NEAR(turn.afterStatusBarFrame().width, 20, kTolerance);
    EXPECT_NEAR(turn.afterStatusBarFrame().height, 320, kTolerance);
    EXPECT_NEAR(turn.afterStatusBarFrame().x, -20, kTolerance);
    EXPECT_EQ(turn.newBounds().x, 0);
    EXPECT_EQ(turn.newBounds().y, 20);
    EXPECT_NEAR(turn.newBounds().width, 548 + 20, kTolerance);
    EXPECT_NEAR(turn.newBounds().height, 320 - 320, kTolerance);
    // Rotated by 90 degrees, then translated by (-10, 160) in the turned coordinates.
    const ViewTransform expected = ViewTransform::identity().rotated(M_PI / 2).translated(-10, 160);
    expectTransform(turn.newTransform(), expected, "1 to 3");
    EXPECT_NEAR(turn.newTransform().tx, -160, kTolerance);
    EXPECT_NEAR(turn.newTransform().ty, -10, kTolerance);

    // A half turn from a transform the view already had: it is kept as the
    // old one and the new one builds on it.
    const ViewTransform moved = ViewTransform::translation(0, -40);
    CTViewRotationContext half(bounds, moved, 1, 2, bar, bar);
    EXPECT_EQ(half.oldTransform(), moved);
    EXPECT_NEAR(half.afterStatusBarFrame().height, 20, kTolerance);
    expectTransform(half.newTransform(), moved.rotated(M_PI).translated(0, 20), "1 to 2");
    EXPECT_EQ(half.newBounds(), bounds);
}

} // namespace
} // namespace shell
