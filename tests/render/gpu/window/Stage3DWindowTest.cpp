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
#include <cstring>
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

// A render state of the table: blend factors, the depth test with the
// quad's window depth, the colour mask, stencil for both faces, scissor;
// 'drawn': whether the quad changes any pixel of the cleared frame.
struct StateCase {
    const char* name;
    int32_t source = 1, destination = 0;
    bool depthWrite = false;
    int32_t depthCompare = 0;
    float depth = 0.25f;
    bool mask[4] = { true, true, true, true };
    int32_t stencilCompare = -1;
    int32_t reference = 0, readMask = 255;
    int32_t scissor[4] = { 0, 0, 0, 0 };
    bool drawn = true;
};

// One frame of the table: cleared (depth 0.5, stencil 0x35), the quad
// drawn under the case's state at the case's depth (no quad: the clear
// alone), presented; then 'read' while the stage's GL context is current.
void drawStateFrame(DirectStage& stage, bool onScreen, const StateCase* c, const std::function<void()>& read)
{
    Stage3DPlane plane(*stage.context, 0);
    plane.setDrawsOnScreen(onScreen);
    plane.setDestination({ 16, 80, 8, 56 });
    GLRenderContext3D context(plane, -1);
    ASSERT_TRUE(context.initialize());
    FloatTriple unit;
    unit.set(1, 1);
    ASSERT_TRUE(context.configureBackBuffer(64, 48, 0, true, unit));
    test::KeptResources3D kept;
    test::Quad3D quad;
    ASSERT_TRUE(quad.make(context, kept, "attribute vec4 va0; uniform vec4 vc0; void main() { gl_Position = vec4(va0.xy, vc0.x, 1.0); }"));
    const float colour[] = { 0.9f, 0.3f, 0.5f, 0.6f };
    ASSERT_TRUE(context.setConstantsFromFloats(1, colour, 0, 1, nullptr));
    ASSERT_TRUE(context.clear(0.2f, 0.6f, 0.4f, 0.8f, 0x35, 0.5f, 7, false));
    if (c) {
        const float z[] = { c->depth * 2 - 1, 0, 0, 0 };
        ASSERT_TRUE(context.setConstantsFromFloats(0, z, 0, 1, nullptr));
        ASSERT_TRUE(context.setBlendFactors(c->source, c->destination));
        ASSERT_TRUE(context.setDepthTest(c->depthWrite, c->depthCompare));
        ASSERT_TRUE(context.setColorMask(c->mask[0], c->mask[1], c->mask[2], c->mask[3]));
        if (c->stencilCompare >= 0) {
            ASSERT_TRUE(context.setStencilReference(c->reference, c->readMask, 255));
            ASSERT_TRUE(context.setStencilActions(3, c->stencilCompare, 0, 0, 0));
        }
        if (c->scissor[2] > 0) {
            ASSERT_TRUE(context.setScissor(c->scissor[0], c->scissor[1], c->scissor[2], c->scissor[3]));
        }
        ASSERT_TRUE(context.drawTriangles(quad.indices, 2, 0, false, 0, false));
    }
    ASSERT_TRUE(context.presentToPlane());
    EXPECT_EQ(context.backBuffer()->onScreen(), onScreen);
    read();
}

// The table of render states drawn by the 3D context in a window (the
// back buffer in the screen framebuffer, with its own depth and stencil)
// gives the frames the same table gives headless, pixel for pixel; each
// state takes effect (the quad shows exactly where the GL rules let it).
TEST(Stage3DWindow, TheRenderStateTableShowsTheHeadlessFrames)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X server: window-present.sh runs this under Xvfb";
    const TestWindow window("stage3d-states", kWidth, kHeight);
    ASSERT_TRUE(window.ok()) << window.error();
    StateCase cases[] = {
        { "no blending" },
        { "alpha blending", 3, 4 },
        { "additive", 1, 1 },
        { "multiply", 6, 0 },
        { "one minus colours", 5, 9 },
        { "depth less passes", 1, 0, true, 2 },
        { "depth greater fails", 1, 0, true, 6, 0.25f, { true, true, true, true }, -1, 0, 255, { 0, 0, 0, 0 }, false },
        { "depth never", 1, 0, false, 1, 0.25f, { true, true, true, true }, -1, 0, 255, { 0, 0, 0, 0 }, false },
        { "behind the cleared depth with less", 1, 0, true, 2, 0.75f, { true, true, true, true }, -1, 0, 255, { 0, 0, 0, 0 }, false },
        { "red and alpha only", 3, 4, false, 0, 0.25f, { true, false, false, true } },
        { "nothing but alpha", 1, 0, false, 0, 0.25f, { false, false, false, true }, -1, 0, 255, { 0, 0, 0, 0 }, false },
        { "stencil equal passes", 1, 0, false, 0, 0.25f, { true, true, true, true }, 4, 0x35 },
        { "stencil equal under a read mask", 1, 0, false, 0, 0.25f, { true, true, true, true }, 4, 0x15, 0x0F },
        { "stencil less fails", 1, 0, false, 0, 0.25f, { true, true, true, true }, 2, 0x40, 255, { 0, 0, 0, 0 }, false },
        { "stencil greater passes", 1, 0, false, 0, 0.25f, { true, true, true, true }, 6, 0x40 },
        { "scissored to the top left", 1, 1, false, 0, 0.25f, { true, true, true, true }, -1, 0, 255, { 0, 0, 20, 12 } },
        { "scissored off centre", 1, 0, false, 0, 0.25f, { true, true, true, true }, -1, 0, 255, { 40, 30, 10, 6 } },
    };
    // The frames outlive their stages: their stores take the test's lock.
    base::SpinLock framesLock;
    auto headlessFrame = [&](const StateCase* c) {
        DirectStage headless(nullptr);
        std::unique_ptr<CpuPixelStore> drawable;
        if (!headless.platform)
            return drawable;
        drawStateFrame(headless, false, c, [&] {
            drawable = readFramebuffer(framesLock, headless.platform->windowFramebuffer(), kWidth, kHeight);
        });
        return drawable;
    };
    const std::unique_ptr<CpuPixelStore> cleared = headlessFrame(nullptr);
    ASSERT_NE(cleared, nullptr);
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<CpuPixelStore> drawable = headlessFrame(&c);
        ASSERT_NE(drawable, nullptr);
        ASSERT_TRUE(drawable->lock(nullptr, 0) && cleared->lock(nullptr, 0));
        int32_t changed = 0;
        for (int32_t y = 0; y < kHeight; ++y)
            changed += std::memcmp(drawable->getPixels() + int64_t(y) * drawable->getRowBytes(),
                                   cleared->getPixels() + int64_t(y) * cleared->getRowBytes(), size_t(kWidth) * 4) != 0;
        drawable->unlock(false);
        cleared->unlock(false);
        EXPECT_EQ(changed > 0, c.drawn) << changed << " rows changed by the quad";
        if (c.scissor[2] > 0) {
            EXPECT_EQ(changed, c.scissor[3]) << "the quad shows in the scissor's rows only";
        }
        DirectStage windowed(&window.native);
        ASSERT_NE(windowed.platform, nullptr) << "no GL context on the window's display";
        drawStateFrame(windowed, true, &c, [] {});
        std::string first;
        EXPECT_EQ(window.mismatches(*drawable, first), 0) << "first at " << first;
    }
}

} // namespace
} // namespace render::testing
