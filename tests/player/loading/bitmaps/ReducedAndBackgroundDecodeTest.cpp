// Mip levels decoded straight from the character at a reduced scale, and the
// background decode job against the synchronous road.
#include "player/loading/bitmaps/BitmapDecodeJob.h"
#include "platform/threads/BackgroundThreadManager.h"
#include "render/bitmaps/core/BitmapCache.h"
#include "render/bitmaps/core/BitmapCacheItem.h"
#include "tests/player/loading/bitmaps/BitmapFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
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
    render::SBitmapCore* level = c.bitmap->makeNextLevel(&player().bitmapCache());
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
    ASSERT_FALSE(jpeg.empty());
    Bytes alpha(148 * 100);
    for (size_t i = 0; i < alpha.size(); ++i)
        alpha[i] = uint8_t(i % 148 * 2 + i / 1000);
    qvx::TagList tags;
    tags.defineBitsJpeg3(1, jpeg, alpha);
    Character c(tags);
    buildBits(*c.bitmap, player(), nullptr, true);
    render::SBitmapCore* l1 = c.bitmap->makeNextLevel(&player().bitmapCache());
    ASSERT_NE(l1, nullptr);
    render::SBitmapCore* l2 = l1->makeNextLevel(&player().bitmapCache());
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
    render::SBitmapCore* level = reduced.bitmap.get();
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
    void imageDecoded(render::SBitmapCore&) override { ++calls; }
    int calls = 0;
};

// Serves the player's messages until the job's completion has run (or the
// queue stays empty after the bitmap's decode ended, for a cancelled job).
void serveUntil(CorePlayer& player, const std::function<bool()>& done)
{
    for (int i = 0; i < 100000 && !done(); ++i) {
        player.serviceAsyncMessages(1000);
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

// A job as startAsyncBitmapDecode makes it, not yet started.
std::unique_ptr<BitmapDecodeJob> unstartedJob(CorePlayer& player, render::SBitmapCore& bitmap, BitmapDecodeClient* client)
{
    EXPECT_TRUE(bitmap.claimDecode());
    auto builder = std::make_unique<BitmapBuilder>(&bitmap, &player, nullptr);
    builder->begin(false);
    return std::make_unique<BitmapDecodeJob>(std::move(builder), client);
}

TEST_F(BitmapDecodeTest, BackgroundAndSynchronousDecodesGiveTheSameBits)
{
    platform::BackgroundThreadManager* pool = player().globals().backgroundThreads();
    ASSERT_NE(pool, nullptr);
    bool workerAtHand = pool->acquireThreads(1, nullptr, false) == 1;
    Bytes jpeg = goImage("testdata/video-001.jpeg");
    Bytes png = goImage("testdata/video-001.png");
    for (const Bytes* file : { &jpeg, &png }) {
        qvx::TagList tags;
        tags.defineBitsJpeg2(1, *file);
        Character sync(tags), background(tags);
        buildBits(*sync.bitmap, player(), nullptr, false);
        Completion done;
        std::unique_ptr<BitmapDecodeJob> job = startAsyncBitmapDecode(player(), *background.bitmap, &done);
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->onWorker(), workerAtHand);
        EXPECT_EQ(done.calls, 0);   // the completion comes through the messages
        serveUntil(player(), [&] { return done.calls > 0; });
        EXPECT_FALSE(job->onWorker());
        EXPECT_FALSE(background.bitmap->isDecodePending());
        EXPECT_EQ(done.calls, 1);
        EXPECT_TRUE(background.bitmap->cacheItem()->isLinked());
        EXPECT_EQ(pixelsOf(*background.bitmap), pixelsOf(*sync.bitmap));
        EXPECT_EQ(player().gc()->registeredWorkers(), 0u);
        // A start while a decode is pending starts nothing.
        Character pending(tags);
        ASSERT_TRUE(pending.bitmap->claimDecode());
        EXPECT_EQ(startAsyncBitmapDecode(player(), *pending.bitmap, &done), nullptr);
        pending.bitmap->clearDecodeFlags();
    }
    // Every worker is free again.
    EXPECT_EQ(pool->acquireThreads(16, nullptr, true), pool->isDisabled() ? 0 : pool->workerCount());
}

TEST(BitmapDecode, WithRenderWorkersOffTheDecodeRunsOnTheCallingThread)
{
    PlayerFixture fixture({}, true);
    CorePlayer& player = *fixture.makePlayer();
    player.rootMovie().version = kCurrentContent;
    qvx::TagList tags;
    tags.defineBitsJpeg2(1, goImage("testdata/video-001.jpeg"));
    Character sync(tags), background(tags);
    buildBits(*sync.bitmap, player, nullptr, false);
    Completion done;
    auto job = startAsyncBitmapDecode(player, *background.bitmap, &done);
    ASSERT_NE(job, nullptr);
    EXPECT_FALSE(job->onWorker());
    EXPECT_FALSE(background.bitmap->isDecodePending());   // decoded already
    EXPECT_EQ(done.calls, 0);                             // completed by the next message pass
    EXPECT_EQ(player.queuedAsyncMessages(), 1u);
    player.serviceAsyncMessages(1000);
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(pixelsOf(*background.bitmap), pixelsOf(*sync.bitmap));
}

TEST_F(BitmapDecodeTest, CancelledJobsSkipFinishAndTheCompletion)
{
    Bytes jpeg = goImage("testdata/video-001.jpeg");
    qvx::TagList tags;
    tags.defineBitsJpeg2(1, jpeg);
    // Cancelled before it runs: nothing is decoded, the flags clear, and the
    // posted completion does nothing.
    {
        Character c(tags);
        Completion done;
        auto job = unstartedJob(player(), *c.bitmap, &done);
        job->cancel();
        job->start();
        serveUntil(player(), [&] { return !job->onWorker() && player().queuedAsyncMessages() == 0; });
        EXPECT_FALSE(c.bitmap->isDecodePending());
        EXPECT_FALSE(c.bitmap->hasBits());
        EXPECT_EQ(done.calls, 0);
    }
    // Closed while a worker decodes: the decode completes, then finish runs
    // on the closing thread and the completion never does, even though the
    // worker posted it.
    for (int round = 0; round < 8; ++round) {
        Character c(tags);
        Completion done;
        auto job = startAsyncBitmapDecode(player(), *c.bitmap, &done);
        ASSERT_NE(job, nullptr);
        job->cancelAndWait();
        EXPECT_FALSE(job->onWorker());
        EXPECT_FALSE(c.bitmap->isDecodePending());
        EXPECT_FALSE(c.bitmap->isDecoding());
        player().serviceAsyncMessages(1000);
        EXPECT_EQ(done.calls, 0);
        // Whether the worker decoded before the cancel or not, the bitmap
        // builds on its next lock and equals the synchronous decode.
        Character sync(tags);
        buildBits(*sync.bitmap, player(), nullptr, false);
        EXPECT_EQ(pixelsOf(*c.bitmap), pixelsOf(*sync.bitmap));
    }
    // Dropped without a cancel while a worker may still run it: the job
    // waits for the worker, and its posted completion is dropped.
    {
        Character c(tags);
        Completion done;
        auto job = startAsyncBitmapDecode(player(), *c.bitmap, &done);
        job.reset();
        player().serviceAsyncMessages(1000);
        EXPECT_EQ(done.calls, 0);
        EXPECT_FALSE(c.bitmap->isDecoding());
    }
}

TEST_F(BitmapDecodeTest, AFreeAskedDuringTheDecodeRunsAtFinish)
{
    Bytes jpeg = goImage("testdata/video-001.jpeg");
    qvx::TagList tags;
    tags.defineBitsJpeg2(1, jpeg);
    Character c(tags);
    auto job = unstartedJob(player(), *c.bitmap, nullptr);
    c.bitmap->beginBackgroundDecode();
    c.bitmap->freeBits(false);   // deferred: the decode is running
    job->run();
    EXPECT_TRUE(c.bitmap->hasBits());
    job->complete();
    EXPECT_FALSE(c.bitmap->hasBits());
}

} // namespace
} // namespace coreplayer::test
