// The 3D context's frames in an SDL2 window: a direct-mode stage over the
// GL context of the window's display, the back buffer in the screen
// framebuffer, presented into the window and read back from the X server,
// must equal, pixel for pixel, the same frame made headless with the back
// buffer off screen.

#include "render/3d/gl/GLRenderTarget3D.h"
#include "render/gpu/display/Stage3DPlane.h"
#include "tests/render/3d/gl/Quad3D.h"
#include "tests/render/gpu/display/GlModeStage.h"
#include "tests/render/gpu/window/TestWindow.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace render::testing {
namespace {

constexpr int32_t kWidth = 96;
constexpr int32_t kHeight = 80;

// A direct-mode stage of the test's size, headless or in a window.
struct DirectStage : GlModeStage<DirectModeDisplayContext> {
    explicit DirectStage(const eagl::EaglWindow* window)
        : GlModeStage(kWidth, kHeight, 0x336699, 0, window)
    {
        if (platform && !context->initialize())
            platform = nullptr;
    }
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
    test::Quad3D quad;
    ASSERT_TRUE(quad.make(context, kept));
    const float colour[] = { 0.8f, 0.2f, 0.1f, 1 };
    ASSERT_TRUE(context.setConstantsFromFloats(1, colour, 0, 1, nullptr));
    ASSERT_TRUE(context.setScissor(0, 0, 20, 12));
    ASSERT_TRUE(context.clear(0.1f, 0.7f, 0.3f, 1, 0, 1, 1, false));
    ASSERT_TRUE(context.drawTriangles(quad.indices, 2, 0, false, 0, false));
    ASSERT_TRUE(context.presentToPlane());
    EXPECT_EQ(context.backBuffer()->onScreen(), onScreen);
    read();
}

TEST(Stage3DWindow, TheWindowShowsTheHeadlessFrame)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X server: window-present.sh runs this under Xvfb";
    const TestWindow window("stage3d-present", kWidth, kHeight);
    ASSERT_TRUE(window.ok()) << window.error();

    DirectStage headless(nullptr);
    ASSERT_NE(headless.platform, nullptr);
    std::unique_ptr<CpuPixelStore> drawable;
    drawFrame(headless, false, [&] {
        drawable = readFramebuffer(headless.globalsLock, headless.platform->windowFramebuffer(), kWidth, kHeight);
    });
    ASSERT_NE(drawable, nullptr);
    ASSERT_FALSE(pixelsOtherThan(*drawable, 0xff336699).empty()) << "the 3D picture is drawn";

    {
        DirectStage windowed(&window.native);
        ASSERT_NE(windowed.platform, nullptr) << "no GL context on the window's display";
        drawFrame(windowed, true, [] {});
        std::string first;
        EXPECT_EQ(window.mismatches(*drawable, first), 0) << "first at " << first;
    }
}

} // namespace
} // namespace render::testing
