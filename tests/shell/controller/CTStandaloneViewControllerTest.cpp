// The standalone view controller over a stage that records what it is
// told: device turns the rules allow or refuse, the events and their
// content-version rules, requested rotations and full screen during a
// rotation.

#include "shell/controller/CTStandaloneViewController.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace shell {
namespace {

struct RecordingStage final : StandaloneStage {
    int32_t version = 33;
    bool preventChanging = false;
    std::vector<std::string> log;
    std::function<void()> duringChange;   // run inside "orientationChange"

    int32_t contentVersion() override { return version; }
    bool orientationChanging(int32_t before, int32_t after) override
    {
        log.push_back("orientationChanging " + std::to_string(before) + " " + std::to_string(after));
        return preventChanging;
    }
    void orientationChanged(int32_t before, int32_t after) override
    {
        log.push_back("orientationChange " + std::to_string(before) + " " + std::to_string(after));
        if (duringChange)
            duringChange();
    }
    void layout(double width, double height, bool first) override
    {
        log.push_back("layout " + std::to_string(int(width)) + "x" + std::to_string(int(height)) + (first ? " first" : ""));
    }
    void updateOrientation(int32_t orientation) override { log.push_back("stage view " + std::to_string(orientation)); }
    void fullScreenChanged(bool on) override { log.push_back(std::string("fullScreen ") + (on ? "on" : "off")); }
};

using Lines = std::vector<std::string>;

const ViewRectF kPortrait {0, 0, 320, 568};

TEST(CTStandaloneViewController, DeviceTurnsAfterTheStageIsShown)
{
    const struct {
        const char* name;
        int32_t version;
        int32_t aspect;
        bool autoOrients;
        bool prevent;
        int32_t turn;
        Lines log;
        int32_t orientation;
    } cases[] = {
        { "content 33 turns right", 33, kAspectAny, true, false, 3,
          {"stage view 3", "layout 568x320", "stage view 3", "orientationChange 1 3"}, 3 },
        { "content 23 asks first", 23, kAspectAny, true, false, 3,
          {"orientationChanging 1 3", "stage view 3", "layout 568x320", "stage view 3", "orientationChange 1 3"}, 3 },
        { "content 23 prevented", 23, kAspectAny, true, true, 3, {"orientationChanging 1 3"}, 1 },
        { "content 24: neither asks nor is prevented", 24, kAspectAny, true, true, 4,
          {"stage view 4", "layout 568x320", "stage view 4", "orientationChange 1 4"}, 4 },
        { "upside down keeps the bounds", 33, kAspectAny, true, false, 2,
          {"stage view 2", "layout 320x568", "stage view 2", "orientationChange 1 2"}, 2 },
        { "no auto-orientation: no turn", 33, kAspectAny, false, false, 3, {}, 1 },
        { "a portrait application does not turn to landscape", 33, kAspectPortrait, true, false, 3, {}, 1 },
        { "face up is no interface orientation", 33, kAspectAny, true, false, 5, {}, 1 },
        { "the same orientation", 33, kAspectAny, true, false, 1, {}, 1 },
    };
    for (const auto& c : cases) {
        RecordingStage stage;
        stage.version = c.version;
        stage.preventChanging = c.prevent;
        CTStandaloneViewController controller(stage, StandaloneDevice {}, kPortrait, 1, false);
        controller.setAspectRatio(c.aspect);
        controller.setAutoOrients(c.autoOrients);
        controller.stageViewDidLoad();
        EXPECT_EQ(stage.log, (Lines {"layout 320x568 first"})) << c.name;
        stage.log.clear();
        controller.deviceDidRotate(c.turn);
        EXPECT_EQ(stage.log, c.log) << c.name;
        EXPECT_EQ(controller.orientation(), c.orientation) << c.name;
        EXPECT_EQ(CTStandaloneViewController::deviceOrientation(), c.turn) << c.name;
        EXPECT_FALSE(controller.isReorienting()) << c.name;
    }
}

TEST(CTStandaloneViewController, RequestedRotations)
{
    RecordingStage stage;
    CTStandaloneViewController controller(stage, StandaloneDevice {}, kPortrait, 1, false);
    // Before the stage is shown a request is only recorded; showing the stage applies it.
    controller.setOrientation(3);
    EXPECT_EQ(controller.orientation(), 1);
    EXPECT_EQ(controller.pendingOrientation(), 3);
    EXPECT_TRUE(stage.log.empty());
    controller.stageViewDidLoad();
    EXPECT_EQ(stage.log, (Lines {"layout 320x568 first", "layout 568x320", "stage view 3", "orientationChange 1 3"}));
    EXPECT_EQ(controller.orientation(), 3);
    ASSERT_TRUE(controller.lastRotation());
    EXPECT_EQ(controller.lastRotation()->rotationDelta(), 90);
    EXPECT_DOUBLE_EQ(controller.lastRotation()->rotationTime(), kStatusBarOrientationAnimationSeconds);
    EXPECT_EQ(controller.bounds(), (ViewRectF {0, 0, 568, 320}));
    // The view's transform is the context's, rotated by 90 degrees.
    EXPECT_NEAR(controller.transform().b, 1, 1e-12);

    // 3 to 4: a half turn of twice the time; the bounds stay landscape.
    stage.log.clear();
    controller.setOrientation(4);
    EXPECT_EQ(controller.lastRotation()->rotationDelta(), 180);
    EXPECT_DOUBLE_EQ(controller.lastRotation()->rotationTime(), 2 * kStatusBarOrientationAnimationSeconds);
    EXPECT_EQ(stage.log, (Lines {"layout 568x320", "stage view 4", "orientationChange 3 4"}));

    // The current orientation and 0 change only the pending one.
    stage.log.clear();
    controller.setOrientation(4);
    controller.setOrientation(0);
    EXPECT_TRUE(stage.log.empty());
    EXPECT_EQ(controller.orientation(), 4);
    EXPECT_EQ(controller.pendingOrientation(), 0);
}

TEST(CTStandaloneViewController, FullScreenDuringARotationIsAppliedWhenItEnds)
{
    RecordingStage stage;
    CTStandaloneViewController controller(stage, StandaloneDevice {}, kPortrait, 1, false);
    controller.setAutoOrients(true);
    controller.stageViewDidLoad();
    stage.log.clear();
    // The platform's steps one at a time: a request between them waits.
    controller.willRotateToInterfaceOrientation(3);
    EXPECT_TRUE(controller.isReorienting());
    controller.setFullScreen(true);
    EXPECT_FALSE(controller.isFullScreen());
    // A request during a rotation also changes only the pending orientation.
    controller.setOrientation(2);
    EXPECT_EQ(controller.pendingOrientation(), 2);
    controller.setOrientation(3);
    EXPECT_TRUE(stage.log.empty());
    controller.didRotateFromInterfaceOrientation(1);
    EXPECT_EQ(stage.log, (Lines {"layout 320x568", "stage view 3", "orientationChange 1 3", "fullScreen on"}));
    EXPECT_TRUE(controller.isFullScreen());

    // Not during a rotation: at once; the same state again: nothing.
    stage.log.clear();
    controller.setFullScreen(true);
    controller.setFullScreen(false);
    EXPECT_EQ(stage.log, (Lines {"fullScreen off"}));

    // The view's own switch while turning waits too; it is told nothing at once.
    controller.willRotateToInterfaceOrientation(1);
    EXPECT_FALSE(controller.takeFullScreen(true));
    stage.log.clear();
    controller.didRotateFromInterfaceOrientation(3);
    EXPECT_EQ(stage.log.back(), "fullScreen on");
    EXPECT_TRUE(controller.takeFullScreen(false));
    EXPECT_FALSE(controller.isFullScreen());
}

// Before the stage is shown the descriptor's default orientation decides;
// the launch image turns with the device from content 25 on.
TEST(CTStandaloneViewController, TurnsBeforeTheStageIsShown)
{
    const struct {
        const char* name;
        bool pad;
        bool declared;
        bool autoOrients;
        int32_t aspect;
        int32_t turn;
        bool accepted;
    } cases[] = {
        { "no default orientation, no auto-orientation", false, false, false, kAspectAny, 3, false },
        { "no default orientation, auto-orienting", false, false, true, kAspectAny, 3, true },
        { "declared, phone, landscape application to 3", false, true, false, kAspectLandscape, 3, true },
        { "declared, phone, landscape application to 4", false, true, false, kAspectLandscape, 4, false },
        { "declared, phone, portrait application to 3", false, true, false, kAspectPortrait, 3, false },
        { "declared, phone, portrait application to 1", false, true, false, kAspectPortrait, 1, true },
        { "declared, phone, landscape application to 1", false, true, false, kAspectLandscape, 1, false },
        { "declared, phone, auto-orienting landscape application to 4", false, true, true, kAspectLandscape, 4, true },
        { "declared, pad, landscape application to 4", true, true, false, kAspectLandscape, 4, true },
        { "declared, pad, landscape application to 2", true, true, false, kAspectLandscape, 2, false },
        { "declared, pad, portrait application to 2", true, true, false, kAspectPortrait, 2, true },
    };
    for (const auto& c : cases) {
        RecordingStage stage;
        CTStandaloneViewController controller(stage, StandaloneDevice {c.pad, 9}, kPortrait, 1, c.declared);
        controller.setAspectRatio(c.aspect);
        controller.setAutoOrients(c.autoOrients);
        EXPECT_EQ(controller.shouldAutorotateToInterfaceOrientation(c.turn), c.accepted) << c.name;
        // An accepted turn is told to the stage view; nothing else happens.
        EXPECT_EQ(stage.log, c.accepted ? Lines {"stage view " + std::to_string(c.turn)} : Lines {}) << c.name;
    }

    // Content 25 on a phone: the launch image turns by the phone's code, and
    // "orientationChanging" is dispatched (its answer is not used).
    RecordingStage stage;
    CTStandaloneViewController controller(stage, StandaloneDevice {false, 9}, kPortrait, 1, false);
    controller.setAutoOrients(true);
    controller.deviceDidRotate(3);
    EXPECT_EQ(controller.launchImageRotation(), 2);
    EXPECT_EQ(stage.log, (Lines {"stage view 3", "orientationChanging 1 3"}));
    controller.deviceDidRotate(4);
    EXPECT_EQ(controller.launchImageRotation(), 1);
    // Shown now, in the orientation it turned to.
    stage.log.clear();
    controller.stageViewDidLoad();
    EXPECT_EQ(stage.log, (Lines {"layout 568x320 first"}));
    EXPECT_EQ(controller.orientation(), 4);
}

} // namespace
} // namespace shell
