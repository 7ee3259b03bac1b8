// A stream's decoded planes uploaded through its frame allocator into the
// GL planar target, drawn on Mesa's software rasteriser, against the
// software conversion of the same picture in a planar frame: within 2 per
// channel for each colour type and range.

#include "media/stream/decode/FrameOutput.h"
#include "media/stream/decode/MediaFormat.h"
#include "media/stream/decode/PlanarVideoFrame.h"
#include "media/stream/decode/StreamFrameAllocator.h"
#include "media/video/codecs/DecoderHead.h"
#include "media/video/codecs/PixelImage.h"
#include "media/video/codecs/yuv/YuvConversion.h"
#include "render/gpu/context/GLDisplayContext.h"
#include "render/gpu/textures/GLPlanarTarget.h"
#include "render/gpu/textures/PlaneProgramSet.h"
#include "tests/render/gpu/textures/TextureFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <vector>

namespace render {
namespace {

using media::stream::DecodedFrame;
using media::stream::FrameBitmap;
using media::stream::StreamFrameAllocator;
using media::stream::VideoRenderTarget;
using testing::rowOf;
using testing::TextureStage;

// The chroma planes come out as 9 by 5, odd both ways, and no plane's width is a multiple of 4, so
// a mix-up of width and stride shows up in the comparison.
constexpr int32_t kW = 18;
constexpr int32_t kH = 10;

// The display's view as the allocator sees it: its render target is the GL one.
class GlView final : public media::stream::FrameSurfaceFactory {
public:
    explicit GlView(GLPlanarTarget& target) : m_target(target) {}
    std::recursive_mutex& lock() override { return m_lock; }
    int32_t contextKind() const override { return kContextKindGpu; }
    // With no bitmap or context surfaces on offer, the render target is what this view has to give
    // for a frame.
    FrameBitmap* createBitmapSurface(int32_t, int32_t, int32_t, uint32_t) override { return nullptr; }
    VideoRenderTarget* sharedRenderTarget() override { return &m_target; }
    int32_t supportsFormat(int32_t, bool) override { return 1; }
    FrameBitmap* createContextSurface(int32_t) override { return nullptr; }
    FrameBitmap* createViewSurface(int32_t) override { return nullptr; }
    VideoRenderTarget* sharedTexture() override { return &m_target; }

private:
    // Borrowed: the target must outlive the view, which the test ensures by declaring it first.
    GLPlanarTarget& m_target;
    std::recursive_mutex m_lock;
};

// A decoded picture with padded rows: random luma and chroma within the
// range where no channel of either conversion saturates (the software
// converter's packed lanes clip on their own terms, up to 29 away from the
// formula where a channel leaves 0..255).
struct Picture {
    // head points at this object's own pointer array and vectors, so a Picture has to stay in
    // place, uncopied, while its head is in use.
    Picture()
    {
        uint32_t seed = 2027;
        auto next = [&seed] {
            // The byte is taken from bits 16 to 23, since the low bits of such a generator repeat
            // after short periods. The fixed seed gives the same picture on each run.
            seed = seed * 1103515245u + 12345u;
            return uint8_t(seed >> 16);
        };
        // Luma runs from 48 to 207 and chroma, below, from 100 to 155, close to the neutral 128.
        // The padding gets random bytes as well, so reading past a row's pixels brings in wrong
        // values.
        for (auto& b : y)
            b = uint8_t(48 + next() % 160);
        for (size_t i = 0; i < u.size(); ++i) {
            u[i] = uint8_t(100 + next() % 56);
            v[i] = uint8_t(100 + next() % 56);
        }
        pointers[0] = y.data();
        pointers[1] = u.data();
        pointers[2] = v.data();
        head.width = kW;
        head.height = kH;
        head.planes = pointers;
        head.yStride = kYStride;
        head.uvStride = kCStride;
    }
    // 32 bytes for 18 pixels of luma; the chroma rows are 16 bytes for 9 pixels.
    static constexpr int32_t kYStride = kW + 14;
    static constexpr int32_t kCStride = kW / 2 + 7;
    std::vector<uint8_t> y = std::vector<uint8_t>(size_t(kYStride) * kH);
    // Rows are rounded up, so that an odd height would still have chroma for its last line; here
    // 16 * 5 = 80 bytes.
    std::vector<uint8_t> u = std::vector<uint8_t>(size_t(kCStride) * ((kH + 1) / 2));
    // Sized from u, which therefore has to be declared before it.
    std::vector<uint8_t> v = std::vector<uint8_t>(u.size());
    uint8_t* pointers[4] = {};
    media::video::VideoDecoderHead head;
};

TEST(PlanarUploadTest, UploadedPlanesMatchTheSoftwareConversion)
{
    TextureStage s(false, nullptr, kW, kH);
    ASSERT_TRUE(s.host) << "no GL stage";
    ASSERT_TRUE(s.stage.context->bindScreen(false, nullptr, true));
    PlaneProgramSet programs;
    GLPlanarTarget target(programs);
    GlView view(target);
    std::recursive_mutex lock;
    // The two allocators differ in the last flag alone. With true a frame comes back on the render
    // target and without a planar frame; with false it carries a planar frame. The assertions in
    // the loop check both.
    StreamFrameAllocator hardware(lock, nullptr, &view, true);
    StreamFrameAllocator software(lock, nullptr, &view, false);
    Picture picture;

    for (const int32_t type : { 0, 1, 2, 3 }) {
        for (const bool full : { false, true }) {
            SCOPED_TRACE("type " + std::to_string(type) + (full ? " full" : " video"));
            // Wipes the previous round's picture, which could otherwise pass for this round's if
            // nothing were drawn.
            s.stage.context->clear(0, 0, 0, 0, false, 0, false, 0);
            // The GL path takes type and range from the target, so they are set before the frame
            // is filled. The software path takes them from the DecodedFrame's own fields.
            target.setConversion(type, full);
            DecodedFrame uploaded;
            ASSERT_TRUE(media::stream::fillFrame(uploaded, picture.head, hardware, 0, 0, true));
            ASSERT_EQ(uploaded.renderTarget, &target);
            ASSERT_EQ(uploaded.planar, nullptr);

            // The software path: the same picture in a planar frame, converted with its converter.
            DecodedFrame planar;
            planar.colorType = type;
            planar.fullRange = full ? 1 : 0;
            ASSERT_TRUE(media::stream::fillFrame(planar, picture.head, software, 0, 0, true));
            ASSERT_NE(planar.planar, nullptr);
            // Size and strides stay those of the picture; the planes and the converter are
            // replaced by the planar frame's. The copied pointer array must live until the
            // conversion is done.
            media::video::VideoDecoderHead copy = picture.head;
            uint8_t* const* planes = planar.planar->acquirePlanes();
            uint8_t* copied[4] = { planes[0], planes[1], planes[2], planes[3] };
            copy.planes = copied;
            copy.colorConverter = planar.planar->converter();
            std::vector<uint32_t> expected(size_t(kW) * kH);
            media::video::PixelImage image { media::video::kPixelFormat32, kW, kH, 0, kW * 4, reinterpret_cast<uint8_t*>(expected.data()) };
            ASSERT_EQ(media::video::yuvConvertPicture(copy, image), 0);

            auto store = testing::readFramebuffer(s.stage.globalsLock, s.stage.context->boundFramebuffer(), kW, kH);
            ASSERT_TRUE(store && store->lock(nullptr, 0));
            int32_t worst = 0;
            for (int32_t row = 0; row < kH; ++row) {
                for (int32_t x = 0; x < kW; ++x) {
                    // The framebuffer's row 0 is the bottom one, so picture row 0 is compared with
                    // store row 9.
                    const uint32_t drawn = rowOf(*store, kH - 1 - row)[x];
                    const uint32_t want = expected[size_t(row) * kW + size_t(x)];
                    // Three colour channels are compared and alpha is left out. Keeping the
                    // largest difference gives one figure per type and range instead of a failure
                    // per pixel.
                    for (const int shift : { 0, 8, 16 })
                        worst = std::max(worst, std::abs(int32_t(drawn >> shift & 0xFF) - int32_t(want >> shift & 0xFF)));
                }
            }
            store->unlock(false);
            EXPECT_LE(worst, 2);
            // Each frame goes back to the allocator that filled it, and only after its planes have
            // been read.
            hardware.releaseFrame(&uploaded);
            software.releaseFrame(&planar);
        }
    }
}

}
}
