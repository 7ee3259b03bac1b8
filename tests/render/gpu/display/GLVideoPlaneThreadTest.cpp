// A stage video's GL plane fed by a decoder on a thread of its own while
// the player thread presents: frames of a new size replace a ring slot's
// without GL on the decoder's thread (the replaced frame waits until the
// player thread's next draw deletes it), and every presented frame is one
// delivered picture whole. The platform context counts the times GL is
// made current off the thread that made the stage.

#include "player/video/plane/DecodedFrameTarget.h"
#include "render/gpu/display/GLVideoPlane.h"
#include "tests/render/gpu/display/GlModeStage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace render::testing {
namespace {

constexpr int32_t kW = 64;
constexpr int32_t kH = 32;

class WatchedPlatform final : public LinuxGlPlatformContext {
public:
    using LinuxGlPlatformContext::LinuxGlPlatformContext;
    bool makeCurrent() override
    {
        if (std::this_thread::get_id() != m_owner)
            ++offThread;
        return LinuxGlPlatformContext::makeCurrent();
    }

    std::atomic<int> offThread { 0 };

private:
    const std::thread::id m_owner = std::this_thread::get_id();
};

// One grey picture in full range (luma is the grey) of w x h.
struct GreyPicture {
    GreyPicture(int32_t width, int32_t height, uint8_t grey)
        : w(width), h(height), luma(size_t(width) * height, grey), chroma(size_t(width / 2) * (height / 2), 128)
    {
    }
    coreplayer::YuvFrameData data() const
    {
        coreplayer::YuvFrameData out;
        out.planes[0] = luma.data();
        out.planes[1] = out.planes[2] = chroma.data();
        out.strides[0] = w;
        out.strides[1] = out.strides[2] = w / 2;
        return out;
    }
    int32_t w, h;
    std::vector<uint8_t> luma, chroma;
};

class GLVideoPlaneThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(s.platform, nullptr);
        ASSERT_TRUE(s.context->initialize()) << glDriverLine();
        ASSERT_TRUE(clearScreenSurface(*s.context));
        made = s.context->createVideoPlane();
        plane = dynamic_cast<GLVideoPlane*>(made.get());
        ASSERT_NE(plane, nullptr);
        plane->setDestination({ 0, kW, 0, kH });
        ASSERT_TRUE(s.context->attachPlane(0, plane));
    }
    void TearDown() override
    {
        if (plane)
            s.context->detachPlane(0);
    }
    // Presents and reads the screen: -1 when it is not one grey throughout
    // (or nothing was drawn), else the grey.
    int32_t presentAndRead()
    {
        s.context->present();
        const bool drawn = s.context->videoPlanesDrawn() == 1;
        auto read = readFramebuffer(s.globalsLock, s.platform->windowFramebuffer(), kW, kH);
        s.context->markStateDirty();
        if (!drawn || !read || !read->lock(nullptr, 0))
            return -1;
        uint32_t first;
        std::memcpy(&first, read->getPixels(), 4);
        bool whole = true;
        for (int32_t y = 0; y < kH && whole; ++y)
            for (int32_t x = 0; x < kW && whole; ++x) {
                uint32_t word;
                std::memcpy(&word, read->getPixels() + intptr_t(y) * read->getRowBytes() + x * 4, 4);
                whole = word == first;
            }
        read->unlock(false);
        return whole ? int32_t(first & 0xff) : -1;
    }

    GlModeStage<DirectModeDisplayContext, WatchedPlatform> s { kW, kH, 0x204060 };
    std::unique_ptr<coreplayer::VideoPlane> made;
    GLVideoPlane* plane = nullptr;
    const coreplayer::DecodedFrameColour grey = coreplayer::DecodedFrameColour::forMatrix(0, true);
};

// Deliveries on another thread, one after another: the fourth, of a new
// size, takes the first slot, whose frame of the old size leaves the ring
// undeleted; the player thread's draw deletes it and shows the newest.
TEST_F(GLVideoPlaneThreads, AFrameReplacedOnTheDecoderThreadGoesOnThePlayerThread)
{
    ASSERT_EQ(presentAndRead(), -1) << "nothing delivered";
    std::thread decoder([&] {
        const GreyPicture large(kW, kH, 60), small(kW / 2, kH / 2, 90), last(kW / 2, kH / 2, 120);
        EXPECT_TRUE(plane->deliverDecodedFrame(large.data(), kW, kH, grey));
        EXPECT_TRUE(plane->deliverDecodedFrame(small.data(), kW / 2, kH / 2, grey));
        EXPECT_TRUE(plane->deliverDecodedFrame(small.data(), kW / 2, kH / 2, grey));
        EXPECT_TRUE(plane->deliverDecodedFrame(last.data(), kW / 2, kH / 2, grey));
    });
    decoder.join();
    EXPECT_EQ(s.platform->offThread.load(), 0) << "GL made current on the decoder's thread";
    EXPECT_EQ(plane->retiredFrames(), 1u);
    EXPECT_EQ(plane->currentIndex(), 0);
    EXPECT_EQ(plane->width(), kW / 2);
    EXPECT_NEAR(presentAndRead(), 120, 1);
    EXPECT_EQ(plane->retiredFrames(), 0u) << "deleted by the draw";
    EXPECT_EQ(s.platform->offThread.load(), 0);
}

// A decoder thread delivers 60 greys, changing size every ten pictures,
// while the player thread presents: every presented frame is one grey
// throughout, the greys never go back, the last shows after the thread
// ends, and GL was never made current on the decoder's thread.
TEST_F(GLVideoPlaneThreads, DeliveriesWhileThePlayerThreadPresentsArriveWhole)
{
    constexpr int32_t kPictures = 60;
    std::atomic<bool> done { false };
    std::thread decoder([&] {
        for (int32_t i = 0; i < kPictures; ++i) {
            const bool small = (i / 10) % 2 != 0;
            const GreyPicture picture(small ? kW / 2 : kW, small ? kH / 2 : kH, uint8_t(20 + 3 * i));
            EXPECT_TRUE(plane->deliverDecodedFrame(picture.data(), picture.w, picture.h, grey)) << i;
        }
        done = true;
    });
    int32_t last = -1;
    int torn = 0, backwards = 0, presents = 0;
    while (!done) {
        const int32_t shown = presentAndRead();
        if (shown < 0 && last < 0)
            continue;   // nothing delivered yet
        ++presents;
        torn += shown < 0;
        backwards += shown >= 0 && shown < last - 1;
        last = std::max(last, shown);
    }
    decoder.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(backwards, 0);
    EXPECT_NEAR(presentAndRead(), 20 + 3 * (kPictures - 1), 1);
    EXPECT_EQ(plane->retiredFrames(), 0u);
    EXPECT_EQ(s.platform->offThread.load(), 0) << "GL made current on the decoder's thread";
    std::printf("%d presents while the decoder delivered\n", presents);
}

} // namespace
} // namespace render::testing
