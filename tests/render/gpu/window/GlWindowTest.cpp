// The windowed present: a stage (its colour and a marked corner) presented
// into an SDL2 window through the GL context on the window's display is
// read back from the X server and must equal, pixel for pixel and the
// right way up, the same stage presented headless.

#include "tests/render/gpu/support/SurfacelessGl.h"

// Before the X11 headers, whose macros (None) clash with its names.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

namespace render::testing {
namespace {

constexpr int32_t kWidth = 96;
constexpr int32_t kHeight = 80;

void setUpStage(GlStage& stage)
{
    stage.displayHost.color = 0x336699;
    stage.displayHost.antialias = 4;
    // The top-left corner in GL's bottom-up rows.
    stage.context->mark = { 0, 20, kHeight - 10, kHeight };
    stage.context->markColor = 0xcc3300;
}

TEST(GlWindow, PresentShowsTheHeadlessDrawable)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X server: window-present.sh runs this under Xvfb";
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* sdlWindow = SDL_CreateWindow("gl-present", 0, 0, kWidth, kHeight, SDL_WINDOW_SHOWN);
    ASSERT_NE(sdlWindow, nullptr) << SDL_GetError();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(sdlWindow, &info)) << SDL_GetError();
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    Display* x11 = info.info.x11.display;
    const eagl::EaglWindow window { x11, info.info.x11.window };
    for (int i = 0; i < 20; ++i) {
        SDL_PumpEvents();
        SDL_Delay(10);
    }

    GlStage headless(kWidth, kHeight);
    ASSERT_NE(headless.platformContext, nullptr);
    setUpStage(headless);
    ASSERT_TRUE(headless.context->initialize());
    headless.context->present();
    auto drawable = readFramebuffer(headless.globalsLock, headless.platform().windowFramebuffer(), kWidth, kHeight);
    ASSERT_NE(drawable, nullptr);
    ASSERT_FALSE(pixelsOtherThan(*drawable, 0xff336699).empty()) << "the mark is drawn";

    {
        GlStage windowed(kWidth, kHeight, true, nullptr, coreplayer::DisplayContextKind::Gpu, &window);
        ASSERT_NE(windowed.platformContext, nullptr) << "no GL context on the window's display";
        setUpStage(windowed);
        ASSERT_TRUE(windowed.context->initialize());
        windowed.context->present();
        XSync(x11, False);
        XImage* image = XGetImage(x11, info.info.x11.window, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        ASSERT_TRUE(drawable->lock(nullptr, 0));
        int32_t mismatches = 0;
        std::string first;
        for (int32_t y = 0; y < kHeight; ++y) {
            // The drawable's row 0 is the bottom row; the window's is the top.
            const auto* row = reinterpret_cast<const uint32_t*>(drawable->getPixels() + size_t(kHeight - 1 - y) * drawable->getRowBytes());
            for (int32_t x = 0; x < kWidth; ++x) {
                const uint32_t shown = uint32_t(XGetPixel(image, x, y)) & 0xffffff;
                if (shown != (row[x] & 0xffffff) && mismatches++ == 0)
                    first = std::to_string(x) + "," + std::to_string(y);
            }
        }
        drawable->unlock(false);
        XDestroyImage(image);
        EXPECT_EQ(mismatches, 0) << "first at " << first;
        EXPECT_EQ(windowed.platform().layer().presentCount(), 1);
    }
    SDL_DestroyWindow(sdlWindow);
    SDL_Quit();
}

} // namespace
} // namespace render::testing
