// Cached surfaces frame by frame: what a move, a change inside the subtree
// and a scroll repaint; the size limits of the player and their console
// warnings; and cached, filtered sprites against the same content painted
// uncached and filtered by hand.

#include "tests/player/display/cachedsurface/CachedSurfaceTestSupport.h"
#include "tests/player/display/DisplayTreeTestSupport.h"

#include "player/core/services/RecordingConsole.h"
#include "player/display/cachedsurface/PlayerSurfaceHost.h"
#include "render/bitmaps/filters/BlurEffect.h"
#include "render/bitmaps/filters/ColorMatrixEffect.h"
#include "render/bitmaps/filters/ShadowEffects.h"
#include "render/bitmaps/pixelops/PixelSource.h"
#include "render/bitmaps/pixelops/StoreBlit.h"
#include "render/bitmaps/pixelops/StoreFill.h"
#include "tests/render/bitmaps/PixelStoreTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace coreplayer::test {
namespace {

constexpr int32_t kAA = 4;
constexpr uint32_t kCacheAsBitmap = CachedSurfaceParams::kCacheAsBitmap;

std::vector<uint8_t> bytesOf(render::LockablePixelStore& s)
{
    std::vector<uint8_t> out;
    if (!s.lock(nullptr, 0))
        return out;
    for (int32_t y = 0; y < s.height(); ++y) {
        const uint8_t* row = s.getPixels() + int64_t(y) * s.getRowBytes();
        out.insert(out.end(), row, row + 4 * s.width());
    }
    s.unlock(false);
    return out;
}

// A player whose movie version sets the bitmap limits, its console, a stage
// surface with a 320 × 240 store, a headless view and a filter host.
class SurfaceFrames : public ::testing::Test {
protected:
    explicit SurfaceFrames(int32_t version = 10) : tree(KKgc::GCConfig(), version)
    {
        tree.player->setDebuggerConnection(&console);
        stage.setAntialiasFactor(kAA);
        stage.setPixelStore(&stageStore);
    }
    ~SurfaceFrames() noexcept override { tree.player->setDebuggerConnection(nullptr); }

    std::unique_ptr<CachedSprite> sprite(std::vector<RectShape> shapes, uint32_t reasons = kCacheAsBitmap)
    {
        return std::make_unique<CachedSprite>(std::move(shapes), reasons, view, filterHost, rasterHost);
    }
    // The stage's dirty region as pixels, emptied.
    render::SRECT takeStageDirty()
    {
        render::SRECT u = render::SRECT::empty();
        for (int i = 0; i < stage.dirty().count; ++i)
            render::SRECT::unionRect(u, u, stage.dirty().rects[i]);
        stage.clearDirty();
        if (!u.isEmpty()) {
            u = {u.xmin / kAA, (u.xmax + kAA - 1) / kAA, u.ymin / kAA, (u.ymax + kAA - 1) / kAA};
            render::SRECT::intersect(u, u, render::SRECT {0, stageStore.width(), 0, stageStore.height()});
        }
        return u;
    }

    TreeFixture tree;
    RecordingConsole console;
    PlayerSurfaceHost host {*tree.player};
    base::SpinLock lock;
    CpuSurfaceView view {lock};
    TestFilterHost filterHost {lock};
    SurfaceRasterHost rasterHost;
    render::CpuPixelStore stageStore {lock, 320, 240, render::kStoreArgb};
    RenderSurface stage {nullptr, nullptr};
};

const std::vector<RectShape> kTwoRects = {{{0, 800, 0, 600}, 0xffcc2020}, {{400, 1200, 300, 900}, 0x802040e0}};

TEST_F(SurfaceFrames, AWholePixelMoveReusesThePixelsAndAHalfPixelMoveDoesNotRepaintTheSurface)
{
    auto s = sprite(kTwoRects);
    EXPECT_TRUE(s->frame(nodeMatrix(20, 30, kAA), stage, host));
    EXPECT_EQ(s->update.repaintCount(), 1);
    EXPECT_EQ(s->update.lastRepainted(), (std::vector<render::SRECT> {{0, 60, 0, 45}}));
    takeStageDirty();
    const std::vector<uint8_t> stored = bytesOf(*s->stores.mainStore());

    // Three whole pixels right, two down: no repaint, the old and the new
    // area of the stage are redrawn, the pixels drawn at the new origin.
    EXPECT_FALSE(s->frame(nodeMatrix(23, 32, kAA), stage, host, {.changed = true}));
    EXPECT_EQ(s->update.repaintCount(), 1);
    EXPECT_EQ(bytesOf(*s->stores.mainStore()), stored);
    EXPECT_EQ(takeStageDirty(), (render::SRECT {20, 83, 30, 77}));
    EXPECT_EQ(s->layout.deviceRect(), (render::SRECT {23 * kAA, 83 * kAA, 32 * kAA, 77 * kAA}));
    render::fillRect(stageStore, {0, 320, 0, 240}, 0);
    ASSERT_TRUE(s->draw(stageStore, {0, 320, 0, 240}));
    render::CpuPixelStore direct(lock, 320, 240, render::kStoreArgb);
    render::fillRect(direct, {0, 320, 0, 240}, 0);
    paintDirect(s->content, direct, nodeMatrix(23, 32, kAA), kAA, rasterHost, {0, 320, 0, 240});
    EXPECT_EQ(bytesOf(stageStore), bytesOf(direct));

    // Half a pixel: the whole-pixel origin stays, nothing is repainted or redrawn.
    EXPECT_FALSE(s->frame(nodeMatrix(23.5, 32, kAA), stage, host, {.changed = true}));
    EXPECT_EQ(s->update.repaintCount(), 1);
    EXPECT_TRUE(takeStageDirty().isEmpty());
    // Another half: the origin moves by one pixel; still no repaint.
    EXPECT_FALSE(s->frame(nodeMatrix(24, 32, kAA), stage, host, {.changed = true}));
    EXPECT_EQ(s->update.repaintCount(), 1);
    EXPECT_EQ(takeStageDirty(), (render::SRECT {23, 84, 32, 77}));
}

TEST_F(SurfaceFrames, AChangeInsideTheSubtreeRepaintsOnlyItsDirtyRectangle)
{
    auto s = sprite(kTwoRects);
    s->frame(nodeMatrix(20, 30, kAA), stage, host);
    takeStageDirty();
    // A child redraws 10 × 8 pixels at (12, 6) of the surface.
    s->content.shapes()[1].argb = 0xff10e010;
    s->layout.addDirty({12 * kAA, 22 * kAA, 6 * kAA, 14 * kAA});
    EXPECT_TRUE(s->frame(nodeMatrix(20, 30, kAA), stage, host, {.childChanged = true}));
    EXPECT_EQ(s->update.repaintCount(), 2);
    EXPECT_EQ(s->update.lastRepainted(), (std::vector<render::SRECT> {{12, 22, 6, 14}}));
    // The stage redraws that rectangle where the surface lies.
    EXPECT_EQ(takeStageDirty(), (render::SRECT {32, 42, 36, 44}));
    // The same with a move of one pixel: still only the child's rectangle.
    s->layout.addDirty({0, 4 * kAA, 0, 4 * kAA});
    s->frame(nodeMatrix(21, 30, kAA), stage, host, {.childChanged = true});
    EXPECT_EQ(s->update.lastRepainted(), (std::vector<render::SRECT> {{0, 4, 0, 4}}));
    // A move of three and a half pixels takes the origin three: still valid.
    s->layout.addDirty({0, 4 * kAA, 0, 4 * kAA});
    s->frame(nodeMatrix(24.5, 30, kAA), stage, host, {.childChanged = true});
    EXPECT_EQ(s->update.lastRepainted(), (std::vector<render::SRECT> {{0, 4, 0, 4}}));
    // Children moving the content 3 pixels left move the origin without the
    // node: the whole surface is repainted.
    for (RectShape& shape : s->content.shapes()) {
        shape.twips.xmin -= 60;
        shape.twips.xmax -= 60;
    }
    s->layout.addDirty({0, 4 * kAA, 0, 4 * kAA});
    s->frame(nodeMatrix(24.5, 30, kAA), stage, host, {.childChanged = true});
    EXPECT_EQ(s->update.lastRepainted(), (std::vector<render::SRECT> {{0, 60, 0, 45}}));
    // A red-changing colour transform repaints; an alpha-only one does not.
    render::ColorTransform red;
    red.kind = render::ColorTransform::kMultiply;
    red.terms.rMul = 128;
    const int64_t before = s->update.repaintCount();
    s->frame(nodeMatrix(24.5, 30, kAA), stage, host, {}, red);
    EXPECT_EQ(s->update.repaintCount(), before + 1);
    render::ColorTransform fade;
    fade.kind = render::ColorTransform::kMultiply;
    fade.terms.aMul = 128;
    s->frame(nodeMatrix(24.5, 30, kAA), stage, host, {}, render::ColorTransform());
    const int64_t faded = s->update.repaintCount();
    s->frame(nodeMatrix(24.5, 30, kAA), stage, host, {}, fade);
    EXPECT_EQ(s->update.repaintCount(), faded);
    EXPECT_TRUE(equalTransforms(s->layout.drawColorTransform(), fade));
}

// Draws the sprite's stored pixels into the cleared stage through a raster
// context attached to it, as the stage's pass does (compositing over what
// the store holds): by draw, or always as a bitmap fill.
void drawIntoStage(CachedSprite& s, render::LockablePixelStore& stageStore, render::RasterHost& rasterHost, const DrawingRecord& record,
                   int32_t format, bool asBitmapFill)
{
    render::fillRect(stageStore, {0, 320, 0, 240}, 0);
    const render::SRECT all {0, 320, 0, 240};
    render::RasterContext context(&rasterHost);
    ASSERT_TRUE(stageStore.lock(nullptr, 0));
    context.attachTarget(&stageStore, &all, kAA);
    context.resetEdges();
    context.settings().blendWithTarget = true;
    if (asBitmapFill)
        EXPECT_TRUE(s.update.drawAsBitmapFill(context));
    else
        EXPECT_TRUE(s.update.draw(context, stageStore, all, record, format));
    context.flush();
    stageStore.unlock(false);
}

TEST_F(SurfaceFrames, AFadedSpriteIsDrawnAsABitmapFillOfItsStoredPixels)
{
    auto s = sprite(kTwoRects);
    const render::MATRIX m = nodeMatrix(20, 30, kAA);
    s->frame(m, stage, host);
    CachedSurfaceUpdate& update = s->update;
    render::CpuPixelStore plain(lock, 320, 240, render::kStoreArgb);
    render::fillRect(plain, {0, 320, 0, 240}, 0);
    paintDirect(s->content, plain, m, kAA, rasterHost, {0, 320, 0, 240});
    const std::vector<uint8_t> full = bytesOf(plain);

    // Nothing applied on the way: the pixels are copied; filled as a bitmap
    // they land on the same target pixels. Both equal a direct paint.
    EXPECT_TRUE(update.canBlit({m, render::ColorTransform()}, stage.pixelFormat()));
    for (bool asBitmapFill : {false, true}) {
        drawIntoStage(*s, stageStore, rasterHost, {m, render::ColorTransform()}, stage.pixelFormat(), asBitmapFill);
        EXPECT_EQ(bytesOf(stageStore), full) << (asBitmapFill ? "bitmap fill" : "copy");
    }
    // A 555 target without an opaque background cannot take a copy.
    EXPECT_FALSE(update.canBlit({m, render::ColorTransform()}, render::kStoreRgb555));

    // Faded to half: the same pixels, not repainted, each halved on the way
    // (the two rectangles fade together, not each on its own).
    render::ColorTransform fade;
    fade.kind = render::ColorTransform::kMultiply;
    fade.terms.aMul = 128;
    const int64_t repaints = update.repaintCount();
    s->frame(m, stage, host, {}, fade);
    EXPECT_EQ(update.repaintCount(), repaints);
    EXPECT_FALSE(update.canBlit({m, fade}, stage.pixelFormat()));
    drawIntoStage(*s, stageStore, rasterHost, {m, fade}, stage.pixelFormat(), false);
    const std::vector<uint8_t> drawn = bytesOf(stageStore);
    ASSERT_EQ(drawn.size(), full.size());
    int32_t worst = 0;
    size_t covered = 0;
    for (size_t i = 0; i < drawn.size(); ++i) {
        worst = std::max(worst, std::abs(int32_t(drawn[i]) - (int32_t(full[i]) * 128 + 128) / 256));
        covered += full[i] != 0;
    }
    EXPECT_GT(covered, size_t(60 * 45));
    EXPECT_LE(worst, 2);
}

TEST_F(SurfaceFrames, ScrollingTenPixelsMovesTheStoredPixelsAndRepaintsTheExposedStrip)
{
    // Stripes wider than the 100 × 50 pixel scroll window.
    std::vector<RectShape> stripes;
    for (int32_t i = 0; i < 30; ++i)
        stripes.push_back({{i * 200, i * 200 + 120, 0, 1000}, 0xff000000u | uint32_t(i * 0x081020)});
    auto s = sprite(stripes, kCacheAsBitmap | CachedSurfaceParams::kScrollRect);
    s->stores.params.scrollWidth = 2000;
    s->stores.params.scrollHeight = 1000;
    s->frame(nodeMatrix(10, 10, kAA), stage, host);
    EXPECT_EQ(s->layout.width(), 100);

    // scrollX + 200 twips: the pixels move 10 left, the 10-pixel strip at the right is new.
    s->stores.params.scrollX = 200;
    render::SRECT b = s->content.boundsUnder(nodeMatrix(10, 10, kAA));
    s->layout.setBounds(nodeMatrix(10, 10, kAA), b, kAA, host.contentVersion());
    DrawingRecord record {nodeMatrix(10, 10, kAA), render::ColorTransform()};
    const DrawingRecord given = record;
    s->layout.layout({}, record, stage, host);
    EXPECT_EQ(s->layout.scrollDx(), -10);
    ASSERT_EQ(s->layout.dirty().count, 1);
    EXPECT_EQ(s->layout.dirty().rects[0], (render::SRECT {90 * kAA, 100 * kAA, 0, 50 * kAA}));
    s->update.update(s->content, given, stage.pixelFormat());
    EXPECT_EQ(s->update.lastRepainted(), (std::vector<render::SRECT> {{90, 100, 0, 50}}));

    // The result equals a surface painted whole at the new position.
    auto fresh = sprite(stripes, kCacheAsBitmap | CachedSurfaceParams::kScrollRect);
    fresh->stores.params = s->stores.params;
    fresh->frame(nodeMatrix(10, 10, kAA), stage, host);
    EXPECT_EQ(bytesOf(*s->stores.mainStore()), bytesOf(*fresh->stores.mainStore()));
}

class SurfaceLimits : public SurfaceFrames {
protected:
    SurfaceLimits() : SurfaceFrames(9) { }
};

class OldContentSurfaces : public SurfaceFrames {
protected:
    OldContentSurfaces() : SurfaceFrames(8) { }
};

TEST_F(SurfaceLimits, ASurfaceBeyondTheLimitDrawsDirectlyAndWarnsOnceForFiltersOr3D)
{
    // Version 9 allows 2880 pixels a side: 2870 wide fits, a wide blur grows it past.
    const std::vector<RectShape> wide = {{{0, 2870 * 20, 0, 200}, 0xff808080}};
    auto blurred = sprite(wide);
    auto blur = std::make_unique<render::BlurEffect>();
    blur->params().blurX = 40;
    blurred->filters.append(std::move(blur));
    blurred->stores.params.reasons |= CachedSurfaceParams::kFilters;
    for (int frame = 0; frame < 2; ++frame) {
        EXPECT_FALSE(blurred->frame(nodeMatrix(frame, 0, kAA), stage, host));
        EXPECT_FALSE(blurred->stores.active());
        EXPECT_EQ(blurred->stores.mainStore(), nullptr);
    }
    ASSERT_EQ(console.messages.size(), 1u);
    EXPECT_EQ(console.messages[0].id, 99);
    EXPECT_STREQ(consoleMessageName(console.messages[0].id), "IDS_CONSOLE_WARN_FILTER_TOO_BIG");
    EXPECT_GT(std::stoi(console.messages[0].texts[0]), 2880);
    EXPECT_EQ(console.messages[0].texts[1], std::to_string(blurred->layout.filteredHeight()));

    // Without filters or 3D the surface is refused silently.
    auto plain = sprite({{{0, 2900 * 20, 0, 200}, 0xff808080}});
    plain->frame(nodeMatrix(0, 0, kAA), stage, host);
    EXPECT_FALSE(plain->stores.active());
    EXPECT_EQ(console.messages.size(), 1u);

    // A 3D surface over the limit gives 98, once.
    auto flat3D = sprite({{{0, 2900 * 20, 0, 200}, 0xff808080}}, CachedSurfaceParams::k3DTransform);
    flat3D->frame(nodeMatrix(0, 0, kAA), stage, host, {.has3D = true});
    flat3D->frame(nodeMatrix(0, 0, kAA), stage, host, {.has3D = true});
    ASSERT_EQ(console.messages.size(), 2u);
    EXPECT_EQ(console.messages[1].id, 98);
    EXPECT_STREQ(consoleMessageName(98), "IDS_CONSOLE_WARN_3D_SURFACE_TOO_BIG");

    // Once it fits again it keeps pixels, and a later refusal warns again.
    blurred->content.shapes()[0].twips.xmax = 100 * 20;
    blurred->frame(nodeMatrix(0, 0, kAA), stage, host);
    EXPECT_TRUE(blurred->stores.active());
    EXPECT_NE(blurred->stores.filterStore(), nullptr);
    blurred->content.shapes()[0].twips.xmax = 2870 * 20;
    blurred->frame(nodeMatrix(0, 0, kAA), stage, host);
    EXPECT_EQ(console.messages.size(), 3u);
}

TEST_F(OldContentSurfaces, VersionEightBoundsAreOnePixelLargerAtTheRightAndBottom)
{
    auto s = sprite({{{0, 400, 0, 200}, 0xff808080}});
    s->frame(nodeMatrix(0, 0, kAA), stage, host);
    EXPECT_EQ(s->layout.bounds(), (render::SRECT {0, 80 + kAA - 1, 0, 40 + kAA - 1}));
    EXPECT_EQ(s->layout.width(), 21);
}

// A 3D surface's bounds are snapped without that extra pixel; a blur grows
// its filtered bounds and the bounds it gives its parent as it grows those
// of a flat surface.
TEST_F(OldContentSurfaces, ThreeDBoundsAreSnappedWithoutTheOldPixelAndGrownByTheFilters)
{
    const render::SRECT content {-3, 401, 0, 202};
    struct Case {
        uint32_t reasons;
        int32_t version;
    };
    render::SRECT filtered[2], given[2];
    int i = 0;
    for (const Case& c : {Case {CachedSurfaceParams::k3DTransform, 8}, Case {kCacheAsBitmap, 10}}) {
        auto s = sprite({{content, 0xff808080}}, c.reasons | CachedSurfaceParams::kFilters);
        auto blur = std::make_unique<render::BlurEffect>();
        blur->params().blurX = blur->params().blurY = 6;
        s->filters.append(std::move(blur));
        render::SRECT b = content;
        s->layout.setBounds(nodeMatrix(0, 0, kAA), b, kAA, c.version);
        EXPECT_EQ(s->layout.bounds(), (render::SRECT {-4, 404, 0, 204})) << c.version;
        filtered[i] = s->layout.filteredBounds();
        given[i++] = b;
    }
    EXPECT_EQ(filtered[0], filtered[1]);
    EXPECT_EQ(given[0], given[1]);
    EXPECT_LT(filtered[0].xmin, -4);
    EXPECT_GT(filtered[0].xmax, 404);
    EXPECT_LT(given[0].xmin, content.xmin);
}

// Three sprites with a drop shadow, a blur and a colour matrix, through
// their cached surfaces onto the stage, against each content painted
// uncached into a stage-sized store, filtered there by hand and composited.
TEST_F(SurfaceFrames, FilteredCachedSpritesEqualTheContentFilteredByHand)
{
    struct Made {
        std::unique_ptr<CachedSprite> sprite;
        render::MATRIX matrix;
    };
    std::vector<Made> sprites;
    auto add = [&](std::vector<RectShape> shapes, std::unique_ptr<render::FilterEffect> effect, double x, double y) {
        auto s = sprite(std::move(shapes), kCacheAsBitmap | CachedSurfaceParams::kFilters);
        s->filters.append(std::move(effect));
        sprites.push_back({std::move(s), nodeMatrix(x, y, kAA)});
    };
    auto shadow = std::make_unique<render::DropShadowEffect>();
    add({{{0, 800, 0, 600}, 0xffe03030}, {{200, 1000, 400, 700}, 0x9030a0f0}}, std::move(shadow), 12, 15);
    auto blur = std::make_unique<render::BlurEffect>();
    blur->params().blurX = 6;
    blur->params().blurY = 3;
    blur->params().quality = 2;
    add({{{0, 1200, 0, 300}, 0xff20c040}}, std::move(blur), 120, 40);
    auto colours = std::make_unique<render::ColorMatrixEffect>();
    const float swap[20] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0.5f, 0};
    std::memcpy(colours->matrix, swap, sizeof swap);
    colours->analyse();
    add({{{0, 600, 0, 600}, 0xffff8000}, {{300, 900, 300, 900}, 0xc00060ff}}, std::move(colours), 60, 130);

    render::fillRect(stageStore, {0, 320, 0, 240}, 0);
    for (Made& m : sprites) {
        m.sprite->frame(m.matrix, stage, host);
        ASSERT_TRUE(m.sprite->draw(stageStore, {0, 320, 0, 240}));
    }

    render::CpuPixelStore byHand(lock, 320, 240, render::kStoreArgb);
    render::fillRect(byHand, {0, 320, 0, 240}, 0);
    for (Made& m : sprites) {
        // The content's whole-pixel bounds on the stage.
        render::SRECT b = m.sprite->content.boundsUnder(m.matrix);
        render::SRECT pixels = {b.xmin / kAA, (b.xmax + kAA - 1) / kAA, b.ymin / kAA, (b.ymax + kAA - 1) / kAA};
        const int32_t ox = int32_t(m.matrix.tx) / kAA, oy = int32_t(m.matrix.ty) / kAA;
        render::MATRIX whole = m.matrix;
        whole.tx -= ox * kAA;
        whole.ty -= oy * kAA;
        render::CpuPixelStore painted(lock, 320, 240, render::kStoreArgb);
        render::fillRect(painted, {0, 320, 0, 240}, 0);
        paintDirect(m.sprite->content, painted, whole, kAA, rasterHost, {0, 320, 0, 240});
        render::SRECT source = {0, pixels.xmax - ox, 0, pixels.ymax - oy};
        render::SRECT out;
        render::FilterEffect* effect = m.sprite->filters.head();
        effect->computeBounds(source, source, out, 1, {});
        render::CpuPixelStore filtered(lock, out.xmax - out.xmin, out.ymax - out.ymin, render::kStoreArgb);
        render::fillRect(filtered, {0, filtered.width(), 0, filtered.height()}, 0);
        ASSERT_TRUE(effect->applyToStores(filterHost, &painted, source, &filtered, out, source, {}));
        render::PixelSource from = render::PixelSource::fromStore(filtered);
        render::blitPixelStores(from, byHand, {0, filtered.width(), 0, filtered.height()}, {ox + out.xmin, oy + out.ymin},
                        nullptr, nullptr, false, nullptr);
    }
    EXPECT_EQ(bytesOf(stageStore), bytesOf(byHand));
}

} // namespace
} // namespace coreplayer::test
