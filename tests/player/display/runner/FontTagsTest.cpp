// The font tags of writer movies and font lookup by name and style through
// a movie's tables, its exports, its relatives and fonts registered by script.

#include "tests/player/display/runner/RunnerTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace coreplayer;
using namespace coreplayer::test;

namespace {

constexpr uint8_t kBold = 1, kItalic = 2;

qvx::QvxWriter movieOf(uint8_t version) { return qvx::QvxWriter(version, { 0, 4000, 0, 3000 }, 12 << 8); }

qvx::Font fontNamed(const std::string& name, uint8_t flags = 0, std::vector<uint16_t> codes = { 'A', 'B' })
{
    qvx::Font font;
    font.name = name;
    font.flags = flags;
    for (uint16_t code : codes) {
        qvx::Font::Glyph g;
        g.code = code;
        g.outline = square(100 + code);
        g.advance = int16_t(code * 2);
        g.bounds = { 0, code, -code, 0 };
        font.glyphs.push_back(g);
    }
    return font;
}

// Loads the movie (a frame of definitions) and runs its first frame.
ScriptPlayer* run(RunnerFixture& f, qvx::QvxWriter& w, bool tv3 = false)
{
    w.showFrame().end();
    ScriptPlayer* movie = f.load(w, -1, tv3);
    if (movie)
        movie->advanceFrame();
    return movie;
}

SCharacter* lookup(const ScriptPlayer* movie, const char* name, uint8_t style, bool alternatives = true)
{
    return ScriptThread::findFontByNameAndStyle(movie, name, style, false, alternatives);
}

TEST(FontTags, DefineFontThreeRecordsItsTablesAndTheLayoutBlock)
{
    RunnerFixture f;
    qvx::QvxWriter w = movieOf(10);
    qvx::Font font = fontNamed("Serif", kItalic, { 'a', 'b', 'c' });
    font.layout = true;
    font.ascent = 800;
    font.kerning = { { 'a', 'b', -40 }, { 'b', 'c', 12 } };
    w.defineFont(3, 5, font);
    ScriptPlayer* movie = run(f, w);
    MovieCharacter* c = movie->dictionary().entry(5);
    ASSERT_TRUE(c && c->fontDefinitionIfAny());
    const FontDefinition& d = *c->fontDefinitionIfAny();
    EXPECT_EQ(c->kind, kCharFont);
    EXPECT_EQ(c->tagCode, 75);
    EXPECT_EQ(d.glyphCount, 3);
    EXPECT_EQ(d.fontFlags & 0x43, kItalic);
    EXPECT_EQ(d.offsetTableDistance, 1 + 5 + 2) << "length byte, name, glyph count";
    // The span starts at the offset table; the code table follows the outlines.
    const int32_t codes = movie->fontCodeTableOffset(*c);
    ASSERT_GT(codes, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(c->data + codes), 3), "abc");
    EXPECT_EQ(d.glyphBounds, (std::vector<render::SRECT> { { 0, 'a', -'a', 0 }, { 0, 'b', -'b', 0 }, { 0, 'c', -'c', 0 } }));
    ASSERT_EQ(d.kerning.size(), 2u);
    EXPECT_EQ(d.kerning.at(uint32_t('a') << 16 | 'b'), -40);
    EXPECT_EQ(d.kerning.at(uint32_t('b') << 16 | 'c'), 12);
    EXPECT_EQ(lookup(movie, "Serif", kItalic, false), c);
}

TEST(FontTags, TheLanguageByteFollowsTheVersionRule)
{
    struct Case {
        uint8_t version;
        uint8_t flags;
        uint8_t language;
        uint8_t expected;
    };
    for (const Case& c : { Case { 5, qvx::Font::kShiftJis, 0, 2 }, Case { 5, 0, 7, 1 }, Case { 6, qvx::Font::kShiftJis, 0, 1 },
             Case { 6, 0, 3, 3 } }) {
        RunnerFixture f;
        qvx::QvxWriter w = movieOf(c.version);
        qvx::Font font = fontNamed("F", c.flags);
        font.language = c.language;
        w.defineFont(2, 1, font);
        ScriptPlayer* movie = run(f, w);
        ASSERT_TRUE(movie->dictionary().entry(1));
        EXPECT_EQ(movie->dictionary().entry(1)->fontDefinition().language, c.expected) << "version " << int(c.version);
    }
}

TEST(FontTags, RegistrationAndLookupByNameAndStyle)
{
    RunnerFixture f;
    qvx::QvxWriter w = movieOf(10);
    w.defineFont(2, 1, fontNamed("Sans")).defineFont(2, 2, fontNamed("SANS"));
    w.defineFont(2, 3, fontNamed("Mono", kBold | kItalic));
    // Info flags: small text 0x20, italic 0x04, bold 0x02.
    w.defineFont(2, 4, fontNamed("Tiny")).defineFontInfo(1, 4, "Tiny", 0x20, 0, { 'A', 'B' });
    w.defineFontInfo(2, 3, "Mono", 0x02, 5, { 'A', 'B' });
    ScriptPlayer* movie = run(f, w);
    SCharacter* sans = movie->dictionary().find(1);
    EXPECT_EQ(lookup(movie, "sans", 0, false), sans) << "the first font of a name and style stays; keys ignore case";
    EXPECT_EQ(lookup(movie, "Tiny", 0x40, false), movie->dictionary().find(4)) << "small text registers under 0x40";
    EXPECT_EQ(lookup(movie, "Tiny", 0, false), movie->dictionary().find(4)) << "its own flags registered it as regular too";
    EXPECT_EQ(lookup(movie, "Mono", kBold, false), movie->dictionary().find(3)) << "the info tag's bold 0x02 is style bold";
    EXPECT_EQ(movie->dictionary().entry(3)->fontDefinition().language, 5);
    EXPECT_EQ(movie->dictionary().entry(3)->fontDefinition().infoTagCode, 62);
    EXPECT_FALSE(lookup(movie, "Mono", 0, false));
    EXPECT_FALSE(lookup(movie, "Missing", 0));
}

TEST(FontTags, AlternativeStylesAndChildMoviesFromVersionNine)
{
    struct Case {
        uint8_t version;
        uint8_t requested;
        bool alternatives;
        bool found;
    };
    const std::vector<Case> cases = {
        { 8, kBold, true, false },
        { 9, kBold, true, true },
        { 9, kBold, false, false },
        { 9, kBold | kItalic, true, true },
    };
    for (const Case& c : cases) {
        RunnerFixture f;
        qvx::QvxWriter w = movieOf(c.version);
        w.defineFont(2, 1, fontNamed("Body"));
        ScriptPlayer* movie = run(f, w);
        EXPECT_EQ(lookup(movie, "Body", c.requested, c.alternatives) != nullptr, c.found)
            << "version " << int(c.version) << " style " << int(c.requested) << " alternatives " << c.alternatives;
    }
    // Regular asked of bold and italic faces: bold comes before italic.
    RunnerFixture f;
    qvx::QvxWriter w = movieOf(9);
    w.defineFont(2, 1, fontNamed("Face", kItalic)).defineFont(2, 2, fontNamed("Face", kBold));
    ScriptPlayer* movie = run(f, w);
    EXPECT_EQ(lookup(movie, "Face", 0), movie->dictionary().find(2));
}

TEST(FontTags, AFontOfAChildMovieIsFoundFromItsParent)
{
    RunnerFixture f;
    qvx::QvxWriter parentMovie = movieOf(9);
    qvx::QvxWriter childMovie = movieOf(9);
    parentMovie.defineFont(2, 3, fontNamed("Frame"));
    childMovie.defineFont(2, 8, fontNamed("Display", kBold)).exportAssets({ { 8, "DisplayFont" } });
    ScriptPlayer* parent = run(f, parentMovie);
    ScriptPlayer* child = run(f, childMovie);
    parent->addChildMovie(child);
    SCharacter* font = child->dictionary().find(8);
    ASSERT_TRUE(font);

    EXPECT_EQ(parent->findFontByStyle("display", kBold), font);
    EXPECT_EQ(parent->findFontByStyle("Display", 0), font) << "through the child's alternatives";
    EXPECT_EQ(parent->findFontByName("DISPLAYFONT"), font) << "by export name through the children";
    EXPECT_EQ(child->findFont("DisplayFont"), font);

    // A sprite timeline of the child asks its movie, then the parent movie.
    ScriptThread sprite(f.host);
    sprite.attachMovie(child, false);
    sprite.setParentMovie(parent);
    EXPECT_EQ(sprite.findFontByStyle("Display", kBold), font);
    EXPECT_EQ(sprite.findFontByStyle("Frame", 0), parent->dictionary().find(3));
    EXPECT_FALSE(child->findFontByName("Frame")) << "by name only exports count";
}

TEST(FontTags, NameLookupBeforeVersionSixAsksTheParentMovie)
{
    RunnerFixture f;
    qvx::QvxWriter parentMovie = movieOf(5);
    qvx::QvxWriter childMovie = movieOf(5);
    parentMovie.defineFont(2, 3, fontNamed("Old")).exportAssets({ { 3, "OldFont" } });
    childMovie.defineFont(2, 4, fontNamed("Young")).exportAssets({ { 4, "YoungFont" } });
    ScriptPlayer* parent = run(f, parentMovie);
    ScriptPlayer* child = run(f, childMovie);
    parent->addChildMovie(child);
    EXPECT_EQ(child->findFontByName("OldFont"), parent->dictionary().find(3));
    EXPECT_FALSE(parent->findFontByName("YoungFont")) << "a version 5 movie does not search its children";
}

TEST(FontTags, FontsRegisteredByScriptAreTriedInTheOrderOfTheAlternatives)
{
    RunnerFixture f;
    f.seams.vmCore = true;
    qvx::QvxWriter w = movieOf(10);
    w.defineFont(2, 6, fontNamed("Other"));
    ScriptPlayer* movie = run(f, w, true);
    f.seams.scriptFonts["Script italic"] = movie->dictionary().find(6);
    EXPECT_EQ(lookup(movie, "Script", kBold), movie->dictionary().find(6));
    EXPECT_EQ(f.seams.fontLookups, (std::vector<std::string> { "Script bold", "Script regular", "Script boldItalic", "Script italic" }));
    f.seams.fontLookups.clear();
    EXPECT_FALSE(lookup(movie, "Script", kBold, false));
    EXPECT_EQ(f.seams.fontLookups, std::vector<std::string> { "Script bold" });
}

TEST(FontTags, DefineFontFourAlignZonesAndTextSettings)
{
    RunnerFixture f;
    qvx::QvxWriter w = movieOf(10);
    w.defineFont(2, 1, fontNamed("Zoned", 0, { 'x', 'y' }));
    // Hint 2 in the top bits; glyph 'x': two zones and mask 3; glyph 'y': one zone and mask 1.
    w.raw(73, std::vector<uint8_t> { 1, 0, 0x80, 2, 1, 0, 2, 0, 3, 0, 4, 0, 3, 1, 9, 0, 9, 0, 1 });
    // DefineFont4: id 9, bold with data, "Four", then the font data.
    w.raw(91, std::vector<uint8_t> { 9, 0, 0x05, 'F', 'o', 'u', 'r', 0, 0xde, 0xad });
    ScriptPlayer* movie = run(f, w);
    const FontDefinition& zoned = movie->dictionary().entry(1)->fontDefinition();
    EXPECT_EQ(zoned.csmHint, 2);
    ASSERT_TRUE(zoned.zones);
    ASSERT_EQ(zoned.zones->size(), 2u);
    EXPECT_EQ(zoned.zones->at('x').first, 0x00020001u);
    EXPECT_EQ(zoned.zones->at('x').second, 0x00040003u);
    EXPECT_EQ(zoned.zones->at('x').mask, 3);
    EXPECT_EQ(zoned.zones->at('y').first, 0u);
    EXPECT_EQ(zoned.zones->at('y').mask, 1);

    MovieCharacter* four = movie->dictionary().entry(9);
    ASSERT_TRUE(four);
    EXPECT_TRUE(four->fontDefinition().defineFont4);
    EXPECT_EQ(four->fontDefinition().font4Name, "Four");
    EXPECT_EQ(std::vector<uint8_t>(four->data, four->data + four->dataLength), (std::vector<uint8_t> { 0xde, 0xad }));
    EXPECT_EQ(ScriptThread::findFontByNameAndStyle(movie, "four", kBold, true, false), four);
    EXPECT_FALSE(lookup(movie, "Four", kBold, false)) << "not in the other table";
}

TEST(FontTags, MalformedFontTagsAbortTheContent)
{
    struct Case {
        const char* name;
        uint16_t code;
        std::vector<uint8_t> body;
    };
    const std::vector<Case> cases = {
        { "DefineFont whose offset table points past the tag", 10, { 1, 0, 4, 0, 0x40, 0 } },
        { "DefineFont2 with a name longer than the tag", 48, { 1, 0, 0, 1, 30, 'a', 'b' } },
        { "DefineFont2 whose offsets point past the tag", 48, { 1, 0, 0, 1, 1, 'a', 1, 0, 0x50, 0, 0x60, 0 } },
        { "DefineFont2 with one byte after the id", 48, { 1, 0, 0 } },
        { "DefineFont4 without the end of its name", 91, { 1, 0, 0, 'a', 'b' } },
    };
    for (const Case& c : cases) {
        RunnerFixture f;
        qvx::QvxWriter w = movieOf(10);
        w.raw(c.code, c.body).defineShape(1, 2, square());
        w.showFrame().end();
        ScriptPlayer* movie = f.load(w);
        EXPECT_EQ(movie->runToFrame(0), ScriptThread::Result::Closing) << c.name;
        EXPECT_FALSE(movie->dictionary().find(2)) << c.name << ": no later tag runs";
    }
    // Zone records that run out clear the font's glyphs.
    RunnerFixture f;
    qvx::QvxWriter w = movieOf(10);
    w.defineFont(2, 1, fontNamed("Short", 0, { 'x', 'y' })).raw(73, std::vector<uint8_t> { 1, 0, 0, 2, 1, 0 });
    w.showFrame().end();
    ScriptPlayer* movie = f.load(w);
    EXPECT_EQ(movie->runToFrame(0), ScriptThread::Result::Closing);
    const FontDefinition& font = movie->dictionary().entry(1)->fontDefinition();
    EXPECT_FALSE(font.zones);
    EXPECT_EQ(font.glyphCount, 0);
    EXPECT_EQ(movie->dictionary().entry(1)->data, nullptr);
}

} // namespace
