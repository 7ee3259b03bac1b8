// The Stage's platform support over a view whose state the test sets: the
// full-screen size for each aspect setting, the rules of set displayState,
// and what a worker answers.

#include "player/display/stagesupport/StageSupport.h"

#include <gtest/gtest.h>

namespace coreplayer {
namespace {

// A view and player whose answers are plain fields; switching records the request.
struct SetView final : StageSupportView {
    // The defaults describe an idle view outside full screen whose caller is privileged and holds
    // both permissions, so a request made on an untouched SetView is granted and a test sets just
    // the fields that should change the outcome.
    bool fullScreen = false, interactive = false, changing = false, dialog = false;
    bool refused = false, permits = true, permitsInteractive = true, adminForbids = false, applicationSandbox = false,
         privileged = true;
    int32_t width = 1024, height = 768, aspect = 0, mode = 0;
    // Counts requests rather than changes of state, so a switch that leaves the flags as they were
    // still shows up.
    int switches = 0;

    bool isFullScreen() const override { return fullScreen; }
    bool isInteractiveFullScreen() const override { return interactive; }
    bool isChangingFullScreen() const override { return changing; }
    // Takes effect at once, with no changing phase; a test that needs a switch in progress sets
    // the changing field itself.
    void switchFullScreen(bool on, bool inter) override
    {
        ++switches;
        fullScreen = on;
        // Leaving full screen drops the interactive flag whatever was asked for, so the view is
        // never interactive without being full screen.
        interactive = on && inter;
    }
    bool settingsDialogVisible() const override { return dialog; }
    bool contentRefusesFullScreen() const override { return refused; }
    bool permitsFullScreen() const override { return permits; }
    bool permitsInteractiveFullScreen() const override { return permitsInteractive; }
    bool administratorForbidsFullScreen() const override { return adminForbids; }
    bool callerInApplicationSandbox() const override { return applicationSandbox; }
    bool callerPrivileged() const override { return privileged; }
    void devicePixelSize(int32_t& w, int32_t& h) const override
    {
        w = width;
        h = height;
    }
    int32_t aspectSetting() const override { return aspect; }
    // Differs from the "default" a worker answers, which shows whether an answer came from the
    // view; autoOrients() returning true serves the same end.
    std::string deviceOrientation() const override { return "rotatedLeft"; }
    void setOrientation(const std::string&) override { }
    void setAspectRatio(const std::string&) override { }
    bool autoOrients() const override { return true; }
    void setAutoOrients(bool) override { }
    std::vector<std::string> supportedOrientations() const override { return {"default", "upsideDown"}; }
    int32_t renderMode() const override { return mode; }
};

// The size is the device's pixels, ordered by the aspect setting and divided by the scale. For
// 1000 x 700 at 1.5 the quotients 666.67 and 466.67 become 667 and 467. Settings 3 and -1 give 0 x
// 0 even though the view has a size.
TEST(StageSupport, FullScreenSizeFollowsTheAspectSetting)
{
    const struct {
        int32_t width, height, aspect;
        float scale;
        int32_t fullWidth, fullHeight;
    } cases[] = {
        {1024, 768, 0, 2, 512, 384},
        {1024, 768, 1, 2, 384, 512},   // portrait: the smaller, the larger
        {1024, 768, 2, 2, 512, 384},   // landscape: the larger, the smaller
        {768, 1024, 2, 2, 512, 384},
        {1024, 768, 3, 2, 0, 0},
        {1024, 768, -1, 2, 0, 0},
        // Ties round to even: 1025 / 2 and 1027 / 2.
        {1025, 1027, 0, 2, 512, 514},
        {1000, 700, 0, 1.5f, 667, 467},
        {0, 0, 0, 2, 0, 0},   // no view
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " aspect " + std::to_string(c.aspect));
        SetView view;
        view.width = c.width;
        view.height = c.height;
        view.aspect = c.aspect;
        float scale = c.scale;
        DeviceStageSupport support(view, scale);
        EXPECT_EQ(support.fullScreenWidth(), c.fullWidth);
        EXPECT_EQ(support.fullScreenHeight(), c.fullHeight);
    }
}

// Each row breaks one condition of an otherwise granted request, or pairs it with the condition
// that lifts it. Plain full screen passes with either permission, while interactive full screen
// needs its own: clearing permitsInteractive refuses it although permits is still true.
TEST(StageSupport, SetDisplayStateChecksBeforeTheViewSwitches)
{
    using S = StageSupport;
    const struct {
        const char* name;
        // A plain function pointer, so the lambdas in the table can't capture; everything a case
        // changes has to go through the SetView it is handed.
        void (*prepare)(SetView&);
        S::DisplayState state;
        // Zero means the request is granted; any other value is the refusal code expected back.
        int32_t refusal;
    } cases[] = {
        {"full screen", [](SetView&) { }, S::DisplayState::FullScreen, 0},
        {"interactive", [](SetView&) { }, S::DisplayState::FullScreenInteractive, 0},
        {"not privileged", [](SetView& v) { v.privileged = false; }, S::DisplayState::FullScreen, kFullScreenNotAllowed},
        {"normal needs no privilege", [](SetView& v) { v.privileged = false; v.fullScreen = true; }, S::DisplayState::Normal, 0},
        {"settings dialog", [](SetView& v) { v.dialog = true; }, S::DisplayState::FullScreen, kSettingsDialogVisible},
        {"content refused", [](SetView& v) { v.refused = true; }, S::DisplayState::FullScreen, kFullScreenNotAllowed},
        {"changing the other way", [](SetView& v) { v.changing = true; }, S::DisplayState::FullScreen, kFullScreenNotAllowed},
        {"changing the same way", [](SetView& v) { v.changing = true; v.fullScreen = true; }, S::DisplayState::FullScreen, 0},
        {"interactive not permitted", [](SetView& v) { v.permitsInteractive = false; }, S::DisplayState::FullScreenInteractive,
         kFullScreenNotAllowed},
        {"either permission serves", [](SetView& v) { v.permits = false; }, S::DisplayState::FullScreen, 0},
        {"no permission", [](SetView& v) { v.permits = v.permitsInteractive = false; }, S::DisplayState::FullScreen, kFullScreenNotAllowed},
        {"administrator forbids", [](SetView& v) { v.adminForbids = true; }, S::DisplayState::FullScreen, kFullScreenNotAllowed},
        {"administrator and application", [](SetView& v) { v.adminForbids = v.applicationSandbox = true; }, S::DisplayState::FullScreen, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetView view;
        c.prepare(view);
        float scale = 1;
        DeviceStageSupport support(view, scale);
        // Read after prepare, because some cases begin in full screen.
        const bool before = view.fullScreen;
        EXPECT_EQ(support.setDisplayState(c.state), c.refusal);
        if (c.refusal) {
            // The count catches a switch made and then undone, which comparing the flag alone
            // would miss.
            EXPECT_EQ(view.switches, 0);
            EXPECT_EQ(view.fullScreen, before);
        } else {
            // The switch count is left open here, since one granted case starts out in the state
            // it asks for.
            EXPECT_EQ(support.displayState(), c.state);
        }
    }
}

// Looks at the pointer only for null and never reads through it, so the address of any object can
// stand for an open stage.
bool windowOpen(const void* stage) { return stage != nullptr; }

TEST(StageSupport, AWorkerHasNoOrientationNorFullScreen)
{
    SetView view;
    // With this mode the device support below reports wmodeGPU() as true, so the worker's false
    // can't be put down to the view.
    view.mode = 2;
    float scale = 2;
    // The null stage makes windowOpen return false, which is how this worker comes to have a
    // closed window.
    WorkerStageSupport closed(view, scale, &windowOpen, nullptr);
    EXPECT_FALSE(closed.supportsOrientationChange());
    EXPECT_EQ(closed.deviceOrientation(), "default");
    EXPECT_FALSE(closed.autoOrients());
    // Tests that there is no list at all, which is not the same as an empty list.
    EXPECT_FALSE(closed.supportedOrientations());
    EXPECT_FALSE(closed.allowsFullScreen());
    EXPECT_FALSE(closed.wmodeGPU());
    EXPECT_EQ(closed.stage3DCount(), 0) << "a worker's stage3Ds is empty";
    // The view itself would grant this request, so the refusal comes from the closed window alone.
    EXPECT_EQ(closed.setDisplayState(StageSupport::DisplayState::FullScreen), kWindowClosed);
    EXPECT_EQ(view.switches, 0);
    // With an open window the common rules apply.
    int stage = 0;
    WorkerStageSupport open(view, scale, &windowOpen, &stage);
    EXPECT_EQ(open.setDisplayState(StageSupport::DisplayState::FullScreen), 0);
    EXPECT_EQ(open.displayState(), StageSupport::DisplayState::FullScreen);

    // Shares the view the worker has just put into full screen; the answers checked below hold in
    // that state too.
    DeviceStageSupport device(view, scale);
    EXPECT_TRUE(device.supportsOrientationChange());
    EXPECT_EQ(device.deviceOrientation(), "rotatedLeft");
    EXPECT_TRUE(device.wmodeGPU());
    EXPECT_TRUE(device.allowsFullScreen());
    EXPECT_EQ(device.stage3DCount(), 1);
    EXPECT_EQ(device.supportedOrientations()->size(), 2u);
}

} // namespace
} // namespace coreplayer
