// Mip levels decoded straight from the character at a reduced scale, and the
// background decode job against the synchronous road.
#include "player/loading/bitmaps/BitmapDecodeJob.h"
#include "render/bitmaps/core/BitmapCache.h"
#include "render/bitmaps/core/BitmapCacheItem.h"
#include "tests/player/loading/bitmaps/BitmapFixtures.h"

#include <gtest/gtest.h>

#include <thread>

namespace coreplayer::test {
namespace {

class BitmapDecodeTest : public ::testing::Test {
protected:
    CorePlayer& player()
    {
        if (!m_player) {
            m_player = m_fixture.makePlayer();
            m_player->rootMovie().version = kCurrentContent;
        }
        return *m_player;
    }
    PlayerFixture m_fixture;
    CorePlayer* m_player = nullptr;
};

// Each channel the truncated mean of a factor x factor block.
std::vector<uint32_t> averaged(const std::vector<uint32_t>& pixels, int32_t width, int32_t height, int32_t factor)
{
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < height / factor; ++y)
        for (int32_t x = 0; x < width / factor; ++x) {
            uint32_t word = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                uint32_t sum = 0;
                for (int32_t dy = 0; dy < factor; ++dy)
                    for (int32_t dx = 0; dx < factor; ++dx)
                        sum += pixels[size_t(y * factor + dy) * size_t(width) + size_t(x * factor + dx)] >> shift & 255;
                word |= sum / uint32_t(factor * factor) << shift;
            }
            out.push_back(word);
        }
    return out;
}

// Repeated halvings by two (what band-wise halving gives).
std::vector<uint32_t> halvedTimes(std::vector<uint32_t> pixels, int32_t width, int32_t height, int times)
{
    for (int i = 0; i < times; ++i, width /= 2, height /= 2)
        pixels = averaged(pixels, width, height, 2);
    return pixels;
}

// The Go test image cropped to 148 x 100 (sides divisible by 4) by djpeg
// and cjpeg.
Bytes evenJpeg()
{
    Bytes source = goImage("testdata/video-001.jpeg");
    std::string in = imagetest::tempPath("even-in.jpeg"), out = imagetest::tempPath("even.jpeg");
    imagetest::writeFile(in, source);
    imagetest::runTool("djpeg -pnm '" + in + "' | pnmcut 0 0 148 100 | cjpeg -quality 90 > '" + out + "'", true);
    Bytes jpeg = imagetest::readFile(out);
    std::remove(in.c_str());
    std::remove(out.c_str());
    EXPECT_FALSE(jpeg.empty()) << "djpeg, pnmcut (netpbm) and cjpeg made no file";
    return jpeg;
}

TEST_F(BitmapDecodeTest, AFirstLevelOfAJpegIsAHalfScaleDecode)
{
    Bytes jpeg = evenJpeg();
    qvx::TagList tags;
    tags.defineBitsJpeg2(1, jpeg);
    Character c(tags);
    buildBits(*c.bitmap, player(), nullptr, true);   // header only: size, no bits
    ASSERT_FALSE(c.bitmap->hasBits());
    ASSERT_EQ(c.bitmap->width(), 148);
    SBitmapCore* level = c.bitmap->makeNextLevel(&player().bitmapCache());
    ASSERT_NE(level, nullptr);
    level->buildLevel(nullptr);
    EXPECT_FALSE(c.bitmap->hasBits());   // the full-size bits were never made
    ASSERT_TRUE(level->hasBits());
    EXPECT_TRUE(level->cacheItem()->isLinked());
    imagetest::Pnm half = djpeg(jpeg, "-scale 1/2");
    ASSERT_EQ(level->width(), half.width);
    ASSERT_EQ(level->height(), half.height);
    EXPECT_EQ(maxChannelDifference(pixelsOf(*level), half.argb), 0);
}

TEST_F(BitmapDecodeTest, ReducedJpegLevelsWithAlphaAverageTheAlphaBlocks)
{
    Bytes jpeg = evenJpeg();
    Bytes alpha(148 * 100);
    for (size_t i = 0; i < alpha.size(); ++i)
        alpha[i] = uint8_t(i % 148 * 2 + i / 1000);
    qvx::TagList tags;
    tags.defineBitsJpeg3(1, jpeg, alpha);
    Character c(tags);
    buildBits(*c.bitmap, player(), nullptr, true);
    SBitmapCore* l1 = c.bitmap->makeNextLevel(&player().bitmapCache());
    SBitmapCore* l2 = l1->makeNextLevel(&player().bitmapCache());
    ASSERT_NE(l2, nullptr);
    l2->buildLevel(nullptr);   // factor 4
    ASSERT_TRUE(l2->hasBits());
    EXPECT_FALSE(c.bitmap->hasBits());
    imagetest::Pnm quarter = djpeg(jpeg, "-scale 1/4");
    std::vector<uint32_t> got = pixelsOf(*l2);
    ASSERT_EQ(got.size(), size_t(quarter.width) * size_t(quarter.height));
    int wrong = 0;
    for (int32_t y = 0; y < l2->height(); ++y)
        for (int32_t x = 0; x < l2->width(); ++x) {
            uint32_t sum = 0;
            for (int32_t dy = 0; dy < 4; ++dy)
                for (int32_t dx = 0; dx < 4; ++dx)
                    sum += alpha[size_t(y * 4 + dy) * 148 + size_t(x * 4 + dx)];
            uint32_t a = sum / 16, p = quarter.argb[size_t(y) * size_t(quarter.width) + size_t(x)], want = a << 24;
            for (int shift = 0; shift < 24; shift += 8)
                want |= std::min(p >> shift & 255, a) << shift;
            wrong += got[size_t(y) * size_t(l2->width()) + size_t(x)] != want;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(BitmapDecodeTest, ReducedLosslessLevelsEqualTheHalvingsOfTheFullImage)
{
    qvx::LosslessBitmap image;
    image.format = 5;
    image.width = 32;
    image.height = 16;
    for (int32_t i = 0; i < 32 * 16; ++i) {
        uint8_t a = uint8_t(i * 5);
        image.rows.insert(image.rows.end(), { a, uint8_t(a / 2), uint8_t(i * 3), uint8_t(a / 3) });
    }
    for (size_t i = 0; i < image.rows.size(); i += 4)
        image.rows[i + 2] = std::min(image.rows[i + 2], image.rows[i]);
    qvx::TagList tags;
    tags.defineBitsLossless(1, true, image);
    Character full(tags), reduced(tags);
    buildBits(*full.bitmap, player(), nullptr, false);
    std::vector<uint32_t> fullPixels = pixelsOf(*full.bitmap);
    buildBits(*reduced.bitmap, player(), nullptr, true);   // header only
    SBitmapCore* level = reduced.bitmap.get();
    for (int factor = 2; factor <= 8; factor *= 2) {
        level = level->makeNextLevel(&player().bitmapCache());
        ASSERT_NE(level, nullptr);
        level->buildLevel(nullptr);
        EXPECT_FALSE(reduced.bitmap->hasBits()) << factor;
        EXPECT_EQ(pixelsOf(*level), halvedTimes(fullPixels, 32, 16, factor == 2 ? 1 : factor == 4 ? 2 : 3)) << factor;
        EXPECT_TRUE(level->hasAlpha());
    }
}

// A Loader's completion handler.
struct Completion final : BitmapDecodeClient {
    void imageDecoded(SBitmapCore&) override { ++calls; }
    int calls = 0;
};

TEST_F(BitmapDecodeTest, BackgroundAndSynchronousDecodesGiveTheSameBits)
{
    Bytes jpeg = goImage("testdata/video-001.jpeg");
    Bytes png = goImage("testdata/video-001.png");
    for (const Bytes* file : { &jpeg, &png }) {
        qvx::TagList tags;
        tags.defineBitsJpeg2(1, *file);
        Character sync(tags), background(tags);
        buildBits(*sync.bitmap, player(), nullptr, false);
        SynchronousWorkQueue queue;
        Completion done;
        std::unique_ptr<BitmapDecodeJob> job = startAsyncBitmapDecode(queue, player(), *background.bitmap, &done);
        ASSERT_NE(job, nullptr);
        EXPECT_TRUE(background.bitmap->isDecodePending());
        // A second start while one is pending starts nothing.
        EXPECT_EQ(startAsyncBitmapDecode(queue, player(), *background.bitmap, &done), nullptr);
        EXPECT_EQ(queue.drain(), 1);
        EXPECT_FALSE(background.bitmap->isDecodePending());
        EXPECT_EQ(done.calls, 1);
        EXPECT_TRUE(background.bitmap->cacheItem()->isLinked());
        EXPECT_EQ(pixelsOf(*background.bitmap), pixelsOf(*sync.bitmap));
    }
}

TEST_F(BitmapDecodeTest, CancelledJobsSkipFinishAndTheCompletion)
{
    Bytes jpeg = goImage("testdata/video-001.jpeg");
    qvx::TagList tags;
    tags.defineBitsJpeg2(1, jpeg);
    // Cancelled before it runs: nothing is decoded, the flags clear.
    {
        Character c(tags);
        SynchronousWorkQueue queue;
        Completion done;
        auto job = startAsyncBitmapDecode(queue, player(), *c.bitmap, &done);
        job->cancel();
        queue.drain();
        EXPECT_FALSE(c.bitmap->isDecodePending());
        EXPECT_FALSE(c.bitmap->hasBits());
        EXPECT_EQ(done.calls, 0);
    }
    // Closed while a worker decodes: the decode completes, then finish runs
    // on the closing thread and the completion never does.
    {
        Character c(tags);
        SynchronousWorkQueue unused;
        Completion done;
        auto job = startAsyncBitmapDecode(unused, player(), *c.bitmap, &done);
        std::thread worker([&] { job->run(); });
        job->cancelAndWait();
        worker.join();
        EXPECT_FALSE(c.bitmap->isDecodePending());
        EXPECT_FALSE(c.bitmap->isDecoding());
        EXPECT_EQ(done.calls, 0);
        // Whether the worker decoded before the cancel or not, the bitmap
        // builds on its next lock and equals the synchronous decode.
        Character sync(tags);
        buildBits(*sync.bitmap, player(), nullptr, false);
        EXPECT_EQ(pixelsOf(*c.bitmap), pixelsOf(*sync.bitmap));
    }
}

TEST_F(BitmapDecodeTest, AFreeAskedDuringTheDecodeRunsAtFinish)
{
    Bytes jpeg = goImage("testdata/video-001.jpeg");
    qvx::TagList tags;
    tags.defineBitsJpeg2(1, jpeg);
    Character c(tags);
    SynchronousWorkQueue queue;
    auto job = startAsyncBitmapDecode(queue, player(), *c.bitmap, nullptr);
    c.bitmap->beginBackgroundDecode();
    c.bitmap->freeBits(false);   // deferred: the decode is running
    job->run();
    EXPECT_TRUE(c.bitmap->hasBits());
    job->complete();
    EXPECT_FALSE(c.bitmap->hasBits());
}

} // namespace
} // namespace coreplayer::test
