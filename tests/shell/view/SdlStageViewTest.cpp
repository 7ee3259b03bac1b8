// The SDL2 stage view client under SDL's dummy video driver: its
// rectangles and redraw requests, and SDL events pushed into SDL's queue
// reaching the player's dispatch exactly as the shell's own calls do.

#include "shell/view/SdlEventPump.h"
#include "shell/view/SdlKeyTable.h"
#include "shell/view/SdlStageView.h"
#include "tests/player/events/PointerLogFixture.h"
#include "tests/player/events/view/ViewWorld.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace coreplayer::test {
namespace {

using Lines = std::vector<std::string>;

// A world whose View shows an SDL window of 100 × 100 pixels.
struct SdlWorld {
    // The view takes ownership of the client, so a raw pointer is kept before the move for the
    // tests to reach the SDL side. The pump comes last because it needs both the stage view and
    // the view that now holds it.
    SdlWorld()
    {
        auto made = std::make_unique<SdlStageView>("test", 100, 100, true);
        stageView = made.get();
        EXPECT_TRUE(made->ok()) << made->error();
        w.view->setViewClient(std::move(made));
        w.client = nullptr;
        // Opening a window makes SDL queue events of its own. Pumping and then flushing the whole
        // range drops them, so the pump later finds what a test pushed and its counts and logs
        // stay exact.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        pump = std::make_unique<SdlEventPump>(*stageView, *w.view);
    }
    void push(SDL_Event event)
    {
        // SDL_PushEvent copies the event, so a local one will do. It returns 1 when queued, 0 when
        // filtered out and a negative value on error. A failed ASSERT here leaves push() alone,
        // not the calling test.
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
    void button(bool down, int x, int y, int clicks = 1)
    {
        SDL_Event e {};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = stageView->windowId();
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = uint8_t(clicks);
        e.button.x = x;
        e.button.y = y;
        push(e);
    }
    void motion(int x, int y)
    {
        SDL_Event e {};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = stageView->windowId();
        e.motion.x = x;
        e.motion.y = y;
        push(e);
    }
    void wheel(int x, int y, int delta)
    {
        SDL_Event e {};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = stageView->windowId();
        e.wheel.y = delta;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        e.wheel.mouseX = x;
        e.wheel.mouseY = y;
        push(e);
    }
    // SDL gives finger positions as fractions of the window, not pixels: on this 100 x 100 window,
    // 0.25 and 0.5 stand for the point 25, 50.
    void finger(uint32_t type, SDL_FingerID id, float x, float y)
    {
        SDL_Event e {};
        e.type = type;
        e.tfinger.windowID = stageView->windowId();
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        e.tfinger.pressure = 1;
        push(e);
    }
    // Pushed events wait in SDL's queue until this call, which handles them inside w.inside(), as
    // the direct shell calls are made.
    void run() { w.inside([&] { pump->pump(); }); }

    // Members are destroyed in reverse order, so the pump goes before the world whose view it was
    // built on. stageView owns nothing.
    ViewWorld w;
    SdlStageView* stageView = nullptr;
    std::unique_ptr<SdlEventPump> pump;
};

TEST(SdlStageView, RectanglesAndRedrawRequestsGoThroughTheShellLoop)
{
    SdlWorld s;
    render::SRECT client;
    s.w.view->getClientRect(client);
    // The four values are two low-high pairs, x first and then y.
    EXPECT_EQ(client, (render::SRECT {0, 100, 0, 100}));
    render::SRECT screen, usable;
    s.stageView->getScreenRect(screen, usable);
    EXPECT_FALSE(screen.isEmpty());
    int redraws = 0;
    s.pump->onRedraw = [&] { ++redraws; };
    // The first invalidation already queues a redraw. The second adds to the dirty area without
    // queuing another, hence one onRedraw for both.
    s.stageView->invalidateRect({10, 20, 10, 20});
    s.stageView->invalidateRect({50, 60, 0, 5});
    EXPECT_FALSE(s.stageView->requestRedraw());   // one redraw is already queued
    s.run();
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(s.stageView->redrawsDrawn(), 1);
    // The dirty area is the union of both rectangles: lows min(10, 50) = 10 and min(10, 0) = 0,
    // highs max(20, 60) = 60 and max(20, 5) = 20. Taking it also resets it, so the next call gives
    // an empty rectangle.
    EXPECT_EQ(s.stageView->takeDirtyRect(), (render::SRECT {10, 60, 0, 20}));
    EXPECT_TRUE(s.stageView->takeDirtyRect().isEmpty());
    // With the queued redraw delivered, a new request is accepted again even though nothing is
    // dirty.
    EXPECT_TRUE(s.stageView->requestRedraw());
    s.run();
    EXPECT_EQ(redraws, 2);
    EXPECT_FALSE(s.stageView->isFullScreen());
}

// The same pointer and touch paths on one view, once as the shell's calls
// and once as SDL events.
TEST(SdlStageView, PushedEventsGiveTheSameDispatchAsTheShellsCalls)
{
    SdlWorld sdl;
    ViewWorld& w = sdl.w;
    // Puts the player back to one starting state before each pass, so that the second log can
    // equal the first. The input state is replaced first, since doing it later would wipe
    // mapTouchToMouse.
    auto fresh = [&] {
        w.player->input() = PlayerInputState {};
        w.list->eventLists()->touchListeners = 1;
        w.player->setInputMode(ShellInput::kModeTouchPoint);
        w.player->input().mapTouchToMouse = true;
        w.host.log.clear();
    };
    fresh();
    w.shell->setPlayerCountsClicks(true);
    w.inside([&] {
        ShellInput& s = *w.shell;
        s.move(10, 10);
        s.press(20, 30);
        s.move(80, 30);   // release outside the first spot
        s.release(80, 30);
        s.press(20, 30);
        s.release(20, 30);
        s.press(20, 30);   // the second click of a double click: no move before it
        s.release(20, 30);
        s.wheel(20, 30, 2);
        // One sample is reused for the primary finger through begin, move and end. The second
        // finger is a copy taken at its begin, so later changes to t don't touch it.
        TouchSample t;
        t.id = 5;
        t.primary = true;
        t.x = 25;
        t.y = 50;
        t.stage = TouchSample::kBegin;
        s.touch(t);
        TouchSample second = t;
        second.id = 6;
        second.primary = false;
        second.x = 75;
        s.touch(second);
        t.stage = TouchSample::kMove;
        t.x = 50;
        s.touch(t);
        t.stage = TouchSample::kEnd;
        s.touch(t);
    });
    // Copied because the next fresh() clears the log.
    const std::vector<std::string> direct = w.host.log;
    fresh();
    sdl.motion(10, 10);
    sdl.button(true, 20, 30);
    sdl.motion(80, 30);
    sdl.button(false, 80, 30);
    sdl.button(true, 20, 30);
    sdl.button(false, 20, 30);
    sdl.button(true, 20, 30, 2);
    sdl.button(false, 20, 30);
    sdl.wheel(20, 30, 2);
    // The fractions match the direct samples: 0.25 is x 25, 0.75 is x 75 and 0.5 is 50.
    sdl.finger(SDL_FINGERDOWN, 5, 0.25f, 0.5f);
    sdl.finger(SDL_FINGERDOWN, 6, 0.75f, 0.5f);
    sdl.finger(SDL_FINGERMOTION, 5, 0.5f, 0.5f);
    sdl.finger(SDL_FINGERUP, 5, 0.5f, 0.5f);
    sdl.run();
    EXPECT_EQ(w.host.log, direct);
    // Equality alone would pass if both passes were wrong alike, so the sequence is spelled out
    // too. A press away from the last position is preceded by a move, as at 20 30 after 10 10; a
    // repeated press on the same spot is not. Finger 5, the primary one, also gives mouse move,
    // down and up, while finger 6 gives touch lines alone.
    EXPECT_EQ(w.dispatched(), (Lines {"move 10 10 0", "move 20 30 0", "down 20 30 -1", "move 80 30 0", "up 80 30 -1",
                                      "move 20 30 0", "down 20 30 -1", "up 20 30 -1", "down 20 30 -1", "up 20 30 -1", "wheel 20 30 2", "touchdrag 5 25 50", "touch 5 1 25 50", "move 25 50 0",
                                      "down 25 50 -1", "touchdrag 6 75 50", "touch 6 1 75 50", "touchdrag 5 50 50", "touch 5 2 50 50",
                                      "move 50 50 0", "touch 5 4 50 50", "up 50 50 -1"}));
}

TEST(SdlStageView, KeySymbolsGiveTheKeyboardCodes)
{
    struct Case {
        SDL_Keycode key;
        uint32_t code;
    };
    // Letters map to their upper-case ASCII code whatever the shift state, and keypad digits run
    // from 96, so keypad 9 is 105. Function keys count up from 112, F15 being 126; F16 and unknown
    // keys give 0.
    const Case cases[] = {
        {SDLK_a, 65}, {SDLK_z, 90}, {SDLK_0, 48}, {SDLK_9, 57}, {SDLK_F1, 112}, {SDLK_F15, 126}, {SDLK_F16, 0},
        {SDLK_LEFT, 37}, {SDLK_UP, 38}, {SDLK_RIGHT, 39}, {SDLK_DOWN, 40}, {SDLK_RETURN, 13}, {SDLK_ESCAPE, 27},
        {SDLK_SPACE, 32}, {SDLK_TAB, 9}, {SDLK_BACKSPACE, 8}, {SDLK_DELETE, 46}, {SDLK_INSERT, 45}, {SDLK_HOME, 36},
        {SDLK_END, 35}, {SDLK_PAGEUP, 33}, {SDLK_PAGEDOWN, 34}, {SDLK_LSHIFT, 16}, {SDLK_RCTRL, 17}, {SDLK_LALT, 18},
        {SDLK_LGUI, 15}, {SDLK_CAPSLOCK, 20}, {SDLK_KP_0, 96}, {SDLK_KP_9, 105}, {SDLK_KP_MULTIPLY, 106},
        {SDLK_KP_PLUS, 107}, {SDLK_KP_ENTER, 13}, {SDLK_KP_MINUS, 109}, {SDLK_KP_PERIOD, 110}, {SDLK_KP_DIVIDE, 111},
        {SDLK_SEMICOLON, 186}, {SDLK_EQUALS, 187}, {SDLK_COMMA, 188}, {SDLK_MINUS, 189}, {SDLK_PERIOD, 190},
        {SDLK_SLASH, 191}, {SDLK_BACKQUOTE, 192}, {SDLK_LEFTBRACKET, 219}, {SDLK_BACKSLASH, 220},
        {SDLK_RIGHTBRACKET, 221}, {SDLK_QUOTE, 222}, {SDLK_AUDIOPLAY, 16777223}, {SDLK_AC_SEARCH, 16777247},
        {SDLK_UNKNOWN, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keyCodeOfSdlKey(c.key), c.code) << SDL_GetKeyName(c.key);

    SdlWorld s;
    std::vector<SdlKeyEvent> keys;
    s.pump->onKey = [&](const SdlKeyEvent& key) { keys.push_back(key); };
    SDL_Event e {};
    e.type = SDL_KEYDOWN;
    e.key.windowID = s.stageView->windowId();
    e.key.keysym.sym = SDLK_q;
    e.key.keysym.mod = KMOD_LSHIFT;
    s.push(e);
    // The same event is reused with its key symbol kept. Clearing the modifiers checks that shift
    // is read from each event and not remembered from the key-down.
    e.type = SDL_KEYUP;
    e.key.keysym.mod = KMOD_NONE;
    s.push(e);
    s.run();
    // Stops here on a wrong count, since the lines below index both entries.
    ASSERT_EQ(keys.size(), 2u);
    // q is 16 letters after a, so its code is 65 + 16 = 81.
    EXPECT_EQ(keys[0].keyCode, 81u);
    EXPECT_TRUE(keys[0].down);
    EXPECT_TRUE(keys[0].shift);
    EXPECT_FALSE(keys[1].down);
    EXPECT_FALSE(keys[1].shift);
}

} // namespace
} // namespace coreplayer::test

namespace coreplayer::test {
namespace {

// The paths of the View's pointer tests over two overlapping sprites, once
// as the shell's calls and once as SDL events through the SDL client: the
// listeners hear the same events.
class SdlPointerLog : public PointerLogFixture {
protected:
    SdlPointerLog()
    {
        auto made = std::make_unique<SdlStageView>("test", 300, 200, true);
        stageView = made.get();
        EXPECT_TRUE(made->ok()) << made->error();
        view->setViewClient(std::move(made));
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        pump = std::make_unique<SdlEventPump>(*stageView, *view);
    }
    // The pump was built on the base fixture's view, so it has to be gone before the base is torn
    // down.
    ~SdlPointerLog() override { pump.reset(); }

    // Unlike SdlWorld's push, this one pumps at once. The test moves the clock between steps, so
    // each event must be handled at its own time.
    void push(uint32_t type, int x, int y)
    {
        SDL_Event e {};
        e.type = type;
        // SDL_Event is a union, so just the member that belongs to the type is filled in.
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = stageView->windowId();
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.windowID = stageView->windowId();
            e.button.button = SDL_BUTTON_LEFT;
            // Stays 1 even for the second press of a double click. The log still expects
            // doubleClick(a), so that result doesn't rest on SDL's count.
            e.button.clicks = 1;
            e.button.x = x;
            e.button.y = y;
        }
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        pump->pump();
    }

    SdlStageView* stageView = nullptr;
    std::unique_ptr<SdlEventPump> pump;
};

TEST_F(SdlPointerLog, SdlEventsGiveTheSameLogAsTheShellsCalls)
{
    // The sprites overlap between 50 and 100 on both axes. At 70, 70 the events go to b, so the
    // move there from 20, 20 leaves a and enters b.
    SObject* a = sprite("a", pixels(0, 0, 100, 100), nullptr, 1);
    sprite("b", pixels(50, 50, 150, 150), nullptr, 2);
    hooks->attach(a).doubleClickEnabled = true;
    list->calcRender();
    struct Step {
        uint32_t type;   // SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN or SDL_MOUSEBUTTONUP
        int x, y;
        int64_t laterMs;   // the clock moves on after the step
    };
    // The two clicks on a are 100 ms apart. The last step ends outside both sprites and moves the
    // clock on 5000 ms, so the second pass starts with nothing under the pointer and its first
    // press can't pair with an earlier click.
    const Step path[] = {
        {SDL_MOUSEMOTION, 20, 20, 0}, {SDL_MOUSEMOTION, 70, 70, 0}, {SDL_MOUSEBUTTONDOWN, 70, 70, 0},
        {SDL_MOUSEMOTION, 250, 20, 0}, {SDL_MOUSEBUTTONUP, 250, 20, 0},   // pressed inside b, released outside
        {SDL_MOUSEMOTION, 10, 10, 0}, {SDL_MOUSEBUTTONDOWN, 10, 10, 0}, {SDL_MOUSEBUTTONUP, 10, 10, 100},
        {SDL_MOUSEBUTTONDOWN, 10, 10, 0}, {SDL_MOUSEBUTTONUP, 10, 10, 0},   // a double click on a
        {SDL_MOUSEMOTION, 250, 150, 5000},
    };
    for (const Step& step : path) {
        if (step.type == SDL_MOUSEMOTION)
            shell->move(step.x, step.y);
        else if (step.type == SDL_MOUSEBUTTONDOWN)
            shell->press(step.x, step.y);
        else
            shell->release(step.x, step.y);
        host.now += step.laterMs;
    }
    // The final check compares a second events() call with this same text, which relies on this
    // call leaving the log empty.
    const std::string direct = events();
    // The press on b released at 250, 20 ends in releaseOutside(b) with no mouseUp or click. On a,
    // the second click gives doubleClick in place of click.
    EXPECT_EQ(direct, "rollOver(a) mouseOver(a) mouseOut(a) rollOut(a) rollOver(b) mouseOver(b) mouseDown(b) mouseOut(b) "
                      "rollOut(b) releaseOutside(b) rollOver(a) mouseOver(a) mouseDown(a) mouseUp(a) click(a) mouseDown(a) "
                      "mouseUp(a) doubleClick(a) mouseOut(a) rollOut(a)");
    for (const Step& step : path) {
        push(step.type, step.x, step.y);
        host.now += step.laterMs;
    }
    EXPECT_EQ(events(), direct);
}

} // namespace
} // namespace coreplayer::test
