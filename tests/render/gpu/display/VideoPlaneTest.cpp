// The GL video planes: the shown frame converted into the plane's texture
// (size, orientation, once per shown frame, rebuilt after a release), the
// ring and what showFrame answers, the overlay's two buffers, and the
// overlay drawn over each frame at the plane's destination.

#include "platform/eagl/GlFunctions.h"
#include "player/video/plane/SoftwareVideoPlane.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "render/gpu/display/GLVideoPlane.h"
#include "render/gpu/display/GLVideoTexturePlane.h"
#include "player/video/plane/DecodedFrameTarget.h"
#include "tests/render/gpu/display/ChannelDelta.h"
#include "tests/render/gpu/display/GlModeStage.h"
#include "tests/render/gpu/display/Yuv420Picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace render::testing {
namespace {

using eagl::gl;

// A 32-bit picture whose pixel (x, y) is the bytes {blue, green, red,
// alpha} = {2x, 6y, 'red', 255}, or one colour throughout.
std::vector<uint8_t> gradientPicture(int32_t w, int32_t h, uint8_t red)
{
    std::vector<uint8_t> bytes(size_t(w) * h * 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = &bytes[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(2 * x);
            p[1] = uint8_t(6 * y);
            p[2] = red;
            p[3] = 255;
        }
    return bytes;
}

std::vector<uint8_t> solidPicture(int32_t w, int32_t h, uint32_t argb)
{
    std::vector<uint8_t> bytes(size_t(w) * h * 4);
    for (size_t i = 0; i < bytes.size(); i += 4) {
        bytes[i] = uint8_t(argb);
        bytes[i + 1] = uint8_t(argb >> 8);
        bytes[i + 2] = uint8_t(argb >> 16);
        bytes[i + 3] = uint8_t(argb >> 24);
    }
    return bytes;
}

GLVideoFrame* rgbaFrame(GLVideoRingPlane& plane, int32_t slot, int32_t w, int32_t h, const std::vector<uint8_t>& picture)
{
    GLVideoFrame* frame = plane.createFrame(slot, w, h);
    if (!frame)
        return nullptr;
    frame->useRgba();
    frame->lock(0);
    const bool delivered = frame->deliverRgb(picture.data(), w * 4, false);
    frame->unlock();
    return delivered ? frame : nullptr;
}

uint32_t pixelAt(CpuPixelStore& store, int32_t x, int32_t y)
{
    return reinterpret_cast<const uint32_t*>(store.getPixels() + size_t(y) * store.getRowBytes())[x];
}

// Pixels of the w x h corner of a store that differ from expected(x, y)
// (row 0 being GL's bottom row), up to four of them as "x,y=got/wanted".
template<typename Expected>
std::vector<std::string> mismatches(CpuPixelStore& store, int32_t w, int32_t h, Expected expected)
{
    std::vector<std::string> found;
    if (!store.lock(nullptr, 0))
        return { "store cannot be locked" };
    for (int32_t y = 0; y < h && found.size() < 4; ++y)
        for (int32_t x = 0; x < w && found.size() < 4; ++x) {
            const uint32_t got = pixelAt(store, x, y);
            const uint32_t want = expected(x, y);
            if (got != want) {
                char text[64];
                std::snprintf(text, sizeof text, "%d,%d=%08X/%08X", x, y, got, want);
                found.emplace_back(text);
            }
        }
    store.unlock(false);
    return found;
}

class VideoPlane : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(s.platform, nullptr);
        ASSERT_TRUE(s.context->initialize()) << glDriverLine();
    }
    GlModeStage<DirectModeDisplayContext> s { 160, 80, 0x204060 };
    PlaneProgramSet::ColorMatrix identity { 1, 0, 0, 0, 1, 0, 0, 0, 1 };
};

// A 100 x 40 frame converts into a 128 x 64 texture whose first row is the
// picture's first row; the conversion runs again only after showFrame, and
// after the textures went with a release it is rebuilt from the picture.
TEST_F(VideoPlane, ShownFrameConvertsIntoAPaddedTextureTopRowFirst)
{
    GLVideoTexturePlane plane(*s.context);
    std::vector<uint8_t> picture = gradientPicture(100, 40, 0x40);
    GLVideoFrame* frame = rgbaFrame(plane, 5, 100, 40, picture);
    ASSERT_NE(frame, nullptr);
    bool converted = false;
    EXPECT_EQ(plane.renderCurrentFrame(identity, 0, converted), 0) << "no current frame";
    EXPECT_EQ(plane.textureTarget(), 0u);
    ASSERT_EQ(plane.showFrame(frame), 1);
    EXPECT_EQ(plane.currentIndex(), 5);
    ASSERT_EQ(plane.renderCurrentFrame(identity, 0, converted), 1);
    EXPECT_TRUE(converted);
    EXPECT_EQ(plane.paddedWidth(), 128);
    EXPECT_EQ(plane.paddedHeight(), 64);
    ASSERT_NE(plane.texture(), 0u);
    EXPECT_EQ(plane.textureName(0), plane.texture());
    EXPECT_EQ(plane.textureTarget(), uint32_t(GL_TEXTURE_2D));
    // Red and blue exchanged by the RGBA frame's program.
    const auto gradient = [](int32_t x, int32_t y) { return 0xff400000u | uint32_t(6 * y) << 8 | uint32_t(2 * x); };
    auto texture = readTexture(s.globalsLock, plane.texture(), 128, 64);
    ASSERT_TRUE(texture);
    EXPECT_EQ(mismatches(*texture, 100, 40, gradient), std::vector<std::string> {});

    // A new picture in the frame is not converted until it is shown.
    picture = gradientPicture(100, 40, 0x90);
    frame->lock(0);
    ASSERT_TRUE(frame->deliverRgb(picture.data(), 400, false));
    frame->unlock();
    ASSERT_EQ(plane.renderCurrentFrame(identity, 0, converted), 1);
    texture = readTexture(s.globalsLock, plane.texture(), 128, 64);
    EXPECT_EQ(mismatches(*texture, 100, 40, gradient), std::vector<std::string> {}) << "converted again unshown";
    plane.showFrame(frame);
    ASSERT_EQ(plane.renderCurrentFrame(identity, 0, converted), 1);
    const auto brighter = [](int32_t x, int32_t y) { return 0xff900000u | uint32_t(6 * y) << 8 | uint32_t(2 * x); };
    texture = readTexture(s.globalsLock, plane.texture(), 128, 64);
    EXPECT_EQ(mismatches(*texture, 100, 40, brighter), std::vector<std::string> {});

    // A context loss drops every texture; the next shown frame rebuilds them.
    plane.releaseFrames();
    EXPECT_EQ(plane.texture(), 0u);
    EXPECT_EQ(plane.paddedWidth(), 0);
    EXPECT_FALSE(frame->planes().texturesBuilt());
    plane.showFrame(frame);
    ASSERT_EQ(plane.renderCurrentFrame(identity, 0, converted), 1);
    texture = readTexture(s.globalsLock, plane.texture(), 128, 64);
    EXPECT_EQ(mismatches(*texture, 100, 40, brighter), std::vector<std::string> {});
}

// The base's own scales: both 1.0 stand for 1/padded size, so the quad's
// top row samples v = 1 and the result is the frame's own scale's.
TEST_F(VideoPlane, UnitScalesMapTheWholePaddedTexture)
{
    GLVideoTexturePlane plane(*s.context);
    GLVideoFrame* frame = rgbaFrame(plane, 0, 100, 40, gradientPicture(100, 40, 0x40));
    ASSERT_NE(frame, nullptr);
    plane.showFrame(frame);
    ASSERT_EQ(plane.renderToTexture(identity, 0, 100, 40, 1.0f, 1.0f, frame->programType(), *s.context), 1);
    const auto gradient = [](int32_t x, int32_t y) { return 0xff400000u | uint32_t(6 * y) << 8 | uint32_t(2 * x); };
    auto texture = readTexture(s.globalsLock, plane.texture(), 128, 64);
    ASSERT_TRUE(texture);
    EXPECT_EQ(mismatches(*texture, 100, 40, gradient), std::vector<std::string> {});
    plane.setNeedsRender();
    EXPECT_EQ(plane.renderToTexture(identity, 0, 0, 40, 1.0f, 1.0f, 1, *s.context), 0) << "empty size";
    EXPECT_FALSE(plane.needsRender());
}

// The ring: slots 0-23 only; a frame not in the ring is not made current
// but still asks for a conversion; the screen plane answers 0 either way.
TEST_F(VideoPlane, RingSlotsAndShowFrameAnswers)
{
    GLVideoTexturePlane texturePlane(*s.context);
    GLVideoPlane screenPlane(*s.context);
    EXPECT_EQ(screenPlane.planeKind(), 2);
    EXPECT_EQ(texturePlane.createFrame(24, 8, 8), nullptr);
    EXPECT_EQ(texturePlane.createFrame(-1, 8, 8), nullptr);
    GLVideoFrame* own = texturePlane.createFrame(23, 8, 8);
    ASSERT_NE(own, nullptr);
    GLVideoFrame* screenFrame = screenPlane.createFrame(3, 30, 20);
    ASSERT_NE(screenFrame, nullptr);

    bool converted = false;
    ASSERT_EQ(texturePlane.showFrame(own), 1);
    texturePlane.renderCurrentFrame(identity, 0, converted);
    EXPECT_FALSE(texturePlane.needsRender());
    EXPECT_EQ(texturePlane.showFrame(screenFrame), 0) << "another plane's frame";
    EXPECT_TRUE(texturePlane.needsRender());
    EXPECT_EQ(texturePlane.currentIndex(), 23);

    EXPECT_EQ(screenPlane.width(), 0);
    EXPECT_EQ(screenPlane.showFrame(screenFrame), 0);
    EXPECT_EQ(screenPlane.currentIndex(), 3);
    EXPECT_EQ(screenPlane.width(), 30);
    EXPECT_EQ(screenPlane.height(), 20);
    EXPECT_EQ(screenPlane.showFrame(nullptr), 0);
    EXPECT_TRUE(screenPlane.needsRender());
    EXPECT_EQ(screenPlane.currentIndex(), 3);
    EXPECT_EQ(screenPlane.currentTextureSource(), screenFrame);
    screenPlane.destroyFrame(3);
    EXPECT_EQ(screenPlane.currentTextureSource(), nullptr);
}

// The screen plane is a resource of its display context: the context's
// release drops the frames' textures, and after the restore the next draw
// builds them again from the pictures.
TEST_F(VideoPlane, ScreenPlaneGoesAndComesBackWithTheContext)
{
    GLVideoPlane plane(*s.context);
    plane.setDestination({ 0, 16, 0, 8 });
    GLVideoFrame* frame = rgbaFrame(plane, 0, 16, 8, solidPicture(16, 8, 0xff336699));
    ASSERT_NE(frame, nullptr);
    plane.showFrame(frame);
    PlaneProgramSet programs;
    const PlaneProgramSet::Projection projection { 2.0f / 160, -2.0f / 80, -1, 1 };
    s.context->bindScreen(false, nullptr, true);
    ASSERT_TRUE(plane.draw(programs, projection));
    EXPECT_TRUE(frame->planes().texturesBuilt());
    s.context->releaseAll();
    EXPECT_FALSE(frame->planes().texturesBuilt());
    EXPECT_EQ(frame->planes().plane(0).texture, 0u);
    programs.restore();
    ASSERT_TRUE(s.context->restoreAll());
    s.context->bindScreen(false, nullptr, true);
    EXPECT_TRUE(plane.draw(programs, projection));
    EXPECT_TRUE(frame->planes().texturesBuilt());
    programs.release();
}

// Both GL contexts make screen planes that are their resources; the base
// context (the software modes) makes none.
template<typename Context>
void expectContextMakesItsPlane()
{
    GlModeStage<Context> stage(32, 16, 0x102030);
    ASSERT_NE(stage.platform, nullptr);
    ASSERT_TRUE(stage.context->initialize()) << glDriverLine();
    std::unique_ptr<coreplayer::VideoPlane> made = stage.context->createVideoPlane();
    auto* plane = dynamic_cast<GLVideoPlane*>(made.get());
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->owner(), stage.context.get());
    EXPECT_EQ(&plane->displayContext(), stage.context.get());
    EXPECT_EQ(stage.context->coreplayer::DisplayContext::createVideoPlane(), nullptr);
}

TEST(GLVideoPlaneOfContext, DirectAndGpuModesMakeGLVideoPlanes)
{
    expectContextMakesItsPlane<DirectModeDisplayContext>();
    expectContextMakesItsPlane<GpuModeDisplayContext>();
}

// Two swaps make the first buffer the front one again, with the pixels
// drawn into it; clear frees both.
TEST_F(VideoPlane, OverlaySwapsItsTwoBuffers)
{
    GLOverlay overlay;
    overlay.setSize(20, 10);
    int32_t rowBytes = 0;
    uint8_t* first = overlay.backBuffer({ 0, 20, 0, 10 }, rowBytes);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(rowBytes, 80);
    EXPECT_EQ(overlay.backBuffer({ 3, 20, 2, 10 }, rowBytes), first + 2 * 80 + 3 * 4) << "the rectangle's top-left pixel";
    first[0] = 0xAB;
    const PixelRect whole { 0, 20, 0, 10 };
    EXPECT_EQ(overlay.frontIndex(), 0);
    overlay.swap(&whole, &whole, 1);
    EXPECT_EQ(overlay.frontIndex(), 1);
    EXPECT_EQ(overlay.buffer(1).pixels[0], 0xAB);
    uint8_t* second = overlay.backBuffer(whole, rowBytes);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    overlay.swap(&whole, &whole, 1);
    EXPECT_EQ(overlay.frontIndex(), 0);
    EXPECT_EQ(overlay.backBuffer(whole, rowBytes), first);
    EXPECT_EQ(overlay.rectangleCount(), 1);
    overlay.clear();
    EXPECT_EQ(overlay.frontIndex(), 0);
    EXPECT_EQ(overlay.rectangleCount(), 0);
    EXPECT_EQ(overlay.buffer(0).width, 0);
    EXPECT_EQ(overlay.buffer(1).pixels, nullptr);
}

// The screen plane draws its frame at its destination and the overlay's
// rectangle over it, offset by the destination's origin, with every frame
// it shows.
TEST_F(VideoPlane, OverlayIsDrawnOverEveryFrameAtThePlanesDestination)
{
    constexpr int32_t kWidth = 160;
    constexpr int32_t kHeight = 80;
    constexpr uint32_t kFirst = 0xff2080c0;
    constexpr uint32_t kSecond = 0xffc08020;
    constexpr uint32_t kOverlay = 0xff10e010;
    GLVideoPlane plane(*s.context);
    plane.setDestination({ 10, 110, 5, 45 });
    GLVideoFrame* frames[2] = { rgbaFrame(plane, 0, 100, 40, solidPicture(100, 40, kFirst)),
        rgbaFrame(plane, 1, 100, 40, solidPicture(100, 40, kSecond)) };
    ASSERT_NE(frames[0], nullptr);
    ASSERT_NE(frames[1], nullptr);

    plane.overlay().setSize(20, 10);
    int32_t rowBytes = 0;
    uint8_t* pixels = plane.overlay().backBuffer({ 0, 20, 0, 10 }, rowBytes);
    ASSERT_NE(pixels, nullptr);
    // The overlay holds the store's BGRA bytes.
    const std::vector<uint8_t> green = solidPicture(20, 10, kOverlay);
    std::copy(green.begin(), green.end(), pixels);
    const PixelRect source { 0, 20, 0, 10 };
    const PixelRect destination { 4, 24, 2, 12 };
    plane.overlay().swap(&source, &destination, 1);

    const eagl::GlFunctions& g = gl();
    GLuint texture = 0;
    GLuint framebuffer = 0;
    g.glGenTextures(1, &texture);
    g.glBindTexture(GL_TEXTURE_2D, texture);
    g.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    g.glGenFramebuffers(1, &framebuffer);
    g.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    g.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    PlaneProgramSet programs;
    const PlaneProgramSet::Projection projection { 2.0f / kWidth, -2.0f / kHeight, -1, 1 };
    for (int32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        g.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        g.glViewport(0, 0, kWidth, kHeight);
        g.glClearColor(0, 0, 0, 1);
        g.glClear(GL_COLOR_BUFFER_BIT);
        plane.showFrame(frames[i]);
        ASSERT_TRUE(plane.draw(programs, projection));
        auto screen = readTexture(s.globalsLock, texture, kWidth, kHeight);
        ASSERT_TRUE(screen);
        const uint32_t frameColour = i == 0 ? kFirst : kSecond;
        // Screen y is kHeight - 1 - row.
        const auto expected = [&](int32_t x, int32_t row) {
            const int32_t y = kHeight - 1 - row;
            if (x >= 14 && x < 34 && y >= 7 && y < 17)
                return kOverlay;
            if (x >= 10 && x < 110 && y >= 5 && y < 45)
                return frameColour;
            return 0xff000000u;
        };
        EXPECT_EQ(mismatches(*screen, kWidth, kHeight, expected), std::vector<std::string> {});
    }
    programs.release();
    g.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    g.glDeleteFramebuffers(1, &framebuffer);
    g.glDeleteTextures(1, &texture);
    s.context->markStateDirty();
}

// The conversion matrix of published luma weights (kr, kb) for video range
// (luma 16-235, chroma 16-240) or full range: rows red, green, blue; columns
// Y, V, U, the order in which the YUV plane programs multiply them.
PlaneProgramSet::ColorMatrix conversionMatrix(double kr, double kb, bool fullRange)
{
    const double y = fullRange ? 1.0 : 255.0 / 219.0;
    const double c = fullRange ? 1.0 : 255.0 / 224.0;
    const double kg = 1 - kr - kb;
    const double redV = c * (2 - 2 * kr);
    const double blueU = c * (2 - 2 * kb);
    return { float(y), float(redV), 0, float(y), float(-kr * redV / kg), float(-kb * blueU / kg), float(y), 0, float(blueU) };
}

// A 4:2:0 picture converted by the texture plane (chroma sampled nearest,
// as the software plane reads it) and by the software plane: every channel
// within 2, for BT.601 and BT.709 in both ranges.
TEST_F(VideoPlane, YuvConversionMatchesTheSoftwarePlane)
{
    constexpr int32_t kW = 64;
    constexpr int32_t kH = 32;
    std::vector<uint8_t> luma(size_t(kW) * kH), u(size_t(kW / 2) * (kH / 2)), v(u.size());
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
            luma[size_t(y) * kW + x] = uint8_t((x * 4 + y * 37) % 256);
    for (size_t i = 0; i < u.size(); ++i) {
        u[i] = uint8_t(i * 29 % 256);
        v[i] = uint8_t(255 - i * 53 % 256);
    }
    struct Case {
        const char* what;
        double kr, kb;
        float coefficient;   // the software plane's name of the matrix
        bool fullRange;
    };
    const Case cases[] = {
        { "BT.601 video range", 0.299, 0.114, 1.772f, false },
        { "BT.601 full range", 0.299, 0.114, 1.772f, true },
        { "BT.709 video range", 0.2126, 0.0722, 1.8556f * 255 / 224, false },
        { "BT.709 full range", 0.2126, 0.0722, 1.8556f, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        coreplayer::SoftwareVideoPlane software;
        software.setColour(c.coefficient, !c.fullRange);
        coreplayer::SoftwareVideoFrame* reference = software.createFrame(0, kW, kH);
        ASSERT_NE(reference, nullptr);
        coreplayer::YuvFrameData data;
        data.planes[0] = luma.data();
        data.planes[1] = u.data();
        data.planes[2] = v.data();
        data.strides[0] = kW;
        data.strides[1] = data.strides[2] = kW / 2;
        reference->setSource(data);
        ASSERT_TRUE(reference->convertRows(0, kH, nullptr));
        ASSERT_EQ(reference->converter()->kind(), c.kr == 0.299 ? YuvMatrixKind::Bt601 : YuvMatrixKind::Bt709);

        GLVideoTexturePlane plane(*s.context);
        GLVideoFrame* frame = plane.createFrame(0, kW, kH);
        ASSERT_NE(frame, nullptr);
        YuvPlanes planes;
        planes.luma = luma.data();
        planes.chromaU = u.data();
        planes.chromaV = v.data();
        planes.lumaStride = kW;
        planes.chromaStride = kW / 2;
        frame->lock(0);
        ASSERT_TRUE(frame->deliverYuv(planes, 0, kH));
        frame->unlock();
        frame->setFilter(0);
        plane.showFrame(frame);
        bool converted = false;
        ASSERT_EQ(plane.renderCurrentFrame(conversionMatrix(c.kr, c.kb, c.fullRange), c.fullRange ? 0 : 16, converted), 1);
        auto texture = readTexture(s.globalsLock, plane.texture(), kW, kH);
        ASSERT_TRUE(texture);
        ASSERT_TRUE(texture->lock(nullptr, 0));
        std::string where;
        const int32_t worst = worstChannelDelta(kW, kH, 24, [&](int32_t x, int32_t y) { return pixelAt(*texture, x, y); },
            bitmapPixels(*reference->bitmap()), where);
        texture->unlock(false);
        EXPECT_LE(worst, 2) << where;
    }
}

// A synthetic 4:2:0 frame delivered the way a decoder hands it to a
// StageVideo's GL plane, attached to the direct-mode context and presented
// at 1:1 under a clear screen, equals the software plane's conversion of
// the same frame within 2 per channel: BT.601 and BT.709, video and full
// range. The conversion a decoder passes is the one it chooses for the
// software plane.
TEST_F(VideoPlane, DeliveredFrameShownUnderTheStageMatchesTheSoftwarePlane)
{
    constexpr int32_t kW = 64;
    constexpr int32_t kH = 32;
    const Yuv420Picture picture(kW, kH);
    const coreplayer::YuvFrameData data = picture.data();

    ASSERT_TRUE(clearScreenSurface(*s.context));

    std::unique_ptr<coreplayer::VideoPlane> made = s.context->createVideoPlane();
    auto* plane = dynamic_cast<GLVideoPlane*>(made.get());
    ASSERT_NE(plane, nullptr);
    plane->setDestination({ 0, kW, 0, kH });
    ASSERT_TRUE(s.context->attachPlane(0, plane));
    EXPECT_FALSE(plane->deliverDecodedFrame(data, 0, kH, {})) << "an empty frame";
    EXPECT_FALSE(plane->deliverDecodedFrame(coreplayer::YuvFrameData {}, kW, kH, {})) << "no planes";
    EXPECT_EQ(plane->currentFrame(), nullptr);

    struct Case {
        const char* what;
        int32_t matrixCode;
        bool fullRange;
    };
    int32_t slot = -1;
    for (const Case& c : { Case { "BT.601 video range", 0, false }, Case { "BT.601 full range", 0, true },
             Case { "BT.709 video range", 1, false }, Case { "BT.709 full range", 1, true } }) {
        SCOPED_TRACE(c.what);
        coreplayer::SoftwareVideoPlane software;
        coreplayer::SoftwareVideoFrame* reference = picture.convert(software, c.matrixCode, c.fullRange);
        ASSERT_NE(reference, nullptr);

        ASSERT_TRUE(plane->deliverDecodedFrame(data, kW, kH, coreplayer::DecodedFrameColour::forMatrix(c.matrixCode, c.fullRange)));
        slot = (slot + 1) % GLVideoPlane::kDeliverySlots;
        EXPECT_EQ(plane->currentIndex(), slot) << "delivered frames take turns";
        s.context->present();
        ASSERT_EQ(s.context->videoPlanesDrawn(), 1);
        auto drawn = readFramebuffer(s.globalsLock, s.platform->windowFramebuffer(), 160, 80);
        s.context->markStateDirty();
        ASSERT_TRUE(drawn);
        ASSERT_TRUE(drawn->lock(nullptr, 0));
        std::string where;
        // The drawable's rows run bottom up; alpha is compared too.
        const int32_t worst = worstChannelDelta(kW, kH, 32, [&](int32_t x, int32_t y) { return pixelAt(*drawn, x, 80 - 1 - y); },
            bitmapPixels(*reference->bitmap()), where);
        drawn->unlock(false);
        EXPECT_LE(worst, 2) << where;
    }
}

} // namespace
} // namespace render::testing
