// DefineFont4 glyphs in the glyph raster context: the compact face made
// from the tag's font data (and refused for other fonts and bad data),
// its outlines against the same glyphs as DefineFont3 shapes (both made
// from DejaVu Sans), the synthetic italic slant, the outline size in the
// distance-field key and the images drawn from the face.

#include "tests/text/classic/GlyphContextTestSupport.h"

#include "player/display/runner/CharacterDictionary.h"
#include "render/raster/glyphs/GlyphImageRun.h"
#include "render/raster/glyphs/GlyphTables.h"
#include "text/classic/fonts/GlyphImageSource.h"
#include "text/compact/CompactFontFace.h"
#include "text/classic/fonts/GlyphOutlineBuilder.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

namespace coreplayer::test {
namespace {

using text::BuiltOutline;
using text::CompactFontFace;
using text::EmbeddedFont;
using text::GlyphOutlineBuilder;
using text::Saffron;
using text::SSaffronRenderer;

// "Compact Sans" (id 5: T e o x g) and "Compact Italic" (id 6: T, italic
// asked of the regular face), then a DefineFont4 without data (7) and
// one whose data is no font (8).
const std::string& compactFontLines()
{
    static const std::string lines = [] {
        std::ifstream in(QX_COMPACT_FONT_LINE);
        std::stringstream s;
        s << in.rdbuf();
        return s.str() + "DefineFont4 id=7 name=\"Empty\" flags=0\n"
                         "DefineFont4 id=8 name=\"Broken\" flags=4 data=4f54544f000100000000ffff\n";
    }();
    return lines;
}

class CompactGlyphs : public GlyphContextTest {
protected:
    void SetUp() override { makeContext(compactFontLines()); }

    MovieCharacter* character(uint16_t id)
    {
        return dynamic_cast<MovieCharacter*>(movie->fixture.movies.front()->dictionary().find(id));
    }
    CompactFontFace* face(uint16_t id)
    {
        MovieCharacter* c = character(id);
        return c ? CompactFontFace::of(*c) : nullptr;
    }
    // Records 'code' of the font at (x, 1200) twips, size in twips.
    render::GlyphRecord* draw(const text::GlyphFont& glyphFont, uint32_t fontHash, uint16_t code, double x, int32_t size = 960)
    {
        return record(glyphFont, fontHash, code, x, 1200, size);
    }
};

TEST_F(CompactGlyphs, AFaceIsMadeOnlyForDefineFont4DataTheEngineReads)
{
    struct Case {
        const char* name;
        uint16_t id;
        bool want;
    } cases[] = {
        { "DefineFont4 with data", 5, true },
        { "DefineFont4 without data", 7, false },
        { "DefineFont4 whose data is no font", 8, false },
        { "DefineFont3", 1, false },
        { "an edit text", 3, false },
    };
    for (const Case& c : cases) {
        ASSERT_NE(character(c.id), nullptr) << c.name;
        EXPECT_EQ(face(c.id) != nullptr, c.want) << c.name;
    }
    // Made once, kept by the character as its glyph source.
    CompactFontFace* made = face(5);
    EXPECT_EQ(face(5), made);
    EXPECT_EQ(character(5)->getFontFace(), made);
    EXPECT_NE(made->glyphForCode('T'), 0u);
    EXPECT_EQ(made->glyphForCode('Z'), 0u);
    EXPECT_EQ(character(5)->glyphIndex('Z'), SCharacter::kNoGlyph);
    // The hash covers the whole font data.
    EXPECT_EQ(made->hash(), text::superFastHash(character(5)->data, size_t(character(5)->dataLength)));
    EXPECT_NE(made->hash(), face(6)->hash());
}

// The same DejaVu glyphs as DefineFont3 shapes (20480 units, rounded) and
// as compact outlines (exact cubics of the quadratics, turned back into
// quadratics by the engine) give the same outline in 1024 units.
TEST_F(CompactGlyphs, OutlinesMatchTheSameGlyphsAsShapes)
{
    CompactFontFace* compact = face(5);
    ASSERT_NE(compact, nullptr);
    for (uint16_t code : { u'T', u'e', u'o', u'x', u'g' }) {
        BuiltOutline fromShape, fromCff;
        ASSERT_EQ(GlyphOutlineBuilder::fromShape(font, code, fromShape), GlyphOutlineBuilder::Result::Made) << code;
        ASSERT_EQ(GlyphOutlineBuilder::fromCffFont(*compact, code, 1024, false, fromCff), GlyphOutlineBuilder::Result::Made)
            << code;
        const auto& a = fromShape.outline;
        const auto& b = fromCff.outline;
        EXPECT_EQ(b.emScale, 1024.0f);
        EXPECT_EQ(b.character, code);
        // Control points may stand a little apart where a curve is split
        // differently; the boxes agree to about a unit.
        EXPECT_NEAR(b.xMin, a.xMin, 2.0) << char(code);
        EXPECT_NEAR(b.xMax, a.xMax, 2.0) << char(code);
        EXPECT_NEAR(b.yMin, a.yMin, 2.0) << char(code);
        EXPECT_NEAR(b.yMax, a.yMax, 2.0) << char(code);
        int moves = 0;
        for (const auto& e : fromCff.elements)
            moves += e.type == fontengine::distance::ElementType::Move;
        int shapeMoves = 0;
        for (const auto& e : fromShape.elements)
            shapeMoves += e.type == fontengine::distance::ElementType::Move;
        EXPECT_EQ(moves, shapeMoves) << "contours of " << char(code);
    }
    // 'T' is straight lines only: every point of the bar's top at the
    // same height as in the shape.
    BuiltOutline t;
    ASSERT_EQ(GlyphOutlineBuilder::fromCffFont(*compact, 'T', 1024, false, t), GlyphOutlineBuilder::Result::Made);
    BuiltOutline s;
    GlyphOutlineBuilder::fromShape(font, 'T', s);
    EXPECT_NEAR(t.outline.yMax, s.outline.yMax, 0.1);
    // Made at 12 pixels per em, unhinted, it comes back to the same 1024
    // units; hinted there it moves by less than a pixel (85 units).
    for (bool hinted : { false, true }) {
        BuiltOutline small;
        ASSERT_EQ(GlyphOutlineBuilder::fromCffFont(*compact, 'T', 12, hinted, small), GlyphOutlineBuilder::Result::Made);
        const double tolerance = hinted ? 1024.0 / 12 : 1.0;
        EXPECT_NEAR(small.outline.xMin, t.outline.xMin, tolerance) << hinted;
        EXPECT_NEAR(small.outline.xMax, t.outline.xMax, tolerance) << hinted;
        EXPECT_NEAR(small.outline.yMax, t.outline.yMax, tolerance) << hinted;
        EXPECT_EQ(small.elements.size(), t.elements.size()) << hinted;
    }
    // No glyph, no outline; a size the engine cannot take, none either.
    BuiltOutline none;
    EXPECT_EQ(GlyphOutlineBuilder::fromCffFont(*compact, 'Z', 1024, false, none), GlyphOutlineBuilder::Result::None);
    EXPECT_EQ(GlyphOutlineBuilder::fromCffFont(*compact, 'T', 0, false, none), GlyphOutlineBuilder::Result::None);
}

TEST_F(CompactGlyphs, ItalicAskedOfARegularFaceIsSlantedByAFifth)
{
    CompactFontFace* upright = face(5);
    CompactFontFace* italic = face(6);
    ASSERT_TRUE(upright && italic);
    EXPECT_FALSE(upright->needsSyntheticItalic());
    EXPECT_TRUE(italic->needsSyntheticItalic());
    BuiltOutline a, b;
    ASSERT_EQ(GlyphOutlineBuilder::fromCffFont(*upright, 'T', 1024, false, a), GlyphOutlineBuilder::Result::Made);
    ASSERT_EQ(GlyphOutlineBuilder::fromCffFont(*italic, 'T', 1024, false, b), GlyphOutlineBuilder::Result::Made);
    // The bar's right end is the top right corner: moved by 0.2 of its
    // height; the stem's foot on the baseline stays.
    EXPECT_NEAR(b.outline.xMax, a.outline.xMax + 0.2f * a.outline.yMax, 0.5);
    EXPECT_NEAR(b.outline.yMax, a.outline.yMax, 0.01);
    EXPECT_NEAR(b.outline.yMin, a.outline.yMin, 0.01);
    ASSERT_EQ(a.elements.size(), b.elements.size());
    for (size_t i = 0; i < a.elements.size(); ++i) {
        EXPECT_NEAR(b.elements[i].x, a.elements[i].x + 0.2f * a.elements[i].y, 0.01) << i;
        EXPECT_NEAR(b.elements[i].y, a.elements[i].y, 0.01) << i;
    }
}

TEST(CffOutlineSizes, FollowGridFitAndRotation)
{
    constexpr double kPi = 3.14159265358979323846;
    struct Case {
        const char* name;
        int32_t gridFit;
        double degrees;
        int32_t q;
        double xScale, yScale;
        double want;
        bool hinted;
    } cases[] = {
        { "no fit", 0, 0, 48, 1, 2, 1024, false },
        { "pixel, upright: across the baseline", 1, 0, 48, 1, 2, 24, true },
        { "sub-pixel, 180", 2, 180, 48, 1, 2, 24, true },
        { "pixel, 90: along x", 1, 90, 48, 3, 2, 36, true },
        { "pixel, 45", 1, 45, 48, 1, 2, 1024, false },
        { "outline hinting (Han)", 3, 0, 48, 1, 2, 1024, false },
        { "past the engine's scale", 1, 0, 48, 100, 200, 1024, false },
    };
    for (const Case& c : cases) {
        const text::CffOutlineSize s = text::cffOutlineSize(c.gridFit, c.degrees / 180 * kPi, c.q, c.xScale, c.yScale);
        EXPECT_DOUBLE_EQ(s.size, c.want) << c.name;
        EXPECT_EQ(s.hinted, c.hinted) << c.name;
    }
    EXPECT_EQ((text::CffOutlineSize { 12.25, true }).keyWord(), uint32_t(12.25 * 65536));
}

// Drawn through the context: the DefineFont4 'T' and 'o' cover what the
// DefineFont3 ones do at the same place, distance fields are keyed by the
// outline size, and a DefineFont4 field the image path made is not kept.
TEST_F(CompactGlyphs, ImagesMatchTheShapeGlyphsAndFieldsAreKeyedBySize)
{
    CompactFontFace* compact = face(5);
    ASSERT_NE(compact, nullptr);
    const text::GlyphFont font4(*character(5), *compact);
    // Without grid fitting both kinds place the pen alike.
    renderer->gridFitOverride = 0;
    for (uint16_t code : { u'T', u'o' }) {
        render::GlyphRecord* a = draw(font, hash, code, 200);
        render::GlyphRecord* b = draw(font4, compact->hash(), code, 200);
        ASSERT_TRUE(a && b && a->image && b->image) << char(code);
        EXPECT_NEAR(b->xmin, a->xmin, 1) << char(code);
        EXPECT_NEAR(b->ymin, a->ymin, 1) << char(code);
        EXPECT_NEAR(b->image->width, a->image->width, 1) << char(code);
        EXPECT_NEAR(b->image->height, a->image->height, 1) << char(code);
        auto ink = [](const render::GlyphImage& image) {
            int64_t sum = 0;
            for (int32_t i = 0; i < image.width * image.height; ++i)
                sum += static_cast<const uint8_t*>(image.pixels)[i];
            return sum;
        };
        EXPECT_NEAR(double(ink(*b->image)), double(ink(*a->image)), 0.03 * double(ink(*a->image))) << char(code);
        EXPECT_NE(b->image, a->image) << "another font hash";
    }
    // Unfitted DefineFont4 glyphs of any size share the 1024-unit field;
    // pixel-fitted ones get one field per outline size.
    const Saffron::CacheCounts before = saffron->distanceFieldCounts();
    draw(font4, compact->hash(), 'e', 200, 240);
    draw(font4, compact->hash(), 'e', 200, 260);
    EXPECT_EQ(saffron->distanceFieldCounts().entries, before.entries + 1);
    renderer->gridFitOverride = 1;
    render::GlyphRecord* small = draw(font4, compact->hash(), 'e', 200, 240);
    draw(font4, compact->hash(), 'e', 400, 240);
    draw(font4, compact->hash(), 'e', 200, 260);
    EXPECT_EQ(saffron->distanceFieldCounts().entries, before.entries + 3);
    ASSERT_TRUE(small && small->image);
    // The image path meets no field of its own: after the fields are
    // purged it builds one for the image and does not keep it.
    run->releaseImages();
    saffron->purge(0xffffffffu);
    EXPECT_EQ(saffron->distanceFieldCounts().entries, 0u);
    bool corrupt = false;
    ASSERT_TRUE(renderer->renderGlyph(font4, compact->hash(), table, sourceColor, 'x', 0xff000000u, 480, 300, 1200, false,
        corrupt));
    saffron->purge(0xffffffffu);
    render::GlyphRecord& r = run->records[run->count - 1];
    {
        std::lock_guard<base::SpinLock> hold(spin);
        saffron->getGlyphImage(*run, r);
    }
    EXPECT_NE(r.image, nullptr);
    EXPECT_EQ(saffron->distanceFieldCounts().entries, 0u);
    EXPECT_EQ(saffron->imageCounts().entries, 1u);
    run->releaseImages();
}

TEST(GlyphImageSources, BoundsRoundOutwardsToMultiplesOfFour)
{
    struct Case {
        render::SRECT in, want;
    } cases[] = {
        { { 13, 101, 22, 203 }, { 12, 104, 20, 204 } },
        { { 12, 104, 20, 204 }, { 12, 104, 20, 204 } },
        { { -5, -1, -8, 1 }, { -8, 0, -8, 4 } },
    };
    for (const Case& c : cases) {
        const render::SRECT r = text::roundOutToFour(c.in);
        EXPECT_EQ(r.xmin, c.want.xmin);
        EXPECT_EQ(r.xmax, c.want.xmax);
        EXPECT_EQ(r.ymin, c.want.ymin);
        EXPECT_EQ(r.ymax, c.want.ymax);
    }
}

// The coverage curves of the contrast classes through their anchors.
TEST(GlyphImageSources, ContrastCurvesPassTheirAnchors)
{
    const uint8_t (*curves)[256] = render::textContrastCurves();
    for (int c = 1; c <= 7; ++c) {
        EXPECT_EQ(curves[c][0], 0) << c;
        EXPECT_EQ(curves[c][255], 255) << c;
    }
    EXPECT_EQ(curves[1][128], 82);
    EXPECT_EQ(curves[2][128], 90);
    EXPECT_EQ(curves[3][128], 120);
    EXPECT_EQ(curves[4][64], 73);
    EXPECT_EQ(curves[4][128], 136);
    EXPECT_EQ(curves[7][64], 103);
    EXPECT_EQ(curves[7][128], 162);
}

// A text-engine line's glyphs as the face's own bitmaps: one source per
// owner, quarter-pixel phases and whole-pixel baselines, the image cache
// (not for glyphs turned by an odd angle) and the GPU contrast curves.
class BitmapGlyphs : public CompactGlyphs {
protected:
    static constexpr int32_t k12 = 12 << 16;

    render::RColor* lineSource(const void* owner)
    {
        return saffron->prepareNodeGlyphRun(*node, owner, render::SRECT { 0, 800, 0, 200 }, 1);
    }
    int32_t drawAt(render::RColor* into, std::initializer_list<text::BitmapGlyph> glyphs, const int32_t (&placement)[4],
        uint32_t colour = 0xff000000u, bool gpu = false)
    {
        text::BitmapGlyphRequest q;
        q.face = face(5);
        std::vector<text::BitmapGlyph> list(glyphs);
        q.glyphs = list.data();
        q.count = int32_t(list.size());
        std::copy(placement, placement + 4, q.placement);
        q.colour = colour;
        q.wholePixel = true;
        q.throughGpu = gpu;
        return saffron->drawBitmapGlyphs(*into, q);
    }
    render::GlyphImageRun& runOf(render::RColor* c) { return *static_cast<render::GlyphImageRun*>(c->kindData); }
    static int64_t ink(const render::GlyphImage& image)
    {
        int64_t sum = 0;
        for (int32_t i = 0; i < image.width * image.height; ++i)
            sum += static_cast<const uint8_t*>(image.pixels)[i];
        return sum;
    }
};

TEST_F(BitmapGlyphs, QuarterPixelPhasesShareImagesAndBaselinesSnap)
{
    const int owner = 0;
    render::RColor* line = lineSource(&owner);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(lineSource(&owner), line) << "reused for the same owner";
    const int other = 0;
    EXPECT_NE(lineSource(&other), line);
    EXPECT_EQ(runOf(line).glyphContext, saffron.get());

    const uint32_t t = face(5)->glyphForCode('T');
    const int32_t upright[4] = { k12, 0, 0, -k12 };
    // 10.30 and 11.30 are one quarter phase (10.25) a pixel apart; 10.55
    // is the next phase. The baseline 20.8 goes to the quarter 20.75 and
    // snaps to 21 (20.6 would be 20.5, and a half snaps upwards to 20).
    ASSERT_EQ(drawAt(line, { { 10.30, 20.8, t }, { 11.30, 20.8, t }, { 10.55, 20.8, t } }, upright), 3);
    render::GlyphImageRun& run = runOf(line);
    render::GlyphRecord &a = run.records[0], &b = run.records[1], &c = run.records[2];
    ASSERT_TRUE(a.image && b.image && c.image);
    EXPECT_EQ(b.image, a.image);
    EXPECT_EQ(b.xmin, a.xmin + 1);
    EXPECT_NE(c.image, a.image);
    EXPECT_EQ(saffron->imagesRendered(), 2u);
    EXPECT_EQ(saffron->imageCounts().hits, 1u);
    EXPECT_EQ(Saffron::referencesOf(a.image), 3) << "the cache's and two records'";
    // The stem stands on the whole-pixel baseline; the bar is the image's
    // top (array rows run bottom-up).
    EXPECT_EQ(a.ymax, 21);
    ASSERT_EQ(drawAt(line, { { 10.30, 20.6, t } }, upright), 1);
    EXPECT_EQ(run.records[3].ymax, 20);
    EXPECT_EQ(run.records[3].image, a.image) << "the same phase";
    EXPECT_EQ(a.xmax - a.xmin, a.image->width);
    auto rowInk = [](const render::GlyphImage& image, int32_t arrayRow) {
        int32_t sum = 0;
        for (int32_t x = 0; x < image.width; ++x)
            sum += image.greyRow(arrayRow)[x];
        return sum;
    };
    EXPECT_GT(rowInk(*a.image, a.image->height - 1), 2 * rowInk(*a.image, 0));
    EXPECT_GT(rowInk(*a.image, 0), 0);
    // 12 px DejaVu 'T': about 7 by 9 pixels.
    EXPECT_NEAR(a.image->width, 8, 2);
    EXPECT_NEAR(a.image->height, 9, 1);

    // A quarter turn snaps x instead: 10.30 and 10.55 become 10 and 11,
    // one phase, one image.
    const int32_t quarter[4] = { 0, k12, k12, 0 };
    ASSERT_EQ(drawAt(line, { { 10.30, 40.6, t }, { 10.55, 40.6, t } }, quarter), 2);
    EXPECT_EQ(run.records[5].image, run.records[4].image);
    EXPECT_EQ(run.records[5].xmin, run.records[4].xmin + 1);
    // Turned by another angle: made for its place, never cached.
    const uint32_t entries = saffron->imageCounts().entries;
    const int32_t turned[4] = { k12 / 2, k12 / 2, k12 / 2, -k12 / 2 };
    ASSERT_EQ(drawAt(line, { { 10.30, 60.6, t }, { 11.30, 60.6, t } }, turned), 2);
    EXPECT_NE(run.records[7].image, run.records[6].image);
    EXPECT_EQ(saffron->imageCounts().entries, entries);
    EXPECT_EQ(Saffron::referencesOf(run.records[6].image), 1);
    // The empty .notdef has no bitmap: nothing is appended.
    EXPECT_EQ(drawAt(line, { { 10, 80, 0 } }, upright), 0);
    EXPECT_EQ(run.count, 8);
    // The run gives its references back; the cache keeps its own.
    render::GlyphImage* kept = a.image;
    run.releaseImages();
    EXPECT_EQ(Saffron::referencesOf(kept), 1);
    EXPECT_EQ(saffron->imageCounts().entries, entries);
}

TEST_F(BitmapGlyphs, OnTheGpuTheColourPicksAContrastCurve)
{
    const int owner = 0;
    render::RColor* line = lineSource(&owner);
    const uint32_t o = face(5)->glyphForCode('o');
    const int32_t upright[4] = { k12 * 2, 0, 0, -k12 * 2 };
    // In software neither colour changes the coverage: one image.
    ASSERT_EQ(drawAt(line, { { 10, 30, o } }, upright, 0xff000000u), 1);
    ASSERT_EQ(drawAt(line, { { 10, 30, o } }, upright, 0xffffffffu), 1);
    render::GlyphImageRun& run = runOf(line);
    EXPECT_EQ(run.records[1].image, run.records[0].image);
    // Through the GPU black thins the coverage and white thickens it.
    ASSERT_EQ(drawAt(line, { { 10, 30, o } }, upright, 0xff000000u, true), 1);
    ASSERT_EQ(drawAt(line, { { 10, 30, o } }, upright, 0xffffffffu, true), 1);
    const render::GlyphImage& plain = *run.records[0].image;
    const render::GlyphImage& dark = *run.records[2].image;
    const render::GlyphImage& light = *run.records[3].image;
    EXPECT_LT(ink(dark), ink(plain));
    EXPECT_GT(ink(light), ink(plain));
    // Full coverage stays full, none stays none.
    int32_t full = 0, fullDark = 0;
    for (int32_t i = 0; i < plain.width * plain.height; ++i) {
        full += static_cast<const uint8_t*>(plain.pixels)[i] == 255;
        fullDark += static_cast<const uint8_t*>(dark.pixels)[i] == 255;
    }
    EXPECT_EQ(fullDark, full);
    run.releaseImages();
}

// Band workers make a run's images under the spin lock while the player
// thread records more glyphs, draws a line's bitmaps and ages the caches:
// every record gets the image a single thread makes for it.
TEST_F(BitmapGlyphs, BandWorkersAndThePlayerThreadShareTheContext)
{
    CompactFontFace* compact = face(5);
    ASSERT_NE(compact, nullptr);
    const text::GlyphFont font4(*character(5), *compact);
    const char16_t codes[] = u"Teoxg";
    // The records the workers paint, without images yet.
    for (int i = 0; i < 40; ++i) {
        bool corrupt = false;
        const uint16_t code = codes[i % 5];
        ASSERT_TRUE(renderer->renderGlyph(i % 2 ? font4 : text::GlyphFont(font), i % 2 ? compact->hash() : hash, table,
            sourceColor, code, 0xff000000u, 240 + 20 * (i % 3), 100 + 37 * i, 1200, false, corrupt));
    }
    const int32_t count = run->count;
    std::atomic<int> next { 0 };
    auto worker = [&] {
        for (int i; (i = next.fetch_add(1)) < count;) {
            std::lock_guard<base::SpinLock> hold(spin);
            saffron->getGlyphImage(*run, run->records[i]);
        }
    };
    const int owner = 0;
    render::RColor* line = lineSource(&owner);
    const int32_t upright[4] = { k12, 0, 0, -k12 };
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back(worker);
    int32_t bitmaps = 0;
    for (int i = 0; i < 20; ++i) {
        bitmaps += drawAt(line, { { 10.0 + i * 0.3, 20, compact->glyphForCode(codes[i % 5]) } }, upright);
        bool corrupt = false;
        renderer->renderGlyph(font, hash, table, nullptr, codes[i % 5], 0, 300, 0, 0, true, corrupt);
        saffron->frameTime(uint32_t(i * 100));
    }
    for (std::thread& t : workers)
        t.join();
    EXPECT_EQ(bitmaps, 20);
    // The same records painted again by one thread in a fresh context.
    for (int32_t i = 0; i < count; ++i) {
        render::GlyphRecord& painted = run->records[i];
        ASSERT_NE(painted.image, nullptr) << i;
        render::GlyphRecord again = painted;
        again.image = nullptr;
        Saffron single(*section, spin, 10, 10);
        {
            std::lock_guard<base::SpinLock> hold(spin);
            single.getGlyphImage(*run, again);
        }
        ASSERT_NE(again.image, nullptr) << i;
        EXPECT_EQ(again.xmin, painted.xmin) << i;
        EXPECT_EQ(again.ymin, painted.ymin) << i;
        ASSERT_EQ(again.image->width, painted.image->width) << i;
        ASSERT_EQ(again.image->height, painted.image->height) << i;
        EXPECT_EQ(std::memcmp(again.image->pixels, painted.image->pixels,
                      size_t(again.image->width) * again.image->height), 0) << i;
        single.releaseImage(again.image);
    }
    run->releaseImages();
    runOf(line).releaseImages();
}

// Kept paths: a glyph's image at another quarter phase, through the GPU
// in another contrast class, or made again after its image went, is
// converted from the path its first image was made from; every image
// equals, byte for byte, the one a context that keeps no paths makes from
// the font.
class KeptPaths : public BitmapGlyphs {
protected:
    struct Drawn {
        int32_t xmin = 0, ymin = 0, width = 0, height = 0;
        std::vector<uint8_t> pixels;
        bool operator==(const Drawn&) const = default;
    };
    // The glyph drawn alone through 'context' and its images given back.
    Drawn drawWith(Saffron& context, CompactFontFace* through, uint32_t glyph, double x, double y,
        const int32_t (&placement)[4], uint32_t colour, bool gpu)
    {
        const int owner = 0;
        render::RColor* line = context.prepareNodeGlyphRun(*node, &owner, render::SRECT { 0, 800, 0, 200 }, 1);
        text::BitmapGlyphRequest q;
        q.face = through;
        const text::BitmapGlyph g { x, y, glyph };
        q.glyphs = &g;
        q.count = 1;
        std::copy(placement, placement + 4, q.placement);
        q.colour = colour;
        q.throughGpu = gpu;
        Drawn d;
        render::GlyphImageRun& run = runOf(line);
        run.releaseImages();
        run.count = 0;
        if (context.drawBitmapGlyphs(*line, q) != 1)
            return d;
        const render::GlyphRecord& r = run.records[0];
        d = { r.xmin, r.ymin, r.image->width, r.image->height, {} };
        const auto* p = static_cast<const uint8_t*>(r.image->pixels);
        d.pixels.assign(p, p + size_t(r.image->width) * r.image->height);
        run.releaseImages();
        run.count = 0;
        return d;
    }
};

TEST_F(KeptPaths, OtherPhasesAndContrastClassesConvertTheKeptPathToTheFontsOwnImages)
{
    Saffron plain(*section, spin, 10, 10);
    plain.setKeepPaths(false);
    const int32_t upright[4] = { k12, 0, 0, -k12 }, larger[4] = { 3 * k12 / 2, 0, 0, -3 * k12 / 2 },
                  quarter[4] = { 0, k12, k12, 0 };
    struct Draw {
        double x, y;
        uint32_t colour;
        bool gpu;
    };
    // The first decodes; the rest are other quarter phases on either axis,
    // the GPU's dark and light contrast classes, a whole pixel away.
    const Draw draws[] = { { 10.0, 20.0, 0xff000000u, false }, { 10.25, 20.0, 0xff000000u, false },
        { 10.5, 20.75, 0xff000000u, false }, { 10.75, 20.25, 0xff000000u, false },
        { 10.0, 20.0, 0xff000000u, true }, { 10.0, 20.0, 0xffffffffu, true }, { 10.25, 20.5, 0xffffffffu, true },
        { 31.0, 47.0, 0xff000000u, false } };
    struct Case {
        const char* name;
        uint16_t font;
        const int32_t (&placement)[4];
        const char* codes;
    } cases[] = { { "upright", 5, upright, "Teoxg" }, { "18 px", 5, larger, "Teoxg" },
        { "a quarter turn", 5, quarter, "Teoxg" }, { "slanted italic", 6, upright, "T" } };
    for (const Case& c : cases)
        for (const char* code = c.codes; *code; ++code) {
            CompactFontFace* compact = face(c.font);
            ASSERT_NE(compact, nullptr);
            const uint32_t glyph = compact->glyphForCode(uint32_t(*code));
            const uint64_t fromPaths = saffron->imagesFromPaths();
            uint64_t decoded = 0;
            for (const Draw& d : draws) {
                const uint64_t before = compact->glyphsDecoded();
                const Drawn kept = drawWith(*saffron, compact, glyph, d.x, d.y, c.placement, d.colour, d.gpu);
                decoded += compact->glyphsDecoded() - before;
                const Drawn fresh = drawWith(plain, compact, glyph, d.x, d.y, c.placement, d.colour, d.gpu);
                ASSERT_GT(fresh.width, 0) << c.name << " " << *code;
                EXPECT_TRUE(kept == fresh) << c.name << " " << *code << " at " << d.x << "," << d.y;
            }
            // One glyph program run for seven images (the last draw's image
            // is the first's, a whole pixel away), six of them from the path.
            EXPECT_EQ(decoded, 1u) << c.name << " " << *code;
            EXPECT_EQ(saffron->imagesFromPaths() - fromPaths, 6u) << c.name << " " << *code;
        }
}

TEST_F(KeptPaths, PathsCountAgainstTheImageBudgetAndAreEvictedWithTheImages)
{
    // A budget of a few small images and paths.
    makeContext(compactFontLines(), text::SaffronBudgets { 0x300000, 6000 });
    CompactFontFace* compact = face(5);
    ASSERT_NE(compact, nullptr);
    const int32_t upright[4] = { k12, 0, 0, -k12 };
    const uint32_t t = compact->glyphForCode('T');
    ASSERT_GT(drawWith(*saffron, compact, t, 10, 20, upright, 0xff000000u, false).width, 0);
    const Saffron::CacheCounts one = saffron->imageCounts();
    EXPECT_EQ(one.entries, 2u) << "the image and its path";
    const uint64_t decoded = compact->glyphsDecoded();
    // Other sizes of other glyphs push both out; the budget holds (a value
    // is taken in when it fits beside the others: its entry's own 68
    // accounted bytes may go past it).
    constexpr size_t kEntryRecord = 4 * Saffron::kImageKeyWords + 24;
    for (int32_t size = 13; size < 40; ++size) {
        const int32_t s[4] = { size << 16, 0, 0, -(size << 16) };
        for (char16_t code : u"eoxg")
            if (code)
                drawWith(*saffron, compact, compact->glyphForCode(code), 10, 20, s, 0xff000000u, false);
        EXPECT_LE(saffron->imageCounts().bytes, 6000u + kEntryRecord) << size;
    }
    // 'T' at another phase: its path went with its image, so it decodes.
    const uint64_t before = compact->glyphsDecoded();
    EXPECT_GT(before, decoded);
    ASSERT_GT(drawWith(*saffron, compact, t, 10.25, 20, upright, 0xff000000u, false).width, 0);
    EXPECT_EQ(compact->glyphsDecoded(), before + 1);
    // And again at a third phase: kept once more.
    ASSERT_GT(drawWith(*saffron, compact, t, 10.5, 20, upright, 0xff000000u, false).width, 0);
    EXPECT_EQ(compact->glyphsDecoded(), before + 1);
}

TEST_F(KeptPaths, AClosedFaceDropsItsPathsAndTwoFacesNeverShareOne)
{
    MovieCharacter* c = character(5);
    ASSERT_NE(c, nullptr);
    const int32_t upright[4] = { k12, 0, 0, -k12 };
    std::unique_ptr<CompactFontFace> first(CompactFontFace::open(c->data, uint32_t(c->dataLength), false, false));
    std::unique_ptr<CompactFontFace> second(CompactFontFace::open(c->data, uint32_t(c->dataLength), false, false));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->serial(), second->serial());
    const uint32_t glyphs[] = { first->glyphForCode('T'), first->glyphForCode('e'), first->glyphForCode('g') };
    for (uint32_t g : glyphs)
        ASSERT_GT(drawWith(*saffron, first.get(), g, 10, 20, upright, 0xff000000u, false).width, 0);
    const uint32_t withFirst = saffron->imageCounts().entries;
    EXPECT_EQ(withFirst, 6u) << "three images and three paths";
    // The second face's images come from the image cache (the same data),
    // but another phase decodes through the second face: no shared path.
    for (uint32_t g : glyphs) {
        const uint64_t decoded = second->glyphsDecoded();
        ASSERT_GT(drawWith(*saffron, second.get(), g, 10.5, 20, upright, 0xff000000u, false).width, 0);
        EXPECT_EQ(second->glyphsDecoded(), decoded + 1);
    }
    EXPECT_EQ(saffron->imageCounts().entries, withFirst + 6);
    // Closing the first face drops its three paths and nothing else.
    first.reset();
    EXPECT_EQ(saffron->imageCounts().entries, withFirst + 3);
    second.reset();
    EXPECT_EQ(saffron->imageCounts().entries, withFirst);
}

} // namespace
} // namespace coreplayer::test
