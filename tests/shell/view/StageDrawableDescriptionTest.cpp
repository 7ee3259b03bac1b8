// The stage's drawable as the platform player describes it to a GL
// platform context: nothing for a view without a player; otherwise the
// view (its own handle), the view client's screen in pixels (a window's
// client area for a drawable that is the window), the view's
// background answer, the player's depth and stencil wish, and the three
// screen flags in render mode "gpu" only.

#include "shell/view/CTViewClient.h"
#include "shell/view/StageDrawableDescription.h"
#include "tests/player/events/view/ViewWorld.h"

#include <gtest/gtest.h>

#include <memory>

namespace shell {
namespace {

TEST(StageDrawableDescription, TheViewsScreenAndThePlayersRenderMode)
{
    coreplayer::test::ViewWorld w { 320, 240 };
    render::DrawableDescription out;
    out.width = -7;
    {
        coreplayer::View alone(nullptr, w.list.get());
        StageDrawableDescription none(alone);
        EXPECT_FALSE(none.describeDrawable(out)) << "a view without a player";
        EXPECT_EQ(out.width, -7) << "left untouched";
    }

    auto client = std::make_unique<CTViewClient>();
    client->setContentSize(320, 568);
    client->setBoundsSize(320, 568);
    client->setScreenScale(2);
    w.view->setViewClient(std::move(client));
    StageDrawableDescription host(*w.view);

    // The descriptor's depth and stencil wish is read with render mode
    // "direct", so the last case has it.
    struct Case {
        const char* mode;
        uint8_t screenFlags;
        uint8_t depthAndStencil;
    };
    for (const Case& c : { Case { "cpu", 0, 0 }, Case { "gpu", 1, 0 }, Case { "direct", 0, 1 } }) {
        SCOPED_TRACE(c.mode);
        w.player->readRenderMode(c.mode, "true");
        ASSERT_TRUE(host.describeDrawable(out));
        EXPECT_EQ(out.viewHandle, w.view.get());
        EXPECT_EQ(out.width, 640);
        EXPECT_EQ(out.height, 1136);
        EXPECT_EQ(out.presentFlag, 1);
        EXPECT_EQ(out.backgroundFlag, 0) << "the shell's client has a soft keyboard, so the view fills no background";
        EXPECT_EQ(out.redBits + out.greenBits + out.blueBits + out.alphaBits, 32);
        EXPECT_EQ(out.depthAndStencil, c.depthAndStencil);
        EXPECT_EQ(out.forceReconfigure, 0);
        EXPECT_EQ(out.retainedBacking, c.screenFlags);
        EXPECT_EQ(out.screenMultisampling, c.screenFlags);
        EXPECT_EQ(out.screenCoverage, c.screenFlags);
    }
}

// A drawable that is the client's window is the window's client area, not
// the screen the window is on.
TEST(StageDrawableDescription, AWindowsDrawableIsItsClientArea)
{
    coreplayer::test::ViewWorld w { 320, 240 };
    auto client = std::make_unique<CTViewClient>();
    client->setContentSize(275, 200);
    client->setBoundsSize(320, 568);
    client->setScreenScale(2);
    w.view->setViewClient(std::move(client));
    render::DrawableDescription out;
    ASSERT_TRUE(StageDrawableDescription(*w.view, true).describeDrawable(out));
    EXPECT_EQ(out.width, 550);
    EXPECT_EQ(out.height, 400);
    ASSERT_TRUE(StageDrawableDescription(*w.view).describeDrawable(out));
    EXPECT_EQ(out.width, 640) << "otherwise the screen";
    EXPECT_EQ(out.height, 1136);
}

} // namespace
} // namespace shell
