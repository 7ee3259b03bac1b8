// Character and paragraph formats as values: the kept lengths of target
// and url, the two equality tests, tab stops, and interning into a field's
// tables.

#include "tests/text/classic/FieldTestSupport.h"

#include "player/display/runner/MovieCharacter.h"
#include "text/classic/engine/ECharFormat.h"
#include "text/classic/engine/EParaFormat.h"
#include "text/classic/fonts/FontCompatibility.h"
#include "text/classic/fonts/GlyphSettings.h"
#include "text/classic/format/TextFormatRecord.h"

namespace coreplayer::test {
namespace {

using text::ECharFormat;
using text::EParaFormat;
using text::TextFormatRecord;

TEST(CharFormat, TargetAndUrlKeepTheirLimits)
{
    ECharFormat f;
    f.setTarget(std::string(40, 't'));
    EXPECT_EQ(std::string(f.target()), std::string(31, 't'));
    f.setUrl(std::string(200, 'u'), false);
    EXPECT_EQ(f.url.size(), 128u);
    f.setUrl(std::string(200, 'u'), true);
    EXPECT_EQ(f.url.size(), 200u);
    f.setFace(std::string(200, 'n'), 10);
    EXPECT_EQ(f.font().name().size(), 127u);
    EXPECT_TRUE(f.font().legacyName().empty()) << "a version-10 face fills only the newer slot";
}

TEST(CharFormat, EqualityTests)
{
    ECharFormat a;
    a.setFace("Face", 10);
    a.size = -240;
    ECharFormat b(a);
    b.flags |= ECharFormat::kMetricsValid;
    EXPECT_TRUE(ECharFormat::equals(a, b)) << "the metrics bit takes no part";
    EXPECT_TRUE(ECharFormat::equalsForGlyphs(a, b));
    b = a;
    b.setUrl("http://x", false);
    EXPECT_FALSE(ECharFormat::equals(a, b));
    EXPECT_TRUE(ECharFormat::equalsForGlyphs(a, b));
    b = a;
    a.setTarget("_Blank");
    b.setTarget("_blank");
    EXPECT_TRUE(ECharFormat::equals(a, b)) << "targets compare without case";
    b.letterSpacing = 20;
    EXPECT_FALSE(ECharFormat::equalsForGlyphs(a, b));
    b = a;
    b.setFace("Face", 5);
    EXPECT_FALSE(ECharFormat::equals(a, b)) << "the same name in the other version's slot is another face";
}

TEST(CharFormat, ACopyKeepsValidMetrics)
{
    ECharFormat a;
    a.ascent = 7;
    a.descent = 3;
    a.tabUnit = 5;
    a.flags |= ECharFormat::kMetricsValid;
    const ECharFormat b(a);
    EXPECT_TRUE(b.flags & ECharFormat::kMetricsValid);
    EXPECT_EQ(b.ascent, 7);
    ECharFormat c(a);
    c.setTarget("_self");
    EXPECT_FALSE(c.flags & ECharFormat::kMetricsValid);
    EXPECT_EQ(c.ascent, -1);
}

TEST(ParaFormat, TabStopsParseAndPrint)
{
    struct Case {
        const char* text;
        std::vector<int32_t> stops;
        const char* printed;
    } cases[] = {
        { "", {}, "" },
        { "40,80", { 40, 80 }, "40,80" },
        { "1,,2", { 1, 0, 2 }, "1,0,2" },
        { "10,2x0", { 10, 20 }, "10,20" },
        { "99999999999", { INT32_MAX }, "2147483647" },
    };
    for (const Case& c : cases) {
        EParaFormat p;
        p.parseTabStops(c.text);
        EXPECT_EQ(p.tabStops, c.stops) << c.text;
        std::string out;
        p.tabStopsToString(out);
        EXPECT_EQ(out, c.printed);
    }
    EParaFormat p;
    p.setTabStops(nullptr, 3);
    EXPECT_TRUE(p.tabStops.empty());
    EXPECT_TRUE(p.isEmpty());
    p.align = EParaFormat::kCenter;
    EXPECT_TRUE(p.isEmpty()) << "alignment is not looked at";
    p.growLineMargins(3);
    EXPECT_EQ(p.lineMarginCount(), 13u) << "1 + max(10, 3 - 1 + 10)";
    EXPECT_TRUE(p.isEmpty());
    p.lineLeftMargins[4] = 100;
    EXPECT_FALSE(p.isEmpty());
}

// A new record has nothing set and displays as a block; setting the tab
// stops copies them and marks them set even when the list ends up empty.
TEST(TextFormatRecordTabStops, CopiesReplacesAndAlwaysMarksThemSet)
{
    TextFormatRecord fresh;
    EXPECT_EQ(fresh.present, 0u);
    EXPECT_EQ(fresh.display, TextFormatRecord::Display::Block);
    EXPECT_TRUE(fresh.font.empty() && fresh.url.empty() && fresh.target.empty());
    EXPECT_TRUE(fresh.tabStops.empty());

    std::vector<int32_t> values { 10, 20, 30 };
    struct Case { const char* what; const int32_t* stops; int32_t count; std::vector<int32_t> expected; };
    const Case cases[] = {
        { "three values", values.data(), 3, { 10, 20, 30 } },
        { "a second call replaces the first", values.data() + 1, 1, { 20 } },
        { "count 0", values.data(), 0, {} },
        { "a negative count", values.data(), -4, {} },
        { "no values", nullptr, 3, {} },
    };
    TextFormatRecord record;
    record.setTabStops(values.data(), 2);
    for (const Case& c : cases) {
        record.set(TextFormatRecord::kTabStops, false);
        record.setTabStops(c.stops, c.count);
        EXPECT_EQ(record.tabStops, c.expected) << c.what;
        EXPECT_EQ(record.present, uint32_t(TextFormatRecord::kTabStops)) << c.what;
    }
    // A copy: the caller's array may change afterwards.
    record.setTabStops(values.data(), 3);
    values[0] = 99;
    EXPECT_EQ(record.tabStops[0], 10);
}

TEST(FormatTables, EqualFormatsShareOneEntry)
{
    FieldMovie m(10, "");
    auto* f = text::RichEdit::create(m.player()->gc(), m.player(), nullptr, ECharFormat(), nullptr);
    ECharFormat a;
    a.size = -240;
    ECharFormat b(a);
    b.flags |= ECharFormat::kMetricsValid;
    EXPECT_EQ(f->internCharFormat(a), 0);
    EXPECT_EQ(f->internCharFormat(b), 0);
    EXPECT_EQ(f->charFormatCount(), 1);
    b.size = -300;
    EXPECT_EQ(f->internCharFormat(b), 1);
    EParaFormat p, q;
    q.lineLeftMargins[0] = 40;   // beside an image: an entry of its own
    EXPECT_EQ(f->internParaFormat(p), 0);
    EXPECT_EQ(f->internParaFormat(q), 1);
    EXPECT_EQ(f->internParaFormat(p), 0);
    // Every entry takes a new text colour.
    f->setTextColor(0xff00ff00);
    EXPECT_EQ(f->charFormatAt(1)->color, 0xff00ff00u);
    EXPECT_EQ(f->charFormatAt(2), nullptr);
}

} // namespace
} // namespace coreplayer::test

namespace coreplayer::test {
namespace {

// The writer's CSMTextSettings and DefineFontAlignZones lines as the movie
// loader keeps them: the settings record of the edit text read into its
// glyph settings (a cut record's missing values as 0s), the font's table hint.
TEST(GlyphSettingsOfMovies, TheTextSettingsRecordAndTheFontsHintReachTheirCharacters)
{
    struct Row {
        const char* cut;
        int32_t antiAlias, gridFit;
        float thickness, sharpness;
    };
    for (const Row& r : {Row {"", 1, 2, 150, -50}, Row {" cut=5", 1, 2, 150, 0}, Row {" cut=3", 1, 2, 0, 0}}) {
        SCOPED_TRACE(r.cut);
        // The capitals-only face (font 2) has three glyphs: one zone record each.
        FieldMovie m(10, std::string("DefineFontAlignZones id=2 hint=2 zones=0:0:0:0:3,0:0:0:0:3,0:0:0:0:3\n")
                + "DefineEditText id=3 bounds=0,2000,0,400 font=1 height=240\n"
                + "CSMTextSettings id=3 renderer=1 gridFit=2 thickness=150 sharpness=-50" + r.cut + "\n"
                + "PlaceObject depth=1 id=3\n");
        ASSERT_NE(m.node, nullptr);
        auto* text = dynamic_cast<MovieCharacter*>(m.node->character());
        ASSERT_NE(text, nullptr);
        const text::GlyphSettings s = text::GlyphSettings::create(text->csmSettings.data, size_t(text->csmSettings.length), 3);
        EXPECT_EQ(s.antiAliasType, r.antiAlias);
        EXPECT_EQ(s.gridFitType, r.gridFit);
        EXPECT_EQ(s.thickness, r.thickness);
        EXPECT_EQ(s.sharpness, r.sharpness);
        auto* font = dynamic_cast<MovieCharacter*>(m.fixture.movies.front()->dictionary().find(2));
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->fontDefinition().csmHint, 2);
    }
}

} // namespace
} // namespace coreplayer::test

namespace coreplayer::test {
namespace {

// isFontCompatible's lookup on a movie embedding DejaVu Sans (regular) and
// the capitals face: an empty or unknown name is not compatible; from
// version 9 another style of the name stands in.
TEST(FontCompatibility, FindsEmbeddedFontsByNameAndStyle)
{
    struct Row {
        int32_t version;
        const char* name;
        const char16_t* style;
        bool compatible;
    };
    for (const Row& r : {Row {10, "DejaVu Sans", u"", true}, Row {10, "DejaVu Sans", u"normal", true},
             Row {10, "DejaVu Sans", u"bold", true}, Row {8, "DejaVu Sans", u"bold", false}, Row {10, "", u"", false},
             Row {10, "Nowhere", u"", false}}) {
        SCOPED_TRACE(std::string(r.name) + " " + std::to_string(r.version));
        FieldMovie m(r.version, "");
        ASSERT_FALSE(m.fixture.movies.empty());
        EXPECT_EQ(text::embedsCompatibleFont(m.fixture.movies.front().get(), r.name, text::fontStyleByte(r.style)), r.compatible);
    }
    EXPECT_EQ(text::fontStyleByte(u"boldItalic"), 3);
    EXPECT_EQ(text::fontStyleByte(u"BOLD"), 0);
}

} // namespace
} // namespace coreplayer::test
