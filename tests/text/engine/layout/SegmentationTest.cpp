// Segmentation: clusters, words, scripts and automatic kerning as tables of
// texts, automatic rotation, symbol mapping over a symbol-encoded fixture
// face, and the Unicode lookups these use.

#include "tests/text/engine/fonts/FontTestSupport.h"
#include "tests/text/engine/layout/LayoutTestSupport.h"

#include "text/engine/fonts/unicode/UnicodeProps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace textlayout {
namespace {

using fontengine::UnicodeProps;
using testing::bufferOf;
using testing::consistent;
using testing::CountingHost;

// The text offsets of the positions with this bit, final position included.
std::vector<uint32_t> boundaries(const GlyphBuffer& b, uint32_t bit)
{
    std::vector<uint32_t> out;
    // The loop runs to count() inclusive because a buffer of n glyphs has n + 1 positions, one
    // before each glyph and one after the last. For "ab cd" that is positions 0 to 5, and the word
    // bit yields 0, 2, 3 and 5.
    for (int32_t p = 0; p <= b.count(); ++p)
        if ((b.positionWord0(p) & bit) != 0)
            out.push_back(GlyphBuffer::textOffset(b.positionWord0(p)));
    return out;
}

// One row of the cluster and word tables. The expected values are text offsets, not glyph indices,
// and the two differ once a character takes two UTF-16 units: U+1D400 U+1D401 is two glyphs, but
// its boundaries are 0, 2 and 4.
struct SegmentCase {
    const char* name;
    std::u32string text;
    std::vector<uint32_t> expected;  // UTF-16 offsets
};

// Itemizes each text whole and compares the positions that carry the atom bit with the row's list,
// which names the start of every cluster and the end of the text.
TEST(Segmentation, Clusters)
{
    // A consonant joins across a virama only within its own script. KA VIRAMA SSA has no boundary
    // between 0 and 3, while a Bengali consonant after the same KA VIRAMA starts a new cluster at
    // 2. After a Hangul LVT syllable a T still joins but a V does not, hence {0, 2} against {0, 1,
    // 2}.
    const SegmentCase cases[] = {
        {"CR LF is one cluster", U"a\r\nb", {0, 1, 3, 4}},
        {"LF CR is two", U"a\n\rb", {0, 1, 2, 3, 4}},
        {"Devanagari KA VIRAMA SSA", U"\u0915\u094D\u0937", {0, 3}},
        {"KA VIRAMA then a Bengali consonant", U"\u0915\u094D\u0995", {0, 2, 3}},
        {"Bengali KA VIRAMA SSA", U"\u0995\u09CD\u09B7", {0, 3}},
        {"virama state carries over a nukta", U"\u0915\u094D\u093C\u0937", {0, 4}},
        {"Hangul LV then T", U"\uAC00\u11A8", {0, 2}},
        {"Hangul L V T jamo", U"\u1100\u1161\u11A8\u1100", {0, 3, 4}},
        {"Hangul LVT then T", U"\uAC01\u11A8", {0, 2}},
        {"Hangul LVT then V", U"\uAC01\u1161", {0, 1, 2}},
        {"Thai prepend, consonant and vowel sign", U"\u0E40\u0E01\u0E32\u0E01", {0, 3, 4}},
        {"Lao prepend joins the next", U"\u0EC0\u0E81", {0, 2}},
        {"prepend before a control", U"\u0E40\n", {0, 1, 2}},
        {"combining marks extend", U"e\u0301\u0302x", {0, 3, 4}},
        {"spacing mark extends", U"\u0915\u093E", {0, 2}},
        {"supplementary letters", U"\U0001D400\U0001D401", {0, 2, 4}},
        {"Balinese adeg adeg and a consonant", U"\u1B13\u1B44\u1B13", {0, 3}},
    };
    for (const auto& c : cases) {
        CountingHost h;
        // The buffer is released by hand at the end of each pass. The checks in between are
        // EXPECT, not ASSERT, so a failed row still reaches destroy and the later rows still run.
        GlyphBuffer* b = bufferOf(&h.host, c.text);
        b->itemize(0, b->count());
        EXPECT_EQ(boundaries(*b, kAtomBoundary), c.expected) << c.name;
        // Inside a cluster the cluster-start bit is gone too.
        for (int32_t p = 0; p < b->count(); ++p)
            EXPECT_EQ((b->positionWord0(p) & kAtomBoundary) != 0, (b->positionWord0(p) & kClusterStart) != 0)
                << c.name << " position " << p;
        EXPECT_TRUE(consistent(*b)) << c.name;
        GlyphBuffer::destroy(b);
    }
}

TEST(Segmentation, WordsOnlyAtAtoms)
{
    // Spaces are words of their own, so "ab cd" breaks on both sides of offset 2. A point between
    // digits and an apostrophe between letters do not break: "3.14 x" has nothing between 0 and 4.
    // The two katakana letters stay together and the hiragana after them starts a new word at 2.
    const SegmentCase cases[] = {
        {"two words", U"ab cd", {0, 2, 3, 5}},
        {"numbers with a point", U"3.14 x", {0, 4, 5, 6}},
        {"apostrophe inside a word", U"can't go", {0, 5, 6, 8}},
        {"accent kept with its letter", U"e\u0301 f", {0, 2, 3, 4}},
        {"katakana run", U"\u30AB\u30BF\u3042", {0, 2, 3}},
    };
    for (const auto& c : cases) {
        CountingHost h;
        GlyphBuffer* b = bufferOf(&h.host, c.text);
        b->itemize(0, b->count());
        EXPECT_EQ(boundaries(*b, kWordBoundary), c.expected) << c.name;
        for (int32_t p = 0; p <= b->count(); ++p) {
            // The rule holds in one direction only: a word boundary must be a cluster boundary,
            // but "ab" has a cluster boundary at 1 with no word bit.
            if (b->positionWord0(p) & kWordBoundary) {
                EXPECT_TRUE(b->positionWord0(p) & kAtomBoundary) << c.name << " position " << p;
            }
        }
        GlyphBuffer::destroy(b);
    }
    // A nested group gets the word bit at its position and is segmented inside.
    CountingHost h;
    GlyphBuffer* b = bufferOf(&h.host, U"ab cd");
    // Glyphs 3 and 4 are replaced by one group at index 3, so the count drops from 5 to 4 and has
    // to be read again for itemize. The nested buffer keeps the text offsets of the whole text,
    // which is why its boundaries are 3 and 5 and not 0 and 2.
    b->nestRange(3, 5);
    b->itemize(0, b->count());
    EXPECT_TRUE(b->positionWord0(3) & kWordBoundary);
    EXPECT_EQ(boundaries(*b->nested(3), kWordBoundary), (std::vector<uint32_t>{3, 5}));
    GlyphBuffer::destroy(b);
}

TEST(Segmentation, ScriptsAndKerning)
{
    // Scripts has one entry per glyph and kerning one per position, so kerning is one longer. The
    // defaults of -1 mean no box and no group.
    struct Case {
        const char* name;
        std::u32string text;
        std::vector<uint32_t> scripts;
        std::vector<uint32_t> kerning;  // positions 0..count
        int32_t box = -1;               // a glyph made an inline box first
        int32_t nestFirst = -1;         // glyphs nestFirst..nestEnd-1 nested first
        int32_t nestEnd = -1;
    };
    // A position gets kerning only when the glyphs on both sides allow it, so the two ends of the
    // text are 0 and "a", Han, "b" has 0 on both sides of the Han glyph. In the last row "1" and
    // the space become one group with script 0. The "2" after it still takes Latin from "a", and
    // position 1, between group and digit, stays 0.
    const Case cases[] = {
        {"digits and space take the first script", U"12 ab", {35, 35, 35, 35, 35}, {0, 1, 1, 1, 1, 0}},
        {"digits alone are Latin", U"42", {35, 35}, {0, 1, 0}},
        {"Greek then digits keep Greek", U"\u03B1 1", {20, 20, 20}, {0, 1, 1, 0}},
        {"Han is not kernable", U"\u4E00\u4E8C", {24, 24}, {0, 0, 0}},
        {"Han next to Latin", U"a\u4E00b", {35, 24, 35}, {0, 0, 0, 0}},
        {"Hangul is kernable", U"\uAC00\uAC01", {23, 23}, {0, 1, 0}},
        {"Hiragana and Katakana are not", U"\u3042\u30AB", {27, 30}, {0, 0, 0}},
        // A combining mark (inherited) takes its cluster's script.
        {"inherited marks", U"\u0430\u0301x", {13, 13, 35}, {0, 1, 1, 0}},
        // An unassigned code point ends the cluster's search: no result.
        {"unassigned after Latin", U"a\u0378", {35, 35}, {0, 1, 0}},
        {"Coptic is a later addition", U"\u03E2", {66}, {0, 0}},
        // The clusters before the first script are not kernable under Han.
        {"common characters before Han take Han", U"12 \u4E00", {24, 24, 24, 24}, {0, 0, 0, 0, 0}},
        {"an inline box has no script and stops kerning", U"ab cd", {35, 35, 0, 35, 35}, {0, 1, 0, 0, 1, 0}, 2},
        {"a group before the first script", U"1 2ab", {0, 35, 35, 35}, {0, 0, 1, 1, 0}, -1, 0, 2},
    };
    for (const auto& c : cases) {
        CountingHost h;
        GlyphBuffer* b = bufferOf(&h.host, c.text);
        // Boxes and groups must be in place before itemize, because they change the scripts and
        // kerning it assigns. The test is >= 0 since index 0 is a valid start, as in the last row.
        if (c.box >= 0)
            b->setInlineBox(c.box, InlineBox{0, 1, 0, -1});
        if (c.nestFirst >= 0)
            b->nestRange(c.nestFirst, c.nestEnd);
        b->itemize(0, b->count());
        std::vector<uint32_t> scripts, kerning;
        for (int32_t i = 0; i < b->count(); ++i)
            scripts.push_back(b->shaping(i, ShapingFlag::Script));
        for (int32_t p = 0; p <= b->count(); ++p)
            kerning.push_back(b->positionFlag(p, PositionFlag::Kerning));
        EXPECT_EQ(scripts, c.scripts) << c.name;
        EXPECT_EQ(kerning, c.kerning) << c.name;
        GlyphBuffer::destroy(b);
    }
    // Kerning set off or on by the client is left alone.
    CountingHost h;
    GlyphBuffer* b = bufferOf(&h.host, U"abc");
    // Only automatic positions are decided by itemize. Position 2 is left automatic as the
    // control: it turns on between the same kind of letters where position 1 stays off.
    b->setPositionFlag(1, PositionFlag::Kerning, kKerningOff);
    b->itemize(0, 3);
    EXPECT_EQ(b->positionFlag(1, PositionFlag::Kerning), kKerningOff);
    EXPECT_EQ(b->positionFlag(2, PositionFlag::Kerning), kKerningOn);
    GlyphBuffer::destroy(b);
    // A range inside the buffer: its first position asks the glyph before
    // the range too, its end position the glyph after it.
    b = bufferOf(&h.host, U"abcd");
    // This first pass gives every glyph its script, including b and d, which lie outside the range
    // itemized next.
    b->itemize(0, 4);
    // Both positions are on after the full pass, and itemize leaves decided values alone. Without
    // this reset the checks below would pass even if the second call did nothing.
    for (int32_t p : {2, 3})
        b->setPositionFlag(p, PositionFlag::Kerning, kKerningAutomatic);
    b->itemize(2, 3);
    EXPECT_EQ(b->positionFlag(2, PositionFlag::Kerning), kKerningOn);
    EXPECT_EQ(b->positionFlag(3, PositionFlag::Kerning), kKerningOn);
    GlyphBuffer::destroy(b);
}

TEST(Segmentation, AutomaticRotation)
{
    CountingHost h;
    // Wide, narrow, full-width letter with a mark, ambiguous.
    GlyphBuffer* b = bufferOf(&h.host, U"\u4E00a\uFF21\u0301\u00B1");
    // Clusters have to be known before rotation: the mark at index 3 is expected to turn with the
    // full-width letter it follows.
    b->itemize(0, b->count());
    for (int32_t i = 0; i < b->count(); ++i)
        b->setFlag(i, GlyphFlag::Rotation, 4);
    b->setFlag(4, GlyphFlag::Rotation, 2);  // not automatic: kept
    // The last two arguments are the rotations for wide and for other clusters. The Han glyph and
    // the full-width letter with its mark get 1, "a" gets 0, and the last glyph keeps its 2.
    b->applyAutoRotation(0, b->count(), 1, 0);
    std::vector<uint32_t> rotations;
    for (int32_t i = 0; i < b->count(); ++i)
        rotations.push_back(b->flag(i, GlyphFlag::Rotation));
    EXPECT_EQ(rotations, (std::vector<uint32_t>{1, 0, 1, 1, 2}));
    GlyphBuffer::destroy(b);
}

TEST(Segmentation, SymbolCharactersMapThroughTheFace)
{
    fontengine::testing::OpenedFace symbol("cmap-symbol");
    fontengine::testing::OpenedFace plain("cmap-format4");
    // Checked before the buffer exists, so the early return of a failed ASSERT leaves no buffer
    // behind.
    ASSERT_TRUE(symbol.face && plain.face);
    CountingHost h;
    GlyphBuffer* b = bufferOf(&h.host, U"ABa");
    // The faces alternate, so the mapping has to follow each glyph's own face and not that of the
    // first glyph in the range.
    b->setFace(0, symbol.face);
    b->setFace(1, plain.face);
    b->setFace(2, symbol.face);
    b->mapSymbolCharacters(0, 3);
    // The symbol face holds its characters at 0xF000 plus the code, so "A", 0x41, becomes 0xF041.
    EXPECT_EQ(b->code(0), 0xF041u);
    EXPECT_EQ(b->code(1), uint32_t('B'));
    EXPECT_EQ(b->code(2), uint32_t('a'));  // the symbol face maps nothing for it
    // A character the symbol face cannot map keeps its code and is not reported as an error.
    EXPECT_EQ(b->error(), 0u);
    GlyphBuffer::destroy(b);
}

TEST(Segmentation, UnicodeLookups)
{
    // The lookups share one signature, so a function pointer lets a single table cover them all;
    // class enumerators are compared as int.
    struct Case {
        const char* name;
        int (*lookup)(int32_t);
        int32_t c;
        int expected;
    };
    using namespace fontengine;
    // A Hangul syllable is LV when its distance from 0xAC00 is a multiple of 28, so 0xAC00 is LV
    // and 0xAC01 is LVT. 0x110000 is one past the last code point and must give 0. The script
    // lookup folds unassigned 0x0378 into 126, where the unfolded one keeps 127 for it and 125 for
    // inherited marks. Unassigned code points still have a bidi class, taken from their block.
    const Case cases[] = {
        {"grapheme LV", UnicodeProps::graphemeClass, 0xAC00, kGcHangulLV},
        {"grapheme LVT", UnicodeProps::graphemeClass, 0xAC01, kGcHangulLVT},
        {"grapheme virama", UnicodeProps::graphemeClass, 0x094D, kGcVirama},
        {"grapheme adeg adeg", UnicodeProps::graphemeClass, 0x1B44, kGcAdegAdeg},
        {"grapheme consonant", UnicodeProps::graphemeClass, 0x0915, kGcIndicConsonant},
        {"grapheme prepend", UnicodeProps::graphemeClass, 0x0E40, kGcPrepend},
        {"grapheme out of range", UnicodeProps::graphemeClass, 0x110000, 0},
        {"line break H2", UnicodeProps::lineBreakClass, 0xAC00, 21},
        {"line break H3", UnicodeProps::lineBreakClass, 0xAC01, 22},
        {"line break soft hyphen", UnicodeProps::lineBreakClass, 0x00AD, 19},
        {"script Arabic-Indic digit", UnicodeProps::script, 0x0660, 126},
        {"script Coptic", UnicodeProps::script, 0x03E2, 66},
        {"script unassigned folded", UnicodeProps::script, 0x0378, 126},
        {"script unassigned apart", UnicodeProps::scriptUnfolded, 0x0378, 127},
        {"script inherited apart", UnicodeProps::scriptUnfolded, 0x0301, 125},
        {"bidi Hebrew", UnicodeProps::bidiClass, 0x05D0, fontengine::kBidiR},
        {"bidi Arabic", UnicodeProps::bidiClass, 0x0627, fontengine::kBidiAL},
        {"bidi unassigned Hebrew block", UnicodeProps::bidiClass, 0x05FF, fontengine::kBidiR},
        {"bidi unassigned Arabic block", UnicodeProps::bidiClass, 0x07BF, fontengine::kBidiAL},
        {"bidi tab", UnicodeProps::bidiClass, 9, fontengine::kBidiS},
        {"bidi RLE", UnicodeProps::bidiClass, 0x202B, fontengine::kBidiRLE},
        {"width wide", UnicodeProps::eastAsianWidth, 0x4E00, 5},
        {"width full", UnicodeProps::eastAsianWidth, 0xFF21, 1},
        {"width narrow", UnicodeProps::eastAsianWidth, 'a', 3},
        {"width ambiguous", UnicodeProps::eastAsianWidth, 0x00B1, 0},
        {"width after 5.1 is neutral", UnicodeProps::eastAsianWidth, 0x1F600, 4},
        {"word ALetter", UnicodeProps::wordBreakClass, 'a', fontengine::kWbALetter},
        {"word MidNumLet", UnicodeProps::wordBreakClass, '.', fontengine::kWbMidNumLet},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.lookup(c.c), c.expected) << c.name;
}

} // namespace
} // namespace textlayout
