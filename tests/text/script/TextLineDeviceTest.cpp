// Device-font lines through the platform drawing context and the node's
// cached pixel store: the store's size and the node's memory size follow
// the line's drawn area, a size change replaces the store (a move keeps
// it), the bitmap cache accounts it as a text bitmap and may purge it, a
// stretched line equals the larger size, and the colour transform reaches
// the stored pixels.

#include "tests/player/display/script/objects/WorldScreen.h"
#include "tests/text/script/LineWorld.h"
#include "player/display/hooks/DisplayRegions.h"

#include "render/bitmaps/core/BitmapCache.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "text/script/TextLineRenderNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using qorex::Atom;

constexpr int32_t kWidth = 320, kHeight = 120;

// The store's area: the line's ink bounds (from the face's box) on the
// stage in whole pixels, grown by one (the line lies inside the target).
struct Area {
    int32_t width, height;
};

Area expectedArea(DisplayWorld& w, Atom line)
{
    // Ink bounds through the node's matrix, as the node computes them.
    TextLineObject* native = static_cast<TextLineObject*>(qorex::atomPointer<qorex::OxmObject>(line));
    const int32_t* ink = native->inkBounds();
    const double sx = w.number(line, "scaleX"), sy = w.number(line, "scaleY");
    const double x = w.number(line, "x"), y = w.number(line, "y");
    const double left = x + ink[0] * sx / 20, right = x + ink[1] * sx / 20;
    const double top = y + ink[2] * sy / 20, bottom = y + ink[3] * sy / 20;
    return Area { int32_t(std::ceil(right)) - int32_t(std::floor(left)) + 2,
        int32_t(std::ceil(bottom)) - int32_t(std::floor(top)) + 2 };
}

size_t inked(const std::vector<uint32_t>& picture)
{
    size_t n = 0;
    for (uint32_t v : picture)
        n += (v >> 24) != 0;
    return n;
}

TEST(TextLineDevice, TheCachedStoreFollowsTheDrawnAreaAndASizeChangeReplacesIt)
{
    DisplayWorld::run([](DisplayWorld& w) {
        WorldScreen screen(w, kWidth, kHeight);
        Lines lines(w);
        Atom line = lines.show(lines.element("Glyphs", lines.format("LiberationSans", 24)), 40, 40);
        TextLineRenderNode& node = lines.native(line)->renderNode();
        const render::BitmapCache& cache = w.player->bitmapCache();
        EXPECT_EQ(node.memorySize(), TextLineRenderNode::kNodeBytes) << "nothing cached before the first draw";
        const std::vector<uint32_t> first = screen.render();
        EXPECT_EQ(node.lastDeviceRunCount(), 1);
        EXPECT_EQ(node.lastRunCount(), 1);
        const render::LockablePixelStore* store = node.cachedStore().store();
        ASSERT_NE(store, nullptr);
        const Area area = expectedArea(w, line);
        // Ink bounds come from the face boxes: a pixel either way.
        EXPECT_NEAR(store->width(), area.width, 1);
        EXPECT_NEAR(store->height(), area.height, 1);
        const int32_t width = store->width(), height = store->height();
        const uint32_t pixels = uint32_t(width * height * 4);
        EXPECT_EQ(node.memorySize(), 204 + pixels + 248 + 84 + 192);
        EXPECT_EQ(cache.bytesOf(render::kCacheTextBitmap), pixels);
        EXPECT_EQ(cache.countOf(render::kCacheTextBitmap), 1u);
        EXPECT_GT(inked(first), size_t(200));
        // A move by whole pixels keeps the store and its size.
        w.set(line, "x", w.num(60));
        screen.render();
        EXPECT_EQ(node.cachedStore().storesMade(), 1);
        EXPECT_EQ(node.cachedStore().store(), store);
        // Twice the width: a new store of the new size, the old one gone
        // from the cache.
        w.set(line, "scaleX", w.num(2));
        screen.render();
        EXPECT_EQ(node.cachedStore().storesMade(), 2);
        const render::LockablePixelStore* wider = node.cachedStore().store();
        ASSERT_NE(wider, nullptr);
        EXPECT_NEAR(wider->width(), expectedArea(w, line).width, 1);
        EXPECT_GT(wider->width(), width + width / 2);
        EXPECT_EQ(wider->height(), height);
        const uint32_t widerPixels = uint32_t(wider->width() * wider->height() * 4);
        EXPECT_EQ(node.memorySize(), 204 + widerPixels + 248 + 84 + 192);
        EXPECT_EQ(cache.bytesOf(render::kCacheTextBitmap), widerPixels);
        EXPECT_EQ(cache.countOf(render::kCacheTextBitmap), 1u);
    });
}

TEST(TextLineDevice, APurgedStoreIsMadeAgainWithTheSamePixels)
{
    DisplayWorld::run([](DisplayWorld& w) {
        WorldScreen screen(w, kWidth, kHeight);
        Lines lines(w);
        Atom line = lines.show(lines.element("Purge me", lines.format("LiberationSans", 30, 0x336699)), 12, 50);
        TextLineRenderNode& node = lines.native(line)->renderNode();
        const std::vector<uint32_t> before = screen.render();
        ASSERT_NE(node.cachedStore().store(), nullptr);
        render::BitmapCache& cache = w.player->bitmapCache();
        EXPECT_GT(cache.purgeOlderThan(render::BitmapCache::kPurgeAll), 0u);
        EXPECT_EQ(node.cachedStore().store(), nullptr);
        EXPECT_EQ(cache.countOf(render::kCacheTextBitmap), 0u);
        EXPECT_EQ(node.memorySize(), 204u + 248 + 84 + 192) << "the view, source and edges stay";
        const std::vector<uint32_t> after = screen.renderChanges();
        EXPECT_EQ(node.cachedStore().storesMade(), 2);
        EXPECT_EQ(after, before);
    });
}

// Each pixel's alpha within 'tolerance' of the other's, and the ink alike.
void expectClose(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int tolerance)
{
    ASSERT_EQ(a.size(), b.size());
    size_t far = 0;
    double sumA = 0, sumB = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const int da = int(a[i] >> 24), db = int(b[i] >> 24);
        far += std::abs(da - db) > tolerance;
        sumA += da;
        sumB += db;
    }
    EXPECT_EQ(far, size_t(0));
    EXPECT_NEAR(sumA, sumB, sumB * 0.005);
}

TEST(TextLineDevice, AStretchedLineDrawsAsTheLargerSizeAndTheColourTransformReachesItsPixels)
{
    DisplayWorld::run([](DisplayWorld& w) {
        WorldScreen screen(w, kWidth, kHeight);
        Lines lines(w);
        Atom small = lines.show(lines.element("Scale 12", lines.format("LiberationSans", 16)), 20, 60);
        w.set(small, "scaleX", w.num(3));
        w.set(small, "scaleY", w.num(3));
        const std::vector<uint32_t> stretched = screen.render();
        w.call(w.stage, "removeChild", {small});
        Atom large48 = lines.show(lines.element("Scale 12", lines.format("LiberationSans", 48)), 20, 60);
        const std::vector<uint32_t> large = screen.render();
        ASSERT_GT(inked(large), size_t(500));
        // The same outlines: only the fixed-point scale of the unscaled
        // outlines differs.
        expectClose(stretched, large, 8);
        // Half alpha through the colour transform: the stored pixels stay,
        // the fill halves them.
        Atom ct = w.make("zolvo.geom.ColorTransform", {w.num(1), w.num(1), w.num(1), w.num(0.5)});
        w.set(w.get(large48, "transform"), "colorTransform", ct);
        const std::vector<uint32_t> faded = screen.render();
        size_t opaque = 0;
        for (size_t i = 0; i < large.size(); ++i) {
            if ((large[i] >> 24) != 0xff)
                continue;
            ++opaque;
            EXPECT_NEAR(int(faded[i] >> 24), 128, 2);
        }
        EXPECT_GT(opaque, size_t(100));
    });
}

// What a profiling tool's region hook hears of text lines.
class LineRegions final : public DisplayRegions {
public:
    uint64_t now() override { return ++clock; }
    void nodeDrawn(const char* label, SObject&, const render::SRECT& bounds, uint64_t start) override
    {
        if (std::string(label) == ".rend.update.object.text")
            lines.push_back({bounds, start});
    }
    void frameDrawn() override { }
    struct Line {
        render::SRECT bounds;
        uint64_t start;
    };
    uint64_t clock = 0;
    std::vector<Line> lines;
};

TEST(TextLineDevice, ADrawnLineReportsItsRegionToTheRegionHook)
{
    DisplayWorld::run([](DisplayWorld& w) {
        WorldScreen screen(w, kWidth, kHeight);
        Lines lines(w);
        LineRegions regions;
        w.player->displayTree().regions = &regions;
        Atom line = lines.show(lines.element("Region", lines.format("LiberationSans", 20)), 10, 30);
        screen.render();
        ASSERT_EQ(regions.lines.size(), 1u);
        EXPECT_GT(regions.lines[0].start, 0u);
        // The ink on the stage in the surface's sub-samples, whole pixels
        // of them (within one of the ink bounds in twips: the matrix is
        // fixed point).
        const render::SRECT& b = regions.lines[0].bounds;
        const int32_t aa = w.list.antialiasFactor();
        EXPECT_EQ(b.xmin % aa, 0);
        EXPECT_EQ(b.ymax % aa, 0);
        const int32_t* ink = lines.native(line)->inkBounds();
        EXPECT_NEAR(b.xmin / aa, 10 + ink[0] / 20.0, 1);
        EXPECT_NEAR(b.ymin / aa, 30 + ink[2] / 20.0, 1);
        EXPECT_NEAR((b.xmax - b.xmin) / aa, (ink[1] - ink[0]) / 20.0, 1.5);
        EXPECT_NEAR((b.ymax - b.ymin) / aa, (ink[3] - ink[2]) / 20.0, 1.5);
        // Drawn again from the kept edges: no new report; none without a hook.
        screen.renderChanges();
        EXPECT_EQ(regions.lines.size(), 1u);
        w.player->displayTree().regions = nullptr;
        lines.show(lines.element("Again", lines.format("LiberationSans", 20)), 10, 80);
        screen.render();
        EXPECT_EQ(regions.lines.size(), 1u);
    });
}

// A line that masks a red square shows the red only where its glyphs are,
// not over the whole of its text bitmap.
TEST(TextLineDevice, ALineAsAMaskCoversOnlyItsGlyphs)
{
    DisplayWorld::run([](DisplayWorld& w) {
        WorldScreen screen(w, kWidth, kHeight);
        Lines lines(w);
        Atom line = lines.show(lines.element("Mask", lines.format("LiberationSans", 40)), 20, 60);
        const size_t glyphPixels = inked(screen.render());
        ASSERT_GT(glyphPixels, size_t(300));
        Atom square = w.make("zolvo.display.Shape", {});
        Atom g = w.get(square, "graphics");
        w.call(g, "beginFill", {w.num(0xff0000), w.num(1)});
        w.call(g, "drawRect", {w.num(0), w.num(0), w.num(kWidth), w.num(kHeight)});
        w.call(g, "endFill");
        w.call(w.stage, "addChild", {square});
        w.set(square, "mask", line);
        const std::vector<uint32_t> masked = screen.render();
        const size_t red = inked(masked);
        EXPECT_GT(red, glyphPixels / 2);
        EXPECT_LT(red, glyphPixels * 3 / 2) << "the mask is the glyphs, not their bitmap's rectangle";
    });
}

} // namespace
} // namespace coreplayer::test
