// DefineFont4 glyphs in the glyph raster context: the compact face made
// from the tag's font data (and refused for other fonts and bad data),
// its outlines against the same glyphs as DefineFont3 shapes (both made
// from DejaVu Sans), the synthetic italic slant, the outline size in the
// distance-field key and the images drawn from the face.

#include "tests/text/classic/FieldTestSupport.h"

#include "base/SpinLock.h"
#include "gc/util/locks/PlatformCriticalSection.h"
#include "player/display/draw/SoftwareNodeDrawer.h"
#include "player/display/runner/CharacterDictionary.h"
#include "render/raster/color/RColor.h"
#include "render/raster/glyphs/GlyphImageRun.h"
#include "text/classic/fonts/CompactFontFace.h"
#include "text/classic/fonts/EmbeddedFont.h"
#include "text/classic/fonts/FontHash.h"
#include "text/classic/fonts/GlyphOutlineBuilder.h"
#include "text/classic/fonts/SSaffronRenderer.h"
#include "text/classic/fonts/Saffron.h"
#include "text/classic/format/GlyphSettings.h"

#include <cmath>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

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

class CompactGlyphs : public FieldTest {
protected:
    void SetUp() override
    {
        saffron = std::make_unique<Saffron>(*section, spin, 10, 10);
        movie = std::make_unique<FieldMovie>(10, compactFontLines()
                + "DefineEditText id=3 bounds=0,8000,0,2000 font=1 height=240 flags=0x100\n"
                  "CSMTextSettings id=3 renderer=1 gridFit=1\nPlaceObject depth=1 id=3\n");
        ASSERT_NE(movie->node, nullptr);
        field = movie->field();
        ASSERT_TRUE(field->device().findEmbeddedFont(field->charFormat, shapes));
        bool corrupt = false;
        shapesHash = text::fontHash(shapes, corrupt);
        table = text::findCSMTableForFont(nullptr, false, "DejaVu Sans", false, false, 0);
        ASSERT_NE(table, nullptr);
        MATRIX m;
        renderer = std::make_unique<SSaffronRenderer>(saffron.get(), field, m);
        const float s = float(renderer->aaFactor()) / 20.0f;
        MATRIX::setScaleFloat(s, s, m);
        renderer->setUp(saffron.get(), field, m);
        node = std::make_unique<NodeEdges>();
        source = renderer->prepareGlyphRun(*node, false);
        ASSERT_NE(source, nullptr);
        run = static_cast<GlyphImageRun*>(source->kindData);
    }

    void TearDown() override
    {
        node.reset();
        renderer.reset();
        saffron.reset();
        movie.reset();
        FieldTest::TearDown();
    }

    MovieCharacter* character(uint16_t id)
    {
        return dynamic_cast<MovieCharacter*>(movie->fixture.movies.front()->dictionary().find(id));
    }
    CompactFontFace* face(uint16_t id)
    {
        MovieCharacter* c = character(id);
        return c ? CompactFontFace::of(*c) : nullptr;
    }

    // Records 'code' of the font at the pen (twips), size in twips, and
    // renders its image as a band worker would.
    GlyphRecord* draw(const text::GlyphFont& font, uint32_t hash, uint16_t code, double x, int32_t size = 960)
    {
        bool corrupt = false;
        if (!renderer->renderGlyph(font, hash, table, source, code, 0xff000000u, size, x, 1200, false, corrupt))
            return nullptr;
        EXPECT_FALSE(corrupt);
        GlyphRecord& r = run->records[run->count - 1];
        std::lock_guard<base::SpinLock> hold(spin);
        saffron->getGlyphImage(*run, r);
        return &r;
    }

    std::unique_ptr<KKgc::PlatformCriticalSection> section = std::make_unique<KKgc::PlatformCriticalSection>();
    base::SpinLock spin;
    std::unique_ptr<Saffron> saffron;
    std::unique_ptr<FieldMovie> movie;
    text::RichEdit* field = nullptr;
    EmbeddedFont shapes;
    uint32_t shapesHash = 0;
    const text::CSMTable* table = nullptr;
    std::unique_ptr<SSaffronRenderer> renderer;
    std::unique_ptr<NodeEdges> node;
    RColor* source = nullptr;
    GlyphImageRun* run = nullptr;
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
        ASSERT_EQ(GlyphOutlineBuilder::fromShape(shapes, code, fromShape), GlyphOutlineBuilder::Result::Made) << code;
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
    GlyphOutlineBuilder::fromShape(shapes, 'T', s);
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
        GlyphRecord* a = draw(shapes, shapesHash, code, 200);
        GlyphRecord* b = draw(font4, compact->hash(), code, 200);
        ASSERT_TRUE(a && b && a->image && b->image) << char(code);
        EXPECT_NEAR(b->xmin, a->xmin, 1) << char(code);
        EXPECT_NEAR(b->ymin, a->ymin, 1) << char(code);
        EXPECT_NEAR(b->image->width, a->image->width, 1) << char(code);
        EXPECT_NEAR(b->image->height, a->image->height, 1) << char(code);
        auto ink = [](const GlyphImage& image) {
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
    GlyphRecord* small = draw(font4, compact->hash(), 'e', 200, 240);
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
    ASSERT_TRUE(renderer->renderGlyph(font4, compact->hash(), table, source, 'x', 0xff000000u, 480, 300, 1200, false,
        corrupt));
    saffron->purge(0xffffffffu);
    GlyphRecord& r = run->records[run->count - 1];
    {
        std::lock_guard<base::SpinLock> hold(spin);
        saffron->getGlyphImage(*run, r);
    }
    EXPECT_NE(r.image, nullptr);
    EXPECT_EQ(saffron->distanceFieldCounts().entries, 0u);
    EXPECT_EQ(saffron->imageCounts().entries, 1u);
    run->releaseImages();
}

} // namespace
} // namespace coreplayer::test
