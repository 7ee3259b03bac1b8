// The stage's pixel stores and the window texture they upload into: the
// layout and the refusals of a store, which unlocks upload which rows, and
// a frame drawn by SDL's software renderer into a surface, read back.

#include "shell/view/IOSPixelStores.h"
#include "shell/view/SdlScreenTexture.h"

#include "base/SpinLock.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace shell {
namespace {

using render::PixelRect;

// Each row of the table makes one store; a refused one is checked only for its two answers, since
// it is not locked and has no layout to compare.
TEST(IOSPixelStores, LayoutAndRefusals)
{
    struct Case {
        int32_t width, height, format;
        bool made;
        int32_t rowBytes;
    };
    // Rows are packed: 5 pixels of kStoreRgb555 take 5 * 2 = 10 bytes, not rounded up to 16, and 3
    // ARGB pixels take 3 * 4 = 12.
    const Case cases[] = {
        { 3, 2, render::kStoreArgb, true, 12 },
        { 5, 1, render::kStoreRgb555, true, 10 },
        { 640, 1136, render::kStoreArgbOpaque, true, 2560 },
        { 4, 4, 7, false, 0 },   // no such format
        { 0, 5, render::kStoreArgb, false, 0 },
        { 5, -1, render::kStoreArgb, false, 0 },
        // 2^34 bytes: in 32 bits the product would be 0.
        { 65536, 65536, render::kStoreArgb, false, 0 },
        // One row above the buffer limit.
        { 16384, 16385, render::kStoreArgb, false, 0 },
    };
    base::SpinLock lock;
    for (const Case& c : cases) {
        IOSBitmapStore store(lock, c.width, c.height, c.format, 0x100);
        EXPECT_EQ(store.initialise(), c.made) << c.width << "x" << c.height << " format " << c.format;
        EXPECT_EQ(store.isValid(), c.made);
        if (!c.made)
            continue;
        EXPECT_EQ(store.getRowBytes(), c.rowBytes);
        ASSERT_TRUE(store.lock(nullptr, 0));
        const uint8_t* pixels = store.getPixels();
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pixels) % 16, 0u) << "16-byte aligned";
        // Counts the zero bytes over all rows; the first case has 12 * 2 = 24 of them.
        EXPECT_EQ(std::count(pixels, pixels + c.rowBytes * c.height, 0), c.rowBytes * c.height) << "zeroed";
        store.unlock(false);
    }
}

TEST(IOSPixelStores, TheLastUnlockUploadsTheLockedRows)
{
    base::SpinLock lock;
    struct Upload {
        const uint8_t* firstRow;
        int32_t rowBytes, y0, y1;
    };
    std::vector<Upload> uploads;
    // Keeps the row's address for comparison and never reads through it.
    auto record = [&](const render::LockablePixelStore& store, const uint8_t* firstRow, int32_t y0, int32_t y1) {
        uploads.push_back({ firstRow, store.getRowBytes(), y0, y1 });
    };
    IOSTextureStore screen(lock, 8, 10, render::kStoreArgb, IOSTextureStore::kScreenFlags);
    ASSERT_TRUE(screen.initialise());
    screen.setUpload(record);
    // The order is left, right, top, bottom, with right and bottom exclusive: columns 2 and 3 of
    // rows 3 and 4.
    const render::PixelRect rows { 2, 4, 3, 5 };
    ASSERT_TRUE(screen.lock(&rows, 0));
    // Kept past the unlocks for the address check further down, so the test also relies on the
    // buffer staying put between locks.
    const uint8_t* pixels = screen.getPixels();
    ASSERT_TRUE(screen.lock(nullptr, 0));   // nested: widens the rows, uploads nothing yet
    screen.unlock(false);
    EXPECT_TRUE(uploads.empty());
    screen.unlock(false);
    ASSERT_EQ(uploads.size(), 1u);
    // The union of rows 3 to 5 and the nested lock's whole store, 0 to 10. The inner lock's rows
    // survive its own unlock.
    EXPECT_EQ(uploads[0].y0, 0);
    EXPECT_EQ(uploads[0].y1, 10);

    uploads.clear();
    ASSERT_TRUE(screen.lock(&rows, 0));
    screen.unlock(false);
    ASSERT_EQ(uploads.size(), 1u);
    // A row is 8 * 4 = 32 bytes, so row 3 starts 96 bytes in. The address is that of column 0,
    // although the lock began at column 2: uploads are narrowed by rows only.
    EXPECT_EQ(uploads[0].firstRow, pixels + 3 * 32);
    EXPECT_EQ(uploads[0].rowBytes, 32);
    EXPECT_EQ(uploads[0].y0, 3);
    EXPECT_EQ(uploads[0].y1, 5);

    // An unlock with its argument set, or a store without the upload flag,
    // uploads nothing.
    uploads.clear();
    ASSERT_TRUE(screen.lock(&rows, 0));
    screen.unlock(true);
    // Same size, format and callback as the other store; only the flags differ. The list is not
    // cleared in between, so the one check at the end covers both cases.
    IOSTextureStore plain(lock, 8, 10, render::kStoreArgb, 0x100);
    ASSERT_TRUE(plain.initialise());
    plain.setUpload(record);
    ASSERT_TRUE(plain.lock(&rows, 0));
    plain.unlock(false);
    EXPECT_TRUE(uploads.empty());
}

// A 480x320 stage in a 1000x640 window: scaled by 2, centred (20 pixels of
// black each side), every stage pixel a 2x2 block of the same colour, and
// a later upload of two rows changes those rows only.
TEST(SdlScreenTexture, TheFrameIsTheStoreScaledAndCentred)
{
    SDL_Surface* window = SDL_CreateRGBSurfaceWithFormat(0, 1000, 640, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(window);
    ASSERT_NE(renderer, nullptr) << SDL_GetError();
    // The smaller ratio wins: 1000 / 480 is about 2.08, 640 / 320 is 2. The picture is 960 wide,
    // leaving (1000 - 960) / 2 = 20 at each side.
    ASSERT_EQ(SDL_RenderSetLogicalSize(renderer, 480, 320), 0);

    base::SpinLock lock;
    IOSTextureStore stage(lock, 480, 320, render::kStoreArgbOpaque, IOSTextureStore::kScreenFlags);
    ASSERT_TRUE(stage.initialise());
    {
        SdlScreenTexture texture(renderer, 480, 320);
        ASSERT_TRUE(texture.ok()) << texture.error();
        // Runs inside the unlock that ends a drawing, and holds the texture by reference.
        stage.setUpload([&](const render::LockablePixelStore& store, const uint8_t* firstRow, int32_t y0, int32_t y1) {
            EXPECT_TRUE(texture.upload(firstRow, store.getRowBytes(), y0, y1)) << texture.error();
        });
        // Large coordinates spill into the next channel, which is harmless because drawing and
        // checking use the same function. Stage pixel 100,100 is 0xffbd2c00, and 0xffe52c00 with
        // salt 40. Green reaches only red's low two bits, so a salt of 40 changes every pixel.
        auto pixel = [](int32_t x, int32_t y, uint32_t salt) {
            return 0xff000000u | uint32_t(x * 7 + salt) << 16 | uint32_t(y * 3) << 8 | uint32_t(x ^ y);
        };
        ASSERT_TRUE(stage.lock(nullptr, 0));
        for (int32_t y = 0; y < 320; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(stage.getPixels() + y * stage.getRowBytes());
            for (int32_t x = 0; x < 480; ++x)
                row[x] = pixel(x, y, 0);
        }
        stage.unlock(false);
        ASSERT_TRUE(texture.present()) << texture.error();

        // The pitch is in bytes, hence the division by 4 to step in 32-bit pixels.
        auto frame = [&](int32_t x, int32_t y) {
            return static_cast<const uint32_t*>(window->pixels)[y * (window->pitch / 4) + x];
        };
        // Only rows 100 and 101 expect the salt; the others must keep the first picture. Stage
        // pixel 0,0 is looked up at window columns 20 and 21, rows 0 and 1.
        auto matches = [&](uint32_t salt, int32_t fromRow, int32_t toRow) {
            for (int32_t y = fromRow; y < toRow; ++y) {
                for (int32_t x = 0; x < 480; ++x) {
                    const uint32_t want = pixel(x, y, y >= 100 && y < 102 ? salt : 0);
                    for (int32_t dy = 0; dy < 2; ++dy) {
                        for (int32_t dx = 0; dx < 2; ++dx) {
                            if (frame(20 + 2 * x + dx, 2 * y + dy) != want)
                                return testing::AssertionFailure() << "stage pixel " << x << "," << y;
                        }
                    }
                }
            }
            return testing::AssertionSuccess();
        };
        EXPECT_TRUE(matches(0, 0, 320));
        // Columns 0 and 19 are the edges of the left band; 980 = 20 + 2 * 480 is the first column
        // of the right one.
        for (int32_t y = 0; y < 640; y += 64) {
            EXPECT_EQ(frame(0, y), 0xff000000u);
            EXPECT_EQ(frame(19, y), 0xff000000u);
            EXPECT_EQ(frame(980, y), 0xff000000u);
        }

        const render::PixelRect two { 0, 480, 100, 102 };
        ASSERT_TRUE(stage.lock(&two, 0));
        for (int32_t y = 100; y < 102; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(stage.getPixels() + y * stage.getRowBytes());
            for (int32_t x = 0; x < 480; ++x)
                row[x] = pixel(x, y, 40);
        }
        // The counter runs on over the texture's life, so it is read before the unlock that
        // uploads.
        const int64_t before = texture.rowsUploaded();
        stage.unlock(false);
        EXPECT_EQ(texture.rowsUploaded() - before, 2);
        ASSERT_TRUE(texture.present());
        // Checks the whole frame again, so a two-row upload that disturbed its neighbours would
        // fail here.
        EXPECT_TRUE(matches(40, 0, 320));
        // The store outlives the texture, so the callback must go before the scope ends, or a
        // later unlock would call into a destroyed object.
        stage.setUpload(nullptr);
    }
    // The texture is gone, the renderer the window's: a new texture still draws.
    SdlScreenTexture again(renderer, 480, 320);
    EXPECT_TRUE(again.ok()) << again.error();
    // Nothing was uploaded into this one; only the success of the present is checked, not the
    // picture.
    EXPECT_TRUE(again.present());
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(window);
}

} // namespace
} // namespace shell
