// Texture binding of bitmaps and their mip levels, deferred releases, store
// views. The GPU renderer is a seam with no implementation yet: a recording
// renderer stands in for it.
#include "render/bitmaps/core/BitmapCache.h"
#include "render/bitmaps/core/BitmapCacheItem.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/core/SBitmapCore.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace coreplayer {
namespace {

// Drives SBitmapCore's texture calls against a fake renderer and reads back what reached it.
// createTexture files each RecordingTexture under its bitmap, so a test can look up the texture of
// one mip level and check its counters. allocate refuses by width, upload sets the flag that
// isValid and bind answer with, and release clears it. Tests declare the cache and renderer before
// the bitmaps, so the bitmaps are destroyed first. The last test uses no renderer: it attaches a
// pixel store to bitmaps and reads through them.
class RecordingRenderer;

// The flag uploaded is the whole simulated GPU state. markChanged and discard count calls without
// clearing it, so a texture stays valid after them and the next lock can be counted too.
class RecordingTexture final : public render::BitmapTexture {
public:
    RecordingTexture(RecordingRenderer& renderer, render::SBitmapCore* bitmap) : m_renderer(renderer), m_bitmap(bitmap) { }
    bool isValid(render::GpuDisplayRenderer*) override { return uploaded; }
    void release(render::GpuDisplayRenderer*, bool) override
    {
        uploaded = false;
        ++releases;
    }
    bool bind(render::GpuDisplayRenderer*, int, int) override { return uploaded; }
    void unbind(render::GpuDisplayRenderer*, int) override { }
    void markChanged(render::GpuDisplayRenderer*) override { ++changes; }
    int32_t flags() override { return flagsValue; }
    void discard(render::GpuDisplayRenderer*) override { ++discards; }
    // Defined after RecordingRenderer, because it reads maxWidth and the class is still incomplete
    // here.
    bool allocate(render::GpuDisplayRenderer*, int32_t width, int32_t height, int32_t) override;
    bool upload(render::GpuDisplayRenderer*, int32_t, int32_t, int32_t width, int32_t height, const uint8_t* pixels, int32_t,
                int32_t, const uint32_t*) override
    {
        // Null pixels count as a failed upload, so a bind without bits cannot pass as valid.
        uploaded = pixels != nullptr;
        uploadedSize = { width, height };
        return uploaded;
    }

    bool uploaded = false;
    int releases = 0, changes = 0, discards = 0;
    // Decides how a write lock of locked bits, or invalidateTextures, marks the texture stale: 1
    // leads to markChanged, 0 to discard.
    int32_t flagsValue = 1;
    std::pair<int32_t, int32_t> uploadedSize { 0, 0 };

private:
    RecordingRenderer& m_renderer;
    render::SBitmapCore* m_bitmap;
};

class RecordingRenderer final : public render::GpuDisplayRenderer {
public:
    explicit RecordingRenderer(render::BitmapCache* cache) : m_cache(cache) { }
    render::BitmapTexture* createTexture(render::SBitmapCore* bitmap) override
    {
        auto* t = new RecordingTexture(*this, bitmap);
        // A second texture for the same bitmap would replace this entry. The map is an index for
        // the tests and does not delete what it points to.
        textures[bitmap] = t;
        return t;
    }
    void registerBitmap(render::SBitmapCore* bitmap) override { registered.push_back(bitmap); }
    void unregisterBitmap(render::SBitmapCore* bitmap) override { std::erase(registered, bitmap); }
    // The expected values in FormatFlagsAndInvalidation derive from this constant, so the two have
    // to change together.
    uint32_t formatCapabilities(int32_t, int32_t) override { return 0x21; }
    render::BitmapCache* bitmapCache() override { return m_cache; }

    // Allocations of textures wider than this fail.
    int32_t maxWidth = 1 << 20;
    // operator[] inserts a null pointer for a bitmap that has no texture, so look up only bitmaps
    // whose texture is known to exist, or ask count first.
    std::map<render::SBitmapCore*, RecordingTexture*> textures;
    std::vector<render::SBitmapCore*> registered;

private:
    render::BitmapCache* m_cache;
};

bool RecordingTexture::allocate(render::GpuDisplayRenderer*, int32_t width, int32_t, int32_t)
{
    // The limit is inclusive: with maxWidth 8 a level 8 wide is accepted and one 16 wide is
    // refused. Height plays no part.
    return width <= m_renderer.maxWidth;
}

// Counts the levels already linked under b, without b itself; a bitmap with no mips gives 0.
int levelsBelow(render::SBitmapCore& b)
{
    int n = 0;
    for (render::SBitmapCore* l = b.nextLevel(); l; l = l->nextLevel())
        ++n;
    return n;
}

TEST(BitmapTextures, BindingALevelMakesTheChainAndStopsAtTheSmallest)
{
    render::BitmapCache cache(2);
    RecordingRenderer renderer(&cache);
    render::SBitmapCore b;
    ASSERT_TRUE(b.setup(render::kBitmap32, 20, 12, nullptr, false, false));
    // Level 3 asked: 10x6, 5x3, and 5x3 has no level below.
    EXPECT_TRUE(b.bindTexture(&renderer, 0, 3, render::kTextureFilterLinear));
    // 20x12 halves to 10x6 and then 5x3, so asking for level 3 ends at level 2.
    EXPECT_EQ(levelsBelow(b), 2);
    render::SBitmapCore* second = b.nextLevel()->nextLevel();
    // Asked with count first, since operator[] on a missing key would add a null entry and the
    // next line would dereference it.
    ASSERT_EQ(renderer.textures.count(second), 1u);
    EXPECT_EQ(renderer.textures[second]->uploadedSize, std::make_pair(5, 3));
    // Just the level that was bound gets a texture; the base and the 10x6 level between them get
    // none.
    EXPECT_EQ(renderer.textures.size(), 1u);
    EXPECT_EQ(renderer.registered, std::vector<render::SBitmapCore*> { second });
    EXPECT_TRUE(second->cacheItem()->isLinked());   // built for the upload
}

TEST(BitmapTextures, ARefusedUploadFallsBackToTheFirstLevelThatUploads)
{
    render::BitmapCache cache(2);
    RecordingRenderer renderer(&cache);
    renderer.maxWidth = 8;
    render::SBitmapCore b;
    ASSERT_TRUE(b.setup(render::kBitmap32, 32, 32, nullptr, false, false));
    // The levels are made before the bind so that there is something to fall back to: 32 and 16
    // exceed the limit of 8, and 8 fits.
    b.makeNextLevel(&cache)->makeNextLevel(&cache);   // 16x16, 8x8
    EXPECT_TRUE(b.bindTexture(&renderer, 0, 0, render::kTextureFilterLinear));
    render::SBitmapCore* eight = b.nextLevel()->nextLevel();
    EXPECT_TRUE(renderer.textures[eight]->uploaded);
    // The refused levels still have textures in the map: each was created and tried before the
    // bind moved on.
    EXPECT_FALSE(renderer.textures[&b]->uploaded);
    EXPECT_FALSE(renderer.textures[b.nextLevel()]->uploaded);
    renderer.maxWidth = 4;
    render::SBitmapCore other;
    ASSERT_TRUE(other.setup(render::kBitmap32, 16, 16, nullptr, false, false));
    // A 4x4 level would fit, but none was made for this bitmap, and a bind of level 0 is expected
    // to fail rather than make one.
    EXPECT_FALSE(other.bindTexture(&renderer, 0, 0, render::kTextureFilterLinear));
}

// A 4 x 4 32-bit bitmap whose texture the recording renderer made and
// uploaded (null when the bind failed).
struct BoundBitmap {
    BoundBitmap()
    {
        // A constructor cannot use ASSERT macros, which return from the function, so failure is
        // reported as a null texture that each test checks first.
        if (bitmap.setup(render::kBitmap32, 4, 4, nullptr, false, false) &&
            bitmap.bindTexture(&renderer, 0, 0, render::kTextureFilterLinear))
            texture = renderer.textures[&bitmap];
    }
    // Order matters: renderer takes the address of cache, and bitmap, declared after both, is
    // destroyed while they still exist.
    render::BitmapCache cache { 2 };
    RecordingRenderer renderer { &cache };
    render::SBitmapCore bitmap;
    RecordingTexture* texture = nullptr;
};

// A write lock releases the texture; one taken while the bits are locked
// already (a video node's bitmap stays locked while pictures are written
// into it) still leaves it stale: marked changed while it has a name,
// discarded otherwise. A read lock leaves it alone.
TEST(BitmapTextures, AWriteLockOfLockedBitsStillLeavesTheTextureStale)
{
    BoundBitmap bound;
    ASSERT_NE(bound.texture, nullptr);
    render::SBitmapCore& b = bound.bitmap;
    RecordingRenderer& renderer = bound.renderer;
    RecordingTexture* t = bound.texture;
    b.lockBits(true);
    EXPECT_EQ(t->releases, 1) << "the first write lock";
    b.unlockBits();
    // The release cleared the upload, so the texture is bound again to give the nested locks below
    // a valid one to act on.
    ASSERT_TRUE(b.bindTexture(&renderer, 0, 0, render::kTextureFilterLinear));
    b.lockBits(false);
    b.lockBits(false);
    // The 1 is the release from the first write lock; the two read locks add nothing.
    EXPECT_EQ(t->changes + t->discards + t->releases, 1) << "read locks";
    b.lockBits(true);
    EXPECT_EQ(t->changes, 1) << "a write lock of locked bits";
    t->flagsValue = 0;
    b.lockBits(true);
    EXPECT_EQ(t->discards, 1) << "no name to upload into";
    // Two read locks and two write locks are outstanding since the rebind.
    for (int i = 0; i < 4; ++i)
        b.unlockBits();
    EXPECT_EQ(b.lockCount(), 0);
}

TEST(BitmapTextures, ReleaseDuringADecodeWaitsForItsEnd)
{
    BoundBitmap bound;
    ASSERT_NE(bound.texture, nullptr);
    render::SBitmapCore& b = bound.bitmap;
    RecordingRenderer& renderer = bound.renderer;
    RecordingTexture* t = bound.texture;
    b.beginBackgroundDecode();
    // The request is held back while the decode flag is set. Clearing the flag does not carry it
    // out either; runDeferredWork does.
    b.releaseTexture(&renderer, false);
    EXPECT_EQ(t->releases, 0);
    b.clearDecodeFlags();
    EXPECT_EQ(t->releases, 0);   // not until the main thread's finish
    b.runDeferredWork();
    EXPECT_EQ(t->releases, 1);
    EXPECT_FALSE(t->uploaded);
}

TEST(BitmapTextures, FormatFlagsAndInvalidation)
{
    render::BitmapCache cache(2);
    RecordingRenderer renderer(&cache);
    render::SBitmapCore even, odd, still;
    ASSERT_TRUE(even.setup(render::kBitmap32, 8, 8, nullptr, false, false));
    ASSERT_TRUE(odd.setup(render::kBitmap32, 7, 8, nullptr, false, false));
    ASSERT_TRUE(still.setup(render::kBitmap32, 7, 8, nullptr, false, true));
    even.setHasAlpha(true);
    // Alpha adds 4 to the renderer's 0x21. The odd width of 7 below loses 0x20, unless the bitmap
    // was set up with noMips.
    EXPECT_EQ(even.textureFormatFlags(&renderer), 0x25u);
    EXPECT_EQ(odd.textureFormatFlags(&renderer), 0x01u);
    EXPECT_EQ(still.textureFormatFlags(&renderer), 0x21u);   // noMips leaves the capability as it is

    // Level 1 is bound before level 0 so that both the bitmap and its 4x4 level own a texture.
    ASSERT_TRUE(even.bindTexture(&renderer, 0, 1, render::kTextureFilterLinear));
    ASSERT_TRUE(even.bindTexture(&renderer, 0, 0, render::kTextureFilterLinear));
    // Giving the two levels different flags makes one invalidateTextures call take both branches.
    renderer.textures[even.nextLevel()]->flagsValue = 0;
    even.invalidateTextures();
    EXPECT_EQ(renderer.textures[&even]->changes, 1);
    EXPECT_EQ(renderer.textures[even.nextLevel()]->discards, 1);
    // Earlier binds may have released already, so the check is on the increase.
    int before[2] = { renderer.textures[&even]->releases, renderer.textures[even.nextLevel()]->releases };
    even.releaseTextures();
    EXPECT_EQ(renderer.textures[&even]->releases, before[0] + 1);
    EXPECT_EQ(renderer.textures[even.nextLevel()]->releases, before[1] + 1);
}

TEST(StoreViews, AttachShowsTheStoreOrAnEmptyView)
{
    base::SpinLock lock;
    render::CpuPixelStore store(lock, 3, 2, render::kStoreArgb);
    store.lock(nullptr, 1);
    uint32_t word = 0x80402010;
    // One row down and 4 bytes in is pixel (1, 1), the one read back through the view below.
    memcpy(store.getPixels() + store.getRowBytes() + 4, &word, 4);
    store.unlock(false);

    render::BitmapCache cache(2);
    render::SBitmapCore b;
    ASSERT_TRUE(b.setup(render::kBitmap32, 8, 8, nullptr, false, false));
    // Gives the bitmap a mip level, so that the null nextLevel after the attach shows the chain
    // was dropped.
    b.makeNextLevel(&cache);
    b.attachPixelStore(&store, 3, 2);
    EXPECT_TRUE(b.isView());
    EXPECT_TRUE(b.noMips());
    EXPECT_EQ(b.nextLevel(), nullptr);
    // The attach itself holds this lock, which is why read works below without a lockBits call.
    EXPECT_EQ(b.lockCount(), 1);
    EXPECT_TRUE(b.hasAlpha());
    EXPECT_EQ(b.cacheItem(), nullptr);
    render::PixelSample s;
    b.read(1, 1, s);
    EXPECT_EQ(render::packedArgb(s), word);

    render::SBitmapCore empty;
    empty.attachPixelStore(nullptr, 0, 0);
    EXPECT_EQ(empty.format(), render::kBitmap32);
    EXPECT_FALSE(empty.hasAlpha());
    empty.read(0, 0, s);
    // A view of no store reads as opaque black, even at a position outside its 0x0 size.
    EXPECT_EQ(s, (render::PixelSample { 0, 0, 0, 255 }));
}

} // namespace
} // namespace coreplayer
