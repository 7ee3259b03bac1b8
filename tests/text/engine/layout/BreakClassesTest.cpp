// Break preparation: break kinds and justification classes of real
// paragraphs (Latin with spaces and hyphens, French spacing, CJK, mixed),
// client kinds that survive, inline boxes and nested groups, placement
// codes in both orientations; the justifiers' operations; and the East
// Asian tables read back code point by code point.

#include "tests/text/engine/layout/LayoutTestSupport.h"
#include "text/engine/layout/justify/LineJustifier.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace textlayout {
namespace {

using testing::CountingHost;

// Writes one digit per position, so n glyphs give n + 1 digits: position p lies before glyph p and
// the last one is the end of the text. In the expected strings 0 is unset, 1 prohibited, 2 allowed
// and 3 mandatory.
std::string breaksOf(const GlyphBuffer& b)
{
    std::string out;
    for (int32_t p = 0; p <= b.count(); ++p)
        out += char('0' + b.positionFlag(p, PositionFlag::BreakKind));
    return out;
}

// One entry per glyph slot, so the list is one shorter than the string from breaksOf. A nested
// group counts as a single slot here; its own glyphs have to be read through nested().
std::vector<int> classesOf(const GlyphBuffer& b)
{
    std::vector<int> out;
    for (int32_t i = 0; i < b.count(); ++i)
        out.push_back(int(b.flag(i, GlyphFlag::JustificationClass)));
    return out;
}

// Owns the justifier for one scope, so it is destroyed even when a fatal ASSERT leaves the test
// early. A null pointer is fine, since destroy accepts it. The wrapper must not be copied, because
// both copies would destroy the same object.
struct Justifier {
    LineJustifier* j;
    explicit Justifier(LineJustifier* made) : j(made) {}
    ~Justifier() { LineJustifier::destroy(j); }
};

// "eastasian" is a key of these tests; any other text is passed on as a locale. The error code is
// dropped, so a failed creation shows up only as a null pointer.
LineJustifier* makeJustifier(LayoutHost* host, const std::string& kind)
{
    uint32_t error = 0;
    if (kind == "eastasian")
        return LineJustifier::createEastAsian(host, &error);
    return LineJustifier::createSpace(host, &error, kind.data(), kind.size());
}

// kind: "eastasian", or the space justifier's locale ("" for none).
struct ParagraphCase {
    const char* name;
    std::u32string text;
    std::string kind;
    std::string breaks;  // one digit per position 0..count
    // One class per glyph, hence one entry fewer than there are digits in breaks.
    std::vector<int> classes;
};

// Reading a row: in "ab cd" the space is glyph 2, so the break after it is the 2 at position 3,
// and the end, position 5, is 3. In "a\r\nb" position 2, between CR and LF, stays 1 and the
// mandatory break comes at 3. Class and break kind are independent: without French rules the space
// before ":" still has class 5, although the break after it, at position 8, is prohibited.
const ParagraphCase kParagraphs[] = {
    {"no spaces: prohibited everywhere but the end", U"abcdef", "", "1111113", {0, 0, 0, 0, 0, 0}},
    {"a word space: a break after it", U"ab cd", "", "111213", {0, 0, 5, 0, 0}},
    {"a hyphen: a break after it", U"well-known", "", "11111211113", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"LF: mandatory after it", U"ab\ncd", "", "111313", {0, 0, 2, 0, 0}},
    {"ending in LF", U"ab\n", "", "1113", {0, 0, 2}},
    {"CR LF is one separator cluster", U"a\r\nb", "", "11133", {0, 2, 2, 0}},
    {"tab and no-break space", U"a\tb\u00A0c", "", "112113", {0, 1, 0, 6, 0}},
    {"space with a combining mark is one cluster of class 0", U"a \u0301b", "", "11213", {0, 0, 0, 0}},
    // French: the space after « and before » : ! ? ; is fixed and binds.
    {"French guillemets and colon", U"« Oui » : non !", "fr", "1111111111211113",
        {0, 6, 0, 0, 0, 6, 0, 6, 0, 5, 0, 0, 0, 7, 0}},
    {"the same without French rules", U"« Oui » : non !", "", "1121112111211113",
        {0, 5, 0, 0, 0, 5, 0, 5, 0, 5, 0, 0, 0, 5, 0}},
    {"a regional French locale is not French", U"« Oui »", "fr-CA", "11211123", {0, 5, 0, 0, 0, 5, 0}},
    {"French ? and ; get the thin space", U"Quoi ? Oui ;", "fr", "111111121111" "3",
        {0, 0, 0, 0, 7, 0, 5, 0, 0, 0, 7, 0}},
    // East Asian: ideographs break everywhere but before closing punctuation
    // and small kana; classes from the table.
    {"CJK with an ideographic full stop", U"日本語。漢字", "eastasian", "1221223", {30, 30, 30, 13, 30, 30}},
    {"kana, brackets and Latin", U"「ちょっと」 A", "eastasian", "111121123", {5, 28, 27, 27, 28, 8, 38, 37}},
    {"mixed: Latin words in Japanese", U"日本 Tokyo、東京", "eastasian", "121211111223",
        {30, 30, 38, 37, 37, 37, 37, 37, 11, 30, 30}},
    {"an en dash in horizontal text is alphabetic", U"1\u20132", "eastasian", "1123", {36, 37, 36}},
    {"a space with a mark is alphabetic under the East Asian rules", U"あ \u0301", "eastasian", "1123",
        {28, 37, 37}},
};

// Runs each row through the full preparation with a host, buffer and justifier of its own, then
// compares kinds and classes. The checks are EXPECTs, so a mismatch still reaches the destroy call
// and the rows after it.
TEST(BreakClassesTest, ParagraphTable)
{
    for (const ParagraphCase& c : kParagraphs) {
        SCOPED_TRACE(c.name);
        CountingHost host;
        GlyphBuffer* b = testing::bufferOf(&host.host, c.text);
        // Itemizing comes before the assignment of classes. Rotations, inline boxes and nested
        // groups are set before both, as the tests further down do.
        b->itemize(0, b->count());
        Justifier j(makeJustifier(&host.host, c.kind));
        b->assignBreakClasses(0, b->count(), j.j);
        EXPECT_EQ(b->error(), 0u);
        EXPECT_EQ(breaksOf(*b), c.breaks);
        EXPECT_EQ(classesOf(*b), c.classes);
        EXPECT_TRUE(testing::consistent(*b));
        GlyphBuffer::destroy(b);
    }
}

// A kind other than 0 that is already in a position is kept; 0 means unset and gets filled in.
// Untouched, "ab cd ef" would give "111211213"; the two kinds set by hand turn position 1 into 2
// and position 3 into 1.
TEST(BreakClassesTest, KindsTheClientSetSurvive)
{
    CountingHost host;
    GlyphBuffer* b = testing::bufferOf(&host.host, U"ab cd ef");
    b->itemize(0, b->count());
    b->setPositionFlag(3, PositionFlag::BreakKind, kBreakProhibited);  // Unicode allows a break here
    b->setPositionFlag(1, PositionFlag::BreakKind, kBreakAllowedHere); // and none here
    Justifier j(makeJustifier(&host.host, ""));
    b->assignBreakClasses(0, b->count(), j.j);
    EXPECT_EQ(breaksOf(*b), "121111213");
    // A sub-range touches only its own positions; its end is mandatory.
    b->setPositionFlag(6, PositionFlag::BreakKind, 0);
    b->setPositionFlag(8, PositionFlag::BreakKind, 0);
    // Position 6 was cleared and gets its 2 back. Position 7 held a 1 from the first call but
    // becomes 3, because the end of the range is overwritten even when it has a kind. Position 8
    // lies outside the range and stays 0.
    b->assignBreakClasses(5, 7, j.j);
    EXPECT_EQ(breaksOf(*b), "1211112" "30");
    GlyphBuffer::destroy(b);
}

// An empty or reversed range does nothing and sets no error. A range reaching outside the buffer,
// or a missing justifier, gives error kind 3. In both groups no position may change.
TEST(BreakClassesTest, BadRangesAndNoJustifier)
{
    CountingHost host;
    Justifier j(makeJustifier(&host.host, ""));
    struct Case {
        int32_t start, end;
        bool justifier;
        // Expected error kind, as layoutErrorKind extracts it from the buffer's error; 0 means
        // none.
        uint32_t kind;
        const char* breaks;
    } const cases[] = {
        {2, 2, true, 0, "0000"},
        {3, 1, true, 0, "0000"},
        {0, 4, true, 3, "0000"},
        {-1, 2, true, 3, "0000"},
        {0, 3, false, 3, "0000"},
    };
    for (const Case& c : cases) {
        // The leading colons reach the test framework's namespace; a plain testing:: in this
        // namespace means the layout test helpers.
        SCOPED_TRACE(::testing::PrintToString(std::vector<int32_t>{c.start, c.end}));
        // A new buffer per case keeps an error of one case out of the next. "abc" has positions 0
        // to 3, so an end of 4 is just one too far.
        GlyphBuffer* b = testing::bufferOf(&host.host, U"abc");
        // With all positions at 0, the unset kind, a single kind written by a rejected call would
        // show in the string.
        for (int32_t p = 0; p <= 3; ++p)
            b->setPositionFlag(p, PositionFlag::BreakKind, 0);
        // The case without a justifier uses the valid range 0 to 3, so the null pointer alone
        // accounts for its error.
        b->assignBreakClasses(c.start, c.end, c.justifier ? j.j : nullptr);
        EXPECT_EQ(layoutErrorKind(b->error()), c.kind);
        EXPECT_EQ(breaksOf(*b), c.breaks);
        GlyphBuffer::destroy(b);
    }
}

TEST(BreakClassesTest, InlineBoxesAndNestedGroups)
{
    CountingHost host;
    Justifier j(makeJustifier(&host.host, ""));
    // "abXcd" with X an inline box: class 3, and CB to the iterator, so it
    // may break on both sides without spaces (as a letter it could not).
    GlyphBuffer* b = testing::bufferOf(&host.host, U"abXcd");
    b->setInlineBox(2, InlineBox{0, 10 * 2048, 0, -10 * 2048});
    b->itemize(0, b->count());
    b->assignBreakClasses(0, b->count(), j.j);
    EXPECT_EQ(classesOf(*b), (std::vector<int>{0, 0, 3, 0, 0}));
    EXPECT_EQ(breaksOf(*b), "112213");
    GlyphBuffer::destroy(b);

    // "ab" [x y] "cd" with the middle nested: the group is class 4 and ID to
    // the iterator; its own glyphs get classes (the space is a word space).
    b = testing::bufferOf(&host.host, U"abx ycd");
    // Folds "x y" into one slot: the count drops from 7 to 5, and "c" and "d" become glyphs 3 and
    // 4.
    b->nestRange(2, 5);
    b->itemize(0, b->count());
    b->assignBreakClasses(0, b->count(), j.j);
    // Fatal on purpose: nested(2) below makes sense only if the group really sits in slot 2.
    ASSERT_EQ(b->count(), 5);
    EXPECT_EQ(classesOf(*b), (std::vector<int>{0, 0, 4, 0, 0}));
    // The call on the outer buffer also classified the group's glyphs. The space inside gets class
    // 5 there but adds no break to the outer string, which has no position for it.
    EXPECT_EQ(classesOf(*b->nested(2)), (std::vector<int>{0, 5, 0}));
    EXPECT_EQ(breaksOf(*b), "112213");
    EXPECT_TRUE(testing::consistent(*b));
    GlyphBuffer::destroy(b);
}

// Placement codes as the tables give them: 0 for opening brackets, 1 for middle marks such as the
// colon, 2 for closing brackets and stops, 3 for a glyph that keeps its full width. Turning the
// text changes both code and class of some glyphs: ： goes from code 1, class 18 to code 3, class
// 30, and ︵ the other way, from 3 and 30 to 0 and 6.
TEST(BreakClassesTest, PlacementCodesFollowTheOrientationOfGlyphAndGroups)
{
    CountingHost host;
    Justifier ea(makeJustifier(&host.host, "eastasian"));
    Justifier space(makeJustifier(&host.host, ""));
    // 「 。 ： ︵ A
    const std::u32string text = U"\u300C\u3002\uFF1A\uFE35A";
    struct Case {
        const char* name;
        // Rotation in quarter turns. 1 selects the vertical tables, while 2 gives the same result
        // as 0.
        int32_t rotation;
        bool space;
        std::vector<uint32_t> codes;
        std::vector<int> classes;
    } const cases[] = {
        {"horizontal", 0, false, {0, 2, 1, 3, 3}, {5, 13, 18, 30, 37}},
        {"vertical", 1, false, {0, 2, 3, 0, 3}, {5, 13, 30, 6, 30}},
        {"upside down is horizontal", 2, false, {0, 2, 1, 3, 3}, {5, 13, 18, 30, 37}},
        {"the space justifier keeps full width", 1, true, {3, 3, 3, 3, 3}, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GlyphBuffer* b = testing::bufferOf(&host.host, text);
        // The rotation is set on the glyphs before itemizing, since the classes assigned later
        // depend on it.
        for (int32_t i = 0; i < b->count(); ++i)
            b->setFlag(i, GlyphFlag::Rotation, uint32_t(c.rotation));
        b->itemize(0, b->count());
        b->assignBreakClasses(0, b->count(), c.space ? space.j : ea.j);
        std::vector<uint32_t> codes;
        for (int32_t i = 0; i < b->count(); ++i)
            codes.push_back(b->shaping(i, ShapingFlag::HalfWidthPlacement));
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(classesOf(*b), c.classes);
        GlyphBuffer::destroy(b);
    }
    // A nested group turned a quarter adds its rotation to its glyphs'.
    GlyphBuffer* b = testing::bufferOf(&host.host, U"x\uFF1A\uFE35y");
    b->nestRange(1, 3);
    // The turn is put on the group's slot, not on the glyphs inside. Unturned, ： and ︵ would have
    // codes 1 and 3; the 3 and 0 expected below show that the group's rotation was added to
    // theirs.
    b->setFlag(1, GlyphFlag::Rotation, 1);
    b->itemize(0, b->count());
    b->assignBreakClasses(0, b->count(), ea.j);
    // Refers to the group inside b, so it has to be read before b is destroyed.
    const GlyphBuffer& inner = *b->nested(1);
    EXPECT_EQ(inner.shaping(0, ShapingFlag::HalfWidthPlacement), 3u);  // ： vertical
    EXPECT_EQ(inner.shaping(1, ShapingFlag::HalfWidthPlacement), 0u);  // ︵ vertical
    GlyphBuffer::destroy(b);
}

// U+2013 belongs to a class 37 range that holds for horizontal text only; a quarter turn drops it
// to 30, the class of ideographs.
TEST(BreakClassesTest, EnDashDependsOnOrientation)
{
    CountingHost host;
    Justifier ea(makeJustifier(&host.host, "eastasian"));
    for (int32_t rotation : {0, 1}) {
        GlyphBuffer* b = testing::bufferOf(&host.host, U"\u2013");
        b->setFlag(0, GlyphFlag::Rotation, uint32_t(rotation));
        b->itemize(0, 1);
        b->assignBreakClasses(0, 1, ea.j);
        EXPECT_EQ(b->flag(0, GlyphFlag::JustificationClass), rotation ? 30u : 37u);
        GlyphBuffer::destroy(b);
    }
}

// Checks the space justifier's function table without a locale: which classes are deferred, the
// glue a class brings itself, and the glue between neighbours. The object is passed again as the
// first argument of each call, because the operations are plain function pointers.
TEST(JustifierTest, SpaceJustifierOperations)
{
    CountingHost host;
    Justifier plain(makeJustifier(&host.host, ""));
    const LineJustifier& j = *plain.j;
    EXPECT_EQ(j.lineJustification, LineJustification::AllButLast);
    // These two entries may be null, so code that uses them has to test them before a call.
    EXPECT_EQ(j.characterPlacement, nullptr);
    EXPECT_EQ(j.breakClassOverride, nullptr);
    struct Case {
        int32_t cls;
        bool deferred;
        const GlueSpec* glue;
    };
    // Fields are shrink level, minimum, optimum, maximum, stretch level and fill priority. The
    // sizes are fractions with 2048 as 1.0, so a word space runs from 0.5 over 1 to 1.5 of its
    // size. The fixed space and the half-size thin space have three equal sizes and can neither
    // shrink nor stretch.
    const GlueSpec word{0, 1024, 2048, 3072, 0, 0}, fixed{1, 2048, 2048, 2048, 1, 1}, thin{1, 1024, 1024, 1024, 1, 1};
    for (const Case& c : {Case{0, false, nullptr}, Case{1, false, nullptr}, Case{2, true, nullptr},
             Case{3, false, nullptr}, Case{5, true, &word}, Case{6, true, &fixed}, Case{7, true, &thin}}) {
        SCOPED_TRACE(c.cls);
        EXPECT_EQ(j.isDeferredClass(&j, c.cls), c.deferred);
        const GlueSpec* g = j.classGlue(&j, c.cls);
        // Both pointers are null or neither is. It has to be fatal, because the comparison below
        // reads through c.glue as soon as g is set.
        ASSERT_EQ(g == nullptr, c.glue == nullptr);
        if (g) {
            EXPECT_EQ(std::vector<int32_t>({g->shrinkLevel, g->minimum, g->optimum, g->maximum, g->stretchLevel,
                          g->fillPriority}),
                std::vector<int32_t>({c.glue->shrinkLevel, c.glue->minimum, c.glue->optimum, c.glue->maximum,
                    c.glue->stretchLevel, c.glue->fillPriority}));
        }
    }
    // Letter spacing between pairs, never next to tabs and separators or
    // after a tab or fixed space.
    struct Pair {
        // Order matters: (6, 0) does not track but (0, 6) does, so a fixed space blocks only the
        // spacing after itself. The thin space, class 7, tracks although its glue is just as
        // rigid.
        int32_t cls, neighbour;
        bool tracks;
    } const pairs[] = {{0, 0, true}, {5, 0, true}, {0, 5, true}, {0, 1, false}, {0, 2, false}, {1, 0, false},
        {6, 0, false}, {0, 6, true}, {7, 0, true}};
    for (const Pair& p : pairs) {
        SCOPED_TRACE(::testing::PrintToString(std::vector<int32_t>{p.cls, p.neighbour}));
        for (int32_t side : {0, 1}) {
            EXPECT_EQ(j.tracksPair(&j, p.cls, p.neighbour, side), p.tracks);
            // Glue between neighbours exists exactly where the pair tracks, the same on both
            // sides. It is there even without a locale, where letter spacing has a maximum of 0,
            // so a pointer that is not null does not mean room to stretch.
            EXPECT_EQ(j.pairGlue(&j, p.cls, p.neighbour, side) != nullptr, p.tracks);
        }
    }
}

// Locales match exactly, including case and without region: "fr" is French, but "FR", "fr_FR" and
// "fr-CA" are not. "th" and "lo" start with letter spacing up to 2048, while "th-TH" starts with
// 0.
TEST(JustifierTest, SpaceJustifierLocalesAndSettings)
{
    CountingHost host;
    struct Case {
        const char* locale;
        bool french;
        Fixed11 letterMaximum;
    } const cases[] = {{"fr", true, 0}, {"fr-CA", false, 0}, {"fr_FR", false, 0}, {"FR", false, 0}, {"", false, 0},
        {"th", false, 2048}, {"lo", false, 2048}, {"th-TH", false, 0}, {"en", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        Justifier j(makeJustifier(&host.host, c.locale));
        EXPECT_EQ(spaceIsFrench(j.j), c.french);
        EXPECT_EQ(spaceLetterSpacingGlue(j.j).maximum, c.letterMaximum);
        // The flag is needed just as long as letter spacing cannot stretch, so it is the opposite
        // of a maximum above 0.
        EXPECT_EQ(j.j->needsTrackingFlag(j.j), c.letterMaximum == 0);
        setSpaceLetterSpacing(j.j, true);
        EXPECT_EQ(spaceLetterSpacingGlue(j.j).maximum, 2048);
        EXPECT_FALSE(j.j->needsTrackingFlag(j.j));
        // Switching the setting off returns to the locale's default, not to zero: Thai and Lao
        // keep 2048.
        setSpaceLetterSpacing(j.j, false);
        EXPECT_EQ(spaceLetterSpacingGlue(j.j).maximum, c.letterMaximum);
    }
    Justifier j(makeJustifier(&host.host, ""));
    // The factors become fixed-point sizes: 0.25 * 2048 = 512, 0.8 * 2048 = 1638.4, stored as
    // 1638, and 2.0 * 2048 = 4096. The levels and the fill priority keep their values.
    setSpaceWordSpacing(j.j, 0.25, 0.8, 2.0);
    const GlueSpec& g = *j.j->classGlue(j.j, 5);
    EXPECT_EQ(std::vector<int32_t>({g.shrinkLevel, g.minimum, g.optimum, g.maximum, g.stretchLevel, g.fillPriority}),
        std::vector<int32_t>({0, 512, 1638, 4096, 0, 0}));
    // Settings of the other kind do nothing.
    Justifier ea(makeJustifier(&host.host, "eastasian"));
    // Space settings may be called on an East Asian justifier; spaceIsFrench simply answers false
    // for it.
    setSpaceWordSpacing(ea.j, 1, 1, 1);
    setSpaceLetterSpacing(ea.j, true);
    EXPECT_FALSE(spaceIsFrench(ea.j));
    // The style is kept per justifier: setting it here leaves ea at its default, PushInKinsoku.
    setEastAsianStyle(j.j, EastAsianStyle::PushOutOnly);
    EXPECT_EQ(eastAsianStyle(ea.j), EastAsianStyle::PushInKinsoku);
}

// For the space justifier, glue of fill priority 0 or 1 counts as word glue; these are the
// priorities of its word, fixed and thin spaces. Priorities 2 and 3 and kGlueNoFill do not count.
// The East Asian justifier answers true in all these cases.
TEST(JustifierTest, HasNoWordGlueOnlyWithoutWordPriorities)
{
    CountingHost host;
    Justifier space(makeJustifier(&host.host, ""));
    Justifier ea(makeJustifier(&host.host, "eastasian"));
    uint32_t error = 0;
    struct Case {
        int32_t priority;
        bool none;
    } const cases[] = {{kGlueNoFill, true}, {0, false}, {1, false}, {2, true}, {3, true}};
    for (const Case& c : cases) {
        WidthAccumulator* a = WidthAccumulator::create(&host.host, &error);
        const GlueSpec g{0, 0, 2048, 2048, 0, c.priority};
        a->addGlue(&g, 2048);
        EXPECT_EQ(space.j->hasNoWordGlue(space.j, a), c.none) << c.priority;
        EXPECT_TRUE(ea.j->hasNoWordGlue(ea.j, a));
        WidthAccumulator::destroy(a);
    }
}

// Creation under a host that refuses memory must return null and report error kind 1.
TEST(JustifierTest, CreationFailsCleanlyWhenMemoryRunsOut)
{
    CountingHost host;
    host.refuse = 0;
    uint32_t error = 0;
    EXPECT_EQ(LineJustifier::createSpace(&host.host, &error, "fr", 2), nullptr);
    EXPECT_EQ(layoutErrorKind(error), 1u);
    // The counter names the host's next request, so the second creation fails at its first one
    // too.
    host.refuse = host.calls;
    // Cleared so that the next check cannot pass on the error left by the first creation.
    error = 0;
    EXPECT_EQ(LineJustifier::createEastAsian(&host.host, &error), nullptr);
    EXPECT_EQ(layoutErrorKind(error), 1u);
    LineJustifier::destroy(nullptr);
}

// --- East Asian ---------------------------------------------------------

struct Listed {
    // Both ends are included; a single code point is written with first equal to last.
    int32_t first, last;
};

// The class list, as the table of classes gives it.
struct ListedClass {
    // Where vertical is false, the listed class holds in horizontal text only and vertical text
    // expects 30.
    int32_t cls;
    std::vector<Listed> ranges;
    bool vertical;  // holds in vertical text too
};

// Expected results, written out by hand so that the lookup is not tested against itself. Classes 3
// and 4 have no ranges because they come from inline boxes and nested groups, not from characters.
// Only classes 18, 36 and 37 depend on the orientation.
const ListedClass kListedClasses[] = {
    {0, {{0x0000, 0x0008}, {0x000B, 0x000C}, {0x000E, 0x001F}, {0x00AD, 0x00AD}, {0x200B, 0x200D}, {0x2063, 0x2063},
            {0xFEFF, 0xFEFF}}, true},
    {1, {{0x0009, 0x0009}}, true},
    {2, {{0x000A, 0x000A}, {0x000D, 0x000D}, {0x0085, 0x0085}, {0x2028, 0x2029}}, true},
    {5, {{0x300C, 0x300C}, {0x300E, 0x300E}}, true},
    {6, {{0xFF08, 0xFF08}, {0xFF5F, 0xFF5F}}, true},
    {7, {{0x2018, 0x2018}, {0x201C, 0x201C}, {0x3008, 0x3008}, {0x300A, 0x300A}, {0x3010, 0x3010}, {0x3014, 0x3014},
            {0x3016, 0x3016}, {0x3018, 0x3018}, {0x301A, 0x301A}, {0x301D, 0x301D}, {0xFF3B, 0xFF3B}, {0xFF5B, 0xFF5B}},
        true},
    {8, {{0x300D, 0x300D}, {0x300F, 0x300F}}, true},
    {9, {{0xFF09, 0xFF09}, {0xFF60, 0xFF60}}, true},
    {10, {{0x2019, 0x2019}, {0x201D, 0x201D}, {0x3009, 0x3009}, {0x300B, 0x300B}, {0x3011, 0x3011}, {0x3015, 0x3015},
             {0x3017, 0x3017}, {0x3019, 0x3019}, {0x301B, 0x301B}, {0x301E, 0x301F}, {0xFF3D, 0xFF3D},
             {0xFF5D, 0xFF5D}}, true},
    {11, {{0x3001, 0x3001}}, true},
    {12, {{0xFF0C, 0xFF0C}}, true},
    {13, {{0x3002, 0x3002}}, true},
    {14, {{0xFF0E, 0xFF0E}}, true},
    {15, {{0x2010, 0x2010}}, true},
    {16, {{0x30A0, 0x30A0}}, true},
    {17, {{0x301C, 0x301C}}, true},
    {18, {{0xFF1A, 0xFF1B}}, false},
    {19, {{0x30FB, 0x30FB}}, true},
    {20, {{0xFF01, 0xFF01}, {0xFF1F, 0xFF1F}}, true},
    {21, {{0x2014, 0x2015}, {0x2025, 0x2026}, {0x22EF, 0x22EF}}, true},
    {22, {{0x00A3, 0x00A3}, {0xFF04, 0xFF04}, {0xFFE1, 0xFFE1}, {0xFFE5, 0xFFE5}}, true},
    {23, {{0x00A2, 0x00A2}, {0x00B0, 0x00B0}, {0x2030, 0x2030}, {0x2032, 0x2033}, {0x2103, 0x2103}, {0xFF05, 0xFF05},
             {0xFFE0, 0xFFE0}}, true},
    {24, {{0x3000, 0x3000}}, true},
    {25, {{0x3005, 0x3005}, {0x303B, 0x303B}, {0x309D, 0x309E}, {0x30FD, 0x30FE}}, true},
    {26, {{0x30FC, 0x30FC}}, true},
    {27, {{0x3041, 0x3041}, {0x3043, 0x3043}, {0x3045, 0x3045}, {0x3047, 0x3047}, {0x3049, 0x3049}, {0x3063, 0x3063},
             {0x3083, 0x3083}, {0x3085, 0x3085}, {0x3087, 0x3087}, {0x308E, 0x308E}, {0x3095, 0x3096},
             {0x30A1, 0x30A1}, {0x30A3, 0x30A3}, {0x30A5, 0x30A5}, {0x30A7, 0x30A7}, {0x30A9, 0x30A9},
             {0x30C3, 0x30C3}, {0x30E3, 0x30E3}, {0x30E5, 0x30E5}, {0x30E7, 0x30E7}, {0x30EE, 0x30EE},
             {0x30F5, 0x30F6}, {0x31F0, 0x31FF}, {0xFF5E, 0xFF5E}}, true},
    {28, {{0x3042, 0x3042}, {0x304A, 0x3062}, {0x3064, 0x3082}, {0x3099, 0x309C}, {0x309F, 0x309F}}, true},
    {29, {{0x30A2, 0x30A2}, {0x30C4, 0x30E2}, {0x30F7, 0x30FA}, {0x30FF, 0x30FF}, {0xFF66, 0xFF9F}}, true},
    {31, {{0xFF10, 0xFF19}}, true},
    {36, {{0x0030, 0x0039}}, false},
    {37, {{0x0021, 0x002F}, {0x0041, 0x007E}, {0x00C0, 0x024F}, {0x0391, 0x03A1}, {0x0410, 0x044F},
             {0x2011, 0x2013}, {0x2E1D, 0x2E1D}, {0xA800, 0xA822}, {0xFB00, 0xFE0F}, {0xFE1A, 0xFE1F},
             {0xFE53, 0xFE53}, {0xFE67, 0xFE67}, {0xFE6C, 0xFEFE}, {0xFF61, 0xFF65}, {0xFFFD, 0xFFFD},
             {0x10000, 0x10010}, {0x1D400, 0x1D410}, {0xE0001, 0xE0001}, {0x10FFFD, 0x10FFFD}}, false},
    {38, {{0x0020, 0x0020}, {0x00A0, 0x00A0}, {0x1680, 0x1680}, {0x180E, 0x180E}, {0x2000, 0x200A},
             {0x202F, 0x202F}, {0x205F, 0x205F}}, true},
    {30, {{0x03A2, 0x03A2}, {0x1100, 0x11FF}, {0x200E, 0x200F}, {0x202A, 0x202E}, {0x2190, 0x21FF},
             {0x2200, 0x22EE}, {0x2E80, 0x2FFF}, {0x3003, 0x3004}, {0x4E00, 0x9FFF}, {0xAC00, 0xD7A3},
             {0xF900, 0xFAFF}, {0xFF00, 0xFF00}, {0x20000, 0x2FFFF}, {0x30000, 0x3FFFF}}, true},
};

// The vertical presentation forms: class in vertical text, 30 in horizontal.
const std::pair<int32_t, int32_t> kVerticalForms[] = {
    {0xFE17, 7}, {0xFE18, 10}, {0xFE30, 21}, {0xFE31, 21}, {0xFE35, 6}, {0xFE36, 9}, {0xFE37, 7}, {0xFE39, 7},
    {0xFE3B, 7}, {0xFE3D, 7}, {0xFE3F, 7}, {0xFE47, 7}, {0xFE38, 10}, {0xFE3A, 10}, {0xFE3C, 10}, {0xFE3E, 10},
    {0xFE40, 10}, {0xFE48, 10}, {0xFE41, 5}, {0xFE43, 5}, {0xFE42, 8}, {0xFE44, 8},
};

// Looks up the code points of all listed ranges in both orientations, then the vertical forms,
// which work the other way round: they have their class in vertical text and fall back to 30 in
// horizontal.
TEST(EastAsianTablesTest, EveryListedCodePointReadsBackInBothOrientations)
{
    int64_t checked = 0;
    for (const ListedClass& listed : kListedClasses) {
        for (const Listed& r : listed.ranges) {
            for (int32_t c = r.first; c <= r.last; ++c, ++checked) {
                // Fatal, so one shifted range stops at its first wrong code point instead of
                // reporting thousands.
                ASSERT_EQ(eastasian::characterClass(c, false), listed.cls) << std::hex << "U+" << c;
                ASSERT_EQ(eastasian::characterClass(c, true), listed.vertical ? listed.cls : 30)
                    << std::hex << "U+" << c << " vertical";
            }
        }
    }
    for (auto [c, cls] : kVerticalForms) {
        EXPECT_EQ(eastasian::characterClass(c, true), cls) << std::hex << "U+" << c;
        EXPECT_EQ(eastasian::characterClass(c, false), 30) << std::hex << "U+" << c;
    }
    // Guards against a list that was emptied or cut short. The ranges from U+20000 to U+3FFFF
    // alone give 131072 code points and U+4E00 to U+9FFF another 20992, together 152064.
    EXPECT_GT(checked, 150000);
    // Ties the declared constant to the real number of table ranges, so a range added or removed
    // must change both.
    EXPECT_EQ(eastasian::tableRangeCount(), eastasian::kRangeCount);
    // Values just outside the Unicode range are not an error; they get 30 like other characters
    // without a class of their own.
    EXPECT_EQ(eastasian::characterClass(-1, false), 30);
    EXPECT_EQ(eastasian::characterClass(0x110000, false), 30);
}

TEST(EastAsianTablesTest, GroupsOfEveryClass)
{
    // Indexed by class. Classes treated alike share a group: the opening brackets 5 to 7 are in 3,
    // the closing ones 8 to 10 in 4. A nested group, class 4, shares group 2 with the ideographs,
    // class 30. Controls, tabs, separators and inline boxes are in group 0.
    const int groups[eastasian::kClassCount] = {0, 0, 0, 0, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 12, 13, 8, 7, 9, 10,
        11, 12, 13, 14, 14, 14, 2, 2, 2, 15, 0, 0, 0, 0, 1, 1, 16};
    for (int32_t cls = 0; cls < eastasian::kClassCount; ++cls)
        EXPECT_EQ(eastasian::classGroup(cls), groups[cls]) << cls;
    // The classes end at 38. Numbers outside fall into group 0, the group of the controls, and the
    // pair glue test expects no glue for class 99 just as for class 0.
    EXPECT_EQ(eastasian::classGroup(39), 0);
    EXPECT_EQ(eastasian::classGroup(-1), 0);
}

// The code depends on orientation in two places only: the vertical forms have one in vertical text
// and 3 in horizontal, while ： and ； are 1 in horizontal text and 3 in vertical. U+301C and the
// ideographic space stay at 3, though they have classes of their own.
TEST(EastAsianTablesTest, PlacementCodes)
{
    struct Case {
        int32_t c;
        int horizontal, vertical;
    } const cases[] = {{0x2010, 1, 1}, {0x2018, 0, 0}, {0x2019, 2, 2}, {0x201C, 0, 0}, {0x201D, 2, 2}, {0x3001, 2, 2},
        {0x3002, 2, 2}, {0x3008, 0, 0}, {0x301D, 0, 0}, {0x3009, 2, 2}, {0x301F, 2, 2}, {0x30FB, 1, 1},
        {0xFE17, 3, 0}, {0xFE47, 3, 0}, {0xFE18, 3, 2}, {0xFE48, 3, 2}, {0xFF08, 0, 0}, {0xFF5F, 0, 0},
        {0xFF09, 2, 2}, {0xFF0C, 2, 2}, {0xFF60, 2, 2}, {0xFF1A, 1, 3}, {0xFF1B, 1, 3}, {0x3000, 3, 3},
        {0x4E00, 3, 3}, {0x41, 3, 3}, {0x301C, 3, 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(eastasian::placementCode(c.c, false), c.horizontal) << std::hex << "U+" << c.c;
        EXPECT_EQ(eastasian::placementCode(c.c, true), c.vertical) << std::hex << "U+" << c.c;
    }
}

// Glue between neighbours: the left cluster's trailing glue (side 0 toward
// its right neighbour) and the right cluster's leading glue (side 1).
TEST(EastAsianJustifierTest, PairGlueOfNeighbours)
{
    CountingHost host;
    Justifier ea(makeJustifier(&host.host, "eastasian"));
    const LineJustifier& j = *ea.j;
    struct Case {
        const char* name;
        int32_t left, right;                 // classes
        // Sizes count 2048 as one em, so 1024 is half and 512 a quarter. In each row at most one
        // side has glue, so the space between two neighbours is not counted twice.
        std::vector<int32_t> trailing, leading;  // {shrink, min, opt, max, stretch, priority} or empty
    } const cases[] = {
        {"full stop before an ideograph: half an em, shrinkable to none", 13, 30, {0, 0, 1024, 1024, 0, 0}, {}},
        {"ideograph before an opening bracket", 30, 5, {}, {3, 0, 1024, 1024, 3, 3}},
        {"closing bracket before an ideograph", 8, 30, {3, 0, 1024, 1024, 3, 3}, {}},
        {"comma before an ideograph", 11, 30, {2, 0, 1024, 1024, 2, 2}, {}},
        {"Latin before an ideograph: a quarter em", 37, 30, {}, {0, 256, 512, 1024, 0, 0}},
        {"ideograph before Latin", 30, 37, {0, 256, 512, 1024, 0, 0}, {}},
        {"middle dot before an ideograph", 19, 30, {1, 0, 512, 512, 1, 1}, {}},
        {"ideograph before a middle dot", 30, 19, {}, {1, 0, 512, 512, 1, 1}},
        {"two ideographs: stretch up to an em", 30, 30, {0, 0, 0, 2048, 0, 0}, {}},
        {"a space before an ideograph", 38, 30, {0, 0, 0, 1024, 0, 0}, {}},
        {"full-width digits before an ideograph", 31, 30, {0, 0, 0, 2048, 0, 0}, {}},
        {"Latin before Latin: none", 37, 37, {}, {}},
        {"a control before anything: none", 0, 30, {}, {}},
        {"a class out of range: none", 99, 30, {}, {}},
    };
    // Turns missing glue into an empty list, so one comparison covers both whether there is glue
    // and what its values are.
    auto fields = [](const GlueSpec* g) {
        return g ? std::vector<int32_t>{g->shrinkLevel, g->minimum, g->optimum, g->maximum, g->stretchLevel,
                       g->fillPriority}
                 : std::vector<int32_t>{};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first class is the cluster that owns the glue, the second its neighbour, and the
        // side tells where that neighbour stands. The right cluster therefore passes its own class
        // first: for an ideograph before 「, (30, 5, 0) gives nothing and (5, 30, 1) gives the half
        // em.
        EXPECT_EQ(fields(j.pairGlue(&j, c.left, c.right, 0)), c.trailing);
        EXPECT_EQ(fields(j.pairGlue(&j, c.right, c.left, 1)), c.leading);
    }
    // Ideographs have no glue of their own; what they can stretch comes from their pairs.
    EXPECT_EQ(j.classGlue(&j, 30), nullptr);
}

// The defaults first, then the one setting that changes deferral, then tracking.
TEST(EastAsianJustifierTest, DeferralTrackingAndSettings)
{
    CountingHost host;
    Justifier ea(makeJustifier(&host.host, "eastasian"));
    const LineJustifier& j = *ea.j;
    EXPECT_EQ(eastAsianStyle(ea.j), EastAsianStyle::PushInKinsoku);
    EXPECT_FALSE(composesTrailingIdeographicSpaces(ea.j));
    EXPECT_FALSE(j.needsTrackingFlag(&j));
    // Deferred by default are separators (2), the ideographic space (24) and the other spaces
    // (38).
    for (int32_t cls = 0; cls < eastasian::kClassCount; ++cls)
        EXPECT_EQ(j.isDeferredClass(&j, cls), cls == 2 || cls == 24 || cls == 38) << cls;
    // Composing trailing ideographic spaces takes class 24 out of the deferred ones and leaves
    // class 38 in.
    setComposeTrailingIdeographicSpaces(ea.j, true);
    EXPECT_TRUE(composesTrailingIdeographicSpaces(ea.j));
    EXPECT_FALSE(j.isDeferredClass(&j, 24));
    EXPECT_TRUE(j.isDeferredClass(&j, 38));
    EXPECT_TRUE(j.tracksPair(&j, 30, 30, 0));
    EXPECT_TRUE(j.tracksPair(&j, 38, 30, 1));
    // A tab or separator stops tracking from either side of the pair.
    EXPECT_FALSE(j.tracksPair(&j, 30, 1, 0));
    EXPECT_FALSE(j.tracksPair(&j, 30, 2, 1));
    EXPECT_FALSE(j.tracksPair(&j, 1, 30, 0));
}

// Line ends: A (the last break that fits) against B (the first that
// overflows) in a line of ideographs 10 pixels wide with glue of their
// pairs (half an em of shrink per full stop or comma).
TEST(EastAsianJustifierTest, LineEndStyles)
{
    CountingHost host;
    Justifier ea(makeJustifier(&host.host, "eastasian"));
    uint32_t error = 0;
    // Glyph classes of the line: 漢 漢 漢 、 漢 ょ | (B after the small kana)
    GlyphBuffer* b = testing::bufferOf(&host.host, U"漢漢漢、漢ょ漢");
    b->itemize(0, b->count());
    b->assignBreakClasses(0, b->count(), ea.j);
    ASSERT_EQ(classesOf(*b), (std::vector<int>{30, 30, 30, 11, 30, 27, 30}));
    // Builds a line of the given number of glyphs at 10 each, plus glue that can shrink from its
    // optimum to nothing. The scale 2048 is 1.0, so the glue counts in full. The caller destroys
    // the result.
    auto line = [&](int32_t glyphs, Fixed11 shrinkable) {
        WidthAccumulator* a = WidthAccumulator::create(&host.host, &error);
        a->addWidth(glyphs * 10 * 2048);
        const GlueSpec g{0, 0, 0, 0, 0, kGlueNoFill};
        const GlueSpec s{0, 0, shrinkable, shrinkable, 0, kGlueNoFill};
        a->addGlue(shrinkable ? &s : &g, 2048);
        return a;
    };
    // Against the width of 60: A is 40 wide with nothing to stretch, the shrinkable B is 66 and
    // can go down to exactly 60, and the last one is 70 and rigid.
    WidthAccumulator* fitting = line(4, 0);           // ends at position 4
    WidthAccumulator* shrinkable = line(6, 6 * 2048);  // 60 + 6 wide, may lose 6: fits 60 only by shrinking
    WidthAccumulator* tooWide = line(7, 0);
    struct Case {
        const char* name;
        EastAsianStyle style;
        // The accumulator of line B; the b outside this struct is the glyph buffer.
        const WidthAccumulator* b;
        int32_t positionA, positionB;
        // 1 keeps A, 0 takes B. With positions 4 and 6 the glyph before B is the small kana, class
        // 27, which must not start a line, so B is pulled in. With B at 5 that glyph is an
        // ideograph and A stays. With B at 4 it is the comma, class 11.
        int32_t choice;
    } const cases[] = {
        {"push out only keeps A", EastAsianStyle::PushOutOnly, shrinkable, 4, 6, 1},
        {"push in takes B after a small kana when B can be shrunk", EastAsianStyle::PushInKinsoku, shrinkable, 4, 6,
            0},
        {"push in keeps A when B cannot fit", EastAsianStyle::PushInKinsoku, tooWide, 4, 6, 1},
        {"push in keeps A when B ends after an ideograph", EastAsianStyle::PushInKinsoku, shrinkable, 4, 5, 1},
        {"push in takes B after a comma", EastAsianStyle::PushInKinsoku, shrinkable, 3, 4, 0},
        {"least adjustment: B needs shrink, A needs fill it lacks", EastAsianStyle::PrioritizeLeastAdjustment,
            shrinkable, 4, 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setEastAsianStyle(ea.j, c.style);
        // Starting from -1 shows that the call writes both results.
        int32_t choice = -1, extra = -1;
        // The accumulators are built by hand and do not follow the positions: the case with A at 3
        // still passes a line of four glyphs. Widths decide whether B fits, the buffer which
        // glyphs stand at the two breaks.
        ea.j->chooseLineEnd(ea.j, fitting, c.positionA, c.b, c.positionB, 60 * 2048, b, &choice, &extra);
        EXPECT_EQ(choice, c.choice);
        EXPECT_EQ(extra, 0);
    }
    // The glyph at A opening (class 5-7) pushes in too.
    GlyphBuffer* open = testing::bufferOf(&host.host, U"漢漢漢漢「漢漢");
    open->itemize(0, open->count());
    open->assignBreakClasses(0, open->count(), ea.j);
    setEastAsianStyle(ea.j, EastAsianStyle::PushInKinsoku);
    int32_t choice = -1, extra = -1;
    // Glyph 4, right after A, is 「. The glyph before B is a plain ideograph, so B is taken because
    // of the bracket alone.
    ea.j->chooseLineEnd(ea.j, fitting, 4, shrinkable, 6, 60 * 2048, open, &choice, &extra);
    EXPECT_EQ(choice, 0);
    GlyphBuffer::destroy(open);
    WidthAccumulator::destroy(fitting);
    WidthAccumulator::destroy(shrinkable);
    WidthAccumulator::destroy(tooWide);
    GlyphBuffer::destroy(b);
}

// Three target widths against the same two lines. At 0.5 to 1.5 of its size, glue of 10 spans 5 to
// 15, so A can be 15 to 25 wide and B 27 to 37.
TEST(JustifierTest, SpaceJustifierTakesTheLeastAdjustedLineEnd)
{
    CountingHost host;
    Justifier space(makeJustifier(&host.host, ""));
    uint32_t error = 0;
    const GlueSpec& word = *space.j->classGlue(space.j, 5);
    WidthAccumulator* a = WidthAccumulator::create(&host.host, &error);
    WidthAccumulator* b = WidthAccumulator::create(&host.host, &error);
    a->addWidth(10 * 2048);
    a->addGlue(&word, 10 * 2048);  // 20 natural: 30 only by fill
    b->addWidth(22 * 2048);
    b->addGlue(&word, 10 * 2048);  // 32 natural: shrinks to 30 at level 0
    int32_t choice = -1, extra = -1;
    // No buffer is passed, so the space justifier has to choose from the widths alone. At 30, A
    // ends at 25 while B only shrinks from 32 by 2.
    space.j->chooseLineEnd(space.j, a, 3, b, 5, 30 * 2048, nullptr, &choice, &extra);
    EXPECT_EQ(choice, 0);
    EXPECT_EQ(extra, 0);
    // At 24, A stretches from 20 by 4, but B cannot go below 27.
    space.j->chooseLineEnd(space.j, a, 3, b, 5, 24 * 2048, nullptr, &choice, &extra);
    EXPECT_EQ(choice, 1);  // A stretches at level 0, B cannot shrink enough
    EXPECT_EQ(extra, 0);
    // At 40 both fall short even at their widest, A by 15 and B by 3. B wins, and extra is 1,
    // unlike in the two calls before.
    space.j->chooseLineEnd(space.j, a, 3, b, 5, 40 * 2048, nullptr, &choice, &extra);
    EXPECT_EQ(choice, 0);  // both need fill, B less of it
    EXPECT_EQ(extra, 1);
    WidthAccumulator::destroy(a);
    WidthAccumulator::destroy(b);
}

} // namespace
} // namespace textlayout
