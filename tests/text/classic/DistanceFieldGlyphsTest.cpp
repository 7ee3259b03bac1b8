// Distance-field glyphs of embedded fonts: the position rules (grid fit by
// rotation and font kind, halves to even, the Han and Hiragana rule), the
// two caches of the glyph raster context with their hits, ages, budgets
// and held images, the images themselves (upright coverage of the glyph),
// the font hash, and the fields' decision to draw through distance fields
// (the 5120 line-height limit, corrupt glyph data).

#include "tests/text/classic/GlyphContextTestSupport.h"

#include "base/SpinLock.h"
#include "gc/util/locks/PlatformCriticalSection.h"
#include "player/core/player/CorePlayer.h"
#include "player/display/list/DisplayList.h"
#include "player/display/nodedraw/SoftwareNodeDrawer.h"
#include "render/raster/color/RColor.h"
#include "render/raster/edges/EdgeBuilder.h"
#include "render/raster/glyphs/GlyphImageRun.h"
#include "tests/render/raster/context/RasterTestSupport.h"
#include "text/classic/engine/EChar.h"
#include "text/classic/engine/SSaffronRenderer.h"
#include "text/classic/fonts/EmbeddedFont.h"
#include "text/classic/fonts/FontHash.h"
#include "text/classic/fonts/GlyphOutlineBuilder.h"
#include "text/classic/fonts/GlyphSettings.h"
#include "text/classic/fonts/Saffron.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace coreplayer::test {
namespace {

using text::EmbeddedFont;
using text::GlyphRasterParams;
using text::RichEdit;
using text::Saffron;
using text::SSaffronRenderer;

constexpr double kPi = 3.14159265358979323846;

TEST(GlyphPositions, GridFitFollowsRotationAndFontKind)
{
    struct Case {
        const char* name;
        double x, y, degrees;
        int32_t gridFit;
        bool font4;
        double wantX, wantY;
    } cases[] = {
        // Not a multiple of 90 degrees: the exact position.
        { "45 degrees", 10.30, 7.37, 45, 1, false, 10.30, 7.37 },
        { "45 degrees, font 4", 10.30, 7.37, 45, 1, true, 10.30, 7.37 },
        // 90.49 degrees is 91 by the 3.141 rule, so it is not rounded.
        { "90.49 degrees", 10.30, 7.37, 90.49, 1, false, 10.30, 7.37 },
        // Font 4 at 90 degrees: whole pixels across, half pixels down.
        { "font 4, 90 degrees", 10.30, 7.37, 90, 1, true, 10.0, 7.5 },
        { "font 4, 90 degrees, no fit", 10.30, 7.37, 90, 0, true, 10.5, 7.5 },
        // Pixel fitting upright: eighths with the half-pixel shift, or without.
        { "font 3, pixel", 10.30, 7.37, 0, 1, false, 10.75, 7.0 },
        { "font 4, pixel", 10.30, 7.37, 0, 1, true, 10.25, 7.0 },
        { "font 3, sub-pixel", 10.30, 7.37, 0, 2, false, 10.5, 7.0 },
        { "font 3, none", 10.30, 7.37, 0, 0, false, 10.5, 7.5 },
        { "180 degrees", 10.30, 7.37, 180, 1, false, 10.75, 7.0 },
        // Halves go to even: 8 x 0.0625 + 4 = 4.5 gives 4; 2.5 gives 2.
        { "half to even across", 0.0625, 2.5, 0, 1, false, 0.5, 2.0 },
        { "half to even down", 0.25, 3.5, 0, 2, false, 0.0, 4.0 },
    };
    for (const Case& c : cases) {
        double x = c.x, y = c.y;
        text::fitGlyphPosition(x, y, c.degrees / 180 * kPi, c.gridFit, c.font4);
        EXPECT_DOUBLE_EQ(x, c.wantX) << c.name;
        EXPECT_DOUBLE_EQ(y, c.wantY) << c.name;
    }
}

TEST(GlyphPositions, GridFitRulesOfTheParameters)
{
    struct Case {
        const char* name;
        double degrees;
        int32_t gridFit;
        uint16_t code;
        int32_t version;
        int32_t want;
    } cases[] = {
        { "rotated: none", 45, 1, 'A', 10, 0 },
        { "rotated sub-pixel: none", 90, 2, 'A', 10, 0 },
        { "Latin keeps pixel", 0, 1, 'A', 10, 1 },
        { "Han hinted from 10", 0, 1, 0x4E2D, 10, 3 },
        { "Hiragana hinted from 10", 0, 1, 0x3042, 12, 3 },
        { "Han below 10", 0, 1, 0x4E2D, 9, 1 },
        { "Han sub-pixel stays", 0, 2, 0x4E2D, 10, 2 },
        { "Katakana stays", 0, 1, 0x30A2, 10, 1 },
    };
    for (const Case& c : cases) {
        const GlyphRasterParams p = GlyphRasterParams::set(0, 0, 12, 1, 1, c.degrees / 180 * kPi, 0, c.gridFit, 0.5f,
            -0.5f, c.code, c.version);
        EXPECT_EQ(p.gridFit, c.want) << c.name;
    }
}

TEST(GlyphPositions, NaNThicknessAndSharpnessCountAsZero)
{
    text::CSMRow lower { 10, 0, 0.6f, -0.4f, 1, 0, 0 };
    text::GlyphSettings plain;
    text::GlyphSettings nan;
    nan.setThickness(std::nan(""));
    nan.setSharpness(std::nan(""));
    EXPECT_TRUE(std::isnan(nan.thickness));
    const text::CSMRow a = text::CSMRow::interpolate(plain, 12, &lower, nullptr);
    const text::CSMRow b = text::CSMRow::interpolate(nan, 12, &lower, nullptr);
    EXPECT_FLOAT_EQ(b.adjustedInside, a.adjustedInside);
    EXPECT_FLOAT_EQ(b.adjustedOutside, a.adjustedOutside);
    EXPECT_FLOAT_EQ(b.adjustedInside, 0.6f);
}

// The field and glyph context of the support header.
class GlyphCaches : public GlyphContextTest {
protected:
    void SetUp() override { make({}); }
    // 'fontLine' replaces the DejaVu-made font (its id must be 1).
    void make(text::SaffronBudgets budgets, const std::string& fontLine = {})
    {
        makeContext(fontLine, budgets, fontLine.empty());
    }

    // Records glyph 'code' at the pen (twips) and renders its image.
    render::GlyphRecord& draw(uint16_t code, double x, double y = 400, int32_t size = 240)
    {
        if (!record(font, hash, code, x, y, size))
            ADD_FAILURE() << "nothing recorded for " << code;
        return run->records[run->count - 1];
    }
    void releaseAll()
    {
        run->releaseImages();
    }
};

TEST_F(GlyphCaches, GlyphsAWholePixelApartShareOneImage)
{
    saffron->setNow(100);
    render::GlyphRecord& a = draw('e', 100);
    render::GlyphRecord& b = draw('e', 120);   // one pixel on
    render::GlyphRecord& c = draw('e', 102.5); // an eighth of a pixel on: another phase
    ASSERT_NE(a.image, nullptr);
    EXPECT_EQ(b.image, a.image);
    EXPECT_EQ(b.xmin, a.xmin + 1);
    EXPECT_EQ(b.ymin, a.ymin);
    EXPECT_NE(c.image, a.image);
    EXPECT_EQ(saffron->imagesRendered(), 2u);
    EXPECT_EQ(saffron->imageCounts().hits, 1u);
    EXPECT_EQ(saffron->imageCounts().entries, 2u);
    // Three glyphs, one distance field: the first made it, the rest hit.
    EXPECT_EQ(saffron->distanceFieldCounts().entries, 1u);
    EXPECT_GE(saffron->distanceFieldCounts().hits, 2u);
    // The cache's reference and two records'.
    EXPECT_EQ(Saffron::referencesOf(a.image), 3);
    releaseAll();
}

TEST_F(GlyphCaches, AnImageUnusedFor30SecondsIsRenderedAgain)
{
    saffron->frameTime(1000);
    draw('a', 100);
    releaseAll();
    // Used at 1000: still there at 30999 (and used again then).
    saffron->frameTime(30999);
    draw('a', 100);
    releaseAll();
    EXPECT_EQ(saffron->imagesRendered(), 1u);
    EXPECT_EQ(saffron->imageCounts().hits, 1u);
    // Unused from 30999 to 60999: gone, made again.
    saffron->frameTime(60998);
    EXPECT_EQ(saffron->imageCounts().entries, 1u);
    saffron->frameTime(60999);
    EXPECT_EQ(saffron->imageCounts().entries, 0u);
    EXPECT_EQ(saffron->distanceFieldCounts().entries, 0u);
    draw('a', 100);
    EXPECT_EQ(saffron->imagesRendered(), 2u);
    releaseAll();
}

TEST_F(GlyphCaches, AHeldImageOutlivesItsAge)
{
    saffron->frameTime(1000);
    render::GlyphRecord& r = draw('a', 100);
    render::GlyphImage* held = r.image;
    saffron->frameTime(40000);
    EXPECT_EQ(saffron->imageCounts().entries, 1u);
    EXPECT_EQ(Saffron::referencesOf(held), 2);
    releaseAll();
    saffron->frameTime(40001);
    EXPECT_EQ(saffron->imageCounts().entries, 0u);
}

// A holder beyond the run (the GPU's quad atlas) keeps the image in the
// cache past its age until it hands its reference back.
TEST_F(GlyphCaches, AnImageRetainedBeyondItsRunStaysUntilReleased)
{
    saffron->frameTime(1000);
    render::GlyphImage* held = draw('a', 100).image;
    ASSERT_NE(held, nullptr);
    saffron->retainImage(held);
    EXPECT_EQ(Saffron::referencesOf(held), 3) << "the cache's, the record's and the holder's";
    releaseAll();
    EXPECT_EQ(Saffron::referencesOf(held), 2);
    saffron->frameTime(40001);
    EXPECT_EQ(saffron->imageCounts().entries, 1u);
    saffron->releaseImage(held);
    saffron->frameTime(40002);
    EXPECT_EQ(saffron->imageCounts().entries, 0u);
}

TEST_F(GlyphCaches, OverBudgetTheOldestGoFirstAndHeldImagesStay)
{
    // The bytes each of three glyphs' entries take.
    size_t bytes[3];
    const uint16_t codes[3] = { 'W', 'i', 'l' };
    for (int i = 0; i < 3; ++i) {
        const size_t before = saffron->imageCounts().bytes;
        draw(codes[i], 100);
        bytes[i] = saffron->imageCounts().bytes - before;
        ASSERT_GT(bytes[i], 0u);
    }
    releaseAll();
    // The third insert passes the budget; without the first (the largest)
    // the rest fits.
    const size_t budget = bytes[0] + bytes[1] + bytes[2] / 2;
    make({ 0x300000, budget });
    saffron->setNow(1);
    draw('W', 100);
    saffron->setNow(2);
    draw('i', 100);
    releaseAll();
    saffron->setNow(3);
    draw('l', 100);
    releaseAll();
    EXPECT_EQ(saffron->imageCounts().entries, 2u);
    EXPECT_EQ(saffron->imagesRendered(), 3u);
    draw('i', 100);
    draw('l', 100);
    EXPECT_EQ(saffron->imagesRendered(), 3u) << "i and l stayed";
    releaseAll();
    draw('W', 100);
    EXPECT_EQ(saffron->imagesRendered(), 4u) << "W, the oldest, went";
    releaseAll();

    // The oldest held by a run: nothing goes past it, the cache stays over.
    make({ 0x300000, budget });
    saffron->setNow(1);
    render::GlyphImage* first = draw('W', 100).image;
    saffron->setNow(2);
    draw('i', 100);
    saffron->setNow(3);
    draw('l', 100);
    EXPECT_EQ(saffron->imageCounts().entries, 3u);
    EXPECT_EQ(Saffron::referencesOf(first), 2);
    releaseAll();
}

TEST_F(GlyphCaches, AnEntryLargerThanTheBudgetIsRefused)
{
    make({ 0x300000, 200 });
    render::GlyphRecord& a = draw('W', 100);
    ASSERT_NE(a.image, nullptr);
    EXPECT_EQ(saffron->imageCounts().entries, 0u);
    EXPECT_EQ(Saffron::referencesOf(a.image), 1) << "the record's alone";
    render::GlyphRecord& b = draw('W', 100);
    EXPECT_NE(b.image, a.image);
    EXPECT_EQ(saffron->imagesRendered(), 2u);
    releaseAll();
    // Distance fields are refused the same way, and still measure.
    make({ 16, 10480000 });
    render::GlyphRecord& c = draw('W', 100);
    EXPECT_NE(c.image, nullptr);
    EXPECT_EQ(saffron->distanceFieldCounts().entries, 0u);
    releaseAll();
}

TEST_F(GlyphCaches, ImagesAreUprightCoverageOfTheGlyph)
{
    // 'T' at 48 px: its bar is the image's top rows (array rows are
    // bottom-up), its stem a narrow column down the middle.
    bool corrupt = false;
    ASSERT_TRUE(renderer->renderGlyph(font, hash, table, sourceColor, 'T', 0xff000000u, 960, 100, 1200, false, corrupt));
    render::GlyphRecord& r = run->records[run->count - 1];
    {
        std::lock_guard<base::SpinLock> hold(spin);
        saffron->getGlyphImage(*run, r);
    }
    ASSERT_NE(r.image, nullptr);
    const render::GlyphImage& image = *r.image;
    ASSERT_GT(image.height, 20);
    auto ink = [&](int32_t rowFromTop) {
        int32_t sum = 0;
        const uint8_t* row = image.greyRow(image.height - 1 - rowFromTop);
        for (int32_t x = 0; x < image.width; ++x)
            sum += row[x];
        return sum;
    };
    // The bar's rows carry several times the stem's ink.
    int32_t bar = 0;
    for (int32_t y = 0; y < image.height / 3; ++y)
        bar = std::max(bar, ink(y));
    const int32_t stem = ink(image.height * 3 / 4);
    EXPECT_GT(bar, 3 * stem);
    EXPECT_GT(stem, 0);
    // Solid inside, clear at the corners of the box.
    const uint8_t* low = image.greyRow(0);
    EXPECT_EQ(low[0], 0);
    EXPECT_EQ(low[image.width - 1], 0);
    int32_t solid = 0;
    for (int32_t i = 0; i < image.width * image.height; ++i)
        solid += static_cast<const uint8_t*>(image.pixels)[i] == 255;
    EXPECT_GT(solid, 0);
    // The record's box is the image's.
    EXPECT_EQ(r.xmax - r.xmin, image.width);
    EXPECT_EQ(r.ymax - r.ymin, image.height);
    // The stem's foot sits on the baseline (the pen's y, 60 px).
    int32_t lowest = -1;
    for (int32_t y = 0; y < image.height; ++y)
        if (ink(y) > 0)
            lowest = y;
    EXPECT_NEAR(r.ymin + lowest, 59, 1);
    releaseAll();
}

// Pixel fitting from version 10 hints Han glyphs' outlines; other scripts
// keep whole-pixel alignment. Both glyphs of this font are three vertical
// stems 1.3 px wide at 24 px, at different fractions of a pixel: hinted,
// each stem is snapped the same way and so looks the same across a row;
// aligned only, their partial pixels differ.
TEST_F(GlyphCaches, PixelFittedHanGlyphsSnapEveryStemToThePixelGrid)
{
    std::string stems;
    for (int x : {2000, 5000, 8300})
        stems += std::string(stems.empty() ? "" : " ") + "M " + std::to_string(x) + ",-14000" + (stems.empty() ? " F0 1" : "")
                 + " l 1109,0 l 0,14000 l -1109,0 l 0,-14000";
    make({}, "DefineFont version=3 id=1 name=\"Stems\" glyphs=12354:\"" + stems + "\",12450:\"" + stems + "\",20013:\""
                 + stems + "\" layout=18000,4000,0 advances=11000,11000,11000\n");
    // Each stem's pixels across the middle row (a run at 128 or more, with
    // the pixel on either side), one list per stem.
    auto stemsOf = [&](uint16_t code) {
        const render::GlyphRecord& r = draw(code, 2007, 1200, 480);
        std::vector<std::vector<uint8_t>> profiles;
        EXPECT_NE(r.image, nullptr);
        if (!r.image)
            return profiles;
        const int32_t w = r.image->width;
        const uint8_t* row = r.image->greyRow(r.image->height / 2);
        auto at = [&](int32_t x) { return x >= 0 && x < w ? row[x] : uint8_t(0); };
        for (int32_t x = 0; x < w; ++x) {
            if (at(x) < 128 || at(x - 1) >= 128)
                continue;
            int32_t end = x;
            while (at(end) >= 128)
                ++end;
            std::vector<uint8_t> profile;
            for (int32_t k = x - 1; k <= end; ++k)
                profile.push_back(at(k));
            profiles.push_back(profile);
        }
        return profiles;
    };
    const auto han = stemsOf(0x4E2D), hiragana = stemsOf(0x3042), katakana = stemsOf(0x30A2);
    ASSERT_EQ(han.size(), 3u);
    EXPECT_EQ(han[1], han[0]);
    EXPECT_EQ(han[2], han[0]);
    EXPECT_EQ(hiragana, han);
    ASSERT_EQ(katakana.size(), 3u);
    EXPECT_FALSE(katakana[0] == katakana[1] && katakana[1] == katakana[2]);
    releaseAll();
}

TEST_F(GlyphCaches, PixelFittingMeasuresHintedAdvances)
{
    bool corrupt = false;
    ASSERT_TRUE(renderer->renderGlyph(font, hash, table, nullptr, 'm', 0, 240, 100, 0, true, corrupt));
    EXPECT_GT(renderer->plainWidth, 0);
    EXPECT_GT(renderer->hintedWidth, 0);
    // Measuring records nothing.
    EXPECT_EQ(run->count, 0);
    EXPECT_EQ(saffron->imagesRendered(), 0u);
}

// Two DefineFont3 fonts of one glyph: the same shape under other names
// hashes the same, another shape does not; a code table before the shapes
// is corrupt.
TEST(FontHashes, FollowTheGlyphShapesOnly)
{
    EXPECT_EQ(text::superFastHash(nullptr, 0), 0u);
    const uint8_t bytes[] = { 1, 2, 3, 4, 5, 6, 7 };
    uint32_t seen[7];
    for (size_t n = 1; n <= 7; ++n) {
        seen[n - 1] = text::superFastHash(bytes, n);
        for (size_t k = 1; k < n; ++k)
            EXPECT_NE(seen[n - 1], seen[k - 1]) << n << " " << k;
    }
    uint8_t flipped[7];
    std::copy(bytes, bytes + 7, flipped);
    flipped[6] ^= 0x80;
    EXPECT_NE(text::superFastHash(flipped, 7), seen[6]);

    auto hexOf = [](const std::string& bytes) {
        static const char* d = "0123456789abcdef";
        std::string out;
        for (char c : bytes) {
            out += d[uint8_t(c) >> 4];
            out += d[uint8_t(c) & 15];
        }
        return out;
    };
    auto hashOf = [&](const std::string& name, char shapeByte, bool& corrupt) {
        // Offsets 4 and 6, a two-byte shape, the code, the layout.
        const std::string tag = "Tag code=75 bytes=0500" "80" "01" + hexOf(std::string(1, char(name.size()))) + hexOf(name)
            + "0100" "04000600" + hexOf(std::string(1, shapeByte)) + "00" "41" "8403" "1000" "0000" "f401\n";
        FieldMovie movie(10, tag + "DefineEditText id=3 bounds=0,4000,0,1000 font=5 height=240 flags=0x100\n"
                                   "PlaceObject depth=1 id=3\n", false);
        EmbeddedFont font;
        RichEdit* f = movie.field();
        EXPECT_TRUE(f && f->device().findEmbeddedFont(f->charFormat, font)) << name;
        return text::fontHash(font, corrupt);
    };
    bool corrupt = false;
    const uint32_t bad = hashOf("Bad", 0x10, corrupt);
    EXPECT_FALSE(corrupt);
    EXPECT_NE(bad, 0u);
    EXPECT_EQ(hashOf("Good", 0x10, corrupt), bad);
    EXPECT_NE(hashOf("Bad", 0x11, corrupt), bad);
}

// Whether a field draws through distance fields.
using DistanceFieldFields = FieldTest;

TEST_F(DistanceFieldFields, TheDecisionFollowsSettingsVersionAndScaledLineHeight)
{
    struct Case {
        const char* name;
        int32_t version;
        int32_t renderer;
        int32_t height;      // twips
        double scale;
        uint32_t flags;
        bool want;
    } cases[] = {
        { "advanced", 10, 1, 240, 1, 0x100, true },
        { "normal", 10, 0, 240, 1, 0x100, false },
        { "version 7", 7, 1, 240, 1, 0x100, false },
        { "device font", 10, 1, 240, 1, 0, false },
        // This fixture's layout matrix and anti-alias factor make the
        // factor 10: a 240-twip line of 278 twips scales to 2780.
        { "scaled to 5004", 10, 1, 240, 1.8, 0x100, true },
        { "scaled to 5282", 10, 1, 240, 1.9, 0x100, false },
        { "lines of 556 twips", 10, 1, 480, 1, 0x100, false },
    };
    for (const Case& c : cases) {
        char matrix[64];
        std::snprintf(matrix, sizeof matrix, "%g,0,0,%g,0,0", c.scale, c.scale);
        FieldMovie movie(c.version, "DefineEditText id=3 bounds=0,8000,0,8000 font=1 height=" + std::to_string(c.height)
                + " flags=" + std::to_string(c.flags) + " text=\"Hello\"\nCSMTextSettings id=3 renderer="
                + std::to_string(c.renderer) + " gridFit=1\nPlaceObject version=2 depth=1 id=3 matrix=" + matrix + "\n");
        ASSERT_NE(movie.node, nullptr) << c.name;
        RichEdit* f = movie.field();
        f->updateDeviceMatrix();
        f->updateDistanceFieldUse();
        EXPECT_EQ(f->useDistanceField, c.want) << c.name << " line height " << f->cachedMaxLineHeight;
        EXPECT_EQ(f->glyphRenderer() != nullptr, c.want) << c.name;
    }
}

// A field drawn through distance fields records one glyph image per
// visible glyph in a glyph-image source of the node; glyph data with an
// offset outside the font aborts the content and records nothing.
TEST_F(DistanceFieldFields, DrawingRecordsGlyphsAndCorruptOffsetsRecordNothing)
{
    {
        FieldMovie movie(10, "DefineEditText id=3 bounds=0,8000,0,2000 font=1 height=240 flags=0x100\n"
                             "CSMTextSettings id=3 renderer=1 gridFit=1\nPlaceObject depth=1 id=3\n");
        ASSERT_NE(movie.node, nullptr);
        RichEdit* f = movie.field();
        ASSERT_TRUE(f->insertText(u"Hi there", 8, false, true));
        const int32_t aa = DisplayList::antialiasFactorOf(movie.node->getDisplayList());
        coreplayer::testing::Target target(420, 60, render::kStoreArgb, aa);
        std::memset(target.store.getPixels(), 0xff, size_t(target.store.getRowBytes()) * 60);
        NodeEdges node;
        node.context = &target.context;
        render::EdgeDisplayState display;
        display.antialias = aa;
        text::GlyphCanvas canvas;
        canvas.node = &node;
        canvas.field = &node;
        canvas.host = &target.host;
        canvas.display = &display;
        render::MATRIX::setScaleFloat(float(aa) / 20.0f, float(aa) / 20.0f, canvas.layoutToDevice);
        f->draw(&canvas, nullptr, nullptr);
        ASSERT_TRUE(f->useDistanceField);
        render::RColor* glyphs = nullptr;
        for (render::RColor* c = node.colors; c; c = c->next)
            if (c->kind == render::ColorKind::GreyGlyphs)
                glyphs = c;
        ASSERT_NE(glyphs, nullptr);
        // Seven glyphs with ink; the space has no outline and no record.
        EXPECT_EQ(static_cast<render::GlyphImageRun*>(glyphs->kindData)->count, 7);
        ASSERT_NE(node.edges, nullptr) << "the source's rectangle";
        // Painted over white: the images in the text colour (black) on the
        // field's first line, white below it.
        target.context.addShape(node.edges, node.colors, 0, nullptr);
        target.context.flush();
        auto greenAt = [&](int32_t x, int32_t y) { return target.store.getPixels()[int64_t(y) * target.store.getRowBytes() + x * 4 + 1]; };
        int32_t inked = 0, below = 0;
        for (int32_t y = 0; y < 60; ++y)
            for (int32_t x = 0; x < 420; ++x)
                (y < 18 ? inked : below) += greenAt(x, y) < 128;
        EXPECT_GT(inked, 60);
        EXPECT_EQ(below, 0);
        EXPECT_FALSE(movie.player()->contentAborted());
    }
    {
        // Two glyphs: 'A' an empty shape among the hashed shapes, 'B' a
        // shape after the layout table whose first record runs past the
        // data (the loader checks only that offsets lie in the tag).
        FieldMovie movie(10, "Tag code=75 bytes=0500800103426164" "0200" "060014000800" "1000" "4142" "8403" "1000" "0000"
                             "f401" "f401" "10ff\n"
            "DefineEditText id=3 bounds=0,4000,0,1000 font=5 height=240 flags=0x100\n"
            "CSMTextSettings id=3 renderer=1 gridFit=1\nPlaceObject depth=1 id=3\n", false);
        ASSERT_NE(movie.node, nullptr);
        RichEdit* f = movie.field();
        NodeEdges node;
        text::GlyphCanvas canvas;
        canvas.node = &node;
        canvas.field = &node;
        render::MATRIX::setScaleFloat(0.2f, 0.2f, canvas.layoutToDevice);
        ASSERT_FALSE(movie.player()->contentAborted());
        ASSERT_TRUE(f->insertText(u"AB", 2, false, true));
        f->draw(&canvas, nullptr, nullptr);
        EXPECT_TRUE(movie.player()->contentAborted());
        for (render::RColor* c = node.colors; c; c = c->next) {
            if (c->kind == render::ColorKind::GreyGlyphs) {
                EXPECT_EQ(static_cast<render::GlyphImageRun*>(c->kindData)->count, 0);
            }
        }
    }
}

// The movie's rendering settings as the script side hands them to fields.
class MovieSettingsSide final : public text::FieldScriptSide {
public:
    explicit MovieSettingsSide(const text::RenderingSettings* settings) : m_settings(settings) { }
    bool hasDisplayObject(const RichEdit&) const override { return false; }
    bool dispatchTextInput(RichEdit&, const std::string&) override { return false; }
    const text::RenderingSettings* renderingSettings(const RichEdit&) const override { return m_settings; }

private:
    const text::RenderingSettings* m_settings;
};

// A drawn field's glyphs take their rows from the table its movie's code
// installed for the font; with the movie's anti-aliasing override only
// the shared tables count, and the override decides the field's type.
TEST_F(DistanceFieldFields, TheMovieTablesAndOverrideChooseTheRows)
{
    text::RenderingSettings movieSettings;
    movieSettings.setTable("DejaVu Sans", text::CSMTable::Style::Regular, 0, { { 12, 0, 0.1f, -0.1f, 1, 0, 0 } });
    // The inside cutoff recorded for the first glyph of "ee" drawn with the
    // settings, or NaN when no glyph was recorded.
    auto insideCutoffDrawn = [&](const text::RenderingSettings* settings, int renderer) {
        FieldMovie movie(10, "DefineEditText id=3 bounds=0,8000,0,2000 font=1 height=240 flags=0x100\n"
                             "CSMTextSettings id=3 renderer=" + std::to_string(renderer)
                + " gridFit=1\nPlaceObject depth=1 id=3\n");
        MovieSettingsSide side(settings);
        movie.services.scriptSide = &side;
        RichEdit* f = movie.field();
        EXPECT_TRUE(f->insertText(u"ee", 2, false, true));
        NodeEdges node;
        text::GlyphCanvas canvas;
        canvas.node = &node;
        canvas.field = &node;
        render::MATRIX::setScaleFloat(0.05f, 0.05f, canvas.layoutToDevice);
        f->draw(&canvas, nullptr, nullptr);
        for (render::RColor* c = node.colors; c; c = c->next) {
            auto* run = static_cast<render::GlyphImageRun*>(c->kindData);
            if (c->kind == render::ColorKind::GreyGlyphs && run->count > 0) {
                float words[7];
                std::memcpy(words, run->settings[run->records[0].settingsIndex].words, sizeof words);
                return words[2];
            }
        }
        return std::nanf("");
    };
    const float builtIn = insideCutoffDrawn(nullptr, 1);
    ASSERT_FALSE(std::isnan(builtIn));
    EXPECT_NE(builtIn, 0.1f);
    EXPECT_FLOAT_EQ(insideCutoffDrawn(&movieSettings, 1), 0.1f) << "the movie's table";
    movieSettings.setAntiAliasOverride("on");
    // Under the override only the shared table of that name counts, and
    // the shared list has no "DejaVu Sans": the default row.
    EXPECT_FLOAT_EQ(insideCutoffDrawn(&movieSettings, 1), 0.5f) << "the override passes the movie's rows by";
    // "on" turns a normal field advanced; "off" a field asking for it normal.
    EXPECT_FALSE(std::isnan(insideCutoffDrawn(&movieSettings, 0)));
    movieSettings.setAntiAliasOverride("off");
    EXPECT_TRUE(std::isnan(insideCutoffDrawn(&movieSettings, 1)));
}

} // namespace
} // namespace coreplayer::test
