// The GPU video frames: how a delivered picture lands in the planes (one
// repeated column and row at the edges, chroma pairs interleaved, 24-bit
// rows made opaque), what is refused, the textures a bind makes, and a
// frame surface surviving a context loss.

#include "platform/eagl/EaglContext.h"
#include "platform/eagl/GlFunctions.h"
#include "render/gpu/display/GLVideoFrame.h"
#include "render/gpu/display/GpuFrameSurface.h"
#include "tests/render/gpu/display/GlModeStage.h"
#include "tests/render/gpu/support/RecordingGl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace render::testing {
namespace {

// The bound 2-D texture's filter; the dispatch table has no query of it.
GLint boundFilter(GLenum which)
{
    using Query = void (*)(GLenum, GLenum, GLint*);
    static const auto query = reinterpret_cast<Query>(eagl::EaglContext::procAddress("glGetTexParameteriv"));
    GLint value = 0;
    if (query)
        query(GL_TEXTURE_2D, which, &value);
    return value;
}

// A picture whose every sample tells its plane, column and row.
struct Picture {
    Picture(int32_t w, int32_t h)
        : width(w)
        , height(h)
        , luma(size_t(w) * h)
        , u(size_t((w + 1) / 2) * ((h + 1) / 2))
        , v(u.size())
    {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                luma[size_t(y) * w + x] = uint8_t(x + 16 * y);
        const int32_t cw = (w + 1) / 2;
        for (int32_t y = 0; y < (h + 1) / 2; ++y)
            for (int32_t x = 0; x < cw; ++x) {
                u[size_t(y) * cw + x] = uint8_t(100 + x + 10 * y);
                v[size_t(y) * cw + x] = uint8_t(200 + x + 10 * y);
            }
    }
    YuvPlanes planes() const
    {
        YuvPlanes p;
        p.luma = luma.data();
        p.chromaU = u.data();
        p.chromaV = v.data();
        p.lumaStride = width;
        p.chromaStride = (width + 1) / 2;
        return p;
    }
    int32_t width, height;
    std::vector<uint8_t> luma, u, v;
};

// Every test runs on an initialised gpu-mode context.
class FrameSurface : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(s.platform, nullptr);
        ASSERT_TRUE(s.context->initialize()) << glDriverLine();
    }
    GpuStage s;
};

TEST_F(FrameSurface, YuvPictureFillsThePlanesWithRepeatedEdges)
{
    GLVideoFrame frame(*s.context, 15, 9);
    ASSERT_TRUE(frame.initialize());
    const Picture picture(15, 9);
    ASSERT_TRUE(frame.deliverYuv(picture.planes(), 0, 9));
    EXPECT_TRUE(frame.hasFrame());
    EXPECT_TRUE(frame.needsUpload());

    const FramePlanes& planes = frame.planes();
    ASSERT_EQ(planes.count(), 2);
    EXPECT_EQ(planes.paddedWidth(), 32);
    EXPECT_EQ(planes.paddedHeight(), 32);
    const FramePlane& luma = planes.plane(0);
    EXPECT_EQ(luma.format, uint32_t(GL_LUMINANCE));
    for (int32_t y = 0; y <= 9; ++y)
        for (int32_t x = 0; x <= 15; ++x)
            ASSERT_EQ(luma.row(y)[x], picture.luma[size_t(std::min(y, 8)) * 15 + size_t(std::min(x, 14))]) << x << "," << y;
    EXPECT_EQ(luma.row(10)[0], FramePlanes::kFillByte) << "below the repeated row nothing was written";
    EXPECT_EQ(luma.row(0)[16], FramePlanes::kFillByte);

    // Plane 1: chroma rows 0 to 3, eight interleaved pairs and the eighth
    // again; row 4 a copy of row 3.
    const FramePlane& chroma = planes.plane(1);
    EXPECT_EQ(chroma.format, uint32_t(GL_LUMINANCE_ALPHA));
    EXPECT_EQ(chroma.width, 16);
    for (int32_t y = 0; y <= 4; ++y) {
        const int32_t source = std::min(y, 3);
        for (int32_t x = 0; x <= 8; ++x) {
            const size_t i = size_t(source) * 8 + size_t(std::min(x, 7));
            ASSERT_EQ(chroma.row(y)[2 * x], picture.u[i]) << x << "," << y;
            ASSERT_EQ(chroma.row(y)[2 * x + 1], picture.v[i]) << x << "," << y;
        }
    }
    EXPECT_EQ(chroma.row(5)[0], FramePlanes::kFillByte);
}

// Bands of rows: a band of one row copies no chroma row; an even band
// whose luma stride equals the row bytes goes in one block.
TEST_F(FrameSurface, BandsOfAPicture)
{
    GLVideoFrame frame(*s.context, 30, 4);
    ASSERT_TRUE(frame.initialize());
    const Picture picture(30, 4);
    ASSERT_TRUE(frame.deliverYuv(picture.planes(), 2, 1));
    EXPECT_EQ(frame.planes().plane(0).row(2)[5], picture.luma[2 * 30 + 5]);
    EXPECT_EQ(frame.planes().plane(1).row(1)[0], FramePlanes::kFillByte) << "one row brings no chroma";
    ASSERT_TRUE(frame.deliverYuv(picture.planes(), 0, 2));
    EXPECT_EQ(frame.planes().plane(1).row(0)[0], picture.u[0]);
    EXPECT_EQ(frame.planes().plane(1).row(1)[0], FramePlanes::kFillByte);
    // A band beyond the picture is clipped; one starting below it refused.
    EXPECT_TRUE(frame.deliverYuv(picture.planes(), 2, 50));
    EXPECT_EQ(frame.planes().plane(0).row(3)[29], picture.luma[3 * 30 + 29]);
    EXPECT_FALSE(frame.deliverYuv(picture.planes(), 4, 1));
    EXPECT_TRUE(frame.deliverYuv(picture.planes(), 0, 0)) << "no rows: nothing to do";

    // The block copy: stride = row bytes (32), width even, no alpha. A
    // width that fills the padded row has no column to repeat into: the
    // repeated sample lands where the next row starts, which that row
    // overwrites.
    GLVideoFrame wide(*s.context, 32, 2);
    ASSERT_TRUE(wide.initialize());
    ASSERT_EQ(wide.planes().plane(0).rowBytes, 32);
    const Picture two(32, 2);
    ASSERT_TRUE(wide.deliverYuv(two.planes(), 0, 2));
    EXPECT_EQ(wide.planes().plane(0).row(1)[31], two.luma[32 + 31]);
}

TEST_F(FrameSurface, RgbRowsAndTheModeSwitch)
{
    GLVideoFrame frame(*s.context, 3, 2);
    ASSERT_TRUE(frame.initialize());
    EXPECT_EQ(frame.programType(), 9);
    const uint8_t rgb24[2][9] = {{10, 20, 30, 1, 2, 3, 4, 5, 6}, {7, 8, 9, 40, 50, 60, 70, 80, 90}};
    EXPECT_FALSE(frame.deliverRgb(&rgb24[0][0], 9, true)) << "RGB rows do not fit the YUV planes";
    frame.useRgba();
    EXPECT_EQ(frame.programType(), 1);
    ASSERT_EQ(frame.planes().count(), 1);
    EXPECT_EQ(frame.planes().plane(0).format, uint32_t(GL_RGBA));
    ASSERT_TRUE(frame.deliverRgb(&rgb24[0][0], 9, true));
    const uint8_t* first = frame.planes().plane(0).row(0);
    EXPECT_EQ(std::vector<uint8_t>(first, first + 4), (std::vector<uint8_t> {10, 20, 30, 255}));
    const uint8_t* last = frame.planes().plane(0).row(1) + 8;
    EXPECT_EQ(std::vector<uint8_t>(last, last + 4), (std::vector<uint8_t> {70, 80, 90, 255}));
    const uint8_t rgba[2][12] = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}};
    ASSERT_TRUE(frame.deliverRgb(&rgba[0][0], 12, false));
    EXPECT_EQ(frame.planes().plane(0).row(1)[11], 24) << "32-bit rows as they are";
}

// A bind builds the textures, uploads the picture once and sets the asked
// filter on every plane; without a picture nothing is bound.
TEST_F(FrameSurface, BindingUploadsOnceAndFiltersEveryPlane)
{
    GLVideoFrame frame(*s.context, 15, 9);
    ASSERT_TRUE(frame.initialize());
    EXPECT_FALSE(frame.prepareAndBind(0, kTextureFilterLinear)) << "no picture yet";
    const Picture picture(15, 9);
    ASSERT_TRUE(frame.deliverYuv(picture.planes(), 0, 9));
    {
        RecordingGl recording;
        ASSERT_TRUE(frame.prepareAndBind(0, kTextureFilterLinear));
        EXPECT_EQ(recording.count("glTexImage2D"), 2u) << "a texture a plane";
        EXPECT_EQ(recording.count("glTexSubImage2D"), 2u) << "each plane uploaded whole";
    }
    EXPECT_FALSE(frame.needsUpload());
    const eagl::GlFunctions& g = eagl::gl();
    for (int32_t unit : {0, 1}) {
        GLint bound = 0;
        g.glActiveTexture(GL_TEXTURE0 + GLenum(unit));
        g.glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(GLuint(bound), frame.planes().plane(unit).texture) << "unit " << unit;
        EXPECT_EQ(boundFilter(GL_TEXTURE_MIN_FILTER), GL_LINEAR) << "unit " << unit;
        EXPECT_EQ(boundFilter(GL_TEXTURE_MAG_FILTER), GL_LINEAR) << "unit " << unit;
    }
    frame.unbind(0);
    {
        RecordingGl recording;
        ASSERT_TRUE(frame.prepareAndBind(0, 0));
        EXPECT_EQ(recording.count("glTexSubImage2D"), 0u) << "the same picture is not uploaded again";
    }
    g.glActiveTexture(GL_TEXTURE1);
    EXPECT_EQ(boundFilter(GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    frame.unbind(0);
}

// A decoder thread fills a frame between lock and unlock while this thread
// binds it: every bind uploads a whole picture, never rows of two.
TEST_F(FrameSurface, BindingWhileAThreadFillsUploadsWholePictures)
{
    constexpr int32_t kW = 250, kH = 120;
    GLVideoFrame frame(*s.context, kW, kH);
    ASSERT_TRUE(frame.initialize());
    frame.useRgba();
    const auto picture = [](uint8_t shade) {
        std::vector<uint8_t> bytes(size_t(kW) * kH * 4, shade);
        for (size_t i = 3; i < bytes.size(); i += 4)
            bytes[i] = 255;
        return bytes;
    };
    const std::vector<uint8_t> first = picture(1);
    ASSERT_TRUE(frame.deliverRgb(first.data(), kW * 4, false));

    std::atomic<bool> stop { false };
    std::thread filler([&] {
        const std::vector<uint8_t> dark = picture(40), light = picture(200);
        for (int32_t round = 0; round < 200000 && !stop.load(); ++round) {
            frame.lock(0);
            const std::vector<uint8_t>& shade = round % 2 ? light : dark;
            frame.deliverRgb(shade.data(), kW * 4, false);
            frame.unlock();
        }
    });
    std::vector<std::string> torn;
    for (int32_t round = 0; round < 300 && torn.empty(); ++round) {
        if (!frame.prepareAndBind(0, kTextureFilterLinear)) {
            torn.push_back("bind failed in round " + std::to_string(round));
            break;
        }
        frame.unbind(0);
        auto texture = readTexture(s.globalsLock, frame.planes().plane(0).texture, kW, kH);
        if (!texture || !texture->lock(nullptr, 0)) {
            torn.push_back("texture unreadable");
            break;
        }
        const uint32_t corner = *reinterpret_cast<const uint32_t*>(texture->getPixels());
        texture->unlock(false);
        torn = pixelsOtherThan(*texture, corner);
    }
    stop = true;
    filler.join();
    EXPECT_EQ(torn, std::vector<std::string> {});
}

// A frame surface of the context: released with the context's resources
// and built again on their return, the next bind uploading the last
// picture from the planes.
TEST_F(FrameSurface, LossAndReturnOfAFrameSurface)
{
    std::unique_ptr<VideoFrameSink> sink(s.context->createGpuSurface(15, 9, 0x1000 | GpuFrameSurface::kFrameWithAlpha));
    auto* surface = dynamic_cast<GpuFrameSurface*>(sink.get());
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->textureFlags(), 0x54u);
    EXPECT_EQ(surface->planes().plane(0).format, uint32_t(GL_LUMINANCE_ALPHA)) << "luminance and alpha interleaved";
    EXPECT_TRUE(surface->planes().texturesBuilt()) << "made at creation";
    Picture picture(15, 9);
    std::vector<uint8_t> alpha(size_t(15) * 9, 77);
    YuvPlanes planes = picture.planes();
    planes.alpha = alpha.data();
    planes.alphaStride = 15;
    ASSERT_TRUE(surface->deliverYuv(planes, 0, 9));
    EXPECT_EQ(surface->planes().plane(0).row(3)[2 * 15 + 1], 77) << "the repeated pair keeps the alpha";
    ASSERT_TRUE(surface->prepareAndBind(0, kTextureFilterLinear));
    surface->unbind(0);

    s.context->releaseGpu();
    EXPECT_FALSE(surface->planes().texturesBuilt());
    EXPECT_TRUE(surface->frameConsumed());
    EXPECT_EQ(surface->planes().plane(0).texture, 0u);
    ASSERT_TRUE(s.context->initialize());
    EXPECT_TRUE(surface->planes().texturesBuilt());
    surface->upload();
    RecordingGl recording;
    ASSERT_TRUE(surface->prepareAndBind(0, kTextureFilterLinear));
    EXPECT_EQ(recording.count("glTexSubImage2D"), 2u) << "the last picture again, from the planes";
    surface->unbind(0);

    std::unique_ptr<VideoFrameSink> plain(s.context->createGpuSurface(4, 4, 0x1000));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(dynamic_cast<GpuFrameSurface&>(*plain).textureFlags(), 0x48u);
}

} // namespace
} // namespace render::testing
