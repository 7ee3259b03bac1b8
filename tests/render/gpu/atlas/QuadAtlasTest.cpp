// The quad atlas on Mesa's software rasteriser: ignored sizes, one upload
// per image and page, pages drawn this frame taking no new images, the
// merging of small pages at the end of a frame, and batches of more quads
// than 16-bit indices can name in one draw; the references it holds on a
// glyph renderer's images, and the renderer's own atlas over a release.

#include "render/gpu/atlas/GpuQuadAtlas.h"
#include "base/SpinLock.h"
#include "render/raster/glyphs/GlyphImage.h"
#include "tests/render/gpu/renderer/RendererStage.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace render::gpu {
namespace {

constexpr uint32_t kBackground = 0xff000000u;

// A grey image of full coverage.
struct Glyph {
    Glyph(uint16_t w, uint16_t h)
        : coverage(size_t(w) * h, 255)
    {
        image.width = w;
        image.height = h;
        image.pixels = coverage.data();
    }
    std::vector<uint8_t> coverage;
    GlyphImage image;
};

struct AtlasStage {
    AtlasStage(int32_t w, int32_t h)
        : s(w, h)
    {
        if (s.renderer)
            atlas = std::make_unique<GpuQuadAtlas>(*s.renderer);
    }
    bool begin()
    {
        const SRECT bounds {0, s.width, 0, s.height};
        return s.renderer->beginFrameRects(*s.screen, std::span<const SRECT>(&bounds, 1), kBackground);
    }
    testing::RendererStage s;
    std::unique_ptr<GpuQuadAtlas> atlas;
};

#define REQUIRE_STAGE(stage)                                                                                           \
    ASSERT_TRUE((stage).atlas) << "no GL renderer";                                                                   \
    ASSERT_TRUE((stage).begin())

TEST(GpuQuadAtlas, ImagesArePlacedAndUploadedOncePerPage)
{
    AtlasStage a(64, 64);
    REQUIRE_STAGE(a);
    Glyph wide(513, 1), widest(512, 2), small(4, 4);
    a.atlas->addQuad(&wide.image, nullptr, {0, 513, 0, 1}, 0xffffffffu);
    EXPECT_EQ(a.atlas->imageCount(), 0u);
    EXPECT_EQ(wide.image.referenceCount.load(), 0);
    a.atlas->addQuad(&widest.image, nullptr, {0, 512, 60, 62}, 0xff00ff00u);
    a.atlas->addQuad(&small.image, nullptr, {2, 6, 2, 6}, 0xffff0000u);
    a.atlas->addQuad(&small.image, nullptr, {10, 14, 2, 6}, 0xff0000ffu);
    EXPECT_EQ(small.image.referenceCount.load(), 1);
    a.atlas->flush();
    EXPECT_EQ(a.atlas->imageCount(), 2u);
    EXPECT_EQ(a.atlas->pageCount(), 1u);
    EXPECT_EQ(a.atlas->uploads(), 2u);
    // Taller images are placed first.
    ASSERT_TRUE(a.atlas->rectOf(&small.image));
    EXPECT_EQ(a.atlas->rectOf(&small.image)->x, 0);
    EXPECT_EQ(a.atlas->rectOf(&small.image)->y, 0);
    a.s.renderer->endFrame();
    a.atlas->endFrame();
    std::vector<uint32_t> px = a.s.pixels();
    ASSERT_EQ(px.size(), 64u * 64u);
    EXPECT_EQ(px[3 * 64 + 3], 0xffff0000u);
    EXPECT_EQ(px[3 * 64 + 12], 0xff0000ffu);
    EXPECT_EQ(px[61 * 64 + 30], 0xff00ff00u);
    EXPECT_EQ(px[8 * 64 + 3], kBackground);
    // Drawn again next frame from the same texture.
    ASSERT_TRUE(a.begin());
    a.atlas->addQuad(&small.image, nullptr, {20, 24, 20, 24}, 0xffffff00u);
    a.atlas->flush();
    EXPECT_EQ(a.atlas->uploads(), 2u);
    a.s.renderer->endFrame();
    a.atlas->endFrame();
    EXPECT_EQ(a.s.pixels()[22 * 64 + 22], 0xffffff00u);
    a.atlas->release();
    EXPECT_EQ(small.image.referenceCount.load(), 0);
}

// A glyph renderer counting the references the atlas takes and gives back.
class CountingOwner final : public GlyphRasterContext {
public:
    void renderImage(GlyphImageRun&, GlyphRecord&) override { }
    void retainImage(GlyphImage* image) override { ++held[image]; }
    void releaseImage(GlyphImage* image) override
    {
        --held[image];
        releasedUnderLock = releasedUnderLock && lock.isLocked();
    }
    base::SpinLock& imageLock() override { return lock; }
    std::map<GlyphImage*, int> held;
    bool releasedUnderLock = true;
    base::SpinLock lock;
};

TEST(GpuQuadAtlas, ImagesOfAGlyphRendererAreHeldThroughItUntilTheAtlasLetsGo)
{
    AtlasStage a(32, 32);
    REQUIRE_STAGE(a);
    CountingOwner owner;
    Glyph first(4, 4), second(3, 3);
    a.atlas->addQuad(&first.image, &owner, {0, 4, 0, 4}, 0xffffffffu);
    a.atlas->addQuad(&first.image, &owner, {8, 12, 0, 4}, 0xffffffffu);
    a.atlas->addQuad(&second.image, &owner, {0, 3, 8, 11}, 0xffffffffu);
    a.atlas->flush();
    a.s.renderer->endFrame();
    a.atlas->endFrame();
    // One reference an image, taken through its renderer, not on the image.
    EXPECT_EQ(owner.held[&first.image], 1);
    EXPECT_EQ(owner.held[&second.image], 1);
    EXPECT_EQ(first.image.referenceCount.load(), 0);
    a.atlas->release();
    EXPECT_EQ(owner.held[&first.image], 0);
    EXPECT_EQ(owner.held[&second.image], 0);
    EXPECT_TRUE(owner.releasedUnderLock);
}

// Images that never come back fill pages without end: past the most
// pages the end of a frame lets go of every page and image.
TEST(GpuQuadAtlas, PastTheMostPagesTheEndOfAFrameLetsGoOfEverything)
{
    AtlasStage a(16, 16);
    REQUIRE_STAGE(a);
    CountingOwner owner;
    std::vector<std::unique_ptr<Glyph>> pages;
    for (size_t i = 0; i < GpuQuadAtlas::kMaxPages; ++i) {
        pages.push_back(std::make_unique<Glyph>(512, 512));
        a.atlas->addQuad(&pages.back()->image, &owner, {0, 2, 0, 2}, 0xffffffffu);
    }
    a.atlas->flush();
    a.s.renderer->endFrame();
    a.atlas->endFrame();
    EXPECT_EQ(a.atlas->pageCount(), GpuQuadAtlas::kMaxPages) << "a full page each, kept at the most";
    ASSERT_TRUE(a.begin());
    pages.push_back(std::make_unique<Glyph>(512, 512));
    a.atlas->addQuad(&pages.back()->image, &owner, {0, 2, 0, 2}, 0xffffffffu);
    a.atlas->flush();
    a.s.renderer->endFrame();
    EXPECT_EQ(a.atlas->pageCount(), GpuQuadAtlas::kMaxPages + 1);
    a.atlas->endFrame();
    EXPECT_EQ(a.atlas->pageCount(), 0u);
    EXPECT_EQ(a.atlas->imageCount(), 0u);
    for (const auto& page : pages)
        EXPECT_EQ(owner.held[&page->image], 0);
}

TEST(GpuQuadAtlas, TheRendererMakesItsAtlasThroughTheFactoryAndEmptiesItOnRelease)
{
    testing::RendererStage s(16, 16);
    ASSERT_TRUE(s.renderer) << "no GL renderer";
    EXPECT_EQ(s.renderer->quadAtlas(), nullptr) << "no factory, no atlas";
    installQuadAtlas(*s.renderer);
    render::GpuQuadAtlas* atlas = s.renderer->quadAtlas();
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(s.renderer->quadAtlas(), atlas) << "made once";
    // One of the renderer's GPU resources: in its list of links.
    bool linked = false;
    for (coreplayer::SurfaceLink* link = s.renderer->first(); link; link = link->next())
        linked = linked || link == static_cast<coreplayer::SurfaceLink*>(s.renderer->glyphAtlas());
    EXPECT_TRUE(linked);
    CountingOwner owner;
    Glyph dot(2, 2);
    // One frame of the dot at (at, at); the pixel inside it.
    auto frameWithDot = [&](int32_t at, uint32_t argb) {
        const SRECT bounds {0, 16, 0, 16};
        if (!s.renderer->beginFrameRects(*s.screen, std::span<const SRECT>(&bounds, 1), kBackground))
            return 0u;
        atlas->addQuad(&dot.image, &owner, {at, at + 2, at, at + 2}, argb);
        s.renderer->glyphAtlas()->flush();
        s.renderer->endFrame();
        return s.pixels()[size_t(at + 1) * 16 + size_t(at + 1)];
    };
    EXPECT_EQ(frameWithDot(4, 0xff00ff00u), 0xff00ff00u);
    EXPECT_EQ(static_cast<GpuQuadAtlas*>(atlas)->imageCount(), 1u);
    // A GPU release drops the pages and hands the images back; the atlas
    // stays and draws again, uploading anew.
    s.renderer->releaseAll();
    EXPECT_EQ(static_cast<GpuQuadAtlas*>(atlas)->imageCount(), 0u);
    EXPECT_EQ(owner.held[&dot.image], 0);
    EXPECT_EQ(frameWithDot(10, 0xffff0000u), 0xffff0000u);
    EXPECT_EQ(static_cast<GpuQuadAtlas*>(atlas)->uploads(), 2u);
    s.renderer->glyphAtlas()->release();
}

TEST(GpuQuadAtlas, PagesDrawnThisFrameTakeNoNewImagesAndSmallOnesMerge)
{
    struct Case {
        uint16_t side;
        size_t pagesAfterFrame;
    };
    for (const Case c : {Case {200, 1}, Case {300, 2}}) {
        SCOPED_TRACE(c.side);
        AtlasStage a(32, 32);
        REQUIRE_STAGE(a);
        Glyph first(c.side, c.side), second(c.side, c.side);
        a.atlas->addQuad(&first.image, nullptr, {0, 8, 0, 8}, 0xffffffffu);
        a.atlas->flush();
        a.atlas->addQuad(&second.image, nullptr, {8, 16, 0, 8}, 0xffffffffu);
        a.atlas->flush();
        EXPECT_EQ(a.atlas->pageCount(), 2u);
        EXPECT_NE(a.atlas->pageOf(&first.image), a.atlas->pageOf(&second.image));
        a.s.renderer->endFrame();
        a.atlas->endFrame();
        EXPECT_EQ(a.atlas->pageCount(), c.pagesAfterFrame);
        EXPECT_EQ(a.atlas->imageCount(), 2u);
        if (c.pagesAfterFrame == 1) {
            EXPECT_EQ(a.atlas->pageOf(&first.image), a.atlas->pageOf(&second.image));
            // Merged images are uploaded again into their new rectangles.
            ASSERT_TRUE(a.begin());
            a.atlas->addQuad(&second.image, nullptr, {0, 16, 0, 16}, 0xff0000ffu);
            a.atlas->addQuad(&first.image, nullptr, {16, 32, 16, 32}, 0xffff0000u);
            a.atlas->flush();
            EXPECT_EQ(a.atlas->uploads(), 4u);
            a.s.renderer->endFrame();
            const std::vector<uint32_t> px = a.s.pixels();
            EXPECT_EQ(px[8 * 32 + 8], 0xff0000ffu);
            EXPECT_EQ(px[24 * 32 + 24], 0xffff0000u);
        }
    }
}

TEST(GpuQuadAtlas, MoreQuadsThanOneDrawCanIndexAllDraw)
{
    // 20,000 quads of one 2 x 2 glyph, one per cell of a 200 x 100 grid.
    constexpr int32_t kColumns = 200, kRows = 100;
    AtlasStage a(kColumns * 2, kRows * 2);
    REQUIRE_STAGE(a);
    Glyph dot(2, 2);
    for (int32_t row = 0; row < kRows; ++row)
        for (int32_t col = 0; col < kColumns; ++col)
            a.atlas->addQuad(&dot.image, nullptr, {col * 2, col * 2 + 2, row * 2, row * 2 + 2},
                0xff000000u | uint32_t(row + 1) << 8 | uint32_t(col + 1));
    a.atlas->flush();
    EXPECT_EQ(a.atlas->draws(), 2u);
    a.s.renderer->endFrame();
    const std::vector<uint32_t> px = a.s.pixels();
    ASSERT_EQ(px.size(), size_t(kColumns * 2 * kRows * 2));
    int32_t wrong = 0;
    for (int32_t row = 0; row < kRows; ++row)
        for (int32_t col = 0; col < kColumns; ++col) {
            const uint32_t expected = 0xff000000u | uint32_t(row + 1) << 8 | uint32_t(col + 1);
            for (int32_t dy = 0; dy < 2; ++dy)
                for (int32_t dx = 0; dx < 2; ++dx)
                    wrong += px[size_t(row * 2 + dy) * kColumns * 2 + size_t(col * 2 + dx)] != expected;
        }
    EXPECT_EQ(wrong, 0);
}

} // namespace
} // namespace render::gpu
