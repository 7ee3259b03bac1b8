// OpenType layout on the glyph buffer: feature and lookup selection, the
// driver's order and limits, the edge cases of the substitution and
// positioning lookups, cursive and mark attachment steps, ligature carets,
// and the face's naming services. The fonts are layout-lookups.ttf and the
// name fixtures written by fixtures/make_layout_fixtures.py (fontTools);
// check_shaping_against_hb.py compares the same lookups with hb-shape.

#include "LayoutTestSupport.h"

#include "text/engine/fonts/core/Tag.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/tables/FontTableReader.h"
#include "text/engine/fonts/tables/FontTableSource.h"
#include "text/engine/layout/opentype/FaceLayout.h"
#include "text/engine/layout/opentype/GlyphRun.h"
#include "text/engine/layout/opentype/ShapePlan.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace textlayout {
namespace {

using fontengine::FontFace;
using fontengine::makeTag;
using testing::CountingHost;

// Glyph ids of layout-lookups.ttf (its glyph order).
constexpr uint16_t gid(char letter) { return uint16_t(2 + (letter - 'a')); }
constexpr uint16_t kAcute = 28, kGrave = 29, kDotBelow = 30, kFI = 32, kFFI = 33, kDE = 35;
constexpr uint16_t kAAlt = 36, kM1 = 39, kM3 = 41;
constexpr int32_t kFIAdvance = 900;

class FixtureFace {
public:
    // The face in the memory of 'context' (the system heap when null).
    explicit FixtureFace(const std::string& name, bool fromFixtures = true, LayoutHost* context = nullptr)
    {
        const std::string path = fromFixtures ? std::string(LAYOUT_FIXTURE_DIR) + "/" + name : name;
        std::ifstream file(path, std::ios::binary);
        m_bytes.assign(std::istreambuf_iterator<char>(file), {});
        uint32_t error = 0;
        uint32_t faces = 0;
        LayoutHost* memory = context ? context : fontengine::systemHeapContext();
        m_source = fontengine::FontTableSource::createFromMemory(memory, &error, m_bytes.data(),
                                                                 uint32_t(m_bytes.size()), 0, &faces);
        if (!error)
            m_face = FontFace::open(memory, &error, m_source, 0);
        EXPECT_EQ(error, 0u) << path;
    }
    ~FixtureFace()
    {
        FontFace::close(m_face);
        if (m_source)
            m_source->destroy(m_source);
    }
    FixtureFace(const FixtureFace&) = delete;
    FixtureFace& operator=(const FixtureFace&) = delete;
    FontFace* operator->() const { return m_face; }
    FontFace* get() const { return m_face; }

private:
    std::vector<uint8_t> m_bytes;
    fontengine::FontTableSource* m_source = nullptr;
    FontFace* m_face = nullptr;
};

std::vector<uint32_t> tagsOf(const std::vector<std::string>& names)
{
    std::vector<uint32_t> tags;
    for (std::string name : names) {
        name.resize(4, ' ');
        tags.push_back(uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16
                       | uint32_t(uint8_t(name[2])) << 8 | uint8_t(name[3]));
    }
    return tags;
}

struct Shaped {
    std::unique_ptr<GlyphBuffer, void (*)(GlyphBuffer*)> buffer {nullptr, GlyphBuffer::destroy};
    uint32_t error = 0;
    int64_t setupCalls = 0;  // the host's calls once the buffer held the text
    std::vector<uint16_t> glyphs() const
    {
        std::vector<uint16_t> out;
        for (int32_t i = 0; i < buffer->count(); ++i)
            out.push_back(uint16_t(buffer->code(i)));
        return out;
    }
};

// Characters of 'text' through the face's GSUB and GPOS features; flags
// (only the no-mark-attachment bit) are set on the characters first.
Shaped shape(LayoutHost* host, FontFace* face, const std::u32string& text, const std::vector<std::string>& features,
             const char* script = "latn", const char* language = "dflt", std::vector<uint32_t> flags = {})
{
    Shaped s;
    s.buffer.reset(testing::bufferOf(host, text));
    s.setupCalls = static_cast<CountingHost*>(host->user)->calls;
    for (size_t i = 0; i < flags.size(); ++i)
        s.buffer->setFlag(int32_t(i), GlyphFlag::Control, (flags[i] & kNoMarkAttachment) ? 1 : 0);
    const std::vector<uint32_t> tags = tagsOf(features);
    s.error = opentype::applyFeaturesToCharacters(face, s.buffer.get(), tagsOf({script})[0], tagsOf({language})[0],
                                                  tags.data(), int32_t(tags.size()), false);
    return s;
}

// The lookups' edge cases, one table: text, features, the glyphs that must
// come out, and the error kind the run must end with.
struct GsubCase {
    const char* name;
    std::u32string text;
    std::vector<std::string> features;
    std::vector<uint16_t> glyphs;
    uint32_t errorKind;
};

TEST(OpenTypeSubstitutionTest, EdgeCases)
{
    const GsubCase cases[] = {
        {"single format 1 with delta 0xFFFF takes one off the glyph id", U"cd", {"ss01"}, {gid('b'), gid('c')}, 0},
        {"alternates always give the first", U"a", {"ss04"}, {kAAlt}, 0},
        {"f mark i ligates through the ignored mark, which stays", U"f\u0301i", {"liga"}, {kFI, kAcute}, 0},
        {"the longer ligature is listed first", U"ffi", {"liga"}, {kFFI}, 0},
        {"a lookup ignoring marks never changes one", U"\u0301", {"ss08"}, {kAcute}, 0},
        {"a record past a two-glyph input is kind 7 and ends the records", U"xa", {"sq3x"}, {gid('z'), gid('a')}, 7},
        {"records address the positions recorded at match time", U"ca", {"mlct"}, {kM1, kM3, kM3, gid('a')}, 0},
        {"nested rules match past the match of the rule naming them, three levels deep", U"abc", {"nst3"},
         {gid('a'), gid('b'), gid('z')}, 0},
        {"a nested ligature takes a component past the rule's match", U"de", {"nlig"}, {kDE}, 0},
        {"a context lookup naming itself ends and the text still shapes", U"afi", {"sref", "liga"},
         {gid('a'), kFI}, 0},
        {"script without the language system takes its default", U"a", {"ss20"}, {gid('b')}, 0},
        {"lookups listed 7, 3 run as 3, 7", U"a", {"ordr"}, {gid('c')}, 0},
        {"among several lookups, one starts at the glyph an earlier one gave the run", U"xa",
         {"ordr", "liga", "ss05", "ss06", "ss07"}, {gid('x'), gid('c')}, 0},
        {"a mark outside the filtering set is skipped", U"a\u0300b", {"ss09"}, {34, kGrave}, 0},
        {"a mark inside the filtering set blocks the ligature", U"a\u0301b", {"ss09"},
         {gid('a'), kAcute, gid('b')}, 0},
        {"a mark of another attachment class is skipped", U"a\u0323b", {"ss10"}, {34, kDotBelow}, 0},
    };
    FixtureFace face("layout-lookups.ttf");
    for (const GsubCase& c : cases) {
        CountingHost host;
        Shaped s = shape(&host.host, face.get(), c.text, c.features);
        EXPECT_EQ(s.glyphs(), c.glyphs) << c.name;
        EXPECT_EQ(fontengine::errorKind(s.error), c.errorKind) << c.name;
        std::string why;
        EXPECT_TRUE(s.buffer->check(&why)) << c.name << ": " << why;
    }
}

TEST(OpenTypeSubstitutionTest, LanguageSystemsAndScriptFallback)
{
    struct Case {
        const char* script;
        const char* language;
        uint16_t glyph;
    } cases[] = {
        {"latn", "dflt", gid('b')},
        {"latn", "TRK", gid('c')},
        {"latn", "DEU", gid('b')},  // no such language system: the default
        {"cyrl", "dflt", gid('d')}, // no such script: DFLT
        {"DFLT", "TRK", gid('d')},
    };
    FixtureFace face("layout-lookups.ttf");
    for (const Case& c : cases) {
        CountingHost host;
        Shaped s = shape(&host.host, face.get(), U"a", {"ss20"}, c.script, c.language);
        EXPECT_EQ(s.glyphs(), std::vector<uint16_t> {c.glyph}) << c.script << "/" << c.language;
    }
}

TEST(OpenTypeSubstitutionTest, GrowthThroughRulesStopsAtTheLimit)
{
    // The rule turns a into a a a a and then applies itself three times at
    // the same glyph: without limits the run would grow by powers of four.
    FixtureFace face("layout-lookups.ttf");
    for (int32_t length : {1, 20}) {
        CountingHost host;
        Shaped s = shape(&host.host, face.get(), std::u32string(size_t(length), U'a'), {"grow"});
        const int32_t limit = std::max(opentype::kMinGrowthLimit, length * opentype::kGrowthFactor);
        EXPECT_GT(s.buffer->count(), length * 4);
        EXPECT_LE(s.buffer->count(), limit);
        for (uint16_t glyph : s.glyphs())
            ASSERT_EQ(glyph, gid('a'));
        EXPECT_TRUE(s.buffer->check());
    }
}

TEST(OpenTypeSubstitutionTest, VerticalFeatureFromTheFeatureListForTrueTypeFaces)
{
    FixtureFace face("layout-lookups.ttf");
    ASSERT_NE(face->glyphLocator(), nullptr);
    CountingHost host;
    // latn has no 'vert'; DFLT does.
    Shaped s = shape(&host.host, face.get(), U"a", {"vert"});
    EXPECT_EQ(s.glyphs(), std::vector<uint16_t> {kAAlt});
    uint32_t error = 0;
    fontengine::FontTableReader* gsub = face->table(fontengine::FaceTable::Gsub);
    for (bool addVertical : {false, true}) {
        opentype::LayoutFeatureSet* set = opentype::LayoutFeatureSet::create(
            &host.host, &error, gsub, makeTag("latn"), opentype::kTagDflt, addVertical);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->find(opentype::kTagVert) != nullptr, addVertical);
        opentype::LayoutFeatureSet::destroy(set);
    }
    EXPECT_EQ(error, 0u);
}

TEST(OpenTypeSubstitutionTest, SharedLookupRunsOnceWithBothOrdinals)
{
    struct Seen {
        int calls = 0;
        std::vector<uint16_t> ordinals;
        int32_t answer = 1;
    };
    FixtureFace face("layout-lookups.ttf");
    for (int32_t answer : {1, 0}) {
        CountingHost host;
        Seen seen;
        seen.answer = answer;
        opentype::LookupFilter filter;
        filter.user = &seen;
        filter.accept = [](void* user, GlyphRun*, const int32_t* positions, int32_t count, const uint16_t* ordinals,
                           int32_t groupSize) -> int32_t {
            auto* s = static_cast<Seen*>(user);
            ++s->calls;
            EXPECT_EQ(count, 1);
            EXPECT_EQ(positions[0], 0);
            s->ordinals.assign(ordinals, ordinals + groupSize);
            return s->answer;
        };
        std::unique_ptr<GlyphBuffer, void (*)(GlyphBuffer*)> buffer(testing::bufferOf(&host.host, U"y"),
                                                                    GlyphBuffer::destroy);
        buffer->setCode(0, gid('y'));
        buffer->setKind(0, GlyphKind::Glyph);
        GlyphRun run(buffer.get());
        // ss17 is not in the font: its ordinal 0 names nothing.
        const std::vector<uint32_t> tags = tagsOf({"ss17", "ss18", "ss19"});
        const int32_t end = opentype::applyLayoutFeatures(face.get(), opentype::kTagGSUB, makeTag("latn"),
                                                          opentype::kTagDflt, tags.data(), 3, &run, 0, 1, &filter, 0, 1);
        EXPECT_EQ(end, 1);
        EXPECT_EQ(seen.calls, 1);
        EXPECT_EQ(seen.ordinals, (std::vector<uint16_t> {1, 2}));
        EXPECT_EQ(run.glyphAt(0), answer ? gid('z') : gid('y'));
    }
}

// A buffer of the fixture's glyphs for the letters of 'text'.
std::unique_ptr<GlyphBuffer, void (*)(GlyphBuffer*)> letterGlyphs(LayoutHost* host, const std::u32string& text)
{
    std::unique_ptr<GlyphBuffer, void (*)(GlyphBuffer*)> buffer(testing::bufferOf(host, text), GlyphBuffer::destroy);
    for (int32_t g = 0; g < buffer->count(); ++g) {
        buffer->setCode(g, gid(char(buffer->code(g))));
        buffer->setKind(g, GlyphKind::Glyph);
    }
    return buffer;
}

// A filter that refuses by one glyph: the driver tries no subtable at a
// glyph it refuses (accept is not asked there) and applies the lookup
// elsewhere; refusesAt reads the entry of the run glyph, past the edit gap a
// ligature left; a filter that cannot refuse by glyph is never asked.
TEST(OpenTypeSubstitutionTest, AFilterRefusingByGlyphStopsTheLookupAtThatGlyphOnly)
{
    struct Seen {
        bool byGlyph = true;
        int asked = 0;
        std::vector<int32_t> accepted;  // the first position of each accepted match
    };
    struct Case {
        const char* feature;
        std::u32string text;
        int32_t refused;  // the glyph (by text index) refusesAt refuses, -1 for none
        bool byGlyph;
        std::vector<uint16_t> glyphs;
        std::vector<int32_t> accepted;
    } cases[] = {
        {"ss01", U"cbdc", 1, true, {gid('b'), gid('b'), gid('c'), gid('b')}, {0, 2, 3}},
        {"ss01", U"cbdc", 1, false, {gid('b'), gid('a'), gid('c'), gid('b')}, {0, 1, 2, 3}},
        // The second f sits past the gap the first ligature left.
        {"liga", U"fifi", 2, true, {kFI, gid('f'), gid('i')}, {0}},
        {"liga", U"fifi", -1, true, {kFI, kFI}, {0, 1}},
    };
    FixtureFace face("layout-lookups.ttf");
    for (const Case& k : cases) {
        CountingHost host;
        auto buffer = letterGlyphs(&host.host, k.text);
        for (int32_t g = 0; g < buffer->count(); ++g)
            buffer->setShaping(g, ShapingFlag::CaseMode, g == k.refused ? 3 : 0);
        Seen seen;
        seen.byGlyph = k.byGlyph;
        opentype::LookupFilter filter;
        filter.user = &seen;
        filter.accept = [](void* user, GlyphRun*, const int32_t* positions, int32_t, const uint16_t*,
                           int32_t) -> int32_t {
            static_cast<Seen*>(user)->accepted.push_back(positions[0]);
            return 1;
        };
        filter.refusesByGlyph = [](void* user, const uint16_t*, int32_t) { return static_cast<Seen*>(user)->byGlyph; };
        filter.refusesAt = [](void* user, GlyphRun* run, int32_t p, const uint16_t*, int32_t) {
            ++static_cast<Seen*>(user)->asked;
            return run->buffer()->shaping(run->bufferIndex(p), ShapingFlag::CaseMode) == 3;
        };
        GlyphRun run(buffer.get());
        const std::vector<uint32_t> tags = tagsOf({k.feature});
        const int32_t count = buffer->count();
        const int32_t end = opentype::applyLayoutFeatures(face.get(), opentype::kTagGSUB, makeTag("latn"),
                                                          opentype::kTagDflt, tags.data(), 1, &run, 0, count, &filter,
                                                          0, count);
        std::vector<uint16_t> glyphs;
        for (int32_t g = 0; g < end; ++g)
            glyphs.push_back(run.glyphAt(g));
        const std::string label = std::string(k.feature) + " refusing " + std::to_string(k.refused);
        EXPECT_EQ(glyphs, k.glyphs) << label;
        EXPECT_EQ(seen.accepted, k.accepted) << label;
        if (k.byGlyph)
            EXPECT_GT(seen.asked, 0) << label;
        else
            EXPECT_EQ(seen.asked, 0) << label;
    }
}

TEST(OpenTypeSubstitutionTest, LookupsApplyInTheirRangeOnly)
{
    // A lookup over part of the run: it starts only at glyphs of the range,
    // passing the glyphs it cannot start at (x, i) on the way to the
    // range's end and no further, and a ligature takes no component past
    // the range.
    FixtureFace face("layout-lookups.ttf");
    const uint16_t b = gid('b'), c = gid('c'), f = gid('f'), i = gid('i'), x = gid('x');
    struct Case {
        const char* feature;
        std::u32string text;
        int32_t first, end;
        std::vector<uint16_t> glyphs;
        int32_t newEnd;
    } cases[] = {
        {"liga", U"fixfixfi", 0, 8, {kFI, x, kFI, x, kFI}, 5},
        {"liga", U"fixfixfi", 2, 5, {f, i, x, kFI, x, f, i}, 4},
        {"liga", U"fixfixfi", 0, 1, {f, i, x, f, i, x, f, i}, 1},
        {"ss01", U"cxcxc", 0, 2, {b, x, c, x, c}, 2},
        {"ss01", U"cxcxc", 1, 4, {c, x, b, x, c}, 4},
        {"ss01", U"cxxxx", 1, 5, {c, x, x, x, x}, 5},
    };
    for (const Case& k : cases) {
        CountingHost host;
        auto buffer = letterGlyphs(&host.host, k.text);
        GlyphRun run(buffer.get());
        const std::vector<uint32_t> tags = tagsOf({k.feature});
        const int32_t count = buffer->count();
        const int32_t end = opentype::applyLayoutFeatures(face.get(), opentype::kTagGSUB, makeTag("latn"),
                                                          opentype::kTagDflt, tags.data(), 1, &run, 0, count, nullptr,
                                                          k.first, k.end);
        std::vector<uint16_t> glyphs;
        for (int32_t g = 0; g < buffer->count(); ++g)
            glyphs.push_back(uint16_t(buffer->code(g)));
        EXPECT_EQ(glyphs, k.glyphs) << k.feature << " " << k.first << ".." << k.end;
        EXPECT_EQ(end, k.newEnd) << k.feature << " " << k.first << ".." << k.end;
        EXPECT_EQ(buffer->error(), 0u);
    }
}

TEST(OpenTypeSubstitutionTest, EveryAllocationRefusedInTurnLeavesAConsistentRun)
{
    // Ligatures, multiple substitutions (long sequences allocate), contexts
    // and marks; each allocation of the whole shaping refused once. The face
    // is opened in the same memory, fresh each time, so the shape plans it
    // keeps are made (and refused) within the shaping too.
    const std::u32string text = U"ffi xay f\u0301i ca a\u0301";
    const std::vector<std::string> features = {"liga", "ss03", "c5f3", "mlct", "mark"};
    std::vector<uint16_t> expected;
    int64_t calls;
    int64_t setupCalls;
    {
        CountingHost host;
        FixtureFace face("layout-lookups.ttf", true, &host.host);
        Shaped s = shape(&host.host, face.get(), text, features);
        ASSERT_EQ(s.error, 0u);
        expected = s.glyphs();
        calls = host.calls;
        setupCalls = s.setupCalls;
    }
    ASSERT_GT(calls, setupCalls + 10);
    for (int64_t refuse = setupCalls; refuse < calls; ++refuse) {
        CountingHost host;
        FixtureFace face("layout-lookups.ttf", true, &host.host);
        host.refuse = refuse;
        Shaped s = shape(&host.host, face.get(), text, features);
        std::string why;
        EXPECT_TRUE(s.buffer->check(&why)) << "refused call " << refuse << ": " << why;
        if (s.error) {
            EXPECT_EQ(fontengine::errorKind(s.error), 1u) << "refused call " << refuse;
        } else {
            EXPECT_EQ(s.glyphs(), expected) << "refused call " << refuse;
        }
    }
}

// Positioning: x offset, y offset, x advance of each glyph.
struct Placed {
    int32_t x, y, advance;
    bool operator==(const Placed&) const = default;
};

std::vector<Placed> placements(const Shaped& s)
{
    std::vector<Placed> out;
    GlyphRun run(s.buffer.get());
    for (int32_t i = 0; i < run.glyphCount(); ++i)
        out.push_back({run.xOffset(i), run.yOffset(i), run.xAdvance(i)});
    return out;
}

TEST(OpenTypePositioningTest, EdgeCases)
{
    // Advances of the fixture: 500 + (glyph order index % 5) * 20.
    auto adv = [](char letter) { return 500 + (gid(letter) % 5) * 20; };
    struct Case {
        const char* name;
        std::u32string text;
        std::vector<std::string> features;
        std::vector<uint32_t> flags;
        std::vector<Placed> placed;
    } cases[] = {
        {"value format 2 = 0 lets b start the next pair", U"abc", {"kern"}, {},
         {{0, 0, adv('a') - 10}, {0, 0, adv('b') - 20}, {0, 0, adv('c')}}},
        {"value format 0x0044 moves the advance only and the second record follows the device offset", U"ac",
         {"ps03"}, {}, {{0, 0, adv('a') - 50}, {7, 0, adv('c')}}},
        {"a mark after the ligature's second component takes that component's anchor", U"fi\u0301",
         {"liga", "mark"}, {}, {{0, 0, kFIAdvance}, {640 - 250 - kFIAdvance, 720 - 700, 0}}},
        {"a mark after the first component takes the first anchor", U"f\u0301i", {"liga", "mark"}, {},
         {{0, 0, kFIAdvance}, {200 - 250 - kFIAdvance, 710 - 700, 0}}},
        {"marks of different components do not attach to each other", U"f\u0301i\u0300",
         {"liga", "mark", "mkmk"}, {},
         {{0, 0, kFIAdvance}, {200 - 250 - kFIAdvance, 10, 0}, {640 - 250 - kFIAdvance, 20, 0}}},
        {"marks of one component do", U"a\u0301\u0300", {"mark", "mkmk"}, {},
         {{0, 0, adv('a')}, {260 - 250 - adv('a'), 620 - 700, 0}, {260 - 250 - adv('a') + 255 - 250, -80 + 820 - 900, 0}}},
        {"a run whose glyphs all refuse marks skips mark attachment", U"a\u0301", {"mark"},
         {kNoMarkAttachment, kNoMarkAttachment}, {{0, 0, adv('a')}, {0, 0, 0}}},
        {"the mark's own flag refuses it", U"a\u0301", {"mark"}, {0, kNoMarkAttachment},
         {{0, 0, adv('a')}, {0, 0, 0}}},
        {"the base's flag does not", U"a\u0301", {"mark"}, {kNoMarkAttachment, 0},
         {{0, 0, adv('a')}, {260 - 250 - adv('a'), -80, 0}}},
    };
    FixtureFace face("layout-lookups.ttf");
    for (const Case& c : cases) {
        CountingHost host;
        Shaped s = shape(&host.host, face.get(), c.text, c.features, "latn", "dflt", c.flags);
        EXPECT_EQ(s.error, 0u) << c.name;
        EXPECT_EQ(placements(s), c.placed) << c.name;
    }
}

TEST(OpenTypePositioningTest, AttachmentSteps)
{
    // Two glyphs with offsets (3, 4) and (5, 6), advances 100 and 200, y
    // advances 10 and 20; exit anchor (30, 40) on glyph 0, entry (7, 8) on 1.
    // A cursive step closes the x gap and leaves the rise 40 - 8 as a y
    // advance for the chain walk: on glyph 0 left to right, on glyph 1 right
    // to left, negated when the chain ends at its last glyph. A mark step
    // moves glyph 1's offsets; it joins glyph 0's chain only when glyph 0 is
    // attached itself.
    struct Case {
        const char* name;
        bool rtl, advanceMode, keepFirst, firstAttached;
        Placed first, second;
        int32_t firstYAdvance, secondYAdvance;
        bool firstRoot, secondRoot, linked;
    } cases[] = {
        {"cursive left to right", false, true, false, false, {3, 4, 3 + 30}, {-7, 6, 200 - (7 + 5)}, 10 + 32, 20,
         true, false, true},
        {"cursive left to right keeping the first", false, true, true, false, {3, 4, 33}, {-7, 6, 188}, 10 - 32, 20,
         false, true, true},
        {"cursive right to left", true, true, false, false, {-30, 4, 100 - (3 + 30)}, {5, 6, 5 + 7}, 10, 20 + 32,
         true, false, true},
        {"cursive right to left keeping the first", true, true, true, false, {-30, 4, 67}, {5, 6, 12}, 10, 20 - 32,
         false, true, true},
        {"marks left to right", false, false, false, false, {3, 4, 100},
         {5 + (30 - 7 + 3 - 5 - 100), 6 + (40 - 8 + 4 - 6 - 10), 200}, 10, 20, true, false, false},
        {"marks right to left", true, false, false, false, {3, 4, 100},
         {5 + (30 - 7 + 3 - 5 + 200), 6 + (40 - 8 + 4 - 6 + 20), 200}, 10, 20, true, false, false},
        {"marks on an attached base", false, false, false, true, {3, 4, 100},
         {5 + (30 - 7 + 3 - 5 - 100), 6 + (40 - 8 + 4 - 6 - 10), 200}, 10, 20, false, false, true},
    };
    for (const Case& c : cases) {
        CountingHost host;
        std::unique_ptr<GlyphBuffer, void (*)(GlyphBuffer*)> buffer(testing::bufferOf(&host.host, U"ab"),
                                                                    GlyphBuffer::destroy);
        GlyphRun run(buffer.get());
        for (int32_t i = 0; i < 2; ++i) {
            buffer->setKind(i, GlyphKind::Glyph);
            buffer->setFlag(i, GlyphFlag::ResolvedLevel, c.rtl ? 1 : 0);
            buffer->setShaping(i, ShapingFlag::CursiveRoot, 1);
        }
        buffer->setShaping(0, ShapingFlag::CursiveRoot, !c.firstAttached);
        run.setPosition(0, 3, 4, 100, 10);
        run.setPosition(1, 5, 6, 200, 20);
        run.applyCursiveAttachment(0, 30, 40, 1, 7, 8, c.advanceMode, c.keepFirst);
        EXPECT_EQ((Placed {run.xOffset(0), run.yOffset(0), run.xAdvance(0)}), c.first) << c.name;
        EXPECT_EQ((Placed {run.xOffset(1), run.yOffset(1), run.xAdvance(1)}), c.second) << c.name;
        EXPECT_EQ(run.yAdvance(0), c.firstYAdvance) << c.name;
        EXPECT_EQ(run.yAdvance(1), c.secondYAdvance) << c.name;
        EXPECT_EQ(buffer->shaping(0, ShapingFlag::CursiveRoot) != 0, c.firstRoot) << c.name;
        EXPECT_EQ(buffer->shaping(1, ShapingFlag::CursiveRoot) != 0, c.secondRoot) << c.name;
        EXPECT_EQ(buffer->positionFlag(1, PositionFlag::CursiveAttached) != 0, c.linked) << c.name;
        EXPECT_EQ(buffer->positionFlag(0, PositionFlag::CursiveAttached), 0u) << c.name;
    }
}

TEST(OpenTypeFaceTest, LigatureCarets)
{
    FixtureFace face("layout-lookups.ttf");
    FixtureFace plain("names-mac-only.ttf");  // no GDEF
    struct Case {
        FontFace* face;
        uint16_t glyph;
        int32_t capacity;
        int32_t count;
        std::vector<int32_t> carets;
    } cases[] = {
        {face.get(), kFI, 4, 1, {300}},
        {face.get(), kFFI, 4, 2, {300, 600}},
        {face.get(), kFFI, 1, 2, {}},  // too small: the count, nothing written
        {face.get(), gid('a'), 4, 0, {}},
        {plain.get(), kFI, 4, 0, {}},
    };
    for (const Case& c : cases) {
        int32_t out[4] = {-1, -1, -1, -1};
        uint32_t error = 0;
        EXPECT_EQ(opentype::ligatureCarets(&error, c.face, c.glyph, out, c.capacity), c.count) << c.glyph;
        EXPECT_EQ(error, 0u);
        for (size_t k = 0; k < 4; ++k)
            EXPECT_EQ(out[k], k < c.carets.size() ? c.carets[k] : -1) << c.glyph << " caret " << k;
    }
}

// The face keeps a few answers; questions that differ in one part each,
// more of them than it keeps, asked in three rounds (the second backwards),
// must each get their own answer every time.
TEST(OpenTypeFaceTest, KeptFeatureAnswersAreKeyedByEveryPart)
{
    struct Question {
        uint32_t table;
        const char* script;
        const char* language;
        const char* feature;
        bool answer;
    };
    const Question questions[] = {
        {opentype::kTagGSUB, "latn", "dflt", "ss21", false},  // only in latn TRK
        {opentype::kTagGSUB, "latn", "TRK", "ss21", true},
        {opentype::kTagGSUB, "latn", "dflt", "kern", false},
        {opentype::kTagGPOS, "latn", "dflt", "kern", true},
        {opentype::kTagGSUB, "DFLT", "TRK", "ss21", false},   // DFLT has no TRK
        {opentype::kTagGSUB, "latn", "dflt", "vert", true},   // added for TrueType faces
        {opentype::kTagGSUB, "latn", "dflt", "liga", true},
        {opentype::kTagGPOS, "latn", "dflt", "liga", false},
        {opentype::kTagGPOS, "latn", "TRK", "mark", true},
        {opentype::kTagGPOS, "latn", "TRK", "zzzz", false},
        {opentype::kTagGSUB, "DFLT", "dflt", "ss21", false},
    };
    static_assert(sizeof questions / sizeof questions[0] > size_t(fontengine::FontFace::kLayoutAnswers));
    FixtureFace face("layout-lookups.ttf");
    const int32_t n = int32_t(std::size(questions));
    for (int32_t round = 0; round < 3; ++round) {
        for (int32_t k = 0; k < n; ++k) {
            const Question& q = questions[round == 1 ? n - 1 - k : k];
            const std::vector<uint32_t> tags = tagsOf({q.script, q.language, q.feature});
            uint32_t error = 0;
            EXPECT_EQ(opentype::hasLayoutFeatures(face.get(), &error, q.table, tags[0], tags[1], &tags[2], 1), q.answer)
                << "round " << round << ": " << q.script << " " << q.language << " " << q.feature;
            EXPECT_EQ(error, 0u);
        }
    }
}

// The face keeps one plan per table, script, language system and feature
// list, and a plan's digest lets through the glyphs its lookup covers and
// turns away others: ss01 substitutes b, c and d only, liga starts at f and d.
TEST(OpenTypeFaceTest, ShapePlansAreKeptPerRequestWithTheirLookupsCoverage)
{
    FixtureFace face("layout-lookups.ttf");
    auto plan = [&](uint32_t table, const char* language, const std::vector<std::string>& features) {
        const std::vector<uint32_t> tags = tagsOf(features);
        uint32_t error = 0;
        const opentype::ShapePlan* p = opentype::shapePlan(face.get(), &error, table, tagsOf({"latn"})[0],
                                                           tagsOf({language})[0], tags.data(), int32_t(tags.size()));
        EXPECT_EQ(error, 0u);
        return p;
    };
    const opentype::ShapePlan* ss01 = plan(opentype::kTagGSUB, "dflt", {"ss01"});
    ASSERT_NE(ss01, nullptr);
    EXPECT_EQ(plan(opentype::kTagGSUB, "dflt", {"ss01"}), ss01);
    EXPECT_NE(plan(opentype::kTagGSUB, "TRK", {"ss01"}), ss01);
    EXPECT_NE(plan(opentype::kTagGSUB, "dflt", {"ss01", "liga"}), ss01);
    EXPECT_NE(plan(opentype::kTagGPOS, "dflt", {"ss01"}), ss01);
    EXPECT_EQ(plan(opentype::kTagGSUB, "dflt", {"ss01"}), ss01);  // still kept after the others
    ASSERT_EQ(ss01->lookups->count(), 1);
    for (char c : {'b', 'c', 'd'})
        EXPECT_TRUE(ss01->digests[0].mayHave(gid(c))) << c;
    for (char c : {'a', 'e', 'x'})
        EXPECT_FALSE(ss01->digests[0].mayHave(gid(c))) << c;
    const opentype::ShapePlan* liga = plan(opentype::kTagGSUB, "dflt", {"liga"});
    ASSERT_NE(liga, nullptr);
    for (int32_t i = 0; i < liga->lookups->count(); ++i) {
        EXPECT_TRUE(liga->digests[i].mayHave(gid('f')) || liga->digests[i].mayHave(gid('d'))) << i;
        EXPECT_FALSE(liga->digests[i].mayHave(gid('x'))) << i;
    }
    // What the plans change: the same glyphs as before.
    CountingHost host;
    EXPECT_EQ(shape(&host.host, face.get(), U"bcd fi", {"ss01", "liga"}).glyphs(),
              (std::vector<uint16_t> {gid('a'), gid('b'), gid('c'), 1, kFI}));
}

// Whether two scripts select the same features, on the fixture (latn and
// DFLT differ by ss20; cyrl and grek, which it lacks, both take DFLT) and
// on two installed faces, as fontTools reads their script lists: Noto Sans
// CJK JP gives hani, kana and latn the same features under JAN; DejaVu
// Sans gives its scripts their own, but for hani and kana, and for cyrl and
// grek in GPOS only. Each pair is asked both ways and again (the
// remembered answer).
TEST(OpenTypeFaceTest, ScriptsSelectingTheSameFeatures)
{
    struct Case {
        const char* file;  // under the fixtures when relative
        uint32_t table;
        const char* a;
        const char* b;
        const char* language;
        bool same;
    };
    const uint32_t gsub = opentype::kTagGSUB, gpos = opentype::kTagGPOS;
    const char* cjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
    const char* dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const Case cases[] = {
        {"layout-lookups.ttf", gsub, "latn", "latn", "dflt", true},
        {"layout-lookups.ttf", gsub, "latn", "cyrl", "dflt", false},
        {"layout-lookups.ttf", gsub, "cyrl", "grek", "dflt", true},
        {"layout-lookups.ttf", gsub, "latn", "DFLT", "TRK", false},
        {cjk, gsub, "hani", "kana", "JAN", true},
        {cjk, gpos, "hani", "kana", "JAN", true},
        {cjk, gsub, "hani", "latn", "JAN", true},
        {dejavu, gsub, "hani", "kana", "dflt", true},
        {dejavu, gsub, "latn", "arab", "dflt", false},
        {dejavu, gpos, "latn", "arab", "dflt", false},
        {dejavu, gsub, "latn", "DFLT", "dflt", false},
        {dejavu, gsub, "cyrl", "grek", "dflt", false},
        {dejavu, gpos, "cyrl", "grek", "dflt", true},
    };
    for (const Case& c : cases) {
        FixtureFace face(c.file, c.file[0] != '/');
        ASSERT_NE(face.get(), nullptr) << c.file;
        const uint32_t a = tagsOf({c.a})[0], b = tagsOf({c.b})[0], language = tagsOf({c.language})[0];
        for (int round = 0; round < 2; ++round) {
            uint32_t error = 0;
            EXPECT_EQ(opentype::sameFeatures(face.get(), &error, c.table, a, b, language), c.same)
                << c.file << " " << c.a << "/" << c.b << " round " << round;
            EXPECT_EQ(opentype::sameFeatures(face.get(), &error, c.table, b, a, language), c.same)
                << c.file << " " << c.b << "/" << c.a << " round " << round;
            EXPECT_EQ(error, 0u);
        }
    }
}

// A lookup read for a plan: its header, the mark filtering set, each
// subtable through its extension with the coverage the driver starts from;
// whatever the driver would refuse or could not read stays unresolved, so
// that the driver meets it and reports it on every call. Tables written as
// 16-bit words at byte offsets; the lookup is at 16.
TEST(OpenTypeFaceTest, PlannedLookupsReadWhatTheDriverReads)
{
    struct Words {
        uint32_t at;
        std::vector<uint16_t> values;
    };
    struct Case {
        const char* name;
        bool gsub;
        std::vector<Words> table;
        uint32_t room;
        bool resolved;
        uint16_t type, flag, markFilteringSet;
        std::vector<opentype::PlannedSubtable> subtables;  // offset, coverage, type, format
    };
    const Case cases[] = {
        {"two single substitutions", true, {{16, {1, 0x0008, 2, 20, 30}}, {36, {2, 6}}, {46, {1, 4}}}, 8, true, 1, 8, 0,
         {{36, 42, 1, 2}, {46, 50, 1, 1}}},
        {"the mark filtering set after the offsets", true, {{16, {1, 0x0010, 1, 20, 7}}, {36, {1, 4}}}, 8, true, 1,
         0x0010, 7, {{36, 40, 1, 1}}},
        {"an extension resolves to its subtable and type", true, {{16, {7, 0, 1, 20}}, {36, {1, 4, 0, 40}}, {76, {2, 10}}},
         8, true, 4, 0, 0, {{76, 86, 4, 2}}},
        {"a GPOS extension is type 9", false, {{16, {9, 0, 1, 20}}, {36, {1, 2, 0, 40}}, {76, {1, 8}}}, 8, true, 2, 0, 0,
         {{76, 84, 2, 1}}},
        {"a chained context of format 3 has no start coverage", true, {{16, {6, 0, 1, 20}}, {36, {3, 0}}}, 8, true, 6,
         0, 0, {{36, 0, 6, 3}}},
        {"an extension of format 2 is the driver's to refuse", true, {{16, {7, 0, 1, 20}}, {36, {2, 1, 0, 40}}}, 8,
         false, 0, 0, 0, {}},
        {"an extension naming an extension too", true, {{16, {7, 0, 1, 20}}, {36, {1, 7, 0, 40}}}, 8, false, 0, 0, 0,
         {}},
        {"a subtable past the table's end", true, {{16, {1, 0, 1, 500}}}, 8, false, 0, 0, 0, {}},
        {"more subtables than the room left", true, {{16, {1, 0, 2, 20, 30}}, {36, {1, 4}}, {46, {1, 4}}}, 1, false, 0,
         0, 0, {}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(128, 0);
        for (const Words& w : c.table)
            for (size_t k = 0; k < w.values.size(); ++k) {
                bytes[w.at + 2 * k] = uint8_t(w.values[k] >> 8);
                bytes[w.at + 2 * k + 1] = uint8_t(w.values[k]);
            }
        uint32_t error = 0;
        fontengine::FontTableReader* table = fontengine::FontTableReader::createFromMemory(
            fontengine::systemHeapContext(), &error, bytes.data(), int32_t(bytes.size()));
        ASSERT_NE(table, nullptr) << c.name;
        std::vector<opentype::PlannedSubtable> room(8);
        uint32_t used = 0;
        const opentype::PlannedLookup p = opentype::planLookup(table, c.gsub, 16, room.data(), c.room, &used);
        table->release();
        EXPECT_EQ(p.resolved, c.resolved) << c.name;
        EXPECT_EQ(used, c.resolved ? uint32_t(c.subtables.size()) : 0u) << c.name;
        if (!p.resolved || !c.resolved)
            continue;
        EXPECT_EQ(p.type, c.type) << c.name;
        EXPECT_EQ(p.flag, c.flag) << c.name;
        EXPECT_EQ(p.markFilteringSet, c.markFilteringSet) << c.name;
        ASSERT_EQ(p.subtableCount, c.subtables.size()) << c.name;
        for (size_t k = 0; k < c.subtables.size(); ++k) {
            EXPECT_EQ(p.subtables[k].offset, c.subtables[k].offset) << c.name << " " << k;
            EXPECT_EQ(p.subtables[k].coverage, c.subtables[k].coverage) << c.name << " " << k;
            EXPECT_EQ(p.subtables[k].type, c.subtables[k].type) << c.name << " " << k;
            EXPECT_EQ(p.subtables[k].format, c.subtables[k].format) << c.name << " " << k;
        }
    }
}

// The remembered coverage and class answers are the searches' answers:
// every glyph against every coverage and class table of DejaVu Sans's GPOS
// (thousands of offsets sharing the slots), twice over; a table read past
// the end reports its error every time.
TEST(OpenTypeFaceTest, RememberedAnswersAreTheSearchesAnswers)
{
    FixtureFace face("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", false);
    ASSERT_NE(face.get(), nullptr);
    fontengine::FontTableReader* gpos = face->table(fontengine::FaceTable::Gpos);
    ASSERT_NE(gpos, nullptr);
    uint32_t error = 0;
    auto u16 = [&](uint32_t at) { return uint32_t(gpos->readU16(&error, at)); };
    std::vector<uint32_t> coverages, classDefs;
    const uint32_t list = u16(8);
    for (uint32_t l = 0; l < u16(list); ++l) {
        const uint32_t lookup = list + u16(list + 2 + 2 * l);
        for (uint32_t k = 0; k < u16(lookup + 4); ++k) {
            uint32_t subtable = lookup + u16(lookup + 6 + 2 * k);
            uint32_t type = u16(lookup);
            if (type == 9) {
                type = u16(subtable + 2);
                subtable += gpos->readU32(&error, subtable + 4);
            }
            coverages.push_back(subtable + u16(subtable + 2));
            if (type >= 4 && type <= 6)
                coverages.push_back(subtable + u16(subtable + 4));
            if (type == 2 && u16(subtable) == 2) {
                classDefs.push_back(subtable + u16(subtable + 8));
                classDefs.push_back(subtable + u16(subtable + 10));
            }
        }
    }
    ASSERT_EQ(error, 0u);
    ASSERT_GT(coverages.size(), 20u);
    ASSERT_GT(classDefs.size(), 1u);
    auto answers = std::make_unique<opentype::TableAnswers>();
    const uint32_t glyphs = face->numGlyphs();
    uint64_t covered = 0, mismatches = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (uint32_t g = 0; g < glyphs; g += 3) {
            for (uint32_t at : coverages) {
                const uint16_t want = opentype::coverageIndex(gpos, &error, at, g);
                covered += want != opentype::kNotCovered;
                mismatches += opentype::coverageIndex(gpos, &error, answers.get(), at, g) != want;
            }
            for (uint32_t at : classDefs)
                mismatches += opentype::classOf(gpos, &error, answers.get(), at, g) != opentype::classOf(gpos, &error, at, g);
        }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_GT(covered, 1000u);
    EXPECT_EQ(error, 0u);
    // A table past the end reports its error every time.
    const uint32_t past = uint32_t(gpos->length()) - 2;
    for (int k = 0; k < 2; ++k) {
        uint32_t failure = 0;
        opentype::coverageIndex(gpos, &failure, answers.get(), past, 5);
        EXPECT_NE(failure, 0u) << k;
    }
}

TEST(OpenTypeFaceTest, QuestionsAndBadRequests)
{
    FixtureFace face("layout-lookups.ttf");
    FixtureFace plain("names-mac-only.ttf");
    uint32_t error = 0;
    EXPECT_TRUE(opentype::hasLayoutScript(&error, face.get(), true, makeTag("latn")));
    EXPECT_TRUE(opentype::hasLayoutScript(&error, face.get(), false, makeTag("DFLT")));
    EXPECT_FALSE(opentype::hasLayoutScript(&error, face.get(), true, makeTag("arab")));  // no DFLT fallback
    EXPECT_FALSE(opentype::hasLayoutScript(&error, plain.get(), true, makeTag("latn")));
    const std::vector<uint32_t> liga = tagsOf({"liga"});
    const std::vector<uint32_t> kern = tagsOf({"kern"});
    EXPECT_TRUE(opentype::hasLayoutFeatures(face.get(), &error, opentype::kTagGSUB, makeTag("latn"), opentype::kTagDflt,
                                            liga.data(), 1));
    EXPECT_FALSE(opentype::hasLayoutFeatures(face.get(), &error, opentype::kTagGSUB, makeTag("latn"),
                                             opentype::kTagDflt, kern.data(), 1));
    EXPECT_TRUE(opentype::hasLayoutFeatures(face.get(), &error, opentype::kTagGPOS, makeTag("latn"), opentype::kTagDflt,
                                            kern.data(), 1));
    EXPECT_FALSE(opentype::hasLayoutFeatures(plain.get(), &error, opentype::kTagGSUB, makeTag("latn"),
                                             opentype::kTagDflt, liga.data(), 1));
    EXPECT_EQ(error, 0u);
    struct Bad {
        uint32_t table;
        int32_t count;
    } bad[] = {{opentype::kTagGSUB, 0}, {makeTag("kern"), 1}};
    for (const Bad& b : bad) {
        error = 0;
        EXPECT_FALSE(opentype::hasLayoutFeatures(face.get(), &error, b.table, makeTag("latn"), opentype::kTagDflt,
                                                 liga.data(), b.count));
        EXPECT_EQ(fontengine::errorModule(error), 6u);
        EXPECT_EQ(fontengine::errorKind(error), 3u);
        EXPECT_EQ(fontengine::errorSite(error), 887u);
    }
    // The driver itself refuses another table tag and changes nothing.
    CountingHost host;
    std::unique_ptr<GlyphBuffer, void (*)(GlyphBuffer*)> buffer(testing::bufferOf(&host.host, U"fi"),
                                                                GlyphBuffer::destroy);
    GlyphRun run(buffer.get());
    error = 0;
    fontengine::FontTableReader* gsub = face->table(fontengine::FaceTable::Gsub);
    opentype::LayoutFeatureSet* set =
        opentype::LayoutFeatureSet::create(&host.host, &error, gsub, makeTag("latn"), opentype::kTagDflt, false);
    opentype::LayoutLookupList* list = opentype::LayoutLookupList::create(&host.host, &error, gsub, set, liga.data(), 1);
    ASSERT_TRUE(list && list->hasLookups());
    EXPECT_EQ(opentype::applyLookups(&host.host, &error, &run, makeTag("kern"), gsub, nullptr, nullptr, list, 0, 2, 0,
                                     2, nullptr, nullptr, nullptr),
              2);
    EXPECT_EQ(fontengine::errorKind(error), 3u);
    EXPECT_EQ(buffer->count(), 2);
    opentype::LayoutLookupList::destroy(list);
    opentype::LayoutFeatureSet::destroy(set);
}

struct NameList : fontengine::FamilyNameSink {
    std::vector<std::u16string> names;
    std::vector<int32_t> answers;  // per call; 1 after the list
    NameList()
    {
        deliver = [](FamilyNameSink* sink, const char16_t* units, uint32_t count, bool, bool) -> int32_t {
            auto* self = static_cast<NameList*>(sink);
            self->names.emplace_back(units, count);
            const size_t k = self->names.size() - 1;
            return k < self->answers.size() ? self->answers[k] : 1;
        };
    }
};

TEST(OpenTypeFaceTest, FamilyNames)
{
    struct Case {
        const char* font;
        std::vector<int32_t> answers;
        int32_t result;
        std::vector<std::u16string> names;
        uint32_t errorKind;
    } cases[] = {
        {"names-mac-only.ttf", {}, 1, {u"Caf\u00e9 Mac"}, 0},
        {"layout-lookups.ttf", {}, 1, {u"Layout Fixture"}, 0},
        {"layout-lookups.ttf", {0}, 0, {u"Layout Fixture"}, 0},
        {"layout-lookups.ttf", {7}, 1, {u"Layout Fixture"}, 3},
    };
    for (const Case& c : cases) {
        FixtureFace face(c.font);
        NameList sink;
        sink.answers = c.answers;
        uint32_t error = 0;
        EXPECT_EQ(face->enumerateFamilyNames(&error, &sink), c.result) << c.font;
        EXPECT_EQ(sink.names, c.names) << c.font;
        EXPECT_EQ(fontengine::errorKind(error), c.errorKind) << c.font;
        if (c.errorKind) {
            EXPECT_EQ(fontengine::errorSite(error), 1305u);
        }
    }
}

TEST(OpenTypeFaceTest, FontToolTest)
{
    struct Case {
        const char* font;
        bool built;
    } cases[] = {
        {"names-tool-38.ttf", true},   // OTF 1.000;PS 1.000;Core 1.0.38
        {"names-tool-18.ttf", false},  // ... Core 1.0.18: the digit after the prefix must be 2 or 3
        {"layout-lookups.ttf", false},
    };
    for (const Case& c : cases) {
        FixtureFace face(c.font);
        EXPECT_EQ(face->builtByFontTool(), -1) << c.font;
        EXPECT_EQ(face->isBuiltByFontTool(), c.built) << c.font;
        EXPECT_EQ(face->builtByFontTool(), c.built ? 1 : 0) << c.font;  // cached
        EXPECT_EQ(face->isBuiltByFontTool(), c.built) << c.font;
    }
}

} // namespace
} // namespace textlayout
