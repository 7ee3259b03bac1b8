// The mouse and SDL's touchscreen fingers as the stage view's fingers: a
// press is one finger, Control adds a mirrored one (a pinch), Shift one
// moving along (a pan), the click count is the tap count, mouse events
// SDL makes from touches are skipped.

#include "shell/view/SdlTouchSource.h"
#include "tests/shell/view/StageTrace.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace shell {
namespace {

SDL_Event button(uint32_t type, int32_t x, int32_t y, uint8_t clicks = 1, uint32_t which = 0)
{
    SDL_Event e {};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    e.button.clicks = clicks;
    e.button.which = which;
    e.button.timestamp = 1000;
    return e;
}

SDL_Event motion(int32_t x, int32_t y, bool held = true)
{
    SDL_Event e {};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.state = held ? SDL_BUTTON_LMASK : 0;
    return e;
}

SDL_Event finger(uint32_t type, SDL_FingerID id, float x, float y, uint32_t ms = 0)
{
    SDL_Event e {};
    e.type = type;
    e.tfinger.timestamp = ms;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

struct Rig {
    base::ManualClock clock;
    platform::RunLoop loop { clock };
    StageTrace trace;
    CTStageView view { loop, trace };
    // Window pixels at scale 2 over a 320x480-point view and a 640x960 stage.
    SdlTouchSource source { view, [](int32_t x, int32_t y) { return ViewPoint { x / 2.0f, y / 2.0f }; } };
    Rig(bool withMoves)
    {
        trace.withMoves = withMoves;
        view.setBounds(320, 480, 2);
        view.setContentSize(640, 960);
        source.setBounds(320, 480);
    }
    void run(const std::vector<SDL_Event>& events, SDL_Keymod mods = KMOD_NONE)
    {
        SDL_SetModState(mods);
        for (const SDL_Event& e : events)
            source.handle(e);
        SDL_SetModState(KMOD_NONE);
    }
};

TEST(SdlTouchSource, MousePressesAndDragsAsFingers)
{
    struct Case {
        const char* name;
        SDL_Keymod mods;
        std::vector<SDL_Event> events;
        const char* trace;
    };
    const Case cases[] = {
        { "a plain click is one finger at the clicked pixel, in stage pixels", KMOD_NONE,
          { button(SDL_MOUSEBUTTONDOWN, 101, 61), motion(150, 61, false), button(SDL_MOUSEBUTTONUP, 101, 61) },
          "mouseDown 101 61\ntouch 0 stage 3 101 61 primary\nmouseUp 101 61\ntouch 0 stage 4 101 61 primary\n" },
        { "the second click of a double click ends with doubleClick", KMOD_NONE,
          { button(SDL_MOUSEBUTTONDOWN, 100, 60, 2), button(SDL_MOUSEBUTTONUP, 100, 60, 2) },
          "mouseDown 100 60\ntouch 0 stage 3 100 60 primary\nmouseUp 100 60\ndoubleClick 100 60\n"
          "touch 0 stage 4 100 60 primary\n" },
        // The fingers start together, so the scale has no starting distance to
        // be measured against: the zoom begins and ends, its steps are 1.
        { "Control and an upward drag: two fingers mirrored about the press, a zoom", KMOD_LCTRL,
          { button(SDL_MOUSEBUTTONDOWN, 300, 400), motion(300, 340), motion(300, 320), button(SDL_MOUSEBUTTONUP, 300, 320) },
          "mouseDown 300 400\ntouch 0 stage 3 300 400 primary\ntouch 1 stage 3 300 400\n"
          "gestureZoom phase 2 at 300 400\n"
          "mouseUp 300 320\ngestureZoom phase 4 at 300 400\ntouch 0 stage 4 300 320 primary\ntouch 1 stage 4 300 480\n" },
        { "Shift and a drag: two fingers moving together, a pan", KMOD_LSHIFT,
          { button(SDL_MOUSEBUTTONDOWN, 300, 400), motion(350, 400), motion(380, 400), button(SDL_MOUSEBUTTONUP, 380, 400) },
          "mouseDown 300 400\ntouch 0 stage 3 300 400 primary\ntouch 1 stage 3 300 400\n"
          "gesturePan phase 2 at 300 400 offset 25 0\ngesturePan phase 1 at 300 400 offset 15 0\n"
          "mouseUp 380 400\ngesturePan phase 4 at 300 400\ntouch 0 stage 4 380 400 primary\ntouch 1 stage 4 380 400\n" },
        { "a quick Shift click: a two-finger tap", KMOD_LSHIFT,
          { button(SDL_MOUSEBUTTONDOWN, 300, 400), button(SDL_MOUSEBUTTONUP, 300, 400) },
          "mouseDown 300 400\ntouch 0 stage 3 300 400 primary\ntouch 1 stage 3 300 400\n"
          "mouseUp 300 400\ntouch 0 stage 4 300 400 primary\ntouch 1 stage 4 300 400\n"
          "gestureTwoFingerTap phase 8 at 300 400 (not a transform)\n" },
        { "mouse events made from touches are skipped", KMOD_NONE,
          { button(SDL_MOUSEBUTTONDOWN, 10, 10, 1, SDL_TOUCH_MOUSEID), button(SDL_MOUSEBUTTONUP, 10, 10, 1, SDL_TOUCH_MOUSEID) },
          "" },
    };
    for (const Case& c : cases) {
        Rig s(false);
        s.run(c.events, c.mods);
        EXPECT_EQ(joined(s.trace.lines), c.trace) << c.name;
        EXPECT_EQ(s.view.recordCount(), 0u) << c.name;
    }
}

TEST(SdlTouchSource, TouchscreenFingersAndACancel)
{
    Rig s(true);
    s.run({ finger(SDL_FINGERDOWN, 5, 0.25f, 0.5f), finger(SDL_FINGERDOWN, 9, 0.75f, 0.5f),
            finger(SDL_FINGERMOTION, 9, 0.75f, 0.48f), finger(SDL_FINGERUP, 5, 0.25f, 0.5f),
            finger(SDL_FINGERMOTION, 77, 0.1f, 0.1f) });
    // Past the tap window: the cancel that ends the last finger makes no tap.
    s.loop.advance(s.clock, 600);
    s.source.cancelAll();
    EXPECT_EQ(joined(s.trace.lines), "mouseDown 160 480\ntouch 0 stage 3 160 480 primary\ntouch 1 stage 3 480 480\n"
                                     "touch 1 stage 1 480 460.8\nmouseUp 160 480\ntouch 0 stage 4 160 480 primary\n"
                                     "touch 1 stage 4 480 460.8\n");
    EXPECT_EQ(s.view.recordCount(), 0u);

    // A touchscreen double tap: the second lift sends doubleClick; a third
    // tap too late is a first one again.
    Rig taps(false);
    taps.run({ finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f, 100), finger(SDL_FINGERUP, 3, 0.5f, 0.5f, 150),
               finger(SDL_FINGERDOWN, 4, 0.51f, 0.5f, 300), finger(SDL_FINGERUP, 4, 0.51f, 0.5f, 350),
               finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f, 900), finger(SDL_FINGERUP, 5, 0.5f, 0.5f, 950) });
    EXPECT_EQ(joined(taps.trace.lines),
              "mouseDown 320 480\ntouch 0 stage 3 320 480 primary\nmouseUp 320 480\ntouch 0 stage 4 320 480 primary\n"
              "mouseDown 326.4 480\ntouch 1 stage 3 326.4 480 primary\nmouseUp 326.4 480\ndoubleClick 326.4 480\n"
              "touch 1 stage 4 326.4 480 primary\n"
              "mouseDown 320 480\ntouch 2 stage 3 320 480 primary\nmouseUp 320 480\ntouch 2 stage 4 320 480 primary\n");

    // A held button is cancelled too.
    Rig held(false);
    held.run({ button(SDL_MOUSEBUTTONDOWN, 40, 40) });
    held.source.cancelAll();
    EXPECT_EQ(joined(held.trace.lines), "mouseDown 40 40\ntouch 0 stage 3 40 40 primary\nmouseUp 40 40\n"
                                        "touch 0 stage 4 40 40 primary\n");
}

} // namespace
} // namespace shell
