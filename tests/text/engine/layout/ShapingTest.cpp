// The shaping driver, glyph metrics, baselines and the case transform over
// Debian fonts (and small fonts rebuilt from their tables where a case needs
// a face without some table or character). FreeType reads the kern table for
// the kern fallback's oracle.
#include "text/engine/systemfonts/FontManager.h"
#include "text/engine/systemfonts/SystemFontTableSource.h"
#include "tests/text/engine/fonts/FontTestSupport.h"
#include "tests/text/engine/layout/LayoutTestSupport.h"
#include "text/engine/fonts/unicode/LocaleTable.h"
#include "text/engine/layout/fallback/FallbackFonts.h"
#include "text/engine/layout/justify/LineJustifier.h"
#include "text/engine/layout/shape/Shaping.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using fontengine::FontFace;
using fontengine::FontTableSource;
using fontengine::LocaleTable;
using namespace textlayout;
using textlayout::testing::bufferOf;
using textlayout::testing::consistent;
using textlayout::testing::CountingHost;

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kLiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const char* const kLiberationMono = "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf";
const char* const kNotoCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

// A face over font bytes in memory (face 0 of a collection: Noto Sans CJK JP).
struct MemoryFace {
    explicit MemoryFace(std::vector<uint8_t> data) : bytes(std::move(data))
    {
        uint32_t error = 0;
        source = FontTableSource::createFromMemory(fontengine::systemHeapContext(), &error, bytes.data(),
                                                   uint32_t(bytes.size()), 0, nullptr);
        face = source ? FontFace::open(fontengine::systemHeapContext(), &error, source, 0) : nullptr;
    }
    explicit MemoryFace(const char* path) : MemoryFace(fontengine::testing::readFile(path)) {}
    ~MemoryFace()
    {
        FontFace::close(face);
        if (source)
            source->destroy(source);
    }
    std::vector<uint8_t> bytes;
    FontTableSource* source = nullptr;
    FontFace* face = nullptr;
};

uint32_t be32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// The tables of a single-font file, by tag.
std::map<std::string, std::vector<uint8_t>> tablesOf(const std::vector<uint8_t>& file)
{
    std::map<std::string, std::vector<uint8_t>> out;
    const uint32_t n = uint32_t(file[4] << 8 | file[5]);
    for (uint32_t i = 0; i < n; ++i) {
        const size_t record = 12 + 16 * i;
        const std::string tag(file.begin() + long(record), file.begin() + long(record) + 4);
        const uint32_t offset = be32(file, record + 8), length = be32(file, record + 12);
        out[tag] = {file.begin() + offset, file.begin() + offset + length};
    }
    return out;
}

// DejaVu Sans rebuilt without some tables, and with a cmap of only these
// characters (their DejaVu glyphs) when given.
std::vector<uint8_t> rebuiltDejaVu(const std::vector<std::string>& drop, const std::vector<uint32_t>& characters)
{
    MemoryFace original(kDejaVu);
    auto tables = tablesOf(original.bytes);
    for (const std::string& tag : drop)
        tables.erase(tag);
    if (!characters.empty()) {
        fontengine::testing::Bytes cmap;
        cmap.u16(0).u16(1).u16(3).u16(10).u32(12);
        cmap.u16(12).u16(0).u32(16 + 12 * uint32_t(characters.size())).u32(0).u32(uint32_t(characters.size()));
        uint32_t error = 0;
        for (uint32_t c : characters)
            cmap.u32(c).u32(c).u32(original.face->glyphForChar(&error, c));
        tables["cmap"] = cmap.data;
    }
    std::vector<std::pair<std::string, std::vector<uint8_t>>> list(tables.begin(), tables.end());
    return fontengine::testing::makeSfnt(list);
}

constexpr Fixed11 px(int32_t pixels) { return pixels << 11; }

// Text prepared as the client does before shaping: face, size, locale,
// itemized, break classes from the space justifier.
GlyphBuffer* prepared(LayoutHost* host, const std::u32string& text, FontFace* face, Fixed11 size,
                      int32_t paragraphLevel = 0, const std::string& locale = "")
{
    GlyphBuffer* b = bufferOf(host, text, paragraphLevel);
    for (int32_t i = 0; i < b->count(); ++i) {
        b->setFace(i, face);
        b->setSize(i, size);
        b->setLocale(i, LocaleTable::fromString(locale.data(), locale.size()));
    }
    b->itemize(0, b->count());
    uint32_t error = 0;
    LineJustifier* justifier = LineJustifier::createSpace(host, &error, locale.data(), locale.size());
    b->assignBreakClasses(0, b->count(), justifier);
    LineJustifier::destroy(justifier);
    return b;
}

TEST(Shaping, SubstituteSpacesTakeTheSpaceGlyph)
{
    MemoryFace mono(kLiberationMono), sans(kLiberationSans), cjk(kNotoCjk);
    struct Case {
        FontFace* face;
        char32_t c;
        double pixels;  // the advance at 12 px; < 0: the face has the character
    };
    const Case cases[] = {
        {mono.face, 0x2003, 12.0},      // EM SPACE: the size
        {mono.face, 0x2002, 6.0},       // EN SPACE: half
        {sans.face, 0x205F, 12.0 / 5},  // MEDIUM MATHEMATICAL SPACE: a fifth
        {cjk.face, 0x2009, 12.0 / 8},   // THIN SPACE: an eighth
        {mono.face, 0x2000, 6.0},       // EN QUAD: half, the first of the block
        {sans.face, 0x3000, 12.0},      // IDEOGRAPHIC SPACE: the size
        {sans.face, 0x2003, -1},
        {sans.face, 0x0020, -1},
    };
    for (const Case& c : cases) {
        CountingHost host;
        GlyphBuffer* b = prepared(&host.host, std::u32string(U"a") + c.c + U"b", c.face, px(12));
        EXPECT_EQ(b->shape(0, b->count(), nullptr, 0), 3);
        ASSERT_EQ(b->count(), 3);
        uint32_t error = 0;
        if (c.pixels < 0) {
            EXPECT_EQ(b->kind(1), GlyphKind::Glyph);
            EXPECT_EQ(b->code(1), c.face->glyphForChar(&error, uint32_t(c.c)));
        } else {
            const Fixed11 want = Fixed11(std::lround(c.pixels * 2048));
            EXPECT_EQ(b->kind(1), GlyphKind::SubstituteSpace) << std::hex << uint32_t(c.c);
            EXPECT_EQ(b->code(1), c.face->glyphForChar(&error, 0x20));
            EXPECT_NEAR(b->advance(1), want, 1) << std::hex << uint32_t(c.c);  // one Fixed11 rounding
            EXPECT_EQ(b->entry(1).trailingExtent, b->advance(1));
            EXPECT_EQ(b->format(1).xPlacement, 0);
        }
        EXPECT_EQ(b->kind(2), GlyphKind::Glyph);
        EXPECT_TRUE(consistent(*b));
        GlyphBuffer::destroy(b);
    }
}

TEST(Shaping, ClustersTheFaceLacksAreComposedOrBecomeGlyphZero)
{
    MemoryFace precomposed(rebuiltDejaVu({"GSUB", "GPOS", "kern"}, {0x20, 'b', 'e', 0xE9}));
    ASSERT_TRUE(precomposed.face);
    uint32_t error = 0;
    const uint32_t e = precomposed.face->glyphForChar(&error, 'e');
    const uint32_t eAcute = precomposed.face->glyphForChar(&error, 0xE9);
    const uint32_t b = precomposed.face->glyphForChar(&error, 'b');
    struct Case {
        std::u32string text;
        std::vector<uint32_t> glyphs;
    };
    const Case cases[] = {
        {U"e\u0301b", {eAcute, b}},   // composed to the precomposed glyph
        {U"e\u0302b", {e, 0, b}},     // no composition the face has: each its own glyph, 0 for the mark
        {U"\u4E2Db", {0, b}},         // no face has it: glyph 0 of its own face
        {U"be", {b, e}},
    };
    for (const Case& c : cases) {
        CountingHost host;
        GlyphBuffer* g = prepared(&host.host, c.text, precomposed.face, px(20));
        const int32_t end = g->shape(0, g->count(), nullptr, 0);
        EXPECT_EQ(end, g->count());
        ASSERT_EQ(g->count(), int32_t(c.glyphs.size()));
        for (int32_t i = 0; i < g->count(); ++i) {
            EXPECT_EQ(g->code(i), c.glyphs[size_t(i)]) << i;
            EXPECT_EQ(g->kind(i), GlyphKind::Glyph);
            EXPECT_EQ(g->face(i), precomposed.face);
            EXPECT_EQ(g->flag(i, GlyphFlag::MappedThroughFallback), 0u);
        }
        EXPECT_EQ(g->error(), 0u);
        EXPECT_TRUE(consistent(*g));
        GlyphBuffer::destroy(g);
    }
}

// With no font the registry can open, the built-in fallback font still shapes.
TEST(Shaping, BuiltInFallbackFontShapesWithoutSystemFonts)
{
    CountingHost host;
    uint32_t error = 0;
    FontTableSource* source = FontTableSource::createFallback(&host.host, &error);
    FontFace* fallback = FontFace::open(&host.host, &error, source, 0);
    ASSERT_TRUE(fallback);
    FallbackClient client;
    static int asked = 0;
    asked = 0;
    client.open = [](void*, uint32_t* error, const char16_t*, uint32_t, const void*) -> FontFace* {
        ++asked;
        *error = layoutErrorCode(1, LayoutModule::Fallback, LayoutErrorKind::FontNotFound);
        return nullptr;
    };
    FallbackFontRegistry* registry = FallbackFontRegistry::create(&host.host, &error, client);
    registry->registerDefaults(&error);
    GlyphBuffer* b = prepared(&host.host, U"Ab\u4E2D", fallback, px(10), 0, "ja");
    EXPECT_EQ(b->shape(0, b->count(), registry, 0), 3);
    EXPECT_EQ(b->error(), 0u);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(b->kind(i), GlyphKind::Glyph);
        EXPECT_EQ(b->code(i), 0u);
        EXPECT_EQ(b->face(i), fallback);
    }
    EXPECT_GT(asked, 6);  // every family of the three clusters' lists was asked for
    GlyphBuffer::destroy(b);
    FallbackFontRegistry::destroy(registry);
    FontFace::close(fallback);
    source->destroy(source);
}

TEST(Shaping, ControlCharacters)
{
    MemoryFace face(kDejaVu);
    uint32_t error = 0;
    const uint32_t space = face.face->glyphForChar(&error, ' ');
    const uint32_t a = face.face->glyphForChar(&error, 'a');
    struct Case {
        std::u32string text;
        int32_t count;
        uint32_t middle;           // glyph 1's code
        int32_t ligaturePosition;  // where to read the ligature flags, -1 none
        uint32_t ligatures;
    };
    const Case cases[] = {
        {U"a\u2028b", 3, space, -1, 0},   // a soft line break becomes a space glyph
        {U"a\tb", 3, space, -1, 0},
        {U"a\r\nb", 4, space, -1, 0},     // one cluster: both spaces, the second zero-width
        {U"a\u200Db", 2, 0, 1, 15},       // ZWJ merged into a; every ligature kind after it
        {U"a\u200Cb", 2, 0, 1, 0},        // ZWNJ: none
        {U"a\u0001b", 2, 0, -1, 0},
    };
    for (const Case& c : cases) {
        CountingHost host;
        GlyphBuffer* b = prepared(&host.host, c.text, face.face, px(16));
        for (int32_t p = 0; p <= b->count(); ++p)
            b->setPositionFlag(p, PositionFlag::Ligatures, 3);
        EXPECT_EQ(b->shape(0, b->count(), nullptr, 0), c.count);
        ASSERT_EQ(b->count(), c.count);
        EXPECT_EQ(b->code(0), a);
        if (c.count > 2) {
            EXPECT_EQ(b->code(1), c.middle);
        }
        if (c.ligaturePosition >= 0) {
            EXPECT_EQ(b->positionFlag(c.ligaturePosition, PositionFlag::Ligatures), c.ligatures);
        }
        if (c.count == 4) {
            EXPECT_EQ(b->flag(2, GlyphFlag::ZeroWidth), 1u);
            EXPECT_EQ(b->advance(2), 0);
        }
        EXPECT_TRUE(consistent(*b));
        GlyphBuffer::destroy(b);
    }
    // Right to left: paired punctuation is mirrored.
    CountingHost host;
    GlyphBuffer* b = prepared(&host.host, U"(", face.face, px(16), 1);
    b->shape(0, 1, nullptr, 0);
    EXPECT_EQ(b->code(0), face.face->glyphForChar(&error, ')'));
    GlyphBuffer::destroy(b);
}

int32_t freeTypeKerning(const char* path, uint32_t left, uint32_t right)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_Vector kerning{0, 0};
    if (FT_Init_FreeType(&library) == 0 && FT_New_Face(library, path, 0, &face) == 0)
        FT_Get_Kerning(face, left, right, FT_KERNING_UNSCALED, &kerning);
    if (face)
        FT_Done_Face(face);
    if (library)
        FT_Done_FreeType(library);
    return int32_t(kerning.x);
}

// A face with only a 'kern' table: with kerning on, the pair's adjustment
// goes to the first glyph; with kerning off nothing changes.
TEST(Shaping, KernTableWhereGposHasNoKerning)
{
    const std::vector<uint8_t> bytes = rebuiltDejaVu({"GPOS"}, {});
    MemoryFace face(bytes);
    ASSERT_TRUE(face.face);
    ASSERT_TRUE(face.face->hasKerning());
    const std::string path = ::testing::TempDir() + "/dejavu-kern-only.ttf";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    uint32_t error = 0;
    struct Case {
        char32_t left, right;
    };
    const Case cases[] = {{'A', 'V'}, {'T', 'o'}, {'L', 'T'}, {'o', 'x'}};
    for (const Case& c : cases) {
        const uint32_t left = face.face->glyphForChar(&error, c.left), right = face.face->glyphForChar(&error, c.right);
        const int32_t kern = freeTypeKerning(path.c_str(), left, right);
        const int32_t advance = face.face->advanceWidth(&error, left);
        for (uint32_t kerning : {kKerningOn, kKerningOff}) {
            CountingHost host;
            GlyphBuffer* b = prepared(&host.host, std::u32string{c.left, c.right}, face.face, px(2048));
            b->setPositionFlag(1, PositionFlag::Kerning, kerning);
            b->shape(0, 2, nullptr, 0);
            // At 2048 px a font unit is one pixel.
            EXPECT_EQ(b->advance(0), px(advance + (kerning == kKerningOn ? kern : 0)))
                << char(c.left) << char(c.right) << " kerning " << kerning;
            GlyphBuffer::destroy(b);
        }
    }
    EXPECT_NE(freeTypeKerning(path.c_str(), face.face->glyphForChar(&error, 'A'), face.face->glyphForChar(&error, 'V')), 0);
    std::remove(path.c_str());
}

TEST(Shaping, LigatureFlagsChooseTheLigatureFeatures)
{
    MemoryFace face(kDejaVu);
    struct Case {
        uint32_t flags;
        int32_t glyphs;  // "fi" in DejaVu Sans: liga makes one glyph
    };
    const Case cases[] = {{0, 2}, {1, 2}, {2, 1}, {3, 1}, {4, 2}, {15, 1}};
    for (const Case& c : cases) {
        CountingHost host;
        GlyphBuffer* b = prepared(&host.host, U"fi", face.face, px(12));
        b->setPositionFlag(1, PositionFlag::Ligatures, c.flags);
        EXPECT_EQ(b->shape(0, 2, nullptr, 0), c.glyphs) << c.flags;
        GlyphBuffer::destroy(b);
    }
    // The condition mask of a stretch with flags 3 holds rlig, liga and clig, not dlig or hlig.
    CountingHost host;
    GlyphBuffer* b = bufferOf(&host.host, U"abc");
    const FeatureConditionMask mask = buildFeatureConditionMask(*b, 0, 3);
    EXPECT_EQ(mask.words[0] >> 19 & 0xFF, 0b01011010u);  // required 1, common 1, discretionary 0, historical 0
    EXPECT_EQ(mask.words[0] >> 15 & 0xF, 0b0100u);       // kerning automatic (2) between every pair
    GlyphBuffer::destroy(b);
}

// A condition that only one glyph or position of a long stretch has still
// reaches the mask, wherever it lies; the bits of the unchanged glyphs stay.
TEST(Shaping, ConditionMaskSeesOneDifferentGlyph)
{
    struct Case {
        int32_t at;
        bool onPosition;
        uint32_t flag;  // ShapingFlag or PositionFlag, as an integer
        uint32_t value;
        int32_t word, bit;
    };
    const Case cases[] = {
        {6, false, uint32_t(ShapingFlag::CaseMode), 4, 0, 4},
        {0, false, uint32_t(ShapingFlag::DigitCase), 2, 0, 9},
        {11, false, uint32_t(ShapingFlag::DigitWidth), 1, 0, 11},
        {5, false, uint32_t(ShapingFlag::SlashedZero), 1, 0, 14},
        {7, true, uint32_t(PositionFlag::Ligatures), 8, 0, 26},
        {1, true, uint32_t(PositionFlag::Kerning), kKerningOff, 0, 15},
        {11, true, uint32_t(PositionFlag::Kerning), kKerningOn, 0, 16},
    };
    CountingHost host;
    for (const Case& c : cases) {
        GlyphBuffer* b = bufferOf(&host.host, U"abcdefghijkl");
        const FeatureConditionMask plain = buildFeatureConditionMask(*b, 0, 12);
        EXPECT_EQ(plain.words[c.word] >> c.bit & 1, 0u) << c.at;
        if (c.onPosition)
            b->setPositionFlag(c.at, PositionFlag(c.flag), c.value);
        else
            b->setShaping(c.at, ShapingFlag(c.flag), c.value);
        const FeatureConditionMask mask = buildFeatureConditionMask(*b, 0, 12);
        EXPECT_EQ(mask.words[c.word] >> c.bit & 1, 1u) << c.at;
        EXPECT_EQ(mask.words[0] & plain.words[0], plain.words[0]) << c.at;
        EXPECT_EQ(mask.words[1], plain.words[1]) << c.at;
        GlyphBuffer::destroy(b);
    }
}

TEST(Shaping, ScriptTags)
{
    struct Case {
        int32_t code;
        const char* tag;
    };
    constexpr Case cases[] = {{35, "latn"}, {24, "hani"}, {27, "kana"}, {28, "kana"}, {30, "kana"}, {29, "DFLT"},
                              {1, "arab"},  {14, "dev2"}, {61, "tibt"}, {64, "DFLT"}, {65, "DFLT"}, {0, "DFLT"},
                              {-1, "DFLT"}, {126, "DFLT"}, {34, "lao "}};
    for (const Case& c : cases) {
        const uint32_t t = openTypeScriptTag(c.code);
        const char got[5] = {char(t >> 24), char(t >> 16), char(t >> 8), char(t), 0};
        EXPECT_STREQ(got, c.tag) << c.code;
    }
}

TEST(GlyphMetrics, HalfWidthPlacementOfFullWidthPunctuation)
{
    MemoryFace cjk(kNotoCjk);
    ASSERT_EQ(cjk.face->unitsPerEm(), 1000);
    struct Case {
        uint32_t placement;
        bool zeroWidth;
        int32_t advance, leading, trailing;  // font units
    };
    constexpr Case cases[] = {
        {0, false, 500, -500, 1000}, {1, false, 500, -250, 750}, {2, false, 500, 0, 500},
        {3, false, 1000, 0, 1000},   {3, true, 0, 0, 0},
    };
    uint32_t error = 0;
    const uint32_t comma = cjk.face->glyphForChar(&error, 0x3001);
    for (const Case& c : cases) {
        CountingHost host;
        GlyphBuffer* b = bufferOf(&host.host, U"x");
        b->setCode(0, comma);
        b->setKind(0, GlyphKind::Glyph);
        b->setFace(0, cjk.face);
        b->setShaping(0, ShapingFlag::HalfWidthPlacement, c.placement);
        b->setFlag(0, GlyphFlag::ZeroWidth, c.zeroWidth);
        b->takeGlyphMetrics(0, 1, cjk.face, 0);
        EXPECT_EQ(b->advance(0), c.advance) << c.placement;
        EXPECT_EQ(b->format(0).xPlacement, c.leading) << c.placement;
        EXPECT_EQ(b->format(0).leadingExtent, c.leading);
        EXPECT_EQ(b->entry(0).trailingExtent, c.trailing);
        EXPECT_EQ(b->shaping(0, ShapingFlag::CursiveRoot), 1u);
        GlyphBuffer::destroy(b);
    }
}

// The device resolution rounds advances to whole pixels, for platform faces only.
TEST(GlyphMetrics, DeviceResolutionOnlyForPlatformFaces)
{
    CountingHost host;
    uint32_t error = 0;
    const std::u16string name = u"ArialMT";
    platformfonts::SystemFontTableSource* system =
        platformfonts::SystemFontTableSource::create(&host.host, &error, name.data(), uint32_t(name.size()));
    ASSERT_TRUE(system);
    FontFace* platform = FontFace::open(&host.host, &error, system, 0);
    MemoryFace memory(kLiberationSans);
    const std::u32string text = U"The quick brown fox";
    const Fixed11 resolution = 96 << 11;  // 12 px at 96 dpi: 16.5 px, whole pixels at 16 ppem
    GlyphBuffer* onPlatform = prepared(&host.host, text, platform, px(12));
    GlyphBuffer* inMemory = prepared(&host.host, text, memory.face, px(12));
    GlyphBuffer* plain = prepared(&host.host, text, platform, px(12));
    onPlatform->shape(0, onPlatform->count(), nullptr, resolution);
    inMemory->shape(0, inMemory->count(), nullptr, resolution);
    plain->shape(0, plain->count(), nullptr, 0);
    int32_t differing = 0;
    for (int32_t i = 0; i < onPlatform->count(); ++i) {
        const uint32_t glyph = onPlatform->code(i);
        // Whole pixels at 16 ppem are multiples of 2048 / 16 font units; at 12 px
        // a font unit is 12 / 2048 px.
        const int32_t pixels = platform->pixelAdvance(&error, glyph, 16);
        EXPECT_EQ(onPlatform->advance(i), scaleFontUnits(pixels * 128, px(12), 2048)) << i;
        EXPECT_EQ(inMemory->advance(i), plain->advance(i)) << i;
        differing += onPlatform->advance(i) != plain->advance(i);
    }
    EXPECT_GT(differing, 0);
    for (GlyphBuffer* b : {onPlatform, inMemory, plain})
        GlyphBuffer::destroy(b);
    FontFace::close(platform);
    system->destroy(system);
}

TEST(Shaping, InlineBoxesAndNestedGroups)
{
    MemoryFace face(kDejaVu);
    struct Case {
        uint32_t rotation;
        Fixed11 xPlacement, advance, leading, trailing;
    };
    // A box 10 wide and 20 high (top -20): turned by 90 degrees it is 20 wide.
    const Case cases[] = {
        {0, 0, px(10), 0, px(10)},
        {1, 0, px(20), 0, px(20)},
        {2, px(10), px(10), px(10), 0},
    };
    for (const Case& c : cases) {
        CountingHost host;
        GlyphBuffer* b = prepared(&host.host, U"ab", face.face, px(12));
        b->setInlineBox(1, InlineBox{0, px(10), 0, -px(20)});
        b->setFlag(1, GlyphFlag::Rotation, c.rotation);
        b->shape(0, 2, nullptr, 0);
        EXPECT_EQ(b->format(1).xPlacement, c.xPlacement) << c.rotation;
        EXPECT_EQ(b->advance(1), c.advance) << c.rotation;
        EXPECT_EQ(b->format(1).leadingExtent, c.leading) << c.rotation;
        EXPECT_EQ(b->entry(1).trailingExtent, c.trailing) << c.rotation;
        GlyphBuffer::destroy(b);
    }
    // A nested group's advance is the sum of its glyphs'.
    CountingHost host;
    GlyphBuffer* b = prepared(&host.host, U"xyz", face.face, px(12));
    GlyphBuffer* plain = prepared(&host.host, U"yz", face.face, px(12));
    b->nestRange(1, 3);
    ASSERT_EQ(b->kind(1), GlyphKind::Group);
    b->shape(0, b->count(), nullptr, 0);
    plain->shape(0, plain->count(), nullptr, 0);
    EXPECT_EQ(b->advance(1), plain->advance(0) + plain->advance(1));
    EXPECT_EQ(b->entry(1).trailingExtent, b->advance(1));
    EXPECT_EQ(b->nested(1)->code(0), plain->code(0));
    GlyphBuffer::destroy(b);
    GlyphBuffer::destroy(plain);
}

TEST(Baselines, ShiftsOfGlyphsAndBoxes)
{
    MemoryFace cjk(kNotoCjk);
    uint32_t error = 0;
    Fixed11 table[8] = {};
    computeBaselineTable(&error, cjk.face, px(20), 3, 0, table);
    EXPECT_EQ(table[3], 0);  // the zero baseline
    Fixed11 fromTop[8] = {};
    computeBaselineTable(&error, cjk.face, px(20), 0, 0, fromTop);
    EXPECT_EQ(fromTop[0], 0);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(fromTop[i], table[i] - table[0]) << i;
    // An inline box 10 by 20 on each dominant baseline, aligned to each.
    struct Case {
        uint8_t dominant;
        Fixed11 shift;  // before the table and the vertical shift
    };
    const Case cases[] = {{0, 0}, {4, 0}, {1, px(10)}, {2, px(20)}, {3, px(20)}, {5, px(20)}};
    for (const Case& c : cases) {
        for (uint8_t alignment = 0; alignment < 6; ++alignment) {
            CountingHost host;
            GlyphBuffer* b = prepared(&host.host, U"a", cjk.face, px(20));
            b->setInlineBox(0, InlineBox{0, px(10), 0, -px(20)});
            b->setVerticalShiftAndBaselines(0, px(3), alignment, c.dominant);
            b->applyBaselineShift(0, 1, table);
            EXPECT_EQ(b->format(0).finalYOffset, c.shift + table[alignment] + px(3))
                << int(c.dominant) << " " << int(alignment);
            GlyphBuffer::destroy(b);
        }
    }
}

TEST(CaseTransform, MappingsAndModes)
{
    struct Case {
        std::u32string text;
        int32_t mode;
        const char* locale;
        std::u32string result;
        std::vector<uint32_t> caseModes;
    };
    const Case cases[] = {
        {U"\u00DF", 1, "", U"SS", {2, 2}},                // one glyph becomes two
        {U"aB", 1, "", U"AB", {2, 2}},
        {U"aB", 2, "", U"ab", {0, 0}},
        {U"aB", 3, "", U"AB", {3, 0}},                    // capitals keep mode 0
        {U"i", 1, "tr", U"\u0130", {2}},                  // Turkic casing from the locale
        {U"i", 1, "en", U"I", {2}},
        {U"aB", 0, "", U"aB", {0, 0}},
    };
    for (const Case& c : cases) {
        CountingHost host;
        GlyphBuffer* b = bufferOf(&host.host, c.text);
        for (int32_t i = 0; i < b->count(); ++i)
            b->setLocale(i, LocaleTable::fromString(c.locale, std::strlen(c.locale)));
        const int32_t end = b->applyCaseTransform(0, b->count(), c.mode);
        EXPECT_EQ(end, int32_t(c.result.size()));
        ASSERT_EQ(b->count(), int32_t(c.result.size()));
        for (int32_t i = 0; i < b->count(); ++i) {
            EXPECT_EQ(b->code(i), uint32_t(c.result[size_t(i)])) << i;
            EXPECT_EQ(b->shaping(i, ShapingFlag::CaseMode), c.caseModes[size_t(i)]) << i;
        }
        EXPECT_TRUE(consistent(*b));
        GlyphBuffer::destroy(b);
    }
}

TEST(Shaping, RefusedScratchMemoryIsKindOne)
{
    MemoryFace face(kDejaVu);
    CountingHost host;
    GlyphBuffer* b = prepared(&host.host, U"e\u0301", face.face, px(12));
    host.refuse = host.calls;  // the cluster's scratch glyphs
    b->shape(0, b->count(), nullptr, 0);
    EXPECT_EQ(fontengine::errorKind(b->error()), 1u);
    EXPECT_TRUE(consistent(*b));
    GlyphBuffer::destroy(b);
}

TEST(Shaping, BadRangesAreRefused)
{
    MemoryFace face(kDejaVu);
    for (auto [start, end] : {std::pair{-1, 1}, std::pair{0, 3}, std::pair{2, 1}}) {
        CountingHost host;
        GlyphBuffer* b = prepared(&host.host, U"ab", face.face, px(12));
        EXPECT_EQ(b->shape(start, end, nullptr, 0), end);
        EXPECT_EQ(fontengine::errorKind(b->error()), 3u);
        GlyphBuffer::destroy(b);
    }
}

// Joining forms from joining types: I isolated, B initial, M medial, F final,
// T transparent; one letter per character of the text.
TEST(Shaping, ArabicJoiningForms)
{
    struct Case {
        std::u32string text;
        const char* forms;
    };
    const Case cases[] = {
        {U"\u0628", "I"},                          // lone beh
        {U"\u0628\u0628", "BF"},
        {U"\u0628\u0628\u0628", "BMF"},
        {U"\u0627\u0628", "II"},                   // alef (R) cannot join forward
        {U"\u0627\u0628\u0628", "IBF"},
        {U"\u0628\u064E\u0628", "BTF"},            // a fatha between behs is transparent
        {U"\u0628\u064E\u064E\u0628\u0628", "BTTMF"},
        {U"\u0628\u0640\u0628", "BMF"},            // tatweel (C) joins both sides
        {U"\u0640\u0640", "BF"},
        {U"\u0628\u200D", "BF"},                   // ZWJ is join-causing
        {U"\u200D\u0628", "BF"},
        {U"\u0628\u200C\u0628", "III"},            // ZWNJ does not join
        {U"\u0628a\u0628", "III"},
        {U"\u0644\u0627\u0628", "BFI"},            // lam alef, then a beh on its own
        {U"\u064E\u0628", "TI"},                   // a leading mark
        {U"\u0628\u064E", "IT"},                   // a trailing mark; the end does not join
        {U"\u0628 \u0628", "III"},
    };
    const char letters[] = "IBMFT";
    for (const Case& c : cases) {
        CountingHost host;
        GlyphBuffer* b = bufferOf(&host.host, c.text);
        ASSERT_EQ(b->count(), int32_t(c.text.size()));
        // Stale forms from an earlier pass are all overwritten.
        for (int32_t i = 0; i < b->count(); ++i)
            b->setShaping(i, ShapingFlag::ShapingForm, 7);
        assignArabicForms(*b, 0, b->count());
        std::string forms;
        for (int32_t i = 0; i < b->count(); ++i) {
            const uint32_t f = b->shaping(i, ShapingFlag::ShapingForm);
            forms += f < 5 ? letters[f] : '?';
        }
        EXPECT_EQ(forms, c.forms) << "case " << &c - cases;
        GlyphBuffer::destroy(b);
    }
}

// A glyph that is no longer a character breaks the join on both sides, and
// a sub-range ends as if the text ended there.
TEST(Shaping, ArabicJoiningStopsAtGlyphsAndRangeEnds)
{
    CountingHost host;
    GlyphBuffer* b = bufferOf(&host.host, U"\u0628\u0628\u0628\u0628\u0628");
    b->setKind(2, GlyphKind::Glyph);
    assignArabicForms(*b, 0, 5);
    const uint32_t wanted[] = {1, 3, 0, 1, 3};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(b->shaping(i, ShapingFlag::ShapingForm), wanted[i]) << i;
    b->setKind(2, GlyphKind::Character);
    assignArabicForms(*b, 1, 3);
    EXPECT_EQ(b->shaping(1, ShapingFlag::ShapingForm), 1u);
    EXPECT_EQ(b->shaping(2, ShapingFlag::ShapingForm), 3u);
    EXPECT_EQ(b->shaping(0, ShapingFlag::ShapingForm), 1u);  // outside the range: untouched
    assignArabicForms(*b, 3, 9);
    EXPECT_EQ(b->error(), kShapingBadRange);
    GlyphBuffer::destroy(b);
}

// The match filter refuses a match over a substitute space: the fixture's
// 'liga' joins "d", a space and "e" into one glyph, but not where the space
// stands for a character the face lacks (drawn as its space glyph).
TEST(Shaping, LigaturesDoNotSpanSubstituteSpaces)
{
    const uint32_t kSpace = 1, kD = 5, kE = 6, kDE = 35;  // layout-lookups.ttf's glyph order
    struct Case {
        std::u32string text;
        std::vector<uint32_t> glyphs;
    };
    const Case cases[] = {
        {U"d e", {kDE}},
        {U"d\u2003e", {kD, kSpace, kE}},  // EM SPACE
        {U"d\u00A0e", {kD, kSpace, kE}},  // NO-BREAK SPACE
    };
    MemoryFace face((std::string(LAYOUT_FIXTURE_DIR) + "/layout-lookups.ttf").c_str());
    ASSERT_TRUE(face.face);
    for (const Case& c : cases) {
        CountingHost host;
        GlyphBuffer* b = prepared(&host.host, c.text, face.face, px(1000));
        b->shape(0, b->count(), nullptr, 0);
        std::vector<uint32_t> glyphs;
        for (int32_t i = 0; i < b->count(); ++i)
            glyphs.push_back(b->code(i));
        EXPECT_EQ(glyphs, c.glyphs) << int(&c - cases);
        if (glyphs.size() == 3) {
            EXPECT_EQ(b->kind(1), GlyphKind::SubstituteSpace) << int(&c - cases);
        }
        GlyphBuffer::destroy(b);
    }
}

// Fallback while shaping: within one shaping call each family is opened
// once however many clusters and runs need it (one that is not installed
// included), and every cluster takes its glyph from the first family in
// order that has it.
TEST(Shaping, FallbackOpensEachFamilyOncePerShapingCall)
{
    struct Opens {
        platformfonts::FontManager* manager;
        std::map<std::u16string, int> count;
        static FontFace* open(void* user, uint32_t* error, const char16_t* chars, uint32_t length,
                              const void* clientData)
        {
            auto* self = static_cast<Opens*>(user);
            ++self->count[std::u16string(chars, length)];
            return platformfonts::FontManager::openFallbackFamily(self->manager, error, chars, length, clientData);
        }
    };
    CountingHost host;
    uint32_t error = 0;
    Opens opens{platformfonts::FontManager::create(&host.host, &error, nullptr), {}};
    ASSERT_TRUE(opens.manager);
    FallbackClient client;
    client.open = Opens::open;
    client.user = &opens;
    FallbackFontRegistry* registry = FallbackFontRegistry::create(&host.host, &error, client);
    const FallbackFamilyName missing{u"Not Installed", 13}, japanese{u"Hiragino Kaku Gothic ProN", 25},
        chinese{u"Heiti SC", 8};
    for (const FallbackFamilyName* family : {&missing, &japanese, &chinese})
        registry->addToBlock(&error, fallbackBlockClass(0x4E2D), nullptr, family);
    ASSERT_EQ(error, 0u);
    const std::u16string jpName = u"Hiragino Kaku Gothic ProN";
    FontFace* jp = opens.manager->openFace(&error, {jpName.data(), uint32_t(jpName.size()), false, false});
    ASSERT_TRUE(jp);

    MemoryFace latin(kDejaVu);
    const std::u32string text = U"\u4E2D\u6587\u5B57\u9AD4a\u6E2C\u8A66\u4E2D\u6587";  // two runs of ideographs
    GlyphBuffer* b = prepared(&host.host, text, latin.face, px(16));
    ASSERT_EQ(b->shape(0, b->count(), registry, 0), int32_t(text.size()));
    ASSERT_EQ(b->error(), 0u);
    for (int32_t i = 0; i < b->count(); ++i) {
        const bool ideograph = text[size_t(i)] != 'a';
        EXPECT_EQ(b->face(i), ideograph ? jp : latin.face) << i;
        EXPECT_EQ(b->flag(i, GlyphFlag::MappedThroughFallback), ideograph ? 1u : 0u) << i;
        EXPECT_EQ(b->code(i), b->face(i)->glyphForChar(&error, text[size_t(i)])) << i;
    }
    EXPECT_EQ(opens.count, (std::map<std::u16string, int>{{u"Not Installed", 1}, {jpName, 1}}));
    GlyphBuffer::destroy(b);
    FallbackFontRegistry::destroy(registry);
    platformfonts::FontManager::destroy(opens.manager);
}

// A Japanese paragraph takes turns among five kinds of cluster for fallback
// (ideographs, hiragana, katakana, and the ideographic comma and full stop
// after ideographs and after kana, which take the script around them): the
// families are opened as often for four sentences as for one, and every
// sentence takes its glyphs from the same faces.
TEST(Shaping, FallbackOpensDoNotGrowWithTheParagraph)
{
    struct Opens {
        platformfonts::FontManager* manager;
        int count = 0;
        static FontFace* open(void* user, uint32_t* error, const char16_t* chars, uint32_t length,
                              const void* clientData)
        {
            auto* self = static_cast<Opens*>(user);
            ++self->count;
            return platformfonts::FontManager::openFallbackFamily(self->manager, error, chars, length, clientData);
        }
    };
    CountingHost host;
    uint32_t error = 0;
    Opens opens{platformfonts::FontManager::create(&host.host, &error, nullptr)};
    ASSERT_TRUE(opens.manager);
    FallbackClient client;
    client.open = Opens::open;
    client.user = &opens;
    FallbackFontRegistry* registry = FallbackFontRegistry::create(&host.host, &error, client);
    registry->registerDefaults(&error);
    ASSERT_EQ(error, 0u);
    MemoryFace latin(kDejaVu);
    const std::u32string sentence = U"\u65E5\u672C\u306E\u6587\u3092\u3057\u307E\u3059\u3002\u30AB\u30BF\u3068\u6F22\u5B57\u3001\u305D\u3057\u3066";
    int opensFor[2] = {};
    std::vector<FontFace*> faces[2];
    for (int copies : {1, 4}) {
        std::u32string text;
        for (int k = 0; k < copies; ++k)
            text += sentence;
        const int before = opens.count;
        GlyphBuffer* b = prepared(&host.host, text, latin.face, px(16), 0, "ja");
        ASSERT_EQ(b->shape(0, b->count(), registry, 0), int32_t(text.size()));
        ASSERT_EQ(b->error(), 0u);
        opensFor[copies > 1] = opens.count - before;
        for (int32_t i = 0; i < b->count(); ++i) {
            EXPECT_EQ(b->flag(i, GlyphFlag::MappedThroughFallback), 1u) << i;
            EXPECT_NE(b->code(i), 0u) << i;
            faces[copies > 1].push_back(b->face(i));
        }
        GlyphBuffer::destroy(b);
    }
    EXPECT_GT(opensFor[0], 0);
    EXPECT_EQ(opensFor[1], opensFor[0]);
    for (size_t i = 0; i < faces[1].size(); ++i)
        EXPECT_EQ(faces[1][i], faces[0][i % sentence.size()]) << i;
    FallbackFontRegistry::destroy(registry);
    platformfonts::FontManager::destroy(opens.manager);
}

// Cursive chains through the Arabic shaper over the two cursive fixture
// fonts (fixtures/make_layout_fixtures.py, same anchors). Whichever end of
// the chain is its root and whichever the level, each letter sits
// exit(letter before) - entry(letter) above the letter before it in the
// glyph order and the root stays on the baseline; the fatha the lookup
// skips, which nothing attaches, stays on the baseline, and the kasra keeps
// its anchor below the letter it follows.
TEST(Shaping, CursiveChainsAlignExitsWithEntries)
{
    struct Anchors {
        uint32_t glyph;
        int32_t entryY, exitY;
    };
    const Anchors anchors[] = {{2, 120, -40}, {3, -70, 90}, {4, 30, 10}};  // beh, seen, meem
    const uint32_t kFatha = 5, kKasra = 6;
    const int32_t kasraBelow = -200 - 50;  // base anchor y - mark anchor y
    const auto anchorsOf = [&](uint32_t glyph) {
        for (const Anchors& a : anchors)
            if (a.glyph == glyph)
                return a;
        ADD_FAILURE() << "glyph " << glyph;
        return anchors[0];
    };
    struct Case {
        const char* font;
        bool rootLast;  // the lookup's right-to-left flag
        bool even;      // the word inside a left-to-right override
    };
    const Case cases[] = {
        {"cursive-chains.ttf", false, false},
        {"cursive-chains.ttf", false, true},
        {"cursive-chains-rtl.ttf", true, false},
        {"cursive-chains-rtl.ttf", true, true},
    };
    const std::u32string word = U"\u0628\u064E\u0633\u0650\u0645\u0628";  // beh fatha seen kasra meem beh
    for (const Case& c : cases) {
        const std::string name = std::string(c.font) + (c.even ? " even" : " odd");
        MemoryFace face((std::string(LAYOUT_FIXTURE_DIR) + "/" + c.font).c_str());
        ASSERT_TRUE(face.face) << name;
        CountingHost host;
        GlyphBuffer* b = prepared(&host.host, c.even ? U"\u202D" + word + U"\u202C" : word, face.face, px(1000));
        b->shape(0, b->count(), nullptr, 0);
        ASSERT_EQ(b->error(), 0u) << name;
        std::vector<int32_t> at;  // the word's glyphs; the override's controls are spaces or merged
        for (int32_t i = 0; i < b->count(); ++i)
            if (b->code(i) >= 2 && b->code(i) <= kKasra)
                at.push_back(i);
        ASSERT_EQ(at.size(), 6u) << name;
        std::vector<uint32_t> codes;
        for (int32_t i : at)
            codes.push_back(b->code(i));
        EXPECT_EQ(codes, (std::vector<uint32_t>{2, kFatha, 3, kKasra, 4, 2})) << name;
        EXPECT_EQ(b->flag(at[0], GlyphFlag::ResolvedLevel) & 1, c.even ? 0u : 1u) << name;
        // The letters' heights from their anchors, then moved so the root is 0.
        const std::vector<int32_t> letters = {at[0], at[2], at[4], at[5]};
        std::vector<int32_t> height = {0};
        for (size_t k = 1; k < letters.size(); ++k)
            height.push_back(height.back() + anchorsOf(b->code(letters[k - 1])).exitY -
                             anchorsOf(b->code(letters[k])).entryY);
        const int32_t root = c.rootLast ? height.back() : 0;
        for (size_t k = 0; k < letters.size(); ++k)
            EXPECT_EQ(b->format(letters[k]).yPlacement, px(height[k] - root)) << name << " letter " << k;
        EXPECT_EQ(b->format(at[1]).yPlacement, 0) << name << " fatha";
        EXPECT_EQ(b->format(at[3]).yPlacement, px(height[1] - root + kasraBelow)) << name << " kasra";
        for (int32_t i = 0; i < b->count(); ++i)
            EXPECT_EQ(b->format(i).yAdvance, 0) << name << " glyph " << i;
        GlyphBuffer::destroy(b);
    }
}

// The Arabic and Hebrew prepare steps: marks (Mn) zero-width and nothing
// else; a joiner merged into the letter before it, with ligature flags 0
// after a ZWJ for Arabic and 15 for Hebrew.
TEST(Shaping, ArabicAndHebrewPrepare)
{
    struct Case {
        int32_t slot;
        std::u32string text;
        const char* zeroWidth;  // after prepare, one digit per glyph
        int32_t count;
        uint32_t ligaturesAt1;
    };
    const Case cases[] = {
        {1, U"\u0628\u064E\u0628", "010", 3, 3},
        {1, U"\u0628\u200D\u0628", "00", 2, 0},
        {1, U"\u0628\u200C\u0628", "00", 2, 0},
        {1, U"\u0628\u0640\u0628", "000", 3, 3},  // tatweel is Lm, not a mark
        {2, U"\u05E9\u05C1\u05B8\u05DC", "0110", 4, 3},
        {2, U"\u05E9\u200D\u05DC", "00", 2, 15},
        {0, U"a\u200Db", "00", 2, 15},
    };
    MemoryFace face(kDejaVu);
    for (const Case& c : cases) {
        CountingHost host;
        GlyphBuffer* b = prepared(&host.host, c.text, face.face, px(16));
        for (int32_t p = 0; p <= b->count(); ++p)
            b->setPositionFlag(p, PositionFlag::Ligatures, 3);
        b->setFlag(0, GlyphFlag::ZeroWidth, 1);  // stale: cleared on letters
        if (c.slot == 0)
            b->setFlag(0, GlyphFlag::ZeroWidth, 0);
        EXPECT_EQ(shaperSlotOf(int32_t(b->shaping(0, ShapingFlag::Script))), c.slot);
        const int32_t end = scriptShaper(c.slot).prepare(*b, 0, b->count());
        EXPECT_EQ(end, c.count) << "case " << &c - cases;
        ASSERT_EQ(b->count(), c.count);
        std::string zeroWidth;
        for (int32_t i = 0; i < b->count(); ++i)
            zeroWidth += char('0' + b->flag(i, GlyphFlag::ZeroWidth));
        EXPECT_EQ(zeroWidth, c.zeroWidth) << "case " << &c - cases;
        EXPECT_EQ(b->positionFlag(1, PositionFlag::Ligatures), c.ligaturesAt1) << "case " << &c - cases;
        GlyphBuffer::destroy(b);
    }
}

} // namespace
