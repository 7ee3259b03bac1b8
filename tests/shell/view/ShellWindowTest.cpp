// The shell's window under SDL's dummy video driver: a touchscreen's finger
// events come out of the pump in their order, for the stage view's touch
// source, which makes them fingers (two lifted at once: a two-finger tap);
// the mouse events SDL makes from touches do not; a lost focus cancels the
// button and resigns.

#include "shell/view/SdlTouchSource.h"
#include "shell/view/ShellWindow.h"
#include "tests/shell/view/StageTrace.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace shell {
namespace {

void push(uint32_t type, SDL_FingerID id, float x, float y)
{
    SDL_Event e {};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

TEST(ShellWindow, TouchscreenFingersAreHandedOnInOrder)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string error;
    std::unique_ptr<ShellWindow> window = ShellWindow::open("qrishell-test", 640, 960, error);
    ASSERT_TRUE(window) << error;
    (void)window->pump();   // what opening the window queued

    push(SDL_FINGERDOWN, 5, 0.25f, 0.5f);
    push(SDL_FINGERDOWN, 9, 0.75f, 0.5f);
    SDL_Event fromTouch {};
    fromTouch.type = SDL_MOUSEBUTTONDOWN;
    fromTouch.button.button = SDL_BUTTON_LEFT;
    fromTouch.button.which = SDL_TOUCH_MOUSEID;
    ASSERT_EQ(SDL_PushEvent(&fromTouch), 1);
    push(SDL_FINGERMOTION, 9, 0.75f, 0.48f);
    push(SDL_FINGERUP, 5, 0.25f, 0.5f);
    push(SDL_FINGERUP, 9, 0.75f, 0.48f);
    SDL_Event focus {};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    ASSERT_EQ(SDL_PushEvent(&focus), 1);

    std::vector<WindowPointer> pointers;
    std::vector<SDL_TouchFingerEvent> fingers;
    const std::vector<coreplayer::AppEvent> events = window->pump(&pointers, nullptr, nullptr, &fingers);
    EXPECT_EQ(events, std::vector<coreplayer::AppEvent> {coreplayer::AppEvent::Resign});
    ASSERT_EQ(pointers.size(), 1u) << "the button made from a touch is no press";
    EXPECT_EQ(pointers[0].kind, WindowPointer::kCancel);

    // Over a 320x480-point view the fingers land at their share of it.
    base::ManualClock clock;
    platform::RunLoop loop {clock};
    StageTrace trace;
    CTStageView view {loop, trace};
    view.setBounds(320, 480, 2);
    view.setContentSize(640, 960);
    SdlTouchSource source {view, [](int32_t x, int32_t y) { return ViewPoint {x / 2.0f, y / 2.0f}; }};
    source.setBounds(320, 480);
    for (const SDL_TouchFingerEvent& finger : fingers) {
        SDL_Event e {};
        e.tfinger = finger;
        EXPECT_TRUE(source.handle(e));
    }
    std::string lines;
    for (const std::string& line : trace.lines)
        lines += line + "\n";
    // Both fingers lifted at once: a two-finger tap at their midpoint.
    EXPECT_EQ(lines, "mouseDown 160 480\ntouch 0 stage 3 160 480 primary\ntouch 1 stage 3 480 480\n"
                     "touch 1 stage 1 480 460.8\nmouseUp 160 480\ntouch 0 stage 4 160 480 primary\n"
                     "touch 1 stage 4 480 460.8\ngestureTwoFingerTap phase 8 at 320 480 (not a transform)\n");
}

} // namespace
} // namespace shell
