// Glyph runs over rows and frames: lazy images, moving up the target,
// starting a new set, worker copies, settings records, release, and the
// GPU hand-off.

#include "render/raster/glyphs/GlyphGpu.h"
#include "tests/render/raster/context/RasterTestSupport.h"
#include "tests/render/raster/glyphs/GlyphRunSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>

namespace coreplayer::testing {

namespace {

// Opaque red takes blue and green away from a white pixel, so any real coverage shows up as a
// difference from white.
constexpr uint32_t kRed = 0xffff0000u;

// A glyph the renderer makes on demand: image 'which' at (x, y).
render::GlyphRecord lazy(uint16_t which, int32_t x, int32_t y, int32_t height)
{
    render::GlyphRecord r;
    r.render.glyphIndex = which;
    r.render.x = x;
    r.render.y = y;
    // The rows are needed before the image exists, because they decide when the glyph is first
    // reached. The columns stay unset here and are filled in by the renderer together with the
    // image.
    r.ymin = y;
    r.ymax = y + height;
    r.colour = kRed;
    return r;
}

// Composites a one-pixel span over white. Each call selects its row, so the order of calls in a
// test is also the order in which the run moves through the rows.
bool painted(RunSource& s, int32_t y, int32_t x) { return s.span(y, x, x + 1, kWhite)[0] != kWhite; }

TEST(GlyphRunRows, ImagesAreRenderedOnTheirFirstRowAndMovingUpRebuildsFromTheFirstGlyph)
{
    ImageStore store;
    TestGlyphRenderer renderer;
    // Only indices 0 and 1 have an image; the record with index 7 below makes the renderer return
    // without attaching one.
    renderer.images = { store.grey({ { 255 } }), store.grey({ { 255 } }) };
    RunSource s(render::ColorKind::GreyGlyphs);
    s.run().glyphContext = &renderer;
    s.run().addGlyph(lazy(0, 2, 0, 1), 0);
    s.run().addGlyph(lazy(1, 3, 10, 1), 0);
    s.run().addGlyph(lazy(7, 4, 10, 1), 0);   // the renderer cannot make it
    EXPECT_TRUE(painted(s, 0, 2));
    // The glyphs on row 10 have not been asked for yet, so images are made by row and not when the
    // run is sorted.
    EXPECT_EQ(renderer.renders, 1);
    EXPECT_TRUE(painted(s, 10, 3));
    EXPECT_FALSE(painted(s, 10, 4));
    // One render for row 0 and two for row 10, where the failed attempt counts as well. Row 10 was
    // composited twice by now, so the failure was not tried again for the second span.
    EXPECT_EQ(renderer.renders, 3);
    EXPECT_TRUE(renderer.lockHeldWhileRendering);
    // Back up: the first glyph is found again, and not rendered twice.
    EXPECT_TRUE(painted(s, 0, 2));
    EXPECT_FALSE(painted(s, 5, 2));
    // Each render adds a reference. A count of 1 shows that going back up reused the image already
    // held by the record.
    EXPECT_EQ(renderer.images[0]->referenceCount, 1);
    // Images the producer attached are never rendered lazily.
    RunSource attached(render::ColorKind::GreyGlyphs);
    attached.run().glyphContext = &renderer;
    render::GlyphRecord r = lazy(0, 2, 0, 1);
    // State 1 marks the image as supplied by the producer. The record has none attached, so the
    // glyph stays invisible although the renderer could make image 0.
    r.imageState = 1;
    attached.run().addGlyph(r, 0);
    EXPECT_FALSE(painted(attached, 0, 2));
}

TEST(GlyphRunRows, AddingAfterPaintingStartsANewSetAndGrowthKeepsEveryGlyph)
{
    ImageStore store;
    render::GlyphImage* dot = store.grey({ { 255 } });
    RunSource s(render::ColorKind::GreyGlyphs);
    // More glyphs than the first capacity, in descending rows.
    for (int32_t i = 0; i < 40; ++i)
        s.run().addGlyph(placed(dot, i, 39 - i, kRed), 0);
    // Growth happened while glyphs were being added, so the records written earlier had to be
    // carried over; the loop below looks for each one.
    EXPECT_EQ(s.run().capacity, 64);
    // Goes from row 39 up to row 0, so each step after the first moves up the target and makes the
    // run find its glyphs from the start again.
    for (int32_t i = 0; i < 40; ++i)
        EXPECT_TRUE(painted(s, 39 - i, i)) << i;
    s.run().addGlyph(placed(dot, 50, 0, kRed), 0);
    // Painting sorted the run and so closed the set. The next glyph replaces the 40 old ones
    // instead of becoming the 41st.
    EXPECT_EQ(s.run().count, 1);
    EXPECT_TRUE(painted(s, 0, 50));
    EXPECT_FALSE(painted(s, 39, 0));
}

TEST(GlyphRunRows, AWorkerCopySharesTheGlyphsAndKeepsItsOwnRowState)
{
    ImageStore store;
    render::GlyphImage* dot = store.grey({ { 255 } });
    RunSource s(render::ColorKind::GreyGlyphs);
    for (int32_t i = 0; i < 12; ++i)
        s.run().addGlyph(placed(dot, i, 5, kRed), 0);
    // Painting first sorts the original and puts it on row 5, so the copy is taken from a run that
    // is in the middle of its work.
    EXPECT_TRUE(painted(s, 5, 3));
    render::RasterContext worker(nullptr);
    render::GlyphImageRun* copy = render::GlyphImageRun::copyForWorker(worker.tempPool(), s.run());
    // The pointers are equal, so the copy depends on the original's records and must not be used
    // after they are freed or grown.
    EXPECT_EQ(copy->records, s.run().records);
    // The copy starts on no row although the original is on row 5; it has to build its own list of
    // active glyphs.
    EXPECT_EQ(copy->currentRow, render::GlyphImageRun::kNoRow);
    render::RColor copySource(true);
    copySource.kind = render::ColorKind::GreyGlyphs;
    copySource.kindData = copy;
    copySource.context = &worker;
    copySource.row = &worker.row();
    // The source reads the row through the worker's context, so the row has to be selected before
    // the span is composited.
    worker.selectRow(5);
    render::RPixel out[12];
    std::fill(out, out + 12, kWhite);
    render::GlyphImageRun::compositeGreySpan(copySource, 0, 12, out);
    EXPECT_TRUE(std::none_of(out, out + 12, [](const render::RPixel& p) { return p == kWhite; }));
    EXPECT_GE(copy->activeCapacity, 13);   // grown in the worker's pool
    EXPECT_EQ(s.run().currentRow, 5);
    // The run lives in the worker's pool, so it is detached before the source goes out of scope.
    copySource.kindData = nullptr;
}

TEST(GlyphRunRows, SettingsRecordsAreKeptOnceEach)
{
    ImageStore store;
    render::GlyphImage* dot = store.grey({ { 255 } });
    RunSource s(render::ColorKind::GreyGlyphs);
    render::GlyphRenderSettings a = render::GlyphRenderSettings::defaults();
    render::GlyphRenderSettings b = a;
    b.words[0] = std::bit_cast<uint32_t>(12.0f);
    render::GlyphRenderSettings zero = a;
    // 0.0f and -0.0f differ in their sign bit but are equal as numbers. Sharing one record shows
    // that settings are matched by value and not by their raw words.
    zero.words[3] = std::bit_cast<uint32_t>(0.0f);
    render::GlyphRenderSettings minusZero = a;
    minusZero.words[3] = std::bit_cast<uint32_t>(-0.0f);
    for (const render::GlyphRenderSettings* settings : { &a, &b, &a, &zero, &minusZero })
        s.run().addGlyphWithSettings(placed(dot, 0, 0, kRed), *settings);
    EXPECT_EQ(s.run().settingsCount, 3);
    EXPECT_GE(s.run().settingsCapacity, 3);
    // The third glyph finds the first record again, and the fifth, with minus zero, finds the
    // record of the fourth.
    const uint16_t expected[] = { 0, 1, 0, 2, 2 };
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(s.run().records[i].settingsIndex, expected[i]) << i;
}

TEST(GlyphRunRows, ReleasingTheSourceReturnsImagesAndEmptiesTheRun)
{
    ImageStore store;
    TestGlyphRenderer renderer;
    render::GlyphImage* dot = store.grey({ { 255 } });
    Target t(8, 4, render::kStoreArgb, 1);
    render::RColor source;
    render::RColor::setKind(source, render::ColorKind::GreyGlyphs);
    auto& run = *static_cast<render::GlyphImageRun*>(source.kindData);
    run.glyphContext = &renderer;
    // An empty run: only the counters and the index mapping change.
    run.releaseImages();
    EXPECT_EQ(renderer.releases, 0);
    for (int32_t i = 0; i < 3; ++i) {
        // Placing a glyph does not take a reference, so the test takes one for each record that
        // the release will give back.
        ++dot->referenceCount;
        run.addGlyph(placed(dot, i, 0, kRed), 0);
    }
    run.addOutlineGlyph(render::OutlineGlyph {});
    render::RColor::buildCache(source, &t.context);
    render::RColor::releaseCache(source);
    EXPECT_EQ(dot->referenceCount, 0);
    EXPECT_EQ(renderer.releases, 3);
    EXPECT_EQ(run.count, 0);
    EXPECT_EQ(run.outlineCount, 0);
    EXPECT_EQ(run.capacity, 0);
    EXPECT_EQ(run.records, nullptr);
    EXPECT_EQ(run.index, nullptr);
    EXPECT_EQ(run.active, nullptr);
    EXPECT_EQ(run.settings, nullptr);
    EXPECT_EQ(run.outlines, nullptr);
    // The arrays grow again on next use.
    run.addGlyph(placed(dot, 1, 0, kRed), 0);
    // After a release the arrays start again from this fixed capacity rather than from the size
    // they had before.
    EXPECT_EQ(run.capacity, render::GlyphImageRun::kRegrowCapacity);
    render::RColor::buildCache(source, &t.context);
    source.seeThrough = 1;
    // Sorting comes before the row is selected and the span is drawn; here nothing does it for the
    // test, unlike in the span helper.
    run.sortForPainting();
    t.context.selectRow(0);
    render::RPixel out[2] = { kWhite, kWhite };
    source.span(source, 0, 2, out);
    EXPECT_EQ(out[0], kWhite);
    EXPECT_NE(out[1], kWhite);
    // The last glyph was added without taking a reference, so the renderer is detached before the
    // source is destroyed and cannot be asked to give one back.
    run.glyphContext = nullptr;
}

// Keeps the quads in the order they arrive and takes no references, so the image counts in the
// tests come from the run and its renderer alone.
struct TestAtlas final : render::GpuQuadAtlas {
    struct Quad {
        render::GlyphImage* image;
        render::GlyphRasterContext* owner;
        render::GlyphQuadBounds bounds;
        uint32_t argb;
    };
    std::vector<Quad> quads;
    void addQuad(render::GlyphImage* image, render::GlyphRasterContext* owner, const render::GlyphQuadBounds& bounds, uint32_t argb) override
    {
        quads.push_back({ image, owner, bounds, argb });
    }
};

struct TestGpu final : render::GlyphGpuRenderer {
    TestAtlas atlas;
    bool hasAtlas = true;
    std::vector<uint16_t> outlines;
    render::GpuQuadAtlas* quadAtlas() override { return hasAtlas ? &atlas : nullptr; }
    void drawOutlineGlyph(const render::OutlineGlyph& glyph) override { outlines.push_back(glyph.glyphIndex); }
};

TEST(GlyphRunGpu, ImagesBecomeQuadsInIndexOrderAndOutlinesAreHandedOver)
{
    ImageStore store;
    TestGlyphRenderer renderer;
    renderer.images = { store.grey({ { 255, 255 } }) };
    render::GlyphImage* empty = store.grey({});
    render::GlyphImage* dot = store.grey({ { 9 } });
    // Added in the row order 20, 0, 3, so the order of the quads shows that the sorted index is
    // used. The image without pixels gives no quad, which leaves the lazy glyph of row 3 first and
    // the one of row 20 second.
    auto fill = [&](render::GlyphImageRun& run) {
        run.glyphContext = &renderer;
        run.addGlyph(placed(dot, 1, 20, 0x80112233u), 0);
        run.addGlyph(placed(empty, 0, 0, kRed), 0);
        run.addGlyph(lazy(0, 7, 3, 1), 0);
        render::OutlineGlyph o;
        o.glyphIndex = 42;
        run.addOutlineGlyph(o);
        run.sortForPainting();
    };
    {
        render::GlyphImageRun run;
        fill(run);
        TestGpu gpu;
        render::drawGlyphsOnGpu(run, &gpu);
        ASSERT_EQ(gpu.atlas.quads.size(), 2u);
        EXPECT_EQ(gpu.atlas.quads[0].image, renderer.images[0]);
        EXPECT_EQ(gpu.atlas.quads[0].bounds.xmin, 7);
        // The lazy record had no columns of its own; 7 + 2 = 9 comes from the image made during
        // the hand-off.
        EXPECT_EQ(gpu.atlas.quads[0].bounds.xmax, 9);
        EXPECT_EQ(gpu.atlas.quads[0].argb, kRed);
        EXPECT_EQ(gpu.atlas.quads[1].image, dot);
        EXPECT_EQ(gpu.atlas.quads[1].bounds.ymin, 20);
        EXPECT_EQ(gpu.atlas.quads[1].argb, 0x80112233u);
        // The atlas takes its references through the run's glyph renderer.
        EXPECT_EQ(gpu.atlas.quads[0].owner, &renderer);
        EXPECT_EQ(gpu.atlas.quads[1].owner, &renderer);
        EXPECT_EQ(gpu.outlines, std::vector<uint16_t> { 42 });
        run.releaseImages();
        // The hand-off rendered this image and took a reference, which the release returns.
        EXPECT_EQ(renderer.images[0]->referenceCount, 0);
        EXPECT_EQ(run.outlineCount, 0);
    }
    {
        // No atlas: neither quads nor outlines.
        render::GlyphImageRun run;
        fill(run);
        TestGpu gpu;
        gpu.hasAtlas = false;
        render::drawGlyphsOnGpu(run, &gpu);
        EXPECT_TRUE(gpu.outlines.empty());
        // A null renderer has to be accepted too; the check is that the call returns.
        render::drawGlyphsOnGpu(run, nullptr);
        run.releaseImages();
    }
}

// A software run's premultiplied colour back to the colour a GPU blends:
// blended at its alpha it gives the premultiplied channel within a unit,
// for every alpha and channel value; opaque and clear colours stay.
TEST(GlyphRunGpu, PremultipliedColoursComeBackToColoursThatBlendTheSame)
{
    int worst = 0;
    // Alpha 0 and 255 are left out because they are the unchanged cases, checked after the loop.
    for (uint32_t alpha = 1; alpha < 255; ++alpha)
        for (uint32_t c = 0; c < 256; ++c) {
            const uint32_t premultiplied = render::premultipliedGlyphColour(alpha << 24 | c << 16 | c << 8 | c);
            const uint32_t straight = render::straightGlyphColour(premultiplied);
            ASSERT_EQ(straight >> 24, alpha);
            for (int shift : { 0, 8, 16 }) {
                const double blended = double((straight >> shift) & 0xff) * alpha / 255;
                // The difference is rounded up before it is kept: 0.3 counts as 1 and 1.2 as 2.
                // The limit of 1 below therefore allows no real difference above one unit.
                worst = std::max(worst, int(std::ceil(std::fabs(blended - double((premultiplied >> shift) & 0xff)))));
            }
        }
    EXPECT_LE(worst, 1);
    for (uint32_t argb : { 0xff123456u, 0x00000000u })
        EXPECT_EQ(render::straightGlyphColour(argb), argb);
    // A run made for a software target hands the quads those colours.
    ImageStore store;
    render::GlyphImage* dot = store.grey({ { 9 } });
    render::GlyphImageRun run;
    const uint32_t premultiplied = render::premultipliedGlyphColour(0x80204060u);
    run.addGlyph(placed(dot, 1, 2, premultiplied), 0);
    run.sortForPainting();
    TestGpu gpu;
    // The last argument says that the run's colours are premultiplied. Without it, as in the test
    // above, 0x80112233 reaches the quad unchanged.
    render::drawGlyphsOnGpu(run, &gpu, true);
    ASSERT_EQ(gpu.atlas.quads.size(), 1u);
    EXPECT_EQ(gpu.atlas.quads[0].argb, render::straightGlyphColour(premultiplied));
    EXPECT_NE(gpu.atlas.quads[0].argb, premultiplied);
    run.releaseImages();
}

} // namespace

} // namespace coreplayer::testing
