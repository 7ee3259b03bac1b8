// Video frames into bitmaps: external sources, platform outputs, and the
// YUV conversion in row bands over the background workers.
#include "base/SpinLock.h"
#include "platform/threads/BackgroundThreadManager.h"
#include "render/bitmaps/core/BitmapCache.h"
#include "render/bitmaps/core/BitmapCacheItem.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "render/bitmaps/core/VideoFrame.h"
#include "tests/render/bitmaps/core/BitmapPixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace coreplayer {
namespace {

using test::pixelsOf;

// A synthetic frame provider: planes of a moving pattern.
struct SyntheticFrame {
    std::vector<uint8_t> y, u, v, a;
    render::DecodedVideoFrame frame;

    SyntheticFrame(int32_t width, int32_t height, bool alpha, int32_t phase)
    {
        // Chroma sizes round up, so an odd edge still has a sample: 37x22 luma gets 19x11 chroma.
        int32_t cw = (width + 1) / 2, ch = (height + 1) / 2;
        y.resize(size_t(width) * height);
        u.resize(size_t(cw) * ch);
        v.resize(u.size());
        // Luma stays within 16 to 235, the video range that the reference formula assumes.
        for (int32_t r = 0; r < height; ++r)
            for (int32_t c = 0; c < width; ++c)
                y[size_t(r) * width + c] = uint8_t(16 + (r * 7 + c * 3 + phase) % 220);
        // U runs within 16 to 239 and V, counted downwards, within 17 to 240, so both stay legal
        // and move in opposite directions.
        for (size_t i = 0; i < u.size(); ++i) {
            u[i] = uint8_t(16 + (i * 13 + phase) % 224);
            v[i] = uint8_t(240 - (i * 5 + phase) % 224);
        }
        frame.width = width;
        frame.height = height;
        // The frame only points into the vectors above, so this object must outlive every
        // conversion that reads it.
        frame.planes[0] = y.data();
        frame.planes[1] = u.data();
        frame.planes[2] = v.data();
        frame.strides[0] = width;
        frame.strides[1] = frame.strides[2] = cw;
        if (alpha) {
            a.resize(y.size());
            // 29 is odd, so the low byte goes through all 256 alpha values before it repeats.
            for (size_t i = 0; i < a.size(); ++i)
                a[i] = uint8_t(i * 29);
            frame.planes[3] = a.data();
            frame.strides[3] = width;
            frame.alphaKind = render::DecodedVideoFrame::kAlphaPlane;
        }
    }
};

// Counts the row-band jobs that ran on pool workers, around the real body.
std::atomic<int32_t> g_bandJobs { 0 };
// The real body, which must be set before the counting wrapper is installed, because the wrapper
// calls it unchecked.
platform::BackgroundJobBody g_bandBody = nullptr;
void countingBandJob(void* data)
{
    g_bandJobs.fetch_add(1);
    g_bandBody(data);
}

// BT.601 video range in floating point, premultiplied.
uint32_t referencePixel(int y, int u, int v, int a)
{
    // Clamping comes before the alpha multiplication; an overbright channel would otherwise end up
    // above its alpha.
    auto clamp = [](double c) { return std::clamp(c, 0.0, 255.0); };
    double l = 1.164 * (y - 16);
    double r = clamp(l + 1.596 * (v - 128)), g = clamp(l - 0.391 * (u - 128) - 0.813 * (v - 128)),
           b = clamp(l + 2.018 * (u - 128));
    // Premultiplies with rounding: a channel of 200 at alpha 128 gives 100.39 and is stored as
    // 100.
    auto pm = [&](double c) { return uint32_t(std::lround(c * a / 255.0)); };
    return uint32_t(a) << 24 | pm(r) << 16 | pm(g) << 8 | pm(b);
}

TEST(VideoFrames, ConversionMatchesBt601WithinOne)
{
    SyntheticFrame source(37, 22, true, 5);
    render::SBitmapCore b;
    // One conversion is marked as outstanding, and convertFrame must count it down to 0 itself.
    source.frame.pendingConversions = 1;
    ASSERT_TRUE(b.convertFrame(source.frame, nullptr, false));
    EXPECT_EQ(source.frame.pendingConversions.load(), 0);
    EXPECT_TRUE(b.hasAlpha());
    EXPECT_TRUE(b.sizedForVideo());
    std::vector<uint32_t> got = pixelsOf(b);
    int worst = 0;
    for (int32_t y = 0; y < 22; ++y)
        for (int32_t x = 0; x < 37; ++x) {
            // 19 is the chroma row length for 37 luma pixels; 37 / 2 would give 18 and shift every
            // later row.
            size_t c = size_t(y / 2) * 19 + size_t(x / 2);
            uint32_t want = referencePixel(source.y[size_t(y) * 37 + x], source.u[c], source.v[c], source.a[size_t(y) * 37 + x]);
            uint32_t have = got[size_t(y) * 37 + x];
            // Goes over all four bytes, so alpha is held to the same tolerance as the colours.
            for (int shift = 0; shift < 32; shift += 8)
                worst = std::max(worst, std::abs(int(want >> shift & 255) - int(have >> shift & 255)));
        }
    EXPECT_LE(worst, 1);
}

TEST(VideoFrames, BandsAreAtLeast64RowsAndTheCallingThreadTakesTheRest)
{
    struct Case {
        int32_t height, idle, band, workers;
    } cases[] = {
        { 100, 3, 64, 1 },     // one worker 0-63, the caller 64-99
        { 40, 3, 64, 0 },      // one band: all on the caller
        { 640, 3, 160, 3 },
        { 640, 15, 64, 9 },    // no more workers than bands besides the caller's
        { 1000, 15, 64, 15 },  // 62-row bands would be too small
        { 1024, 15, 64, 15 },
        { 0, 15, 64, 0 },
    };
    for (const Case& c : cases) {
        // The rows are shared among the idle workers and the caller, with 64 as the least band.
        // 640 rows with 3 idle make four bands of 160. With 15 idle the share would be 40, so the
        // band becomes 64 and ten bands need 9 workers. 1000 rows fill fifteen bands of 64 and
        // leave 40 to the caller.
        render::VideoBandPlan plan = render::planVideoBands(c.height, c.idle);
        EXPECT_EQ(plan.band, c.band) << c.height << " " << c.idle;
        EXPECT_EQ(plan.workers, c.workers) << c.height << " " << c.idle;
    }
}

TEST(VideoFrames, WorkerThreadsGiveTheSameBitsAsOneThread)
{
    base::SpinLock lock;
    platform::BackgroundThreadManager pool(lock, 8);   // 7 can be taken
    SyntheticFrame source(64, 700, true, 9);
    render::SBitmapCore threaded, alone, again;
    ASSERT_TRUE(threaded.convertFrame(source.frame, &pool, false));
    ASSERT_TRUE(alone.convertFrame(source.frame, nullptr, false));
    EXPECT_EQ(pixelsOf(threaded), pixelsOf(alone));
    // The bands really ran on the workers: 700 rows in 8 bands of 87.
    g_bandBody = platform::backgroundJobBody(platform::BackgroundJobType::VideoRows);
    // The body has to be fetched before the wrapper replaces it, or the wrapper would call itself.
    ASSERT_NE(g_bandBody, nullptr);
    // The wrapper is in place for this one conversion only; the real body is put back straight
    // after it.
    platform::setBackgroundJobBody(platform::BackgroundJobType::VideoRows, countingBandJob);
    ASSERT_TRUE(again.convertFrame(source.frame, &pool, false));
    platform::setBackgroundJobBody(platform::BackgroundJobType::VideoRows, g_bandBody);
    // Seven workers take 7 x 87 = 609 rows as jobs. The calling thread converts the remaining 91
    // itself, so its band does not pass through the counter.
    EXPECT_EQ(g_bandJobs.load(), 7);
    EXPECT_EQ(pixelsOf(again), pixelsOf(alone));
    // Every worker is idle again.
    EXPECT_EQ(pool.acquireThreads(16, nullptr, true), 8);
}

TEST(VideoFrames, ANewSizeFreesLevelsAndTheMipsFollowTheFrame)
{
    render::BitmapCache cache(2);
    SyntheticFrame first(16, 16, false, 0), second(16, 16, false, 50), resized(32, 8, false, 0);
    render::SBitmapCore b;
    ASSERT_TRUE(b.convertFrame(first.frame, nullptr, false));
    render::SBitmapCore* level = b.makeNextLevel(&cache);
    // makeNextLevel alone gives no pixels to compare; the level has to be built before a later
    // frame can recompute it.
    level->buildLevel(nullptr);
    std::vector<uint32_t> before = pixelsOf(*level);
    // The same size: the level that has bits is recomputed.
    ASSERT_TRUE(b.convertFrame(second.frame, nullptr, false));
    // The level object itself is kept, and only its pixels change.
    EXPECT_EQ(b.nextLevel(), level);
    EXPECT_NE(pixelsOf(*level), before);
    // A fresh bitmap given only the second frame supplies the expected level, so anything left
    // over from the first frame would show as a difference.
    render::SBitmapCore check;
    ASSERT_TRUE(check.convertFrame(second.frame, nullptr, false));
    render::SBitmapCore* checkLevel = check.makeNextLevel(&cache);
    checkLevel->buildLevel(nullptr);
    EXPECT_EQ(pixelsOf(*level), pixelsOf(*checkLevel));
    // A new size frees the levels and the bits before converting.
    ASSERT_TRUE(b.convertFrame(resized.frame, nullptr, false));
    // The old level is gone, so the pointer in 'level' must not be used from here on.
    EXPECT_EQ(b.nextLevel(), nullptr);
    EXPECT_EQ(b.width(), 32);
    EXPECT_EQ(b.height(), 8);
}

// Tracks retains minus releases. It starts at 0 because the test owns the object on its stack, and
// release never deletes it.
class CountedSource final : public render::ExternalFrameSource {
public:
    void retain() override { ++references; }
    void release() override { --references; }
    // The pixel encodes its position as x + y, so (3, 2) reads back as 0xff000005.
    uint32_t copyFrameRgb(int32_t x, int32_t y) override { return 0xff000000u | uint32_t(x + y); }
    void currentFrameSize(int32_t& w, int32_t& h) override
    {
        w = width;
        h = height;
    }
    int references = 0;
    int32_t width = 4, height = 3;
};

// An output that draws its own 5x2 picture and offers a frame source only when the test sets one.
// Each pixel holds 10 * y + x, so (4, 1) is 14, or 0x0e.
class CopyingOutput final : public render::PlatformVideoOutput {
public:
    int32_t width() override { return 5; }
    int32_t height() override { return 2; }
    render::ExternalFrameSource* frameSource() override { return source; }
    void copyFrame(uint8_t* pixels, int32_t rowBytes, int32_t w, int32_t h) override
    {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                uint32_t word = 0xff000000u | uint32_t(10 * y + x);
                // Rows are stepped by rowBytes, not by w * 4, so padded rows work, and memcpy
                // needs no alignment of the target.
                memcpy(pixels + y * rowBytes + x * 4, &word, 4);
            }
    }
    render::ExternalFrameSource* source = nullptr;
};

TEST(VideoFrames, ExternalSourcesAndPlatformOutputs)
{
    // Declared before the bitmaps, so they are destroyed after the bitmaps that refer to them.
    CountedSource source, other;
    render::SBitmapCore b;
    EXPECT_TRUE(b.showFrameSource(&source));
    EXPECT_EQ(b.format(), render::kBitmapExternal);
    EXPECT_EQ(b.width(), 4);
    EXPECT_EQ(source.references, 1);
    render::PixelSample s;
    b.read(3, 2, s);
    EXPECT_EQ(render::packedArgb(s), 0xff000005u);
    EXPECT_TRUE(b.showFrameSource(&other));
    // Showing another source must release the old one and retain the new one, once each.
    EXPECT_EQ(source.references, 0);
    EXPECT_EQ(other.references, 1);

    CopyingOutput output;
    render::SBitmapCore copied;
    EXPECT_FALSE(copied.showPlatformVideo(nullptr, false));
    EXPECT_TRUE(copied.showPlatformVideo(&output, false));
    EXPECT_EQ(copied.format(), render::kBitmap32);
    // The copied bitmap has bits of its own and is read between lock and unlock, unlike the
    // external one above.
    copied.lockBits(false);
    copied.read(4, 1, s);
    copied.unlockBits();
    EXPECT_EQ(render::packedArgb(s), 0xff00000eu);
    // With a frame source and no GPU renderer the bitmap shows the source.
    output.source = &source;
    render::SBitmapCore shown;
    EXPECT_TRUE(shown.showPlatformVideo(&output, false));
    EXPECT_EQ(shown.format(), render::kBitmapExternal);
    // The count had gone back to 0 when 'other' replaced this source, so the 1 here belongs to
    // 'shown'.
    EXPECT_EQ(source.references, 1);
    render::SBitmapCore gpu;
    // With a GPU renderer the same output is copied into 32-bit pixels although it has a frame
    // source.
    EXPECT_TRUE(gpu.showPlatformVideo(&output, true));
    EXPECT_EQ(gpu.format(), render::kBitmap32);
}

} // namespace
} // namespace coreplayer
