// Gesture recognition over two-finger and one-finger tracks: what each
// transform update dispatches (type, phase, values, order), the pan that
// stays a pan, unwrapped rotation steps, and the swipe thresholds.

#include "shell/view/Gestures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace shell {
namespace {

constexpr float kHeight = 568;

// Two fingers that began at a0 and b0.
struct TwoFingers {
    FingerTrack a, b;
    TwoFingers(ViewPoint a0, ViewPoint b0)
    {
        a.initial = a.current = a0;
        b.initial = b.current = b0;
    }
    std::vector<TransformGestureStep> moveTo(CTGestureState& state, ViewPoint a1, ViewPoint b1)
    {
        a.current = a1;
        b.current = b1;
        return updateTransformGesture(state, a, b, kHeight);
    }
};

std::string summary(const std::vector<TransformGestureStep>& steps)
{
    std::string text;
    for (const TransformGestureStep& s : steps)
        text += std::string(text.empty() ? "" : " ") + s.type + "/" + std::to_string(s.phase);
    return text;
}

TEST(Gestures, FingersMovingApartZoomFromBeginToEnd)
{
    CTGestureState state;
    TwoFingers f({100, 300}, {200, 300});
    state.begin();
    auto steps = f.moveTo(state, {79, 300}, {221, 300});   // distance 100 -> 142
    ASSERT_EQ(summary(steps), "gestureZoom/2") << "zoom is recognised alone, before the pan test";
    EXPECT_FLOAT_EQ(steps[0].scaleX, 1.42f);
    EXPECT_FLOAT_EQ(steps[0].scaleY, 1.42f);
    steps = f.moveTo(state, {70, 300}, {230, 300});        // 160
    ASSERT_EQ(summary(steps), "gestureZoom/1");
    EXPECT_NEAR(steps[0].scaleX, 1.6f - 1.42f + 1, 1e-5);
    // The same positions again: a step of exactly 1 dispatches nothing.
    EXPECT_EQ(summary(f.moveTo(state, {70, 300}, {230, 300})), "");
    state.end();
    steps = f.moveTo(state, {70, 300}, {230, 300});
    ASSERT_EQ(summary(steps), "gestureZoom/4");
    EXPECT_EQ(steps[0].scaleX, 1.0f);
    EXPECT_EQ(state.currentGesture(), CTGestureState::kZoom);
}

// A twist about the fingers' midpoint, radius 50.
TEST(Gestures, ATwistRotatesAndAZoomLaterJoinsIt)
{
    CTGestureState state;
    TwoFingers f({100, 300}, {200, 300});
    state.begin();
    auto at = [](double degrees, float radius) {
        // Turned clockwise on screen from the horizontal line.
        double r = radiansForDegrees(degrees);
        return std::pair<ViewPoint, ViewPoint> {
            {float(150 - radius * std::cos(r)), float(300 - radius * std::sin(r))},
            {float(150 + radius * std::cos(r)), float(300 + radius * std::sin(r))},
        };
    };
    auto [a1, b1] = at(10, 50);
    auto steps = f.moveTo(state, a1, b1);
    ASSERT_EQ(summary(steps), "gestureRotate/2");
    EXPECT_NEAR(std::fabs(steps[0].rotation), 10, 1e-3);
    EXPECT_EQ(steps[0].scaleX, 1.0f) << "no zoom in this update";
    float firstStep = steps[0].rotation;

    // Now also pinching out by more than 16: zoom joins, dispatched first,
    // and the rotate record carries the zoom's scale.
    auto [a2, b2] = at(20, 60);
    steps = f.moveTo(state, a2, b2);
    ASSERT_EQ(summary(steps), "gestureZoom/2 gestureRotate/1");
    EXPECT_NEAR(steps[0].scaleX, 1.2f, 1e-4);
    EXPECT_NEAR(steps[1].rotation, firstStep, 1e-3) << "a step, not the total";
    EXPECT_NEAR(steps[1].scaleX, 1.2f, 1e-4);
    EXPECT_EQ(state.currentGesture(), CTGestureState::kZoom | CTGestureState::kRotate);

    state.end();
    steps = f.moveTo(state, a2, b2);
    ASSERT_EQ(summary(steps), "gestureZoom/4 gestureRotate/4");
    EXPECT_EQ(steps[1].rotation, 0.0f);
}

TEST(Gestures, ASlidePansAndStaysAPan)
{
    CTGestureState state;
    TwoFingers f({100, 300}, {200, 300});
    state.begin();
    EXPECT_EQ(summary(f.moveTo(state, {110, 300}, {210, 300})), "") << "10 points: nothing yet";
    auto steps = f.moveTo(state, {125, 290}, {225, 290});
    ASSERT_EQ(summary(steps), "gesturePan/2");
    EXPECT_FLOAT_EQ(steps[0].offsetX, 15);
    EXPECT_FLOAT_EQ(steps[0].offsetY, -10);
    // A pinch and a twist later change nothing but the pan.
    steps = f.moveTo(state, {90, 250}, {260, 330});
    ASSERT_EQ(summary(steps), "gesturePan/1");
    EXPECT_EQ(state.currentGesture(), CTGestureState::kPan);
    state.end();
    steps = f.moveTo(state, {90, 250}, {260, 330});
    ASSERT_EQ(summary(steps), "gesturePan/4") << "the end carries the last step, here none";
    EXPECT_EQ(steps[0].offsetX, 0.0f);
}

// Per axis the finger that went further in the first finger's direction.
TEST(Gestures, TranslationTakesTheFurtherFinger)
{
    FingerTrack a {{100, 100}, {90, 130}};
    FingerTrack b {{200, 100}, {150, 110}};
    CTTransform t(a, b, kHeight);
    EXPECT_FLOAT_EQ(t.translation().x, -50);
    EXPECT_FLOAT_EQ(t.translation().y, 30);
    EXPECT_FLOAT_EQ(t.absoluteTranslation(), std::sqrt(50.0f * 50 + 30 * 30));
    CTTransform identity;
    EXPECT_EQ(identity.scale(), 1.0f);
    EXPECT_EQ(identity.rotation(), 0.0f);
    // Fingers that began at one point: scale 1, no division by zero.
    CTTransform together({{100, 100}, {90, 100}}, {{100, 100}, {120, 100}}, kHeight);
    EXPECT_EQ(together.scale(), 1.0f);
    EXPECT_FLOAT_EQ(together.zoomDistance(), 30);
}

// Angles run from the upward vertical towards the right and are not
// wrapped: the line turning through straight down steps by nearly 360.
TEST(Gestures, RotationStepsAreNotWrapped)
{
    EXPECT_FLOAT_EQ(angleOfLine({100, 300}, {200, 300}, kHeight), -90);
    EXPECT_FLOAT_EQ(angleOfLine({150, 200}, {150, 400}, kHeight), 0);   // the first finger above
    CTGestureState state;
    TwoFingers f({149, 400}, {151, 200});
    state.begin();
    EXPECT_EQ(summary(f.moveTo(state, {149, 400}, {151, 200})), "");
    auto steps = f.moveTo(state, {151, 400}, {149, 200});
    ASSERT_EQ(summary(steps), "gestureRotate/2");
    EXPECT_GT(std::fabs(steps[0].rotation), 357);
    EXPECT_LT(std::fabs(steps[0].rotation), 360);
}

TEST(Gestures, SwipeThresholds)
{
    struct Case {
        ViewPoint drag;
        bool swipe;
        float x, y;
    } cases[] = {
        {{-70, 10}, true, -1, 0}, {{70, -10}, true, 1, 0}, {{10, 70}, true, 0, 1}, {{-5, -64}, true, 0, -1},
        {{64, 32}, true, 1, 0}, {{50, 50}, false, 0, 0}, {{63, 0}, false, 0, 0}, {{70, 33}, false, 0, 0},
        {{70, 70}, false, 0, 0}, {{0, 0}, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.drag.x) + "," + std::to_string(c.drag.y));
        std::optional<ViewPoint> offset = swipeOffset({{200, 300}, {200 + c.drag.x, 300 + c.drag.y}});
        ASSERT_EQ(offset.has_value(), c.swipe);
        if (offset) {
            EXPECT_EQ(offset->x, c.x);
            EXPECT_EQ(offset->y, c.y);
        }
    }
}

TEST(Gestures, TransformGestureNames)
{
    const std::pair<int, const char*> rows[] = {
        {0, "CTTransformGestureNull"}, {1, "CTTransformGestureZoom"}, {2, "CTTransformGestureRotate"},
        {4, "CTTransformGesturePan"}, {3, "CTTransformGesture<?>"}, {5, "CTTransformGesture<?>"},
        {8, "CTTransformGesture<?>"},
    };
    for (auto [gesture, name] : rows)
        EXPECT_STREQ(stringForTransformGesture(gesture), name) << gesture;
}

} // namespace
} // namespace shell
