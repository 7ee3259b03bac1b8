// Render textures and texture surfaces on Mesa's software rasteriser: read
// back into memory and into bitmaps, the pooled targets, the direct-mode
// target rectangle, fills and region copies drawn by the GPU renderer, the
// refusal of a surface that cannot be bound, and the pixel-store
// operations and the rectangle fast path reaching a surface.

#include "platform/eagl/GlFunctions.h"
#include "player/display/fastpaths/RectangleFastPath.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "render/bitmaps/pixelops/PixelSource.h"
#include "render/bitmaps/pixelops/StoreBlit.h"
#include "render/bitmaps/pixelops/StoreFill.h"
#include "render/gpu/context/GLDisplayContext.h"
#include "render/gpu/renderer/ScreenRenderTarget.h"
#include "render/gpu/textures/GLTextureSurface.h"
#include "render/raster/color/RColor.h"
#include "render/raster/context/REdge.h"
#include "tests/render/gpu/support/RecordingGl.h"
#include "tests/render/gpu/textures/TextureFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace render {
namespace {

using eagl::gl;
using testing::rowOf;
using testing::TextureStage;

// The surface's pixels in store order (row 0 at the top), read through a
// CPU lock.
std::vector<uint32_t> picture(LockablePixelStore& store)
{
    std::vector<uint32_t> out;
    if (!store.lock(nullptr, 0))
        return out;
    for (int32_t y = 0; y < store.height(); ++y)
        for (int32_t x = 0; x < store.width(); ++x)
            out.push_back(rowOf(store, y)[x]);
    store.unlock(true);
    return out;
}

// The first pixels where two pictures of width 'w' differ, as "x,y got/want".
std::vector<std::string> differences(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want, int32_t w)
{
    std::vector<std::string> out;
    if (got.size() != want.size())
        return {"sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size())};
    for (size_t i = 0; i < got.size() && out.size() < 6; ++i) {
        if (got[i] == want[i])
            continue;
        char text[64];
        std::snprintf(text, sizeof text, "%d,%d %08X/%08X", int(i % size_t(w)), int(i / size_t(w)), got[i], want[i]);
        out.emplace_back(text);
    }
    return out;
}

// Writes a distinct opaque word into every pixel through a CPU lock.
std::vector<uint32_t> paintGradient(LockablePixelStore& store)
{
    std::vector<uint32_t> words;
    if (!store.lock(nullptr, 0))
        return words;
    for (int32_t y = 0; y < store.height(); ++y) {
        for (int32_t x = 0; x < store.width(); ++x) {
            const uint32_t word = 0xff000000u | uint32_t(y) << 16 | uint32_t(x) << 8 | uint32_t((x * 7 + y * 3) & 0xff);
            rowOf(store, y)[x] = word;
            words.push_back(word);
        }
    }
    store.unlock(false);
    return words;
}

TEST(GLRenderTextureTest, ReadPixelsTurnsRowsAndChannels)
{
    TextureStage s(true);
    ASSERT_TRUE(s.host);
    GLTextureSurface surface(*s.host, 2, 2, kTextureRenderable);
    ASSERT_TRUE(surface.allocate());
    ASSERT_NE(surface.renderTextureName(), 0u);
    // GL row 0 is (1, 2, 3, 4) twice, GL row 1 (5, 6, 7, 8) twice.
    const uint8_t rows[16] = {1, 2, 3, 4, 1, 2, 3, 4, 5, 6, 7, 8, 5, 6, 7, 8};
    gl().glBindTexture(GL_TEXTURE_2D, surface.renderTextureName());
    gl().glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl().glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, rows);
    uint8_t out[16] = {};
    const size_t pooled = s.stage.context->pooledTargets();
    ASSERT_TRUE(surface.readPixels(out, 8, 0, 0, 2, 2));
    const std::vector<uint8_t> first(out, out + 8), second(out + 8, out + 16);
    EXPECT_EQ(first, (std::vector<uint8_t> {7, 6, 5, 8, 7, 6, 5, 8}));
    EXPECT_EQ(second, (std::vector<uint8_t> {3, 2, 1, 4, 3, 2, 1, 4}));
    // The read holds a pooled target; a release gives it back.
    EXPECT_TRUE(surface.holdsTarget());
    surface.release();
    EXPECT_EQ(s.stage.context->pooledTargets(), pooled + 1);
}

// A surface that cannot be bound (not renderable) reads nothing: the
// destination keeps its bytes, and a read-back keeps the GPU-newer flag.
TEST(GLRenderTextureTest, AnUnboundSurfaceReadsNothing)
{
    TextureStage s(true);
    ASSERT_TRUE(s.host);
    GLRenderTexture plain(*s.host, 4, 4, 0);
    ASSERT_TRUE(plain.allocate());
    std::vector<uint8_t> out(64, 0xab);
    testing::RecordingGl recording;
    EXPECT_FALSE(plain.readPixels(out.data(), 16, 0, 0, 4, 4));
    EXPECT_EQ(out, std::vector<uint8_t>(64, 0xab));
    EXPECT_EQ(recording.count("glReadPixels"), 0u);
    EXPECT_EQ(s.stage.context->pooledTargets(), 0u) << "no target was taken";
}

TEST(GLRenderTextureTest, TheDirectTargetRectangleIsFlippedToGl)
{
    TextureStage s(false, nullptr, 100, 200);
    ASSERT_TRUE(s.host);
    GLRenderTexture texture(*s.host, 100, 200, kTextureRenderable);
    ASSERT_TRUE(texture.allocate());
    const PixelRect rect {0, 100, 0, 50};
    EXPECT_TRUE(texture.setRenderTarget(7, &rect));
    EXPECT_EQ(texture.targetRect(), (PixelRect {0, 100, 150, 200}));
    EXPECT_TRUE(texture.targetRectExplicit());
    EXPECT_EQ(texture.lastTargetValue(), 7);
    EXPECT_EQ(texture.projection(), (std::array<float, 4> {0.02f, -0.04f, -1.0f, 1.0f}));
    EXPECT_TRUE(texture.setRenderTarget(0, nullptr));
    EXPECT_EQ(texture.targetRect(), (PixelRect {0, 100, 0, 200}));
    EXPECT_FALSE(texture.targetRectExplicit());
}

// A CPU lock sees the GPU picture and its unlock writes it back; fills
// replace what is there, translucent colours included.
TEST(GLTextureSurfaceTest, LocksAndFillsShareOnePicture)
{
    TextureStage s(true);
    ASSERT_TRUE(s.host);
    GLTextureSurface surface(*s.host, 24, 12, kTextureRenderable);
    ASSERT_TRUE(surface.allocate());
    std::vector<uint32_t> expected = paintGradient(surface);
    ASSERT_EQ(picture(surface), expected);
    const PixelRect rect {3, 9, 2, 7};
    ASSERT_TRUE(surface.fill(&rect, 0x80402010u));
    for (int32_t y = rect.y0; y < rect.y1; ++y)
        for (int32_t x = rect.x0; x < rect.x1; ++x)
            expected[size_t(y) * 24 + size_t(x)] = 0x80402010u;
    EXPECT_EQ(picture(surface), expected);
    EXPECT_TRUE(surface.gpuNewer());
    ASSERT_TRUE(surface.fill(nullptr, 0xff00ff00u));
    EXPECT_EQ(picture(surface), std::vector<uint32_t>(24 * 12, 0xff00ff00u));
}

// copyRegion redraws the rectangle from (x, y) by the signed extents from
// the picture y rows up: with dx = -10 the ten columns left of x.
TEST(GLTextureSurfaceTest, CopyRegionTakesTheColumnsTheExtentsReach)
{
    TextureStage s(true);
    ASSERT_TRUE(s.host);
    constexpr int32_t w = 40, h = 16;
    GLTextureSurface surface(*s.host, w, h, kTextureRenderable);
    ASSERT_TRUE(surface.allocate());
    const std::vector<uint32_t> before = paintGradient(surface);
    ASSERT_TRUE(surface.copyRegion(30, 8, 4, -10));
    std::vector<uint32_t> expected = before;
    for (int32_t y = 8; y < 12; ++y)
        for (int32_t x = 20; x < 30; ++x)
            expected[size_t(y) * w + size_t(x)] = before[size_t(y - 8) * w + size_t(x)];
    EXPECT_EQ(differences(picture(surface), expected, w), std::vector<std::string> {});
}

TEST(GLTextureSurfaceTest, TheScreenIsWholeAndEndsWithoutAClip)
{
    TextureStage s(true);
    ASSERT_TRUE(s.host);
    GLTextureSurface screen(*s.host, 64, 64, kTextureRenderable | kTextureScreen);
    GLTextureSurface bitmap(*s.host, 16, 16, kTextureRenderable);
    EXPECT_TRUE(screen.isWholeScreen());
    EXPECT_FALSE(bitmap.isWholeScreen());
    ASSERT_TRUE(bitmap.allocate());
    ASSERT_TRUE(bitmap.reset(true));
    EXPECT_EQ(bitmap.bounds, (SRECT {0, 16, 0, 16}));
    ASSERT_TRUE(bitmap.activate(*s.renderer));
    EXPECT_TRUE(bitmap.holdsTarget());
    const size_t pooled = s.stage.context->pooledTargets();
    EXPECT_TRUE(bitmap.end());
    EXPECT_FALSE(bitmap.holdsTarget());
    EXPECT_EQ(s.stage.context->pooledTargets(), pooled + 1);
}

} // namespace
} // namespace render

namespace render {
namespace {

// The pixel-store operations on a texture surface and on a CPU store give
// the same bytes: fills (opaque and translucent) through the surface's
// drawing interface, a copy of a bitmap into it, a scroll, and the copies
// out of it (plain and through a mask) that read it back.
TEST(GLTextureSurfaceTest, StoreOperationsMatchACpuStoreByteForByte)
{
    TextureStage s(true);
    ASSERT_TRUE(s.host);
    constexpr int32_t w = 36, h = 20;
    CpuPixelStore bitmap(s.stage.globalsLock, 12, 7, kStoreArgb);
    paintGradient(bitmap);
    // A mask whose alpha runs across it.
    CpuPixelStore mask(s.stage.globalsLock, 32, 18, kStoreArgb);
    ASSERT_TRUE(mask.lock(nullptr, 0));
    for (int32_t y = 0; y < 18; ++y)
        for (int32_t x = 0; x < 32; ++x)
            rowOf(mask, y)[x] = uint32_t(x * 8) << 24;
    mask.unlock(false);
    struct Scroll {
        int32_t dx, dy, width, height;
    } scrolls[] = {{3, -2, w, h}, {-5, 4, w, h}, {0, 6, 20, 12}, {7, 0, w, 9}};
    for (const Scroll& scroll : scrolls) {
        SCOPED_TRACE("scroll " + std::to_string(scroll.dx) + "," + std::to_string(scroll.dy) + " of " + std::to_string(scroll.width)
            + "x" + std::to_string(scroll.height));
        GLTextureSurface surface(*s.host, w, h, kTextureRenderable);
        ASSERT_TRUE(surface.allocate());
        CpuPixelStore cpu(s.stage.globalsLock, w, h, kStoreArgb);
        std::vector<uint32_t> results[2];
        std::vector<uint32_t> maskedResults[2];
        LockablePixelStore* stores[2] = {&surface, &cpu};
        for (int32_t i = 0; i < 2; ++i) {
            LockablePixelStore& store = *stores[i];
            fillRect(store, {-4, w + 4, -4, h + 4}, 0xff336699u);
            fillRect(store, {5, 20, 3, 9}, 0x80402010u);
            copyPixels(bitmap, {0, 12, 0, 7}, store, {14, 2});
            copyPixels(bitmap, {4, 12, 2, 7}, store, {30, 16});
            scrollPixels(store, scroll.dx, scroll.dy, scroll.height, scroll.width);
            CpuPixelStore out(s.stage.globalsLock, w, h, kStoreArgb);
            copyPixels(store, {0, w, 0, h}, out, {0, 0});
            results[i] = picture(out);
            // A masked composite out of the store reads it back the same way.
            CpuPixelStore masked(s.stage.globalsLock, w, h, kStoreArgb);
            fillRect(masked, {0, w, 0, h}, 0xff808080u);
            PixelSource from = PixelSource::fromStore(store);
            const SPOINT maskPoint {1, 1};
            blitPixelStores(from, masked, {2, 30, 1, 15}, {3, 2}, &mask, &maskPoint, false, nullptr);
            maskedResults[i] = picture(masked);
        }
        EXPECT_EQ(differences(results[0], results[1], w), std::vector<std::string> {});
        EXPECT_EQ(results[0].size(), size_t(w * h));
        EXPECT_EQ(differences(maskedResults[0], maskedResults[1], w), std::vector<std::string> {});
        EXPECT_NE(maskedResults[0], std::vector<uint32_t>(size_t(w * h), 0xff808080u)) << "the composite wrote";
    }
}

// Each operation reaches the surface itself: a fill and a scroll send no
// pixels from the CPU, and a copy out of the surface reads it once.
TEST(GLTextureSurfaceTest, StoreOperationsReachTheDrawingInterface)
{
    TextureStage s(true);
    ASSERT_TRUE(s.host);
    GLTextureSurface surface(*s.host, 16, 16, kTextureRenderable);
    ASSERT_TRUE(surface.allocate());
    testing::RecordingGl recording;
    fillRect(surface, {0, 16, 0, 16}, 0xff112233u);
    scrollPixels(surface, 2, 3, 16, 16);
    EXPECT_EQ(recording.count("glTexSubImage2D") + recording.count("glReadPixels"), 0u);
    EXPECT_GE(recording.count("glCopyTexSubImage2D"), 1u) << "the scroll copies through the scratch texture";
    CpuPixelStore out(s.stage.globalsLock, 16, 16, kStoreArgb);
    copyPixels(surface, {0, 16, 0, 16}, out, {0, 0});
    EXPECT_EQ(recording.count("glReadPixels"), 1u);
    EXPECT_EQ(picture(out), std::vector<uint32_t>(256, 0xff112233u));
}

} // namespace
} // namespace render

namespace render {
namespace {

// A read-back fills a bitmap without bits, skips one whose CPU copy is
// current, and, when the surface cannot be bound, keeps the bits and the
// GPU-newer flag.
TEST(GLRenderTextureTest, ReadBackKeepsTheBitmapWhenItCannotRead)
{
    TextureStage s(true);
    ASSERT_TRUE(s.host);
    GLTextureSurface surface(*s.host, 6, 5, kTextureRenderable);
    ASSERT_TRUE(surface.allocate());
    ASSERT_TRUE(surface.fill(nullptr, 0xff405060u));
    SBitmapCore bitmap;
    ASSERT_TRUE(surface.readBack(bitmap));
    EXPECT_FALSE(surface.gpuNewer());
    bitmap.lockBits(false);
    ASSERT_NE(bitmap.getBits(), nullptr);
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(bitmap.getBits() + 4 * bitmap.rowBytes())[5], 0xff405060u);
    bitmap.unlockBits();
    {
        testing::RecordingGl recording;
        EXPECT_TRUE(surface.readBack(bitmap));
        EXPECT_EQ(recording.count("glReadPixels"), 0u) << "the CPU copy is current";
    }

    GLRenderTexture plain(*s.host, 6, 5, 0);
    ASSERT_TRUE(plain.allocate());
    plain.setGpuNewer(true);
    bitmap.lockBits(true);
    auto* first = reinterpret_cast<uint32_t*>(bitmap.getBits());
    first[0] = 0x12345678u;
    bitmap.unlockBits();
    EXPECT_FALSE(plain.readBack(bitmap));
    EXPECT_TRUE(plain.gpuNewer());
    bitmap.lockBits(false);
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(bitmap.getBits())[0], 0x12345678u);
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(bitmap.getBits())[1], 0xff405060u);
    bitmap.unlockBits();
}

// The rectangle fast path fills through the surface's drawing interface.
TEST(GLTextureSurfaceTest, TheRectangleFastPathFillsTheSurface)
{
    TextureStage s(true);
    ASSERT_TRUE(s.host);
    GLTextureSurface surface(*s.host, 20, 10, kTextureRenderable);
    ASSERT_TRUE(surface.allocate());
    ASSERT_TRUE(surface.fill(nullptr, 0));
    RColor colour;
    colour.color = RPixel::fromWord(0xff204080u);
    REdge left, right;
    left.anchor1 = left.control = {4, 2};
    left.anchor2 = {4, 8};
    right.anchor1 = right.control = {15, 2};
    right.anchor2 = {15, 8};
    left.color1 = right.color1 = &colour;
    left.next = &right;
    coreplayer::RectangleFill fill;
    fill.store = surface.gpuCompositing();
    fill.storeWidth = 20;
    fill.storeHeight = 10;
    ASSERT_NE(fill.store, nullptr);
    ASSERT_TRUE(coreplayer::fillRectangles(&left, fill));
    const std::vector<uint32_t> drawn = picture(surface);
    ASSERT_EQ(drawn.size(), 200u);
    for (int32_t y = 0; y < 10; ++y) {
        for (int32_t x = 0; x < 20; ++x) {
            const bool inside = x >= 4 && x < 15 && y >= 2 && y < 8;
            EXPECT_EQ(drawn[size_t(y) * 20 + size_t(x)], inside ? 0xff204080u : 0u) << x << "," << y;
        }
    }
}

} // namespace
} // namespace render

namespace render {
namespace {

// Inside the renderer's frame on the screen, a fill of a surface pushes
// the surface for its time and hands the screen back as the target.
TEST(GLTextureSurfaceTest, AFillInsideAFrameLeavesTheFrameItsTarget)
{
    TextureStage s(true);
    ASSERT_TRUE(s.host);
    gpu::ScreenRenderTarget screen(*s.stage.context);
    GLTextureSurface surface(*s.host, 8, 8, kTextureRenderable);
    ASSERT_TRUE(surface.allocate());
    ASSERT_TRUE(surface.fill(nullptr, 0));
    ASSERT_TRUE(s.renderer->beginFrame(screen, SRECT {0, 64, 0, 64}, true));
    const PixelRect rect {2, 6, 2, 6};
    EXPECT_TRUE(surface.fill(&rect, 0xff0000ffu));
    EXPECT_EQ(s.renderer->currentTarget(), &screen);
    EXPECT_EQ(s.renderer->targetDepth(), 1u);
    s.renderer->endFrame();
    const std::vector<uint32_t> drawn = picture(surface);
    ASSERT_EQ(drawn.size(), 64u);
    EXPECT_EQ(drawn[3 * 8 + 3], 0xff0000ffu);
    EXPECT_EQ(drawn[1 * 8 + 1], 0u);
}

} // namespace
} // namespace render

namespace render {
namespace {

// A multisampled frame of the renderer on a surface resolves into it.
TEST(GLTextureSurfaceTest, AMultisampledFrameResolvesIntoTheSurface)
{
    TextureStage s(true);
    ASSERT_TRUE(s.host);
    GLTextureSurface surface(*s.host, 32, 16, kTextureRenderable);
    ASSERT_TRUE(surface.allocate());
    ASSERT_TRUE(surface.fill(nullptr, 0));
    const SRECT rects[] = {{0, 32, 0, 16}};
    ASSERT_TRUE(s.renderer->beginFrameRects(surface, rects, 0xff30a050u));
    EXPECT_FALSE(surface.singleSample());
    s.renderer->fillRect({4, 12, 2, 6}, 0xffff0000u);
    s.renderer->endFrame();
    EXPECT_FALSE(surface.holdsTarget());
    const std::vector<uint32_t> drawn = picture(surface);
    ASSERT_EQ(drawn.size(), 512u);
    EXPECT_EQ(drawn[3 * 32 + 5], 0xffff0000u);
    EXPECT_EQ(drawn[10 * 32 + 20], 0xff30a050u);
    EXPECT_EQ(drawn[0], 0xff30a050u);
}

} // namespace
} // namespace render
