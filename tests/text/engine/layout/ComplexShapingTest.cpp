// The Indic, Khmer, Thai and Lao, and Tibetan shapers: the category bytes,
// the syllable analysis and the reordering on buffers of characters, the
// Thai and Tibetan preparation, and the whole shaping driver over the Noto
// faces of Debian (fonts-noto-core), Khmer OS (fonts-khmeros), the TLWG
// Thai faces (fonts-thai-tlwg) and Tibetan Machine Uni
// (fonts-tibetan-machine), whose expected glyphs and positions
// are those of the outside shaper (hb-shape of libharfbuzz-bin, see
// oracle/check_complex_scripts_against_hb.py). Faces without GSUB, and an
// old-style Devanagari face, are rebuilt in memory from the Noto files.

#include "tests/text/engine/fonts/FontTestSupport.h"
#include "tests/text/engine/layout/LayoutTestSupport.h"
#include "text/engine/fonts/unicode/LocaleTable.h"
#include "text/engine/layout/justify/LineJustifier.h"
#include "text/engine/layout/opentype/FaceLayout.h"
#include "text/engine/layout/shape/IndicShaping.h"
#include "text/engine/layout/shape/Shaping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using fontengine::LocaleTable;
using fontengine::testing::OpenedFace;
using fontengine::testing::readFile;
using namespace textlayout;
using textlayout::testing::bufferOf;
using textlayout::testing::consistent;
using textlayout::testing::CountingHost;

const std::string kFonts = "/usr/share/fonts/truetype/";
const std::string kNoto = kFonts + "noto/";

// The text as the client hands it to shaping: face, size, itemized, break
// classes, ligature flags 3 and kerning on at every position.
GlyphBuffer* itemized(LayoutHost* host, const std::u32string& text, fontengine::FontFace* face, Fixed11 size)
{
    GlyphBuffer* b = bufferOf(host, text);
    for (int32_t i = 0; i < b->count(); ++i) {
        b->setFace(i, face);
        b->setSize(i, size);
        b->setLocale(i, LocaleTable::fromString("", 0));
    }
    b->itemize(0, b->count());
    for (int32_t p = 1; p < b->count(); ++p) {
        b->setPositionFlag(p, PositionFlag::Kerning, kKerningOn);
        b->setPositionFlag(p, PositionFlag::Ligatures, 3);
    }
    uint32_t error = 0;
    LineJustifier* justifier = LineJustifier::createSpace(host, &error, "", 0);
    b->assignBreakClasses(0, b->count(), justifier);
    LineJustifier::destroy(justifier);
    return b;
}

// Glyphs as the outside shaper prints them: gid[@x,y]+advance, joined by |,
// in font units (the size is the face's units per em).
std::string glyphString(const GlyphBuffer& b)
{
    auto units = [](Fixed11 v) { return v % 2048 ? std::to_string(v / 2048.0) : std::to_string(v / 2048); };
    std::string out = "[";
    for (int32_t i = 0; i < b.count(); ++i) {
        const GlyphFormat& f = b.format(i);
        out += (i ? "|" : "") + std::to_string(b.code(i));
        if (f.xPlacement || f.yPlacement)
            out += "@" + units(f.xPlacement) + "," + units(f.yPlacement);
        out += "+" + units(b.advance(i));
    }
    return out + "]";
}

std::string shapedString(fontengine::FontFace* face, const std::u32string& text, uint32_t* error = nullptr)
{
    CountingHost host;
    const int32_t unitsPerEm = fontengine::FontFace::unitsPerEm(face);
    GlyphBuffer* b = itemized(&host.host, text, face, unitsPerEm << 11);
    const int32_t end = b->shape(0, b->count(), nullptr, 0);
    std::string out = glyphString(*b);
    EXPECT_EQ(end, b->count());
    EXPECT_TRUE(consistent(*b));
    if (error)
        *error = b->error();
    else
        EXPECT_EQ(b->error(), 0u) << out;
    GlyphBuffer::destroy(b);
    return out;
}

// The shaping driver over the real faces, against the outside shaper's
// glyphs and positions.
TEST(ComplexShaping, GlyphsOfNotoFaces)
{
    struct Case {
        const char* font;
        std::u32string text;
        const char* glyphs;
    };
    const Case cases[] = {
        // KA VIRAMA SSA + I: the conjunct, the sign before it.
        {"NotoSansDevanagari-Regular", U"\u0915\u094D\u0937\u093F", "[610+259|179+712]"},
        // Reph: sign I in front of KA, the reph after it.
        {"NotoSansDevanagari-Regular", U"\u0930\u094D\u0915\u093F", "[631+259|25+762|652+0]"},
        {"NotoSansDevanagari-Regular", U"\u0915\u094D\u200D\u0937", "[183+603|59+578]"},  // ZWJ: half form
        {"NotoSansDevanagari-Regular", U"\u0915\u094D\u200C\u0937", "[25+762|81@-221,0+0|59+578]"},  // ZWNJ
        {"NotoSansDevanagari-Regular", U"\u092A\u094D\u0930\u0947\u092E", "[274+568|75+0|50+598]"},  // rakar
        {"NotoSansDevanagari-Regular", U"\u0930\u094D\u0915\u0947\u0902", "[25+762|451@-221,0+0]"},
        // Bengali two-part O: E before the base, AA after it; reph after the base.
        {"NotoSansBengali-Regular", U"\u0995\u09CB", "[450+346|20+807|54+266]"},
        {"NotoSansBengali-Regular", U"\u09B0\u09CD\u0995\u09CB", "[450+346|20+807|131@-220,0+0|54+266]"},
        {"NotoSansBengali-Regular", U"\u0995\u09CD\u09AF", "[20+807|202+255]"},  // post-base YA
        {"NotoSansKannada-Regular", U"\u0C95\u0CCA", "[240+574|64+746]"},
        {"NotoSansKannada-Regular", U"\u0CB0\u0CCD\u0C95\u0CBF", "[206+574|93+567]"},
        // Malayalam: sign E, then the pre-base RA, then the base.
        {"NotoSansMalayalam-Regular", U"\u0D15\u0D4D\u0D30\u0D46", "[71+715|162+200|23+1038]"},
        {"NotoSansKhmer-Regular", U"\u1780\u17C4", "[107+288|212+924]"},           // split vowel
        {"NotoSansKhmer-Regular", U"\u1780\u17D2\u179A", "[196+287|25+636]"},      // COENG RO in front
        {"NotoSansKhmer-Regular", U"\u1794\u17C9\u17BB", "[46+635|117@-46,-29+0|91@-21,-26+0]"},  // shifter
        {"NotoSansThai-Regular", U"\u0E01\u0E48\u0E33", "[29+600|59@-2,0+0|44@-31,0+0|86+406]"},  // SARA AM
        {"NotoSansThai-Regular", U"\u0E1B\u0E34\u0E48", "[80+605|93+0|44@-138,-59+0]"},
        {"NotoSansLao-Regular", U"\u0E81\u0EC8\u0EB3", "[4+614|98@-10,0+0|34+324]"},
        // Tibetan: the marks ordered, and the composite vowel decomposed.
        {"NotoSerifTibetan-Regular", U"\u0F40\u0F72\u0F71", "[155+704|1328@-614,0+0]"},
        {"NotoSerifTibetan-Regular", U"\u0F40\u0F73", "[155+704|1328@-614,0+0]"},
        {"NotoSerifTibetan-Regular", U"\u0F67\u0F71\u0F74\u0F83", "[1180+562|1351@-511,0+0]"},
        // The same syllables in the other Debian faces of Khmer, Thai and Tibetan.
        {"khmeros/KhmerOS", U"\u1780\u17C4", "[627+775|435+2325]"},
        {"khmeros/KhmerOS", U"\u1780\u17D2\u179A", "[409+775|562+1550]"},
        {"khmeros/KhmerOS", U"\u1794\u17C9\u17BB", "[582+1550|635@-50,0+0|621@-50,0+0]"},
        {"khmeros/KhmerOS", U"\u179F\u17D2\u178F\u17D2\u179A\u17B8", "[541+775|593+2325|398@25,0+0|618@-25,0+0]"},
        {"khmeros/KhmerOSsys", U"\u1781\u17D2\u1798\u17C2\u179A", "[628+775|563+1550|407+0|588+775]"},
        {"tlwg/Garuda", U"\u0E01\u0E48\u0E33", "[210+626|282+0|277@-23,0+0|259+438]"},
        {"tlwg/Garuda", U"\u0E1B\u0E34\u0E48", "[236+636|261@-99,0+0|277@-99,0+0]"},
        {"tlwg/Norasi", U"\u0E0D\u0E38", "[346+795|271+0]"},  // YO YING without its descender
        {"tlwg/Loma", U"\u0E19\u0E49\u0E33", "[230+1400|278@-137,0+0|274@-113,0+0|255+1150]"},
        {"tibetan-machine/TibetanMachineUni", U"\u0F40\u0F72\u0F71", "[4570+504|4001+0]"},
        {"tibetan-machine/TibetanMachineUni", U"\u0F40\u0F73", "[4570+504|4001+0]"},
        {"tibetan-machine/TibetanMachineUni", U"\u0F66\u0F90\u0FB1", "[3626+540]"},
        {"tibetan-machine/TibetanMachineUni", U"\u0F67\u0F71\u0F74\u0F83", "[4990+486|4169+0]"},
    };
    std::map<std::string, std::unique_ptr<OpenedFace>> faces;
    for (const Case& c : cases) {
        auto& face = faces[c.font];
        if (!face)
            face = std::make_unique<OpenedFace>(
                readFile((std::strchr(c.font, '/') ? kFonts : kNoto) + c.font + ".ttf"));
        ASSERT_NE(face->face, nullptr) << c.font;
        EXPECT_EQ(shapedString(face->face, c.text), c.glyphs) << "case " << &c - cases << " in " << c.font;
    }
}

// The tables of a single-font file by tag, and the file rebuilt from them.
std::map<std::string, std::vector<uint8_t>> tablesOf(const std::vector<uint8_t>& file)
{
    auto be32 = [&](size_t at) {
        return uint32_t(file[at]) << 24 | uint32_t(file[at + 1]) << 16 | uint32_t(file[at + 2]) << 8 | file[at + 3];
    };
    std::map<std::string, std::vector<uint8_t>> out;
    const uint32_t n = uint32_t(file[4] << 8 | file[5]);
    for (uint32_t i = 0; i < n; ++i) {
        const size_t record = 12 + 16 * i;
        const std::string tag(file.begin() + long(record), file.begin() + long(record) + 4);
        out[tag] = {file.begin() + be32(record + 8), file.begin() + be32(record + 8) + be32(record + 12)};
    }
    return out;
}
std::vector<uint8_t> sfntOf(const std::map<std::string, std::vector<uint8_t>>& tables)
{
    return fontengine::testing::makeSfnt({tables.begin(), tables.end()});
}

// Noto Sans Devanagari whose GSUB and GPOS keep only the old-style script
// (the new-style record renamed): subjoined pairs are swapped before the
// first stage, and 'blwf' asks only for free positions.
TEST(ComplexShaping, OldStyleDevanagariFace)
{
    auto tables = tablesOf(readFile(kNoto + "NotoSansDevanagari-Regular.ttf"));
    for (const char* tag : {"GSUB", "GPOS"}) {
        std::vector<uint8_t>& t = tables[tag];
        const uint8_t newStyle[4] = {'d', 'e', 'v', '2'};
        auto at = std::search(t.begin(), t.end(), newStyle, newStyle + 4);
        ASSERT_NE(at, t.end());
        at[3] = '3';
    }
    OpenedFace old(sfntOf(tables));
    ASSERT_NE(old.face, nullptr);
    uint32_t error = 0;
    EXPECT_FALSE(opentype::hasLayoutScript(&error, old.face, true, openTypeTag("dev2")));
    // KA VIRAMA RA, PA VIRAMA RA E MA: the rakar forms, as with the new tag.
    EXPECT_EQ(shapedString(old.face, U"\u0915\u094D\u0930"), "[254+762]");
    EXPECT_EQ(shapedString(old.face, U"\u092A\u094D\u0930\u0947\u092E"), "[274+568|75+0|50+598]");

    // The swap itself: before the first stage the consonant stands before its virama.
    CountingHost host;
    GlyphBuffer* b = itemized(&host.host, U"\u0915\u094D\u0930", old.face, 1000 << 11);
    scriptShaper(3).prepare(*b, 0, b->count());
    EXPECT_EQ(b->shaping(1, ShapingFlag::ShapingForm), 0x61u);
    EXPECT_EQ(b->shaping(2, ShapingFlag::ShapingForm), 0x61u);
    GlyphBuffer::destroy(b);
}

struct Analysis {
    std::u32string text;
    int32_t slot;                  // 3 Indic, 4 Khmer
    std::vector<uint32_t> codes;   // after prepare
    std::vector<uint32_t> forms;
    std::vector<uint32_t> flags;   // ligature flags of positions 1 .. count - 1
};

// Roles and ligature flags of the syllable analysis.
TEST(IndicShaping, SyllableAnalysis)
{
    const Analysis cases[] = {
        // KA VIRAMA SSA: free positions, no pair (SSA has no subjoined form).
        {U"\u0915\u094D\u0937", 3, {0x915, 0x94D, 0x937}, {1, 2, 1}, {3, 3}},
        // ZWJ after the virama: KA + VIRAMA may join (half), the virama and SSA may not.
        {U"\u0915\u094D\u200D\u0937", 3, {0x915, 0x94D, 0x937}, {1, 2, 1}, {1, 0}},
        {U"\u0915\u094D\u200C\u0937", 3, {0x915, 0x94D, 0x937}, {1, 2, 1}, {0, 0}},
        // A final virama stays visible: no ligature across it.
        {U"\u0915\u094D", 3, {0x915, 0x94D}, {1, 2}, {0}},
        // Reph, and the sign after the chain with its own category.
        {U"\u0930\u094D\u0915\u093F", 3, {0x930, 0x94D, 0x915, 0x93F}, {0x71, 0x71, 1, 0x04}, {3, 3, 3}},
        // Below-base RA: the pair takes the category without the reph bit.
        {U"\u0915\u094D\u0930", 3, {0x915, 0x94D, 0x930}, {1, 0x61, 0x61}, {3, 3}},
        // RA VIRAMA alone: the virama is final, so no reph.
        {U"\u0930\u094D", 3, {0x930, 0x94D}, {1, 2}, {0}},
        // Nukta: its category, and 37 after a ZWNJ.
        {U"\u0915\u093C", 3, {0x915, 0x93C}, {1, 0x35}, {3}},
        {U"\u0915\u200C\u093C", 3, {0x915, 0x93C}, {1, kIndicNuktaAfterNonJoiner}, {3}},
        // Bengali two-part O split into E and AA.
        {U"\u0995\u09CB", 3, {0x995, 0x9C7, 0x9BE}, {1, 0x04, 0x14}, {3, 3}},
        // Two subjoined pairs of Kannada below the first consonant.
        {U"\u0C95\u0CCD\u0C95\u0CCD\u0C95", 3, {0xC95, 0xCCD, 0xC95, 0xCCD, 0xC95}, {1, 0x41, 0x41, 0x41, 0x41},
         {3, 3, 3, 3}},
        // Malayalam RA after a virama is a pre-base pair.
        {U"\u0D15\u0D4D\u0D30", 3, {0xD15, 0xD4D, 0xD30}, {1, 0xC1, 0xC1}, {3, 3}},
        // A Kannada sign attached to the base keeps bit 6.
        {U"\u0C95\u0CC1", 3, {0xC95, 0xCC1}, {1, 0x54}, {3}},
        // Khmer: U+17C1 in front of a split vowel.
        {U"\u1780\u17C4", 4, {0x1780, 0x17C1, 0x17C4}, {1, 0x04, 0x1C}, {3, 3}},
        // A register shifter moves to the chain's end; an above vowel sends it below.
        {U"\u1794\u17C9\u17D2\u1799\u17B7", 4, {0x1794, 0x17D2, 0x1799, 0x17C9, 0x17B7},
         {1, 0x81, 0x81, kIndicShifterBelow, 0x24}, {3, 3, 3, 3}},
        {U"\u1794\u17C9\u17BB", 4, {0x1794, 0x17C9, 0x17BB}, {1, 0x65, 0x34}, {3, 3}},
    };
    for (const Analysis& c : cases) {
        CountingHost host;
        GlyphBuffer* b = bufferOf(&host.host, c.text);
        b->itemize(0, b->count());
        ASSERT_EQ(shaperSlotOf(int32_t(b->shaping(0, ShapingFlag::Script))), c.slot);
        for (int32_t i = 0; i < b->count(); ++i)
            b->setShaping(i, ShapingFlag::ShapingForm, 0xEE);  // stale roles are all overwritten
        const int32_t end = scriptShaper(c.slot).prepare(*b, 0, b->count());
        const std::string label = "case " + std::to_string(&c - cases);
        ASSERT_EQ(end, int32_t(c.codes.size())) << label;
        ASSERT_EQ(b->count(), end) << label;
        for (int32_t i = 0; i < end; ++i) {
            EXPECT_EQ(b->code(i), c.codes[size_t(i)]) << label << " glyph " << i;
            EXPECT_EQ(b->shaping(i, ShapingFlag::ShapingForm), c.forms[size_t(i)]) << label << " glyph " << i;
        }
        for (int32_t p = 1; p < end; ++p)
            EXPECT_EQ(b->positionFlag(p, PositionFlag::Ligatures), c.flags[size_t(p - 1)]) << label << " position " << p;
        EXPECT_TRUE(consistent(*b, int32_t(c.text.size()))) << label;
        GlyphBuffer::destroy(b);
    }
}

// The category bytes the shapers are built on: the rows that decide
// reph, subjoined forms and sign positions, and characters outside the
// two tables.
TEST(IndicShaping, CategoryBytes)
{
    const std::pair<uint32_t, uint8_t> rows[] = {
        {0x0915, 0x01}, {0x0939, 0x01}, {0x0930, 0x71}, {0x094D, 0x02}, {0x0905, 0x03}, {0x093F, 0x04},
        {0x093E, 0x14}, {0x0945, 0x24}, {0x0941, 0x34}, {0x093C, 0x35}, {0x0903, 0x16}, {0x0902, 0x26},
        {0x09B0, 0x51}, {0x09AC, 0x41}, {0x09AF, 0x81}, {0x0A30, 0x41}, {0x0A2F, 0x81}, {0x0B15, 0x41},
        {0x0B30, 0x51}, {0x0B5F, 0x81}, {0x0C95, 0x41}, {0x0CB0, 0x71}, {0x0CC1, 0x54}, {0x0CBF, 0x64},
        {0x0D32, 0x41}, {0x0D2F, 0x81}, {0x0D30, 0xC1}, {0x1780, 0x41}, {0x1783, 0x81}, {0x179A, 0xC1},
        {0x17D2, 0x02}, {0x17C9, 0x65}, {0x09CB, 0x1C}, {0x0900, 0x00},  // U+0900 came after 5.1
        {0x20, 0x01}, {0xA0, 0x01}, {0x25CC, 0x01}, {'a', 0x00}, {0x0E01, 0x00},
    };
    for (const auto& [c, byte] : rows)
        EXPECT_EQ(indicCategory(c), byte) << std::hex << "U+" << c;
}

// A syllable of characters with roles as after the first stage, put into
// visual order; glyphs outside [s, last) never move.
TEST(IndicShaping, ReorderingBySyllableRoles)
{
    struct Case {
        std::vector<uint32_t> codes;
        std::vector<uint32_t> forms;
        std::vector<uint32_t> visual;
    };
    const Case cases[] = {
        // RA VIRAMA KA I: the sign before KA, the late reph after it.
        {{0x930, 0x94D, 0x915, 0x93F}, {0x71, 0x71, 1, 0x04}, {0x93F, 0x915, 0x930, 0x94D}},
        // A Bengali reph (not late) before the post signs: KA E AA with reph.
        {{0x9B0, 0x9CD, 0x995, 0x9C7, 0x9BE}, {0x51, 0x51, 1, 0x04, 0x14}, {0x9C7, 0x995, 0x9B0, 0x9CD, 0x9BE}},
        // A Devanagari reph after the post sign.
        {{0x930, 0x94D, 0x915, 0x940}, {0x71, 0x71, 1, 0x14}, {0x915, 0x940, 0x930, 0x94D}},
        // A reph glyph made by the face ('rphf' ligature) moves alone.
        {{0x930, 0x915, 0x940, 0x902}, {0x71, 1, 0x14, 0x26}, {0x915, 0x940, 0x930, 0x902}},
        // Khmer E in front of the base, after the COENG RO pre-base pair.
        {{0x1780, 0x17D2, 0x179A, 0x17C1}, {1, 0xC1, 0xC1, 0x04}, {0x17C1, 0x17D2, 0x179A, 0x1780}},
        // A sign after an unformed conjunct goes right after its virama.
        {{0x915, 0x94D, 0x937, 0x93F}, {1, 2, 1, 0x04}, {0x915, 0x94D, 0x93F, 0x937}},
        // Below-base consonant before the nukta-less below sign, above and post signs by class.
        {{0x915, 0x94D, 0x930, 0x941, 0x902, 0x903}, {1, 0x41, 0x41, 0x34, 0x26, 0x16},
         {0x915, 0x94D, 0x930, 0x941, 0x902, 0x903}},
        // Modifiers after signs: an above modifier written before a below sign goes after it.
        {{0x915, 0x902, 0x941}, {1, 0x26, 0x34}, {0x915, 0x941, 0x902}},
        // Post-base consonant after the above sign, post modifier last.
        {{0x995, 0x9CD, 0x9AF, 0x9C0, 0x983}, {1, 0x81, 0x81, 0x14, 0x16}, {0x995, 0x9CD, 0x9AF, 0x9C0, 0x983}},
        {{0x995, 0x983, 0x9AF}, {1, 0x16, 0x81}, {0x995, 0x983, 0x9AF}},
    };
    for (const Case& c : cases) {
        CountingHost host;
        // 'x' before and after: outside the syllable.
        std::u32string text = U"x";
        for (uint32_t code : c.codes)
            text += char32_t(code);
        text += U"x";
        GlyphBuffer* b = bufferOf(&host.host, text);
        const int32_t last = 1 + int32_t(c.codes.size());
        for (int32_t i = 1; i < last; ++i)
            b->setShaping(i, ShapingFlag::ShapingForm, c.forms[size_t(i - 1)]);
        b->setShaping(0, ShapingFlag::ShapingForm, 0x04);
        b->setShaping(last, ShapingFlag::ShapingForm, 0x71);
        reorderIndicSyllable(*b, 1, last);
        const std::string label = "case " + std::to_string(&c - cases);
        ASSERT_EQ(b->error(), 0u) << label;
        EXPECT_EQ(b->code(0), uint32_t('x')) << label;
        EXPECT_EQ(b->code(last), uint32_t('x')) << label;
        for (int32_t i = 1; i < last; ++i)
            EXPECT_EQ(b->code(i), c.visual[size_t(i - 1)]) << label << " glyph " << i;
        GlyphBuffer::destroy(b);
    }
    // The moves under the reordering refuse targets outside [0, count]
    // (kind 3, nothing moved); count itself is the end.
    {
        CountingHost host;
        GlyphBuffer* b = bufferOf(&host.host, U"abc");
        b->moveGlyphs(0, 1, 3);
        EXPECT_EQ(b->code(2), uint32_t('a'));
        b->moveGlyphs(0, 1, 4);
        EXPECT_EQ(layoutErrorKind(b->error()), 3u);
        EXPECT_EQ(b->code(0), uint32_t('b'));
        EXPECT_EQ(b->code(2), uint32_t('a'));
        GlyphBuffer::destroy(b);
    }
    // A syllable range outside the buffer is refused (kind 3) and nothing moves.
    CountingHost host;
    GlyphBuffer* b = bufferOf(&host.host, U"\u0930\u094D\u0915");
    b->setShaping(0, ShapingFlag::ShapingForm, 0x71);
    b->setShaping(1, ShapingFlag::ShapingForm, 0x71);
    b->setShaping(2, ShapingFlag::ShapingForm, 1);
    reorderIndicSyllable(*b, 0, 4);
    EXPECT_EQ(b->error(), kShapingBadRange);
    EXPECT_EQ(b->code(0), 0x930u);
    GlyphBuffer::destroy(b);
}

// SARA AM splits, the NIKHAHIT goes before the tone marks right before it;
// Thai glyphs carry their code point offset as form, Lao ones 0.
TEST(ThaiShaping, SaraAmDecomposition)
{
    struct Case {
        std::u32string text;
        std::vector<uint32_t> codes;
        std::vector<uint32_t> forms;
    };
    const Case cases[] = {
        {U"\u0E01\u0E48\u0E33", {0xE01, 0xE4D, 0xE48, 0xE32}, {0x01, 0x4D, 0x48, 0x32}},  // KO KAI, MAI EK, SARA AM
        {U"\u0E19\u0E33", {0xE19, 0xE4D, 0xE32}, {0x19, 0x4D, 0x32}},
        {U"\u0E01\u0E49\u0E48\u0E33", {0xE01, 0xE4D, 0xE49, 0xE48, 0xE32}, {0x01, 0x4D, 0x49, 0x48, 0x32}},
        {U"\u0E01\u0E4C\u0E33", {0xE01, 0xE4C, 0xE4D, 0xE32}, {0x01, 0x4C, 0x4D, 0x32}},  // THANTHAKHAT stays
        {U"\u0E81\u0EC8\u0EB3", {0xE81, 0xECD, 0xEC8, 0xEB2}, {0, 0, 0, 0}},              // Lao
        {U"\u0E81\u0E48\u0EB3", {0xE81, 0xE48, 0xECD, 0xEB2}, {0, 0x48, 0, 0}},           // a Thai tone mark stays
        {U"\u0E33\u0E33", {0xE4D, 0xE32, 0xE4D, 0xE32}, {0x4D, 0x32, 0x4D, 0x32}},
    };
    for (const Case& c : cases) {
        CountingHost host;
        GlyphBuffer* b = bufferOf(&host.host, c.text);
        b->itemize(0, b->count());
        const int32_t end = scriptShaper(5).prepare(*b, 0, b->count());
        const std::string label = "case " + std::to_string(&c - cases);
        ASSERT_EQ(end, int32_t(c.codes.size())) << label;
        for (int32_t i = 0; i < end; ++i) {
            EXPECT_EQ(b->code(i), c.codes[size_t(i)]) << label << " glyph " << i;
            EXPECT_EQ(b->shaping(i, ShapingFlag::ShapingForm), c.forms[size_t(i)]) << label << " glyph " << i;
        }
        EXPECT_TRUE(consistent(*b, int32_t(c.text.size()))) << label;
        GlyphBuffer::destroy(b);
    }
}

// A Thai face without GSUB or GPOS that carries the Private Use Area
// variants: Noto Sans Thai's glyphs, its cmap rebuilt with U+F700 + k
// mapped to glyph 100 + k.
std::vector<uint8_t> thaiFaceWithoutGsub(bool variants)
{
    OpenedFace noto(readFile(kNoto + "NotoSansThai-Regular.ttf"));
    auto tables = tablesOf(noto.bytes);
    tables.erase("GSUB");
    tables.erase("GPOS");
    tables.erase("GDEF");
    std::vector<std::pair<uint32_t, uint32_t>> map;
    uint32_t error = 0;
    map.emplace_back(0x20, noto.face->glyphForChar(&error, 0x20));
    for (uint32_t c = 0x0E01; c <= 0x0E5B; ++c)
        if (uint32_t g = noto.face->glyphForChar(&error, c))
            map.emplace_back(c, g);
    for (uint32_t k = 0; variants && k <= 0x1A; ++k)
        map.emplace_back(0xF700 + k, 100 + k);
    fontengine::testing::Bytes cmap;
    cmap.u16(0).u16(1).u16(3).u16(10).u32(12);
    cmap.u16(12).u16(0).u32(16 + 12 * uint32_t(map.size())).u32(0).u32(uint32_t(map.size()));
    for (auto [c, g] : map)
        cmap.u32(c).u32(c).u32(g);
    tables["cmap"] = cmap.data;
    return sfntOf(tables);
}

TEST(ThaiShaping, PrivateUseVariantsWithoutGsub)
{
    OpenedFace noto(readFile(kNoto + "NotoSansThai-Regular.ttf"));
    OpenedFace plain(thaiFaceWithoutGsub(true));
    OpenedFace bare(thaiFaceWithoutGsub(false));
    ASSERT_NE(plain.face, nullptr);
    ASSERT_NE(bare.face, nullptr);
    ASSERT_FALSE(plain.face->hasGSUB());
    uint32_t error = 0;
    auto glyph = [&](uint32_t c) { return noto.face->glyphForChar(&error, c); };
    auto variant = [](uint32_t pua) { return 100 + (pua - 0xF700); };
    struct Case {
        std::u32string text;
        std::vector<uint32_t> glyphs;
    };
    const Case cases[] = {
        // PO PLA (ascender), SARA I, MAI EK: both left-shifted, the tone mark upper.
        {U"\u0E1B\u0E34\u0E48", {glyph(0xE1B), variant(0xF701), variant(0xF713)}},
        // PO PLA, MAI EK: left-shifted and lowered.
        {U"\u0E1B\u0E48", {glyph(0xE1B), variant(0xF705)}},
        // KO KAI, MAI EK: lowered; with SARA I above it, unchanged.
        {U"\u0E01\u0E48", {glyph(0xE01), variant(0xF70A)}},
        {U"\u0E01\u0E34\u0E48", {glyph(0xE01), glyph(0xE34), glyph(0xE48)}},
        // YO YING with SARA U: the consonant loses its descender.
        {U"\u0E0D\u0E38", {variant(0xF70F), glyph(0xE38)}},
        {U"\u0E10\u0E39", {variant(0xF700), glyph(0xE39)}},
        // A descender consonant lowers the below vowel.
        {U"\u0E0E\u0E38", {glyph(0xE0E), variant(0xF718)}},
        // KO KAI, MAI EK, SARA AM: NIKHAHIT before MAI EK (above, so MAI EK stays).
        {U"\u0E01\u0E48\u0E33", {glyph(0xE01), glyph(0xE4D), glyph(0xE48), glyph(0xE32)}},
        // PO PLA, MAI HAN AKAT: left-shifted.
        {U"\u0E1B\u0E31", {glyph(0xE1B), variant(0xF710)}},
    };
    for (const Case& c : cases) {
        CountingHost host;
        GlyphBuffer* b = itemized(&host.host, c.text, plain.face, 1000 << 11);
        b->shape(0, b->count(), nullptr, 0);
        const std::string label = "case " + std::to_string(&c - cases);
        ASSERT_EQ(b->error(), 0u) << label;
        ASSERT_EQ(b->count(), int32_t(c.glyphs.size())) << label;
        for (int32_t i = 0; i < b->count(); ++i)
            EXPECT_EQ(b->code(i), c.glyphs[size_t(i)]) << label << " glyph " << i;
        GlyphBuffer::destroy(b);
    }
    // A face without the variants draws glyph 0 where one is asked for.
    CountingHost host;
    GlyphBuffer* b = itemized(&host.host, U"\u0E1B\u0E34", bare.face, 1000 << 11);
    b->shape(0, b->count(), nullptr, 0);
    EXPECT_EQ(b->code(0), glyph(0xE1B));
    EXPECT_EQ(b->code(1), 0u);
    GlyphBuffer::destroy(b);
}

// Tibetan preparation: composite vowels decomposed, the marks after the
// first glyph ordered by class (equal classes keep their order), controls
// deleted and separators made one space.
TEST(TibetanShaping, DecompositionAndMarkOrder)
{
    struct Case {
        std::u32string text;
        std::vector<uint32_t> codes;
    };
    const Case cases[] = {
        {U"\u0F40\u0F72\u0F71", {0xF40, 0xF71, 0xF72}},
        {U"\u0F40\u0F73", {0xF40, 0xF71, 0xF72}},
        {U"\u0F40\u0F77", {0xF40, 0xFB2, 0xF71, 0xF80}},
        {U"\u0F40\u0F79", {0xF40, 0xFB3, 0xF71, 0xF80}},
        {U"\u0F40\u0F74\u0F71\u0FB2", {0xF40, 0xFB2, 0xF71, 0xF74}},
        // Two class-6 marks keep their order behind a class-3 one.
        {U"\u0F40\u0F7C\u0F72\u0F71", {0xF40, 0xF71, 0xF7C, 0xF72}},
        {U"\u0F40\u0F7E\u0F39", {0xF40, 0xF39, 0xF7E}},
        // Two glyphs are left alone.
        {U"\u0F40\u0F72", {0xF40, 0xF72}},
        {U"\u0F40\u200D\u0F72\u0F71", {0xF40, 0xF71, 0xF72}},
        {U"\u0F40\r\n", {0xF40, 0x20}},
    };
    for (const Case& c : cases) {
        CountingHost host;
        GlyphBuffer* b = bufferOf(&host.host, c.text);
        b->itemize(0, b->count());
        const int32_t end = scriptShaper(6).prepare(*b, 0, b->count());
        const std::string label = "case " + std::to_string(&c - cases);
        ASSERT_EQ(end, int32_t(c.codes.size())) << label;
        ASSERT_EQ(b->count(), end) << label;
        for (int32_t i = 0; i < end; ++i)
            EXPECT_EQ(b->code(i), c.codes[size_t(i)]) << label << " glyph " << i;
        EXPECT_TRUE(consistent(*b, int32_t(c.text.size()))) << label;
        GlyphBuffer::destroy(b);
    }
}

// The mark order of Arabic characters: letters and characters outside the
// marks' blocks are 0, marks their combining class, shadda 26 and the
// modifier marks first (1 below, 2 above). The edges of the letters' stretch
// and of the blocks are in the table.
TEST(ArabicShaping, MarkOrder)
{
    const std::pair<char32_t, int32_t> cases[] = {
        {0x0041, 0},  {0x060F, 0},   {0x0610, 230}, {0x0618, 30},  {0x061A, 32}, {0x061B, 0},
        {0x0627, 0},  {0x064A, 0},   {0x064B, 27},  {0x064E, 30},  {0x0651, 26}, {0x0652, 34},
        {0x0654, 2},  {0x0655, 1},   {0x0656, 220}, {0x0670, 35},  {0x06D6, 230}, {0x06DC, 2},
        {0x08F0, 27}, {0x08FF, 230}, {0x0900, 0},   {0xFE70, 0},
    };
    for (const auto& [c, order] : cases)
        EXPECT_EQ(arabicMarkOrder(c), order) << std::hex << uint32_t(c);
}

// Ranges outside the buffer are refused with kind 3 by every entry point,
// and a buffer that already holds an error is left alone.
TEST(ComplexShaping, BadRangesAreRefused)
{
    using Step = int32_t (*)(GlyphBuffer&, int32_t, int32_t);
    const Step steps[] = {analyzeIndicSyllables, splitKhmerVowels, decomposeSaraAm,
                          scriptShaper(3).prepare, scriptShaper(5).prepare, scriptShaper(6).prepare};
    for (Step step : steps) {
        CountingHost host;
        GlyphBuffer* b = bufferOf(&host.host, U"\u0915\u0E33\u0F73");
        EXPECT_EQ(step(*b, 1, 9), 9);
        EXPECT_EQ(b->error(), kShapingBadRange);
        EXPECT_EQ(b->count(), 3);
        EXPECT_EQ(b->code(1), 0xE33u);
        GlyphBuffer::destroy(b);
    }
    CountingHost host;
    GlyphBuffer* b = bufferOf(&host.host, U"\u0E1B\u0E34");
    b->setError(kShapingNoFace);
    positionThaiMarksWithoutGsub(*b, 0, 2);
    EXPECT_EQ(b->code(1), 0xE34u);
    GlyphBuffer::destroy(b);
}

} // namespace
