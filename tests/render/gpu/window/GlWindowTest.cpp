// The windowed present: a stage (its colour and a marked corner) presented
// into an SDL2 window through the GL context on the window's display is
// read back from the X server and must equal, pixel for pixel and the
// right way up, the same stage presented headless.

#include "tests/render/gpu/support/SurfacelessGl.h"

#include "tests/render/gpu/window/TestWindow.h"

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
    const TestWindow window("gl-present", kWidth, kHeight);
    ASSERT_TRUE(window.ok()) << window.error();

    GlStage headless(kWidth, kHeight);
    ASSERT_NE(headless.platformContext, nullptr);
    setUpStage(headless);
    ASSERT_TRUE(headless.context->initialize());
    headless.context->present();
    auto drawable = readFramebuffer(headless.globalsLock, headless.platform().windowFramebuffer(), kWidth, kHeight);
    ASSERT_NE(drawable, nullptr);
    ASSERT_FALSE(pixelsOtherThan(*drawable, 0xff336699).empty()) << "the mark is drawn";

    {
        GlStage windowed(kWidth, kHeight, true, nullptr, coreplayer::DisplayContextKind::Gpu, &window.native);
        ASSERT_NE(windowed.platformContext, nullptr) << "no GL context on the window's display";
        setUpStage(windowed);
        ASSERT_TRUE(windowed.context->initialize());
        windowed.context->present();
        std::string first;
        EXPECT_EQ(window.mismatches(*drawable, first), 0) << "first at " << first;
        EXPECT_EQ(windowed.platform().layer().presentCount(), 1);
    }
}

} // namespace
} // namespace render::testing
