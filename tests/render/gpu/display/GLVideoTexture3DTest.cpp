// A 3D context's video texture on the GL back end in direct mode: the
// plane the host makes for it at attach, frames handed in through its
// input, the newest one taken before each draw and sampled by a program
// on a quad, read back from the back buffer: 4:2:0 frames equal the
// software plane's conversion within 2, RGB frames come through exactly,
// a texture without a shown frame is refused with 3605, and frames handed
// in on another thread while the player thread draws arrive whole.

#include "player/video/plane/DecodedFrameTarget.h"
#include "player/video/plane/SoftwareVideoPlane.h"
#include "render/3d/gl/GLRenderContext3D.h"
#include "render/3d/gl/GLVideoTexture3D.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/gpu/display/GLVideoTextureSource.h"
#include "render/gpu/display/Stage3DPlane.h"
#include "tests/render/3d/gl/Quad3D.h"
#include "tests/render/3d/gl/TestStage3DHost.h"
#include "tests/render/3d/support/RaisingEnvironment.h"
#include "tests/render/gpu/display/ChannelDelta.h"
#include "tests/render/gpu/display/GlModeStage.h"
#include "tests/render/gpu/display/Yuv420Picture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <string>
#include <vector>

namespace render::testing {
namespace {

constexpr int32_t kW = 64;
constexpr int32_t kH = 32;

// Samples s0 at the quad's clip position mapped to uv (0, 0) at the top
// left; the back buffer's orientation flips y as translated programs do.
constexpr const char* kVertexGlsl =
    "attribute vec4 va0; uniform highp float yflip; varying vec2 uv;"
    " void main() { gl_Position = vec4(va0.x, yflip * va0.y, va0.zw); uv = vec2(va0.x * 0.5 + 0.5, 0.5 - va0.y * 0.5); }";
constexpr const char* kFragmentGlsl =
    "precision mediump float; uniform sampler2D s0; varying vec2 uv; void main() { gl_FragColor = texture2D(s0, uv); }";

class VideoTexture3D : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(s.platform, nullptr);
        ASSERT_TRUE(s.context->initialize()) << glDriverLine();
        plane = std::make_unique<Stage3DPlane>(*s.context, 0);
        plane->setDrawsOnScreen(false);
        context = std::make_unique<GLRenderContext3D>(*plane, -1);
        ASSERT_TRUE(context->initialize());
        FloatTriple unit;
        unit.set(1, 1);
        ASSERT_TRUE(context->configureBackBuffer(kW, kH, 0, false, unit));
        ASSERT_TRUE(quad.make(*context, kept, kVertexGlsl, kFragmentGlsl));
        SamplerToken& token = quad.program->usage().samplers[0];
        token.registerType = SamplerToken::kSamplerRegister;   // 2D, nearest, no mipmaps, clamped
        quad.use(*context);
        ASSERT_TRUE(context->reserve(ResourceKind::kVideoTexture, 1));
        video = kept.keep(static_cast<GLVideoTexture3D*>(context->createVideoTexture()));
        ASSERT_TRUE(context->setTexture(0, video, nullptr));
    }
    // Clears, draws the quad and reads the back buffer (top row first,
    // BGRA words); empty when the draw was refused.
    std::vector<uint32_t> drawAndRead()
    {
        if (!context->clear(0, 0, 0, 1, 0, 1, 7, false) || !context->drawTriangles(quad.indices, 2, 0, false, 0, false))
            return {};
        CpuPixelStore store(s.globalsLock, kW, kH, kStoreArgb);
        if (!context->readBack(&store) || !store.lock(nullptr, 0))
            return {};
        std::vector<uint32_t> out(size_t(kW) * kH);
        for (int32_t y = 0; y < kH; ++y)
            std::memcpy(&out[size_t(y) * kW], store.getPixels() + size_t(y) * store.getRowBytes(), size_t(kW) * 4);
        store.unlock(false);
        return out;
    }
    // The draw's error as the script layer would raise it.
    std::string drawError()
    {
        test::RaisingEnvironment environment;
        return test::raisedText([&] {
            Context3DState* state = context->state();
            if (state)
                context->validateDrawState(*state, &environment);
        });
    }
    // One picture handed in as a camera does: 32-bit rows, top first.
    bool deliverRgb(const std::vector<uint32_t>& words)
    {
        VideoFrameSink* input = video->frameInput();
        if (!input)
            return false;
        input->lock(0);
        const bool made = input->resize(kW, kH);
        input->useRgba();
        const bool delivered = made && input->deliverRgb(reinterpret_cast<const uint8_t*>(words.data()), kW * 4, false);
        input->unlock();
        return delivered;
    }

    GlModeStage<DirectModeDisplayContext> s { kW, kH, 0x204060 };
    std::unique_ptr<Stage3DPlane> plane;
    std::unique_ptr<GLRenderContext3D> context;
    // Released before the context goes.
    test::KeptResources3D kept;
    test::Quad3D quad;
    GLVideoTexture3D* video = nullptr;
};

std::vector<uint32_t> bars(uint32_t shift)
{
    std::vector<uint32_t> words(size_t(kW) * kH);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
            words[size_t(y) * kW + x] = 0xff000000u | uint32_t((x * 4 + shift) & 0xff) << 16 | uint32_t(y * 8) << 8
                                        | uint32_t(255 - x * 2);
    return words;
}

// Before a plane shows a frame the texture is not valid and a draw that
// samples it is refused with 3605: without a plane, with a plane but no
// frame, and with a frame input used outside lock and unlock.
TEST_F(VideoTexture3D, NoDrawBeforeThePlaneShowsAFrame)
{
    EXPECT_FALSE(video->isValid());
    EXPECT_EQ(video->frameInput(), nullptr) << "no plane";
    bool touched = true;
    EXPECT_FALSE(video->takeNewestFrame(touched));
    EXPECT_FALSE(touched);
    EXPECT_TRUE(drawAndRead().empty());
    EXPECT_EQ(drawError(), "3605 0");

    ASSERT_TRUE(video->attachPlane());
    ASSERT_TRUE(video->attachPlane()) << "the plane stays";
    EXPECT_FALSE(video->isValid()) << "a plane without a frame";
    EXPECT_TRUE(drawAndRead().empty());
    EXPECT_EQ(drawError(), "3605 0");

    VideoFrameSink* input = video->frameInput();
    ASSERT_NE(input, nullptr);
    const std::vector<uint32_t> picture = bars(0);
    EXPECT_FALSE(input->deliverRgb(reinterpret_cast<const uint8_t*>(picture.data()), kW * 4, false)) << "not locked";
    input->lock(0);
    EXPECT_FALSE(input->deliverRgb(reinterpret_cast<const uint8_t*>(picture.data()), kW * 4, false)) << "no frame of a size";
    EXPECT_FALSE(input->resize(0, kH));
    input->unlock();
    EXPECT_FALSE(video->isValid());

    ASSERT_TRUE(deliverRgb(picture));
    EXPECT_TRUE(video->isValid());
    EXPECT_EQ(drawError(), "");
    video->detachPlane();
    EXPECT_FALSE(video->isValid()) << "the frame went with the plane";
    EXPECT_EQ(video->frameInput(), nullptr);
    EXPECT_EQ(drawError(), "3605 0");
}

// Camera pictures (32-bit rows) come through the plane's conversion
// unchanged, upright; each draw samples the newest picture handed in, and
// a draw with nothing new converts nothing again.
TEST_F(VideoTexture3D, TheNewestRgbFrameIsSampledUpright)
{
    ASSERT_TRUE(video->attachPlane());
    for (uint32_t shift : { 0u, 100u }) {
        SCOPED_TRACE(shift);
        const std::vector<uint32_t> picture = bars(shift);
        ASSERT_TRUE(deliverRgb(picture));
        const std::vector<uint32_t> drawn = drawAndRead();
        ASSERT_EQ(drawn.size(), picture.size());
        std::string where;
        EXPECT_EQ(worstChannelDelta(kW, kH, 32, [&](int32_t x, int32_t y) { return drawn[size_t(y) * kW + x]; },
                                    [&](int32_t x, int32_t y) { return picture[size_t(y) * kW + x]; }, where),
                  0)
            << where;
    }
    bool touched = true;
    EXPECT_FALSE(video->takeNewestFrame(touched)) << "nothing new since the last draw";
    EXPECT_FALSE(touched);
    EXPECT_EQ(drawAndRead(), bars(100)) << "the second draw of a frame";
}

// A synthetic 4:2:0 picture with the texture's conversion values for
// BT.601 and BT.709, video and full range, drawn through the 3D context,
// equals the software plane's conversion of the same picture within 2.
TEST_F(VideoTexture3D, YuvFramesMatchTheSoftwarePlane)
{
    const Yuv420Picture picture(kW, kH);
    ASSERT_TRUE(video->attachPlane());
    // An RGB picture first: the slots it used turn to YUV.
    ASSERT_TRUE(deliverRgb(bars(0)));
    struct Case {
        const char* what;
        int32_t matrixCode;
        bool fullRange;
    };
    for (const Case& c : { Case { "BT.601 video range", 0, false }, Case { "BT.601 full range", 0, true },
                           Case { "BT.709 video range", 1, false }, Case { "BT.709 full range", 1, true } }) {
        SCOPED_TRACE(c.what);
        coreplayer::SoftwareVideoPlane software;
        coreplayer::SoftwareVideoFrame* reference = picture.convert(software, c.matrixCode, c.fullRange);
        ASSERT_NE(reference, nullptr);

        const coreplayer::DecodedFrameColour colour = coreplayer::DecodedFrameColour::forMatrix(c.matrixCode, c.fullRange);
        video->setColourConversion(colour.matrix, colour.lumaOffset, 0);
        VideoFrameSink* input = video->frameInput();
        ASSERT_NE(input, nullptr);
        input->lock(0);
        ASSERT_TRUE(input->resize(kW, kH));
        ASSERT_TRUE(input->deliverYuv(picture.planes(), 0, kH));
        input->unlock();
        const std::vector<uint32_t> drawn = drawAndRead();
        ASSERT_EQ(drawn.size(), size_t(kW) * kH);
        std::string where;
        EXPECT_LE(worstChannelDelta(kW, kH, 24, [&](int32_t x, int32_t y) { return drawn[size_t(y) * kW + x]; },
                                    bitmapPixels(*reference->bitmap()), where),
                  2)
            << where;
    }
}

// A decoder thread hands in 4:2:0 frames of one grey each (full range, so
// luma is the grey), changing size every ten frames, while the player
// thread draws: every read-back is one frame's grey throughout, the greys
// never go back, and after the thread ends the draw shows the last one.
TEST_F(VideoTexture3D, FramesHandedInOnAnotherThreadArriveWhole)
{
    constexpr int32_t kFrames = 40;
    ASSERT_TRUE(video->attachPlane());
    const coreplayer::DecodedFrameColour colour = coreplayer::DecodedFrameColour::forMatrix(0, true);
    video->setColourConversion(colour.matrix, colour.lumaOffset, 0);
    std::atomic<bool> done { false };
    std::thread decoder([&] {
        std::vector<uint8_t> luma(size_t(kW) * kH), chroma(size_t(kW / 2) * (kH / 2), 128);
        for (int32_t i = 0; i < kFrames; ++i) {
            const int32_t w = (i / 10) % 2 ? kW / 2 : kW, h = (i / 10) % 2 ? kH / 2 : kH;
            std::fill(luma.begin(), luma.end(), uint8_t(40 + 4 * i));
            YuvPlanes planes;
            planes.luma = luma.data();
            planes.chromaU = planes.chromaV = chroma.data();
            planes.lumaStride = w;
            planes.chromaStride = w / 2;
            VideoFrameSink* input = video->frameInput();
            if (!input) {
                ADD_FAILURE() << "no frame input";
                break;
            }
            input->lock(0);
            const bool delivered = input->resize(w, h) && input->deliverYuv(planes, 0, h);
            input->unlock();
            EXPECT_TRUE(delivered) << i;
        }
        done = true;
    });
    int32_t last = -1;
    int torn = 0, backwards = 0, draws = 0;
    const auto check = [&] {
        const std::vector<uint32_t> drawn = drawAndRead();
        if (drawn.empty())
            return;   // no frame shown yet
        ++draws;
        const int32_t grey = int32_t(drawn[0] & 0xff);
        for (uint32_t word : drawn)
            torn += word != drawn[0];
        backwards += grey < last;
        last = grey;
    };
    while (!done)
        check();
    decoder.join();
    check();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(backwards, 0);
    EXPECT_GE(draws, 1);
    EXPECT_NEAR(last, 40 + 4 * (kFrames - 1), 1) << "the last frame after the thread ends";
}

// The texture's plane is a resource of the display context: the display
// letting go of its GL objects loses the 3D context and drops the plane's
// textures, and a texture whose display is gone detaches its plane
// without reaching the display again (the use after free ASan would see).
TEST_F(VideoTexture3D, ThePlaneOutlivesItsDisplayHarmlessly)
{
    ASSERT_TRUE(video->attachPlane());
    ASSERT_TRUE(deliverRgb(bars(0)));
    ASSERT_FALSE(drawAndRead().empty());
    s.context->releaseGpu();
    EXPECT_TRUE(context->isContextLost());
    EXPECT_TRUE(drawAndRead().empty());
    s.context.reset();
    EXPECT_TRUE(video->hasPlane());
    video->detachPlane();
    EXPECT_FALSE(video->hasPlane());
    EXPECT_FALSE(video->isValid());
    EXPECT_FALSE(video->attachPlane()) << "a lost host makes no plane";
}

} // namespace
} // namespace render::testing
