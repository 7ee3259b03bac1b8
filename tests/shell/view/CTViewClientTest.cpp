// The view client's view-side answers: the orientation name tables both
// ways, the supported list, the view rectangle and password masking.

#include "shell/view/CTViewClient.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shell {
namespace {

TEST(CTViewClient, OrientationNamesBothWays)
{
    struct Case {
        int32_t value;
        const char* stage;
        const char* device;
    };
    const Case cases[] = {
        { 0, "unknown", "unknown" },         { 1, "default", "default" },
        { 2, "upsideDown", "upsideDown" },   { 3, "rotatedRight", "rotatedLeft" },
        { 4, "rotatedLeft", "rotatedRight" }, { 5, "default", "default" },
        { -1, "default", "default" },
    };
    CTViewClient client;
    for (const Case& c : cases) {
        client.setStageOrientation(c.value);
        client.setDeviceOrientation(c.value);
        EXPECT_STREQ(client.orientation(), c.stage) << c.value;
        EXPECT_STREQ(client.deviceOrientation(), c.device) << c.value;
    }
    struct Name {
        const char* name;
        int32_t value;
    };
    const Name names[] = { { "default", 1 }, { "rotatedLeft", 4 }, { "rotatedRight", 3 }, { "upsideDown", 2 },
                           { "unknown", 0 }, { "Default", 0 },     { "", 0 },             { nullptr, 0 } };
    for (const Name& n : names) {
        client.setOrientation(n.name);
        EXPECT_EQ(client.stageOrientation(), n.value) << (n.name ? n.name : "(null)");
    }
    std::vector<std::string> supported;
    for (const char* const* name = client.supportedOrientations(); *name; ++name)
        supported.push_back(*name);
    EXPECT_EQ(supported, (std::vector<std::string> { "default", "rotatedLeft", "rotatedRight", "upsideDown" }));
}

TEST(CTViewClient, ViewRectAndPasswordMask)
{
    CTViewClient client;
    client.setContentSize(320, 480);
    client.setScreenScale(2);
    coreplayer::SRECT rect;
    client.getClientRect(rect);
    EXPECT_EQ(rect, (coreplayer::SRECT { 0, 640, 0, 960 }));
    client.setContentSize(320.7f, 480.2f);
    client.setScreenScale(1.5f);
    client.getClientRect(rect);
    EXPECT_EQ(rect, (coreplayer::SRECT { 0, 481, 0, 720 })) << "truncated";

    std::u16string text = u"secret!";
    client.maskPasswordText(reinterpret_cast<uint16_t*>(text.data()), 5);
    EXPECT_EQ(text, u"\u25cf\u25cf\u25cf\u25cf\u25cft!");
    client.maskPasswordText(nullptr, 3);   // nothing to mask, no crash
}

// The stage rectangle is the view rectangle; the screen is the view's
// bounds in whole pixels; only the first display request is taken.
TEST(CTViewClient, StageAndScreenRectsAndTheFirstDisplayRequest)
{
    CTViewClient client;
    client.setContentSize(240, 160);
    client.setBoundsSize(320, 568);
    client.setScreenScale(2);
    coreplayer::SRECT stage, screen, usable;
    client.getDisplayRect(stage);
    EXPECT_EQ(stage, (coreplayer::SRECT { 0, 480, 0, 320 }));
    client.getScreenRect(screen, usable);
    EXPECT_EQ(screen, (coreplayer::SRECT { 0, 640, 0, 1136 }));
    EXPECT_EQ(usable, screen);
    EXPECT_TRUE(client.requestRedraw());
    EXPECT_FALSE(client.requestRedraw());
    EXPECT_FALSE(client.requestRedraw());
    EXPECT_FALSE(client.isMouseInside()) << "a touch screen has no hover";
}

// Full screen is the last request's state, interactive only when that
// request asked for interaction.
TEST(CTViewClient, FullScreenFollowsTheLastRequest)
{
    CTViewClient client;
    EXPECT_FALSE(client.isFullScreen());
    EXPECT_FALSE(client.isFullScreenInteractive());
    client.setFullScreen(true, false);
    EXPECT_TRUE(client.isFullScreen());
    EXPECT_FALSE(client.isFullScreenInteractive());
    client.setFullScreen(true, true);
    EXPECT_TRUE(client.isFullScreenInteractive());
    client.setFullScreen(false, true);
    EXPECT_FALSE(client.isFullScreen());
    EXPECT_FALSE(client.isFullScreenInteractive());
}

} // namespace
} // namespace shell
