// The stage view's scroll of a rectangle into the visible area, animated on
// the run loop's manual clock.

#include "shell/controller/CTStageViewController.h"

#include <gtest/gtest.h>

#include <vector>

namespace shell {
namespace {

struct Stage {
    base::ManualClock clock {0};
    platform::RunLoop loop {clock};
    AnimatedView view {1136};
    CTStageViewController controller {loop, view};

    void finish() { loop.advance(clock, 2 * CTStageViewController::kScrollAnimationMillis); }
};

// The visible area is the top 600 points of a 1136-point stage (the rest
// under the keyboard).
const ViewRectF kVisible {0, 0, 640, 600};

TEST(CTStageViewController, ScrollRectIntoView)
{
    const struct {
        const char* name;
        double startOffset;   // the view's translation before the request
        ViewRectF rect;
        bool webViewScrolled;
        double ty;            // where the view ends
    } cases[] = {
        { "inside the visible area", 0, {10, 100, 200, 40}, false, 0 },
        { "inside, after an earlier scroll: back to 0", -300, {10, 100, 200, 40}, false, 0 },
        { "touching both edges", 0, {0, 0, 640, 600}, false, 0 },
        { "below: centred", 0, {10, 700, 200, 40}, false, -(700 - (600 - 40) / 2.0) },
        { "below a scrolled view: centred just the same", -100, {10, 700, 200, 40}, false, -420 },
        { "partly below: centred", 0, {10, 580, 200, 40}, false, -300 },
        { "above the visible area: not past the top", 0, {10, -50, 200, 40}, false, 0 },
        { "near the bottom: clamped", 0, {10, 1100, 200, 30}, false, -(1136 - 600) },
        { "a web view scrolled the stage: unchanged", -100, {10, 700, 200, 40}, true, -100 },
    };
    for (const auto& c : cases) {
        Stage s;
        s.view.setTransform(ViewTransform::translation(0, c.startOffset));
        s.controller.setStageWebViewScrolled(c.webViewScrolled);
        s.controller.scrollRectIntoView(c.rect, kVisible);
        s.finish();
        EXPECT_DOUBLE_EQ(s.view.transform().ty, c.ty) << c.name;
        EXPECT_DOUBLE_EQ(s.view.shownTransform().ty, c.ty) << c.name;
        EXPECT_DOUBLE_EQ(s.view.transform().tx, 0) << c.name;
        EXPECT_FALSE(s.controller.isTextFieldTransforming()) << c.name;
        EXPECT_EQ(s.controller.animationsStarted(), c.ty == c.startOffset ? 0u : 1u) << c.name;
    }
}

TEST(CTStageViewController, TheAnimationEasesInAndOutOverAQuarterSecond)
{
    Stage s;
    std::vector<double> shown;
    s.view.onShown([&](const ViewTransform& t) { shown.push_back(t.ty); });
    s.controller.scrollRectIntoView({0, 700, 100, 40}, kVisible);
    ASSERT_TRUE(s.controller.isTextFieldTransforming());
    // The transform a later request reads is the end one at once; the one shown moves.
    EXPECT_DOUBLE_EQ(s.view.transform().ty, -420);
    EXPECT_DOUBLE_EQ(s.view.shownTransform().ty, 0);
    s.loop.advance(s.clock, 125);
    ASSERT_FALSE(shown.empty());
    // Half way in time (112 ms of steps) is just short of half way in distance.
    EXPECT_GT(shown.back(), -210);
    EXPECT_LT(shown.back(), -150);
    EXPECT_TRUE(s.controller.isTextFieldTransforming());
    s.loop.advance(s.clock, 140);
    EXPECT_FALSE(s.controller.isTextFieldTransforming());
    EXPECT_DOUBLE_EQ(shown.back(), -420);
    // Every step moves on, slowly at both ends.
    for (size_t i = 1; i < shown.size(); ++i)
        EXPECT_LE(shown[i], shown[i - 1]) << i;
    EXPECT_GT(shown.front(), -20);
    EXPECT_EQ(s.loop.timerCount(), 0u);

    // The curve itself.
    EXPECT_EQ(CTStageViewController::easeInOut(0), 0);
    EXPECT_EQ(CTStageViewController::easeInOut(1), 1);
    EXPECT_NEAR(CTStageViewController::easeInOut(0.5), 0.5, 1e-9);
    EXPECT_NEAR(CTStageViewController::easeInOut(0.25) + CTStageViewController::easeInOut(0.75), 1, 1e-9);
    EXPECT_LT(CTStageViewController::easeInOut(0.1), 0.1);
}

TEST(CTStageViewController, ASecondRequestDuringAnAnimationEndsThere)
{
    Stage s;
    AnimatedView video {1136};
    s.controller.setVideoView(&video);
    s.controller.scrollRectIntoView({0, 700, 100, 40}, kVisible);
    s.loop.advance(s.clock, 100);
    ASSERT_TRUE(s.controller.isTextFieldTransforming());
    // The second request reads the first's end transform (-420) and asks
    // for the rectangle 800 points down.
    s.controller.scrollRectIntoView({0, 800, 100, 40}, kVisible);
    EXPECT_EQ(s.controller.animationsStarted(), 1u);
    EXPECT_DOUBLE_EQ(s.controller.pendingTransform().ty, -520);
    s.loop.advance(s.clock, 160);
    // The first animation ended and the pending request started the second.
    EXPECT_EQ(s.controller.animationsStarted(), 2u);
    s.finish();
    EXPECT_FALSE(s.controller.isTextFieldTransforming());
    EXPECT_DOUBLE_EQ(s.view.shownTransform().ty, -520);
    // The video view moved with the stage, in the same animations.
    EXPECT_DOUBLE_EQ(video.transform().ty, -520);
    EXPECT_DOUBLE_EQ(video.shownTransform().ty, -520);

    // A request for where the view already is starts nothing.
    s.controller.scrollRectIntoView({0, 800, 100, 40}, kVisible);
    EXPECT_EQ(s.controller.animationsStarted(), 2u);
    EXPECT_FALSE(s.controller.isTextFieldTransforming());
}

} // namespace
} // namespace shell
