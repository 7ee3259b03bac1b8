// A view's display context follows the application's render mode: with
// "gpu" and "direct" the GL context of that mode where GL contexts are
// allowed (the headless stage, on Mesa's surfaceless display); a software
// context of the asked size otherwise, and none when that context's
// screen cannot be made.

#include "player/display/context/DisplayContext.h"
#include "player/display/list/DisplayList.h"
#include "player/events/view/View.h"
#include "player/entry/PlayerEntryGuard.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "shell/app/CTPlayerConfiguration.h"
#include "shell/view/CTViewClient.h"
#include "shell/view/CTWorkerViewClient.h"
#include "tests/player/core/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <string>

namespace shell {
namespace {

using coreplayer::DisplayContext;
using coreplayer::DisplayContextKind;
using render::SRECT;

// The engine the application's descriptor chooses for 'renderMode' (null: no entry).
int32_t engineFor(const char* renderMode)
{
    const std::string entries =
        renderMode ? std::string("<key>renderMode</key><string>") + renderMode + "</string>" : std::string();
    CTAppDescriptor descriptor;
    PropertyListError error;
    EXPECT_TRUE(descriptor.loadText("<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>" + entries + "</dict></plist>\n",
        "/b/W.app", "W", DeviceIdentity { "Linux1,1", "iPhone" }, error));
    return CTPlayerConfiguration(descriptor, UserDefaults()).renderingEngineType();
}

TEST(CTWorkerViewClient, TheRenderModeDecidesTheWorkerViewsContext)
{
    coreplayer::test::PlayerFixture fixture;
    coreplayer::TestPlayer* player = fixture.makePlayer();
    ASSERT_NE(player, nullptr);
    std::unique_ptr<coreplayer::DisplayList> list;
    coreplayer::PlayerEntryGuard::enter(*player, [&] { list = std::make_unique<coreplayer::DisplayList>(player); });
    coreplayer::View view(player, list.get());

    struct Case {
        const char* renderMode;   // null: not in the descriptor
        render::SRECT size;
        bool context;
    } cases[] = {
        // GL contexts not allowed (a worker's view, a window's stage): software.
        { "gpu", { 0, 320, 0, 240 }, true },
        { "direct", { 0, 320, 0, 240 }, true },
        { "cpu", { 0, 320, 0, 240 }, true },
        { "auto", { 10, 74, 20, 68 }, true },
        { nullptr, { 0, 1, 0, 1 }, true },
        { "GPU", { 0, 16, 0, 8 }, true },   // the spelling is exact: software
        // A screen of no pixels cannot be made: no context either.
        { "cpu", { 0, 0, 0, 240 }, false },
        { "cpu", render::SRECT::empty(), false },
        { "direct", render::SRECT::empty(), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.renderMode ? c.renderMode : "(none)") + " " + std::to_string(c.size.xmax - c.size.xmin) + "x" +
                     std::to_string(c.size.ymax - c.size.ymin));
        CTWorkerViewClient worker(&view, engineFor(c.renderMode));
        CTViewClient stage(&view);
        stage.setRenderingEngineType(engineFor(c.renderMode));
        for (coreplayer::ViewClient* client : { static_cast<coreplayer::ViewClient*>(&worker), static_cast<coreplayer::ViewClient*>(&stage) }) {
            SCOPED_TRACE(client == &worker ? "worker" : "stage");
            // Both engines the view may offer get the same answer.
            for (int32_t engine : { 1, 0 }) {
                std::unique_ptr<DisplayContext> made(client->createDisplayContext(engine, 3, c.size, c.size));
                ASSERT_EQ(made != nullptr, c.context) << "engine " << engine;
                if (!made)
                    continue;
                EXPECT_EQ(made->kind(), DisplayContextKind::Software);
                render::LockablePixelStore* screen = made->getScreenSurface();
                ASSERT_NE(screen, nullptr);
                EXPECT_EQ(screen->width(), c.size.xmax - c.size.xmin);
                EXPECT_EQ(screen->height(), c.size.ymax - c.size.ymin);
            }
        }
    }
    // The stage's client installed in the view, its screen 320 x 240 pixels,
    // GL allowed (headless): the GL engines' contexts, over that drawable.
    for (const auto& [mode, kind] : { std::pair { "direct", DisplayContextKind::Direct }, std::pair { "gpu", DisplayContextKind::Gpu } }) {
        SCOPED_TRACE(mode);
        auto installed = std::make_unique<CTViewClient>(&view);
        CTViewClient& stage = *installed;
        stage.setBoundsSize(320, 240);
        stage.setScreenScale(1);
        stage.setRenderingEngineType(engineFor(mode));
        stage.setGlContextsAllowed(true);
        view.setViewClient(std::move(installed));
        std::unique_ptr<DisplayContext> made(stage.createDisplayContext(1, 3, { 0, 320, 0, 240 }, { 0, 320, 0, 240 }));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->kind(), kind);
        ASSERT_NE(made->getScreenSurface(), nullptr);
        EXPECT_EQ(made->getScreenSurface()->width(), 320);
        EXPECT_EQ(made->getScreenSurface()->height(), 240);
        EXPECT_TRUE(made->getScreenSurface()->isValid());
    }
    // The stage's client before the engine is set: software.
    {
        CTViewClient stage(&view);
        std::unique_ptr<DisplayContext> made(stage.createDisplayContext(0, 1, { 0, 8, 0, 8 }, { 0, 8, 0, 8 }));
        EXPECT_NE(made, nullptr);
    }
    // Installed in the view: the view's own request for the descriptor's
    // mode (hardware first for gpu and direct) gets the same answers.
    struct ViewCase {
        const char* renderMode;
        uint32_t viewMode;
        bool context;
    } viewCases[] = { { "gpu", 2, true }, { "direct", 3, true }, { "cpu", 1, true } };
    for (const ViewCase& c : viewCases) {
        SCOPED_TRACE(c.renderMode);
        view.setViewClient(std::make_unique<CTWorkerViewClient>(&view, engineFor(c.renderMode)));
        view.setRenderMode(c.viewMode);
        std::unique_ptr<DisplayContext> made = view.createDisplayContextForMode({ 0, 640, 0, 480 });
        EXPECT_EQ(made != nullptr, c.context);
    }

    // Everything else is the default client's.
    CTWorkerViewClient client(&view, CTPlayerConfiguration::kSoftwareEngine);
    EXPECT_EQ(client.createBitmapSurface(16, 16, 2, 0), nullptr);
    render::SRECT rect { 1, 2, 3, 4 };
    client.getClientRect(rect);
    EXPECT_TRUE(rect.isEmpty());
    coreplayer::PlayerEntryGuard::enter(*player, [&] { list.reset(); });
}

} // namespace
} // namespace shell
