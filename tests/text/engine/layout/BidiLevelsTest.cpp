// Bidirectional levels: the edge cases of the explicit-embedding algorithm,
// and random strings against GNU FriBidi (libfribidi, the outside oracle).
//
// FriBidi implements today's algorithm. On the strings compared here (no
// brackets, no isolates, no S or B, nesting below level 59) it agrees with
// the explicit-embedding form except in what it adds after resolution:
// rule L1 puts trailing white space back at the paragraph level. The test
// applies that rule to the engine's levels before comparing, and compares
// every unit but the embedding characters themselves, whose level neither
// algorithm defines.

#include "tests/text/engine/layout/LayoutTestSupport.h"

#include "text/engine/fonts/unicode/UnicodeProps.h"

#include <fribidi.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace textlayout {
namespace {

using testing::bufferOf;
using testing::consistent;
using testing::CountingHost;

std::vector<int> levelsOf(const GlyphBuffer& b)
{
    std::vector<int> out;
    for (int32_t i = 0; i < b.count(); ++i) {
        if (const GlyphBuffer* n = b.nested(i)) {
            std::vector<int> inner = levelsOf(*n);
            out.insert(out.end(), inner.begin(), inner.end());
        } else {
            out.push_back(int(b.flag(i, GlyphFlag::ResolvedLevel)));
        }
    }
    return out;
}

std::u32string repeat(char32_t c, int n) { return std::u32string(size_t(n), c); }

struct LevelCase {
    const char* name;
    std::u32string text;
    int32_t paragraphLevel;
    std::vector<int> levels;
};

TEST(BidiLevels, EdgeCases)
{
    const std::u32string rle32 = repeat(0x202B, 32);
    // The embedding characters end at the level of the unit before them.
    std::vector<int> overflowLevels(32, 0);
    for (int l : {61, 61, 61, 61, 59})
        overflowLevels.push_back(l);
    std::vector<int> lreLevels(31, 0);
    lreLevels.push_back(60);
    const LevelCase cases[] = {
        // 31 RLE reach 61; the 32nd only counts an overflow, which the first
        // PDF undoes; the second PDF pops to 59.
        {"nested RLE", rle32 + U"\u05D0\u202C\u05D1\u202C\u05D2", 0, overflowLevels},
        // The 31st LRE would pass 61: an overflow.
        {"LRE stops at 60", repeat(0x202A, 31) + U"a", 0, lreLevels},
        {"EN CS EN after AL", U"\u0627\u0628" U"1.5", 0, {1, 1, 2, 2, 2}},
        {"tab between RTL words", U"\u05D0\u05D1\t\u05D2", 0, {1, 1, 0, 1}},
        {"Latin at level 1", U"abc d", 1, {2, 2, 2, 2, 2}},
        {"first strong R", U"1 \u05D0b", -1, {2, 1, 1, 2}},
        {"first strong L", U"1 a\u05D0", -1, {0, 0, 0, 1}},
        {"no strong character", U"12 !", -1, {0, 0, 0, 0}},
        {"LRO overrides", U"\u202D\u05D0\u05D1\u202C\u05D2", 0, {0, 2, 2, 2, 1}},
        {"RLO overrides", U"\u202Eab\u202Cc", 0, {0, 1, 1, 1, 0}},
        {"NSM after R", U"\u05D0\u0300a", 0, {1, 1, 0}},
        {"ET before EN", U"\u05D0 $12", 0, {1, 1, 2, 2, 2}},
        {"neutral between R and EN", U"\u05D0 1", 0, {1, 1, 2}},
        {"neutral between L and R", U"a \u05D0", 0, {0, 0, 1}},
        {"unmatched PDF", U"\u202C\u05D0", 0, {0, 1}},
    };
    for (const auto& c : cases) {
        CountingHost h;
        GlyphBuffer* b = bufferOf(&h.host, c.text, c.paragraphLevel);
        b->itemize(0, b->count());
        EXPECT_EQ(b->error(), 0u) << c.name;
        EXPECT_EQ(levelsOf(*b), c.levels) << c.name;
        EXPECT_TRUE(consistent(*b)) << c.name;
        GlyphBuffer::destroy(b);
    }
}

TEST(BidiLevels, LeftToRightTextAllocatesNothing)
{
    CountingHost h;
    GlyphBuffer* b = bufferOf(&h.host, U"Plain text, 12 digits and 'quotes'.");
    const int64_t before = h.calls;
    b->itemize(0, b->count());
    EXPECT_EQ(h.calls, before);
    for (int level : levelsOf(*b))
        EXPECT_EQ(level, 0);
    EXPECT_EQ(b->flag(0, GlyphFlag::ParagraphLevel), 0u);
    GlyphBuffer::destroy(b);
    // At paragraph level 1 the same text is resolved (and allocates).
    GlyphBuffer* rtl = bufferOf(&h.host, U"Plain", 1);
    const int64_t start = h.calls;
    rtl->itemize(0, rtl->count());
    EXPECT_EQ(h.calls - start, 2);
    EXPECT_EQ(rtl->flag(0, GlyphFlag::ParagraphLevel), 1u);
    GlyphBuffer::destroy(rtl);
}

TEST(BidiLevels, NeedsBidiRanges)
{
    struct Case {
        char32_t c;
        bool needs;
    };
    const Case cases[] = {
        {0x058F, false}, {0x0590, true}, {0x08FF, true}, {0x0900, false}, {0xFB1C, false}, {0xFB1D, true},
        {0xFDFF, true}, {0xFE00, false}, {0xFE6F, false}, {0xFE70, true}, {0xFEFE, true}, {0xFEFF, false},
        {0x107FF, false}, {0x10800, true}, {0x10FFF, true}, {0x11000, false}, {0x1E7FF, false}, {0x1E800, true},
        {0x1EFFF, true}, {0x1F000, false}, {0x200E, false}, {0x200F, true}, {0x2029, false}, {0x202A, true},
        {0x202E, true}, {0x202F, false},
    };
    for (const auto& c : cases) {
        CountingHost h;
        GlyphBuffer* b = bufferOf(&h.host, std::u32string(U"ab") + c.c);
        EXPECT_EQ(b->needsBidi(0, b->count()), c.needs) << std::hex << uint32_t(c.c);
        // Outside the range asked about it does not count.
        EXPECT_FALSE(b->needsBidi(0, 2)) << std::hex << uint32_t(c.c);
        GlyphBuffer::destroy(b);
    }
}

TEST(BidiLevels, NestedGroupsGiveTheirUnits)
{
    CountingHost h;
    // a [\u05D0 \u05D1] 1: the group's characters are units of the paragraph.
    GlyphBuffer* b = bufferOf(&h.host, U"a\u05D0\u05D11", 0);
    b->nestRange(1, 3);
    ASSERT_EQ(b->count(), 3);
    // The Hebrew is inside the group: the needs-bidi test looks there too.
    EXPECT_TRUE(b->needsBidi(0, b->count()));
    b->itemize(0, b->count());
    EXPECT_EQ(levelsOf(*b), (std::vector<int>{0, 1, 1, 2}));
    // The group's own glyph gets the paragraph level.
    EXPECT_EQ(b->flag(1, GlyphFlag::ResolvedLevel), 0u);
    GlyphBuffer::destroy(b);
}

// --- Against FriBidi ---

struct RandomBidiText {
    std::mt19937 rng;
    explicit RandomBidiText(uint32_t seed) : rng(seed) {}
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

    std::u32string make()
    {
        // L, R, AL, EN, AN, ES, ET, CS, NSM, ON, WS.
        static const char32_t kPlain[] = {U'a', 0x05D0, 0x0627, U'1', 0x0660, U'+', U'$', U',', 0x0300, U'!', U' '};
        std::u32string text;
        std::vector<int> stack;
        int level = 0;
        const int n = pick(1, 48);
        for (int i = 0; i < n; ++i) {
            const int r = pick(0, 15);
            if (r < 11) {
                text += kPlain[r];
                continue;
            }
            if (r == 15) {
                text += 0x202C;
                if (!stack.empty()) {
                    level = stack.back();
                    stack.pop_back();
                }
                continue;
            }
            // LRE, RLE, LRO, RLO while the level stays below 59.
            const char32_t explicitChar = r == 11 ? 0x202A : r == 12 ? 0x202B : r == 13 ? 0x202D : 0x202E;
            const bool ltr = explicitChar == 0x202A || explicitChar == 0x202D;
            const int next = ltr ? (level + 2) & ~1 : (level + 1) | 1;
            if (next >= 59)
                continue;
            stack.push_back(level);
            level = next;
            text += explicitChar;
        }
        return text;
    }
};

bool isEmbeddingCharacter(char32_t c) { return c >= 0x202A && c <= 0x202E; }

std::vector<int> fribidiLevels(const std::u32string& text, int32_t paragraphLevel)
{
    std::vector<FriBidiChar> chars(text.begin(), text.end());
    std::vector<FriBidiCharType> types(chars.size());
    std::vector<FriBidiLevel> levels(chars.size());
    fribidi_get_bidi_types(chars.data(), FriBidiStrIndex(chars.size()), types.data());
    FriBidiParType direction = paragraphLevel == 0 ? FRIBIDI_PAR_LTR : paragraphLevel == 1 ? FRIBIDI_PAR_RTL
                                                                                          : FRIBIDI_PAR_ON;
    if (!fribidi_get_par_embedding_levels_ex(types.data(), nullptr, FriBidiStrIndex(chars.size()), &direction,
            levels.data()))
        return {};
    return std::vector<int>(levels.begin(), levels.end());
}

TEST(BidiLevels, RandomTextAgreesWithFriBidi)
{
    int compared = 0;
    int failures = 0;
    for (uint32_t seed = 1; seed <= 10000 && failures < 10; ++seed) {
        RandomBidiText r(seed);
        const std::u32string text = r.make();
        const int32_t paragraphLevel = r.pick(-1, 1);
        const std::vector<int> expected = fribidiLevels(text, paragraphLevel);
        ASSERT_EQ(expected.size(), text.size()) << "FriBidi failed on seed " << seed;

        CountingHost h;
        GlyphBuffer* b = bufferOf(&h.host, text, paragraphLevel);
        b->itemize(0, b->count());
        ASSERT_EQ(b->error(), 0u);
        std::vector<int> ours = levelsOf(*b);
        const int paragraph = int(b->flag(0, GlyphFlag::ParagraphLevel));
        GlyphBuffer::destroy(b);
        // L1: white space (and embedding characters) at the end of the
        // paragraph go back to the paragraph level.
        for (size_t k = text.size(); k-- > 0;) {
            if (text[k] != U' ' && !isEmbeddingCharacter(text[k]))
                break;
            ours[k] = paragraph;
        }
        std::string diff;
        for (size_t k = 0; k < text.size(); ++k)
            if (!isEmbeddingCharacter(text[k]) && ours[k] != expected[k])
                diff += " [" + std::to_string(k) + "] " + std::to_string(ours[k]) + " vs " + std::to_string(expected[k]);
        if (!diff.empty()) {
            std::string classes;
            for (char32_t c : text)
                classes += std::to_string(fontengine::UnicodeProps::bidiClass(int32_t(c))) + " ";
            ADD_FAILURE() << "seed " << seed << " level " << paragraphLevel << " classes " << classes << ":" << diff;
            ++failures;
        }
        ++compared;
    }
    EXPECT_EQ(compared, 10000);
}

} // namespace
} // namespace textlayout
