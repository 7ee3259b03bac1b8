// The 3D context's frames in an SDL2 window: a direct-mode stage over the
// GL context of the window's display, the back buffer in the screen
// framebuffer, presented into the window and read back from the X server,
// must equal, pixel for pixel, the same frame made headless with the back
// buffer off screen.

#include "render/3d/core/BufferCores3D.h"
#include "render/3d/gl/GLProgram3D.h"
#include "render/3d/gl/GLRenderContext3D.h"
#include "render/3d/gl/GLRenderTarget3D.h"
#include "render/gpu/context/LinuxGlPlatformContext.h"
#include "render/gpu/display/DirectModeDisplayContext.h"
#include "render/gpu/display/Stage3DPlane.h"
#include "tests/render/3d/support/KeptResources3D.h"
#include "tests/render/gpu/support/SurfacelessGl.h"

// Before the X11 headers, whose macros (None) clash with its names.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace render::testing {
namespace {

constexpr int32_t kWidth = 96;
constexpr int32_t kHeight = 80;

// A direct-mode stage of the test's size, headless or in a window.
struct DirectStage {
    explicit DirectStage(const eagl::EaglWindow* window)
        : drawableHost(kWidth, kHeight, false)
    {
        useMesaSoftwareRasterizer();
        displayHost.color = 0x336699;
        auto made = std::make_unique<LinuxGlPlatformContext>(&drawableHost, window);
        platform = made.get();
        context = std::make_unique<DirectModeDisplayContext>(nullptr, displayHost, globalsLock, std::move(made), kWidth, kHeight);
        if (!context->platformContext() || !context->initialize())
            platform = nullptr;
    }
    base::SpinLock globalsLock;
    TestDrawableHost drawableHost;
    TestDisplayHost displayHost;
    LinuxGlPlatformContext* platform = nullptr;
    std::unique_ptr<DirectModeDisplayContext> context;
};

// One frame of a 3D context at (16, 8), 64 x 48: cleared, with a quad of
// another colour scissored to its top-left corner; then 'read' while the
// stage's GL context is still current.
void drawFrame(DirectStage& stage, bool onScreen, const std::function<void()>& read)
{
    Stage3DPlane plane(*stage.context, 0);
    plane.setDrawsOnScreen(onScreen);
    plane.setDestination({ 16, 80, 8, 56 });
    GLRenderContext3D context(plane, -1);
    ASSERT_TRUE(context.initialize());
    FloatTriple unit;
    unit.set(1, 1);
    ASSERT_TRUE(context.configureBackBuffer(64, 48, 0, false, unit));
    test::KeptResources3D kept;
    auto* program = kept.keep(static_cast<GLProgram3D*>(context.createProgram()));
    const GlslBinding attributes[] = { GlslBinding(0, "va0") };
    ASSERT_TRUE(program->linkGlsl("attribute vec4 va0; void main() { gl_Position = va0; }",
                                  "precision mediump float; uniform vec4 fc0; void main() { gl_FragColor = fc0; }", attributes));
    program->usage().outputMasks[0] = 0xF;
    program->usage().attributeMasks[0] = 0xF;
    ASSERT_TRUE(context.reserve(ResourceKind::kIndexBuffer, 12) && context.reserve(ResourceKind::kVertexBuffer, 64));
    IndexBufferCore3D* indices = kept.keep(context.createIndexBuffer(6, 0));
    const uint16_t order[] = { 0, 1, 2, 2, 1, 3 };
    ASSERT_TRUE(indices->upload(order, 0, 6));
    VertexBufferCore3D* vertices = kept.keep(context.createVertexBuffer(4, 4, 0, 0));
    const float quad[] = { -1, -1, 0, 1, 1, -1, 0, 1, -1, 1, 0, 1, 1, 1, 0, 1 };
    ASSERT_TRUE(vertices->upload(quad, 0, 4));
    context.setVertexStream(0, vertices, 0, 64, nullptr);
    context.setProgram(program, program->usage().samplers);
    const float colour[] = { 0.8f, 0.2f, 0.1f, 1 };
    ASSERT_TRUE(context.setConstantsFromFloats(1, colour, 0, 1, nullptr));
    ASSERT_TRUE(context.setScissor(0, 0, 20, 12));
    ASSERT_TRUE(context.clear(0.1f, 0.7f, 0.3f, 1, 0, 1, 1, false));
    ASSERT_TRUE(context.drawTriangles(indices, 2, 0, false, 0, false));
    ASSERT_TRUE(context.presentToPlane());
    EXPECT_EQ(context.backBuffer()->onScreen(), onScreen);
    read();
}

TEST(Stage3DWindow, TheWindowShowsTheHeadlessFrame)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X server: window-present.sh runs this under Xvfb";
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* sdlWindow = SDL_CreateWindow("stage3d-present", 0, 0, kWidth, kHeight, SDL_WINDOW_SHOWN);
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

    DirectStage headless(nullptr);
    ASSERT_NE(headless.platform, nullptr);
    std::unique_ptr<CpuPixelStore> drawable;
    drawFrame(headless, false, [&] {
        drawable = readFramebuffer(headless.globalsLock, headless.platform->windowFramebuffer(), kWidth, kHeight);
    });
    ASSERT_NE(drawable, nullptr);
    ASSERT_FALSE(pixelsOtherThan(*drawable, 0xff336699).empty()) << "the 3D picture is drawn";

    {
        DirectStage windowed(&window);
        ASSERT_NE(windowed.platform, nullptr) << "no GL context on the window's display";
        drawFrame(windowed, true, [] {});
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
    }
    SDL_DestroyWindow(sdlWindow);
    SDL_Quit();
}

} // namespace
} // namespace render::testing
