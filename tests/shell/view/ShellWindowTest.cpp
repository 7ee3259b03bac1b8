// The shell's window under SDL's dummy video driver: a touchscreen's finger
// events come out of the pump in their order, for the stage view's touch
// source, which makes them fingers (two lifted at once: a two-finger tap);
// the mouse events SDL makes from touches do not; a lost focus cancels the
// button and resigns. The stage is shown scaled into the window and
// centred, read back from SDL's software renderer.

#include "base/SpinLock.h"
#include "platform/eagl/WindowPlacement.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "shell/view/SdlTouchSource.h"
#include "shell/view/ShellWindow.h"
#include "tests/shell/view/StageTrace.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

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
    std::unique_ptr<ShellWindow> window = ShellWindow::open("qrishell-test", 640, 960, 640, 960, error);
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
    EXPECT_EQ(pointers[0].kind, WindowPointer::Kind::Cancel);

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

// Each stage pixel a colour of its own, so that every window pixel names
// the stage pixel it shows.
uint32_t stageColour(int32_t x, int32_t y) { return 0xff000000u | uint32_t(x) << 12 | uint32_t(y); }

// Shows a stage of stageColour pixels in the window.
void showStage(ShellWindow& window, base::SpinLock& lock, int32_t stageWidth, int32_t stageHeight)
{
    render::CpuPixelStore store(lock, stageWidth, stageHeight, render::kStoreArgbOpaque);
    ASSERT_TRUE(store.lock(nullptr, 0));
    uint8_t* const pixels = store.getPixels();
    for (int32_t y = 0; y < stageHeight; ++y)
        for (int32_t x = 0; x < stageWidth; ++x) {
            const uint32_t colour = stageColour(x, y);
            std::memcpy(pixels + int64_t(y) * store.getRowBytes() + x * 4, &colour, 4);
        }
    window.show(store, pixels);
    store.unlock(false);
}

// Every pixel of the window's frame against the stage pixel it should show
// (scaled by 'scale', its top left corner at left, top; black around it).
void expectStageShown(const ShellWindow& window, int32_t windowWidth, int32_t windowHeight, int32_t stageWidth,
                      int32_t stageHeight, int32_t scale, int32_t left, int32_t top)
{
    int32_t width = 0, height = 0;
    const std::vector<uint32_t> shown = window.readFrame(width, height);
    ASSERT_EQ(width, windowWidth);
    ASSERT_EQ(height, windowHeight);
    int32_t wrong = 0, firstX = -1, firstY = -1;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const int32_t sx = (x - left) / scale, sy = (y - top) / scale;
            const bool inside = x >= left && y >= top && sx < stageWidth && sy < stageHeight;
            const uint32_t expected = inside ? stageColour(sx, sy) : 0xff000000u;
            if ((shown[size_t(y) * width + x] | 0xff000000u) != expected && wrong++ == 0) {
                firstX = x;
                firstY = y;
            }
        }
    }
    EXPECT_EQ(wrong, 0) << "first at " << firstX << "," << firstY;
}

// With other windows open (the main window's id set), only the main
// window's events are the application's: its closing is a quit, another
// window's closing is kept by id, focus moving between them is nothing;
// without the id every window event is the application's, as before.
TEST(ShellWindow, WindowEventsOfOtherWindowsAreTheirOwn)
{
    using coreplayer::AppEvent;
    const struct {
        const char* name;
        uint32_t mainWindow;
        uint32_t windowId;
        uint8_t event;
        std::vector<AppEvent> lifecycle;
        std::vector<uint32_t> closed;
    } cases[] = {
        {"main closes", 7, 7, SDL_WINDOWEVENT_CLOSE, {AppEvent::Quit}, {}},
        {"another closes", 7, 9, SDL_WINDOWEVENT_CLOSE, {}, {9}},
        {"another takes focus", 7, 9, SDL_WINDOWEVENT_FOCUS_GAINED, {}, {}},
        {"main loses focus", 7, 7, SDL_WINDOWEVENT_FOCUS_LOST, {}, {}},
        {"another is minimised", 7, 9, SDL_WINDOWEVENT_MINIMIZED, {}, {}},
        {"main is minimised", 7, 7, SDL_WINDOWEVENT_MINIMIZED, {AppEvent::Background}, {}},
        {"one window loses focus", 0, 9, SDL_WINDOWEVENT_FOCUS_LOST, {AppEvent::Resign}, {}},
        {"one window's close waits for the quit", 0, 9, SDL_WINDOWEVENT_CLOSE, {}, {}},
    };
    for (const auto& c : cases) {
        SDL_Event e {};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = c.windowId;
        e.window.event = c.event;
        WindowEvents into;
        into.mainWindow = c.mainWindow;
        ShellWindow::translate(e, into);
        EXPECT_EQ(into.lifecycle, c.lifecycle) << c.name;
        EXPECT_EQ(into.closed, c.closed) << c.name;
    }
}

TEST(ShellWindow, TheStageIsScaledIntoTheWindowAndCentred)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    struct Case {
        const char* what;
        int32_t windowWidth, windowHeight, stageWidth, stageHeight;
        int32_t scale, left, top;
    };
    // SDL's dummy screen is 1024x768.
    const Case cases[] = {
        { "480x320 in 960x640: twice, filling it", 960, 640, 480, 320, 2, 0, 0 },
        { "320x240 in 640x760: twice, bars above and below", 640, 760, 320, 240, 2, 0, 140 },
        { "the window's own size: once", 640, 480, 640, 480, 1, 0, 0 },
        { "300x200 in 1000x700: three times, bars on all sides", 1000, 700, 300, 200, 3, 50, 50 },
        { "300x500 in 640x760: once (760 holds 500 once), bars on all sides", 640, 760, 300, 500, 1, 170, 130 },
    };
    base::SpinLock lock;
    {
        // The phone's 640x1136 is taller than the screen: scaled down to fit.
        std::string error;
        std::unique_ptr<ShellWindow> window = ShellWindow::open("qrishell-test", 640, 1136, 640, 1136, error);
        ASSERT_TRUE(window) << error;
        int32_t width = 0, height = 0;
        (void)window->readFrame(width, height);
        EXPECT_EQ(width, 640 * 768 / 1136);
        EXPECT_EQ(height, 768);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        std::unique_ptr<ShellWindow> window = ShellWindow::open("qrishell-test", c.windowWidth, c.windowHeight, c.stageWidth,
                                                                c.stageHeight, error);
        ASSERT_TRUE(window) << error;
        showStage(*window, lock, c.stageWidth, c.stageHeight);
        expectStageShown(*window, c.windowWidth, c.windowHeight, c.stageWidth, c.stageHeight, c.scale, c.left, c.top);
    }
}

// Full screen is the dummy screen's 1024x768: the 320x240 stage three
// times over, centred; back out, the window's own 640x480 and the stage
// twice, without a new frame in between.
TEST(ShellWindow, FullScreenFillsTheScreenAndComesBackToTheWindow)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    base::SpinLock lock;
    std::string error;
    std::unique_ptr<ShellWindow> window = ShellWindow::open("qrishell-test", 640, 480, 320, 240, error);
    ASSERT_TRUE(window) << error;
    showStage(*window, lock, 320, 240);
    EXPECT_FALSE(window->isFullScreen());
    ASSERT_TRUE(window->setFullScreen(true)) << SDL_GetError();
    EXPECT_TRUE(window->isFullScreen());
    expectStageShown(*window, 1024, 768, 320, 240, 3, 32, 24);
    EXPECT_TRUE(window->setFullScreen(true)) << "asked again: nothing changes";
    ASSERT_TRUE(window->setFullScreen(false)) << SDL_GetError();
    EXPECT_FALSE(window->isFullScreen());
    expectStageShown(*window, 640, 480, 320, 240, 2, 0, 0);
    // The stage turns while full screen: the screen keeps its size, the
    // window comes back turned.
    ASSERT_TRUE(window->setFullScreen(true));
    showStage(*window, lock, 240, 320);
    expectStageShown(*window, 1024, 768, 240, 320, 2, 272, 64);
    ASSERT_TRUE(window->setFullScreen(false));
    expectStageShown(*window, 480, 640, 240, 320, 2, 0, 0);
}

// The placement a GL window presents the stage at is where SDL's software
// renderer, with the logical size and scaling the software window sets,
// draws it: a table of stages and windows, the drawn rectangle read off a
// surface the renderer draws into.
TEST(ShellWindow, TheGlPlacementIsWhereTheRendererDrawsTheStage)
{
    const struct {
        int32_t stageWidth, stageHeight, windowWidth, windowHeight;
    } cases[] = {
        { 640, 1136, 432, 768 }, { 640, 1136, 640, 1136 }, { 640, 1136, 800, 1200 }, { 640, 1136, 338, 600 },
        { 1136, 640, 768, 432 }, { 480, 320, 960, 640 }, { 320, 240, 640, 760 }, { 300, 500, 640, 760 },
        { 300, 200, 1000, 700 }, { 800, 400, 600, 700 }, { 300, 700, 600, 400 }, { 1536, 2048, 576, 768 },
        { 1000, 999, 998, 997 }, { 7, 3, 5, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.stageWidth) + "x" + std::to_string(c.stageHeight) + " in " + std::to_string(c.windowWidth) + "x"
                     + std::to_string(c.windowHeight));
        const eagl::WindowPlacement placed = eagl::placeInWindow(c.stageWidth, c.stageHeight, c.windowWidth, c.windowHeight);
        EXPECT_EQ(placed.wholeMultiples, c.windowWidth >= c.stageWidth && c.windowHeight >= c.stageHeight);
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, c.windowWidth, c.windowHeight, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(surface, nullptr) << SDL_GetError();
        SDL_FillRect(surface, nullptr, 0xff000000u);
        SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
        ASSERT_EQ(SDL_RenderSetLogicalSize(renderer, c.stageWidth, c.stageHeight), 0);
        ASSERT_EQ(SDL_RenderSetIntegerScale(renderer, placed.wholeMultiples ? SDL_TRUE : SDL_FALSE), 0);
        SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, c.stageWidth, c.stageHeight);
        ASSERT_NE(texture, nullptr) << SDL_GetError();
        const std::vector<uint32_t> white(size_t(c.stageWidth) * size_t(c.stageHeight), 0xffffffffu);
        ASSERT_EQ(SDL_UpdateTexture(texture, nullptr, white.data(), c.stageWidth * 4), 0);
        ASSERT_EQ(SDL_RenderCopy(renderer, texture, nullptr, nullptr), 0);
        SDL_RenderPresent(renderer);
        int32_t left = c.windowWidth, top = c.windowHeight, right = 0, bottom = 0;
        for (int32_t y = 0; y < c.windowHeight; ++y)
            for (int32_t x = 0; x < c.windowWidth; ++x)
                if ((static_cast<const uint32_t*>(surface->pixels)[size_t(y) * (surface->pitch / 4) + x] & 0xffffff) != 0) {
                    left = std::min(left, x);
                    top = std::min(top, y);
                    right = std::max(right, x + 1);
                    bottom = std::max(bottom, y + 1);
                }
        // Scaled down by a fraction the renderer, working in single
        // precision through its logical units, may leave the last row or
        // column black.
        const int32_t slack = placed.wholeMultiples ? 0 : 1;
        EXPECT_EQ(left, placed.x);
        EXPECT_EQ(top, placed.y);
        EXPECT_LE(std::abs(right - left - placed.width), slack) << right - left << " wide, placed " << placed.width;
        EXPECT_LE(std::abs(bottom - top - placed.height), slack) << bottom - top << " high, placed " << placed.height;
        SDL_DestroyTexture(texture);
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
}

} // namespace
} // namespace shell
