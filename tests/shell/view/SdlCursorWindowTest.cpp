// A registered cursor over a real SDL window on an X server: script code
// registers and chooses it, and the X server's cursor image under the
// pointer (read back with XFixes, since root-window screenshots leave the
// pointer out) holds its pixels and hot spot; choosing "arrow" replaces it.
// Run by cursor-window.sh on a virtual X server; skipped without a display.

#include "shell/view/SdlStageView.h"
#include "tests/player/events/PlayerMovieCode.h"
#include "tests/player/events/devices/CursorScript.h"
#include "tests/player/events/view/ViewWorld.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace coreplayer::test {
namespace {

struct ServerCursor {
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    std::vector<uint32_t> pixels;   // premultiplied ARGB
};

ServerCursor serverCursor(Display* display)
{
    ServerCursor out;
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (!image)
        return out;
    out = {image->width, image->height, image->xhot, image->yhot, {}};
    for (int i = 0; i < image->width * image->height; ++i)
        out.pixels.push_back(uint32_t(image->pixels[i]));
    XFree(image);
    return out;
}

// An 8 x 8 opaque cursor: a red frame, a blue inside, a white centre dot.
std::vector<uint32_t> pinPixels()
{
    std::vector<uint32_t> pixels;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            pixels.push_back(x == 0 || y == 0 || x == 7 || y == 7 ? 0xffff0000 : x == 3 && y == 4 ? 0xffffffff : 0xff0000ff);
    return pixels;
}

TEST(SdlCursorWindow, ARegisteredCursorIsThePointersImageOverTheStage)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    int event = 0, error = 0;
    ASSERT_TRUE(XFixesQueryExtension(display, &event, &error));

    ViewWorld w;
    auto made = std::make_unique<SdlStageView>("cursor", 100, 100, false);
    ASSERT_TRUE(made->ok()) << made->error();
    SdlStageView* stage = made.get();
    w.view->setViewClient(std::move(made));
    w.client = nullptr;
    w.player->setMainView(w.view.get());
    for (int i = 0; i < 300 && !stage->isMouseInside(); ++i) {
        SDL_WarpMouseInWindow(stage->window(), 50, 50);
        SDL_Delay(10);
        SDL_PumpEvents();
    }
    ASSERT_TRUE(stage->isMouseInside()) << "the pointer never entered the window";

    const std::vector<uint32_t> pin = pinPixels();
    asMovieCodeOf(w.player, [&](PlayerOxmCore* core, PlayerToplevel* top) {
        CursorScript s(core, top);
        s.registerCursor("pin", s.cursorData(s.list({s.bitmap(8, 8, pin)}), 3, 4));
        s.choose("pin");
    });
    EXPECT_EQ(stage->cursorShown(), View::kCursorCustom);
    ServerCursor shown;
    for (int i = 0; i < 200 && shown.pixels != pin; ++i) {
        XSync(display, False);
        SDL_PumpEvents();
        shown = serverCursor(display);
        SDL_Delay(10);
    }
    EXPECT_EQ(shown.width, 8);
    EXPECT_EQ(shown.height, 8);
    EXPECT_EQ(shown.hotX, 3);
    EXPECT_EQ(shown.hotY, 4);
    EXPECT_EQ(shown.pixels, pin);

    asMovieCodeOf(w.player, [&](PlayerOxmCore* core, PlayerToplevel* top) { CursorScript(core, top).choose("arrow"); });
    EXPECT_EQ(stage->cursorShown(), View::kCursorArrow);
    for (int i = 0; i < 200 && shown.pixels == pin; ++i) {
        XSync(display, False);
        SDL_PumpEvents();
        shown = serverCursor(display);
        SDL_Delay(10);
    }
    EXPECT_NE(shown.pixels, pin) << "the registered cursor stayed after choosing the arrow";
    XCloseDisplay(display);
}

} // namespace
} // namespace coreplayer::test
