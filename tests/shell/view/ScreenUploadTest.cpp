// The presented screen under SDL's dummy video driver: the display context
// the stage view's client makes draws into an IOSTextureStore, whose
// drawings hand their rows to the window's texture as they unlock. A frame
// that changes a band of rows uploads those rows alone; the first present,
// a new store after a resize and the first present after another picture
// upload the whole store. The window shows the store, scaled by 2.

#include "player/display/context/SoftwareDisplayContext.h"
#include "shell/view/CTViewClient.h"
#include "shell/view/IOSPixelStores.h"
#include "shell/view/ShellWindow.h"
#include "tests/player/events/view/ViewWorld.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace shell {
namespace {

using render::SRECT;

struct UploadWorld {
    UploadWorld()
    {
        auto made = std::make_unique<CTViewClient>(w.view.get());
        client = made.get();
        w.view->setViewClient(std::move(made));
        w.client = nullptr;
        std::string error;
        window = ShellWindow::open("qrishell-test", 640, 480, 320, 240, error);
        EXPECT_TRUE(window) << error;
        if (!window)
            return;
        client->setScreenUpload([this](const render::LockablePixelStore& screen, const uint8_t* firstRow, int32_t y0, int32_t y1) {
            window->uploadScreenRows(screen, firstRow, y0, y1);
        });
        context = w.view->createDisplayContextForMode(render::SRECT { 0, 320, 0, 240 });
        software = dynamic_cast<coreplayer::SoftwareDisplayContext*>(context.get());
        EXPECT_NE(software, nullptr);
        if (!software)
            return;
        software->setPresenter([this](const render::LockablePixelStore& screen, const uint8_t* pixels) {
            window->showScreen(screen, pixels);
        });
        w.list->setRenderTarget(software);
    }
    ~UploadWorld()
    {
        if (client)
            client->setScreenUpload(nullptr);
        w.list->setRenderTarget(nullptr);
    }

    // Draws rows y0 to y1 of the stage in 'colour' and presents; answers
    // the rows uploaded meanwhile.
    int64_t frame(uint32_t colour, int32_t y0, int32_t y1)
    {
        const int64_t before = window->rowsUploaded();
        const render::LockablePixelStore* screen = software->getScreenSurface();
        const render::SRECT rows { 0, screen->width(), y0, y1 };
        w.inside([&] {
            w.list->setBackgroundColour(colour);
            w.list->drawDirtyRects(&rows, 1);
            software->present();
        });
        return window->rowsUploaded() - before;
    }

    // The window's rows, each the colour of the stage row it shows (the
    // stage scaled by 2 into 640x480): one entry a stage row.
    std::vector<uint32_t> shownRows()
    {
        int32_t width = 0, height = 0;
        const std::vector<uint32_t> shown = window->readFrame(width, height);
        std::vector<uint32_t> rows;
        for (int32_t y = 0; y + 1 < height; y += 2)
            rows.push_back(shown[size_t(y) * size_t(width) + size_t(width / 2)] | 0xff000000u);
        return rows;
    }

    coreplayer::test::ViewWorld w { 320, 240 };
    CTViewClient* client = nullptr;
    std::unique_ptr<ShellWindow> window;
    std::unique_ptr<coreplayer::DisplayContext> context;
    coreplayer::SoftwareDisplayContext* software = nullptr;
};

std::vector<uint32_t> rowsOf(std::initializer_list<std::pair<int32_t, uint32_t>> bands)
{
    std::vector<uint32_t> rows;
    for (const auto& [count, colour] : bands)
        rows.insert(rows.end(), size_t(count), colour);
    return rows;
}

TEST(ScreenUpload, ABandOfRowsUploadsThoseRowsTheFirstPresentTheWhole)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    UploadWorld u;
    ASSERT_TRUE(u.window && u.software);
    const render::LockablePixelStore* screen = u.software->getScreenSurface();
    ASSERT_NE(dynamic_cast<const IOSTextureStore*>(screen), nullptr) << "the screen store is the shell's";
    EXPECT_EQ(screen->flags(), IOSTextureStore::kScreenFlags);

    // Rows drawn before the window shows the store go nowhere; the first
    // present uploads it whole.
    EXPECT_EQ(u.frame(0xff204080u, 0, 240), 240);
    EXPECT_EQ(u.shownRows(), rowsOf({ { 240, 0xff204080u } }));
    // A band of 20 rows: those rows, once (the present reads, uploads nothing).
    EXPECT_EQ(u.frame(0xffff8000u, 100, 120), 20);
    EXPECT_EQ(u.shownRows(), rowsOf({ { 100, 0xff204080u }, { 20, 0xffff8000u }, { 120, 0xff204080u } }));
    // Two bands in one drawing: the rows of their union.
    {
        const int64_t before = u.window->rowsUploaded();
        const render::SRECT bands[] = { { 0, 320, 10, 20 }, { 0, 320, 30, 35 } };
        u.w.inside([&] {
            u.w.list->setBackgroundColour(0xff00ff00u);
            u.w.list->drawDirtyRects(bands, 2);
            u.software->present();
        });
        EXPECT_EQ(u.window->rowsUploaded() - before, 25);
        EXPECT_EQ(u.shownRows(), rowsOf({ { 10, 0xff204080u }, { 25, 0xff00ff00u }, { 65, 0xff204080u }, { 20, 0xffff8000u },
                                           { 120, 0xff204080u } }));
    }
    // Nothing drawn: nothing uploaded, the picture kept.
    {
        const int64_t before = u.window->rowsUploaded();
        u.w.inside([&] { u.software->present(); });
        EXPECT_EQ(u.window->rowsUploaded(), before);
    }
}

// Another picture in the texture (a composed frame, the launch image), a
// new store of the same size, a store turned: the next present uploads
// the whole store, and the bands after it only themselves again.
TEST(ScreenUpload, TheWholeStoreAfterAnotherPictureOrAResize)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    UploadWorld u;
    ASSERT_TRUE(u.window && u.software);
    EXPECT_EQ(u.frame(0xff204080u, 0, 240), 240);

    render::CpuPixelStore other(u.w.player->globals().pixelStoreLock(), 320, 240, render::kStoreArgbOpaque);
    ASSERT_TRUE(other.lock(nullptr, 0));
    u.window->show(other, other.getPixels());
    other.unlock(true);
    EXPECT_EQ(u.shownRows(), rowsOf({ { 240, 0xff000000u } }));
    EXPECT_EQ(u.frame(0xffff8000u, 100, 120), 240) << "the band not into the other picture; the whole store at the present";
    EXPECT_EQ(u.shownRows(), rowsOf({ { 100, 0xff204080u }, { 20, 0xffff8000u }, { 120, 0xff204080u } }));
    EXPECT_EQ(u.frame(0xff00ff00u, 0, 5), 5);

    const struct {
        const char* what;
        int32_t width, height;
    } resizes[] = { { "a new store of the same size", 320, 240 }, { "the store turned", 240, 320 }, { "and back", 320, 240 } };
    for (const auto& r : resizes) {
        SCOPED_TRACE(r.what);
        const int32_t serial = u.software->getScreenSurface()->serial();
        ASSERT_TRUE(u.software->resizeScreen(r.width, r.height));
        const render::LockablePixelStore* screen = u.software->getScreenSurface();
        ASSERT_NE(dynamic_cast<const IOSTextureStore*>(screen), nullptr) << "made through the client's store maker";
        EXPECT_NE(screen->serial(), serial);
        EXPECT_EQ(u.frame(0xff102030u, 0, 8), r.height) << "the whole new store";
        EXPECT_EQ(u.frame(0xff405060u, 8, 16), 8);
    }
}

} // namespace
} // namespace shell
