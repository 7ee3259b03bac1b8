// The glyph buffer's editing operations: their edge cases, random edit
// sequences checked after every step, the exact undo of replacements, and
// an allocation failure at each allocation of each operation in turn.

#include "tests/text/engine/layout/LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace textlayout {
namespace {

using testing::bufferOf;
using testing::consistent;
using testing::CountingHost;

// Everything a client can observe of a buffer, as text: codes, flags,
// metrics, format values (not addresses), positions, nested and saved
// buffers.
std::string describe(const GlyphBuffer& b)
{
    std::string out = "count " + std::to_string(b.count()) + "\n";
    for (int32_t p = 0; p <= b.count(); ++p) {
        out += "p" + std::to_string(p) + " " + std::to_string(b.position(p).word0) + "/"
            + std::to_string(b.position(p).word1) + "\n";
        if (p == b.count())
            break;
        const GlyphEntry& e = b.entry(p);
        const GlyphFormat& f = b.format(p);
        out += "g" + std::to_string(p) + " " + std::to_string(e.code) + " " + std::to_string(e.flags) + " "
            + std::to_string(e.advance) + " " + std::to_string(e.shapingFlags) + " own " + std::to_string(b.hasOwnFormat(p))
            + " shift " + std::to_string(f.verticalShift) + " track " + std::to_string(f.trailingTracking) + " ins "
            + std::to_string(f.insertedCount) + "\n";
        if (f.components) {
            out += "  components";
            for (uint32_t k = 0; k < 2 * f.components[0] + 2; ++k)
                out += " " + std::to_string(f.components[k]);
            out += "\n";
        }
        if (f.savedReplacement)
            out += "  saved {" + describe(*f.savedReplacement) + "}\n";
        if (const GlyphBuffer* n = b.nested(p))
            out += "  nested {" + describe(*n) + "}\n";
    }
    return out;
}

TEST(GlyphBufferEditing, SplitIntoOneCodeChangesOnlyTheCode)
{
    CountingHost h;
    GlyphBuffer* b = bufferOf(&h.host, U"abc");
    b->setVerticalShiftAndBaselines(1, -100, 3, 3);
    std::string before = describe(*b);
    const uint32_t code[] = {'Z'};
    b->splitGlyph(1, code, 1);
    std::string after = describe(*b);
    EXPECT_EQ(b->code(1), uint32_t('Z'));
    b->setCode(1, 'b');
    EXPECT_EQ(describe(*b), before);
    // Three codes: two new glyphs with format copies and inner positions.
    const uint32_t codes[] = {0x915, 0x94D, 0x937};
    b->splitGlyph(1, codes, 3);
    ASSERT_EQ(b->count(), 5);
    EXPECT_EQ(b->code(3), 0x937u);
    EXPECT_EQ(b->format(3).verticalShift, -100);
    EXPECT_EQ(b->position(2).word0, 0u);
    EXPECT_EQ(b->positionFlag(2, PositionFlag::BreakKind), kBreakProhibited);
    EXPECT_EQ(b->positionFlag(2, PositionFlag::Ligatures), 0xFu);
    EXPECT_EQ(b->positionFlag(2, PositionFlag::Kerning), kKerningOn);
    EXPECT_EQ(b->position(4).word0, 2u | kClusterStart);
    EXPECT_EQ(b->position(5).word0, 3u | kClusterStart);
    EXPECT_TRUE(consistent(*b, 3));
    GlyphBuffer::destroy(b);
}

TEST(GlyphBufferEditing, MergeKeepsInnerBoundariesInTheComponentList)
{
    CountingHost h;
    GlyphBuffer* b = bufferOf(&h.host, U"ffix");
    b->itemize(0, 4);
    // f|f|i|x all atoms; make the second inner position a plain one.
    b->setPositionWord0(2, b->positionWord0(2) & ~(kAtomBoundary | kWordBoundary));
    b->mergeRange(0, 3, 0xFB03);
    ASSERT_EQ(b->count(), 2);
    const uint32_t* list = b->format(0).components;
    ASSERT_TRUE(list);
    ASSERT_EQ(list[0], 1u);
    EXPECT_EQ(list[1], 1u);
    EXPECT_EQ(GlyphBuffer::textOffset(list[2]), 1u);
    EXPECT_EQ(list[3], 1u);
    EXPECT_EQ(b->code(1), uint32_t('x'));
    EXPECT_EQ(GlyphBuffer::textOffset(b->position(1).word0), 3u);
    // The caret stop inside the ligature is found.
    EXPECT_EQ(b->nextBoundary(0, false), 1);
    EXPECT_EQ(b->nextBoundary(1, false), 3);
    EXPECT_TRUE(consistent(*b, 4));
    // Merging the ligature with x again carries its list over.
    b->mergeRange(0, 2, 0xE000);
    list = b->format(0).components;
    ASSERT_TRUE(list);
    ASSERT_EQ(list[0], 2u);
    EXPECT_EQ(GlyphBuffer::textOffset(list[2]), 1u);
    EXPECT_EQ(GlyphBuffer::textOffset(list[4]), 3u);
    EXPECT_EQ(b->count(), 1);
    EXPECT_TRUE(consistent(*b, 4));
    GlyphBuffer::destroy(b);
}

TEST(GlyphBufferEditing, MergeListedLeavesSkippedMarksInOrder)
{
    CountingHost h;
    // lam, a mark, alef, a mark: lam and alef become one glyph.
    GlyphBuffer* b = bufferOf(&h.host, U"\u0644\u064E\u0627\u0650");
    b->itemize(0, 4);
    b->setFlag(1, GlyphFlag::ZeroWidth, 1);
    const int32_t listed[] = {0, 2};
    b->mergeListed(listed, 2, 0xFEFB);
    ASSERT_EQ(b->count(), 3);
    EXPECT_EQ(b->code(0), 0xFEFBu);
    EXPECT_EQ(b->code(1), 0x064Eu);
    EXPECT_EQ(b->code(2), 0x0650u);
    EXPECT_EQ(b->flag(0, GlyphFlag::ZeroWidth), 0u);
    // The mark keeps its position (inside the cluster: no boundary bits).
    EXPECT_EQ(GlyphBuffer::textOffset(b->position(1).word0), 1u);
    EXPECT_EQ(GlyphBuffer::textOffset(b->position(2).word0), 3u);
    ASSERT_TRUE(b->format(0).components);
    EXPECT_EQ(GlyphBuffer::textOffset(b->format(0).components[2]), 2u);
    EXPECT_TRUE(consistent(*b, 4));
    GlyphBuffer::destroy(b);
}

TEST(GlyphBufferEditing, DeleteMoveAndNest)
{
    CountingHost h;
    GlyphBuffer* b = bufferOf(&h.host, U"abcdef");
    // Deleting glyph 0 keeps position 0's offset.
    b->deleteGlyph(0);
    EXPECT_EQ(b->count(), 5);
    EXPECT_EQ(GlyphBuffer::textOffset(b->position(0).word0), 0u);
    EXPECT_EQ(GlyphBuffer::textOffset(b->position(1).word0), 2u);
    EXPECT_EQ(b->code(0), uint32_t('b'));
    b->deleteGlyph(2);  // d, and the position before it
    EXPECT_EQ(GlyphBuffer::textOffset(b->position(2).word0), 4u);
    EXPECT_EQ(GlyphBuffer::textOffset(b->position(3).word0), 5u);
    // b c e f: moving with to inside [first, end] changes nothing.
    const std::string before = describe(*b);
    for (int32_t to : {1, 2, 3})
        b->moveGlyphs(1, 3, to);
    EXPECT_EQ(describe(*b), before);
    // b and c forward, before f.
    b->moveGlyphs(0, 2, 3);
    std::u32string order;
    for (int32_t i = 0; i < b->count(); ++i)
        order += char32_t(b->code(i));
    EXPECT_EQ(order, U"ebcf");
    // The position between the moved glyphs moved with them.
    EXPECT_EQ(GlyphBuffer::textOffset(b->position(2).word0), 2u);
    // And back: one glyph before index 0.
    b->moveGlyphs(1, 2, 0);
    order.clear();
    for (int32_t i = 0; i < b->count(); ++i)
        order += char32_t(b->code(i));
    EXPECT_EQ(order, U"becf");
    EXPECT_TRUE(consistent(*b, 6));
    // Nesting the middle two glyphs.
    b->setTracking(1, 0, 100);
    b->nestRange(1, 3);
    ASSERT_EQ(b->count(), 3);
    ASSERT_EQ(b->kind(1), GlyphKind::Group);
    ASSERT_EQ(b->nestedCount(1), 2);
    EXPECT_EQ(b->nested(1)->code(0), uint32_t('e'));
    EXPECT_TRUE(b->nested(1)->hasTracking());
    EXPECT_EQ(b->format(1).trailingTracking, 100);  // the group copies its first glyph's format
    EXPECT_EQ(b->code(2), uint32_t('f'));
    const int32_t baselines[kGroupBaselineWords] = {1, 2, 3, 4, 5, 6, 7, 8};
    b->setGroupBaselines(1, baselines);
    EXPECT_EQ(b->groupBaselines(1)[7], 8);
    EXPECT_TRUE(consistent(*b, 6));
    GlyphBuffer::destroy(b);
}

TEST(GlyphBufferEditing, ReplaceThenRestoreGivesTheBufferBack)
{
    CountingHost h;
    GlyphBuffer* b = bufferOf(&h.host, U"hyphenation");
    b->itemize(0, b->count());
    b->setTracking(4, 10, 20);
    const std::string before = describe(*b);
    GlyphBuffer* source = bufferOf(&h.host, U"-en-");
    source->setVerticalShiftAndBaselines(1, 7, 3, 3);
    const int32_t delta = b->replaceRange(3, 6, source, 0, 4);
    EXPECT_EQ(delta, 1);
    EXPECT_EQ(b->count(), 12);
    EXPECT_EQ(b->lastSavedIndex(), 3);
    EXPECT_EQ(b->code(3), uint32_t('-'));
    EXPECT_FALSE(b->hasOwnFormat(4));  // source formats stay with the source
    EXPECT_EQ(b->format(3).insertedCount, 4);
    EXPECT_TRUE(consistent(*b));
    // A second replacement stacked at the same glyph, one further on.
    const int32_t delta2 = b->replaceRange(3, 5, source, 1, 2);
    EXPECT_EQ(delta2, -1);
    const int32_t delta3 = b->replaceRange(8, 10, source, 0, 3);
    EXPECT_EQ(delta3, 1);
    EXPECT_EQ(b->lastSavedIndex(), 8);
    EXPECT_TRUE(consistent(*b));
    EXPECT_EQ(b->restoreFrom(3), -(delta + delta2 + delta3));
    EXPECT_EQ(describe(*b), before);
    EXPECT_EQ(b->lastSavedIndex(), -1);
    EXPECT_TRUE(consistent(*b, 11));
    // A replacement displaced together with its neighbours comes back inside
    // the outer one's glyphs, above the index restored: it is undone too.
    EXPECT_EQ(b->replaceRange(4, 5, source, 0, 2), 1);
    EXPECT_EQ(b->replaceRange(3, 7, source, 0, 1), -3);
    EXPECT_EQ(b->lastSavedIndex(), 3);
    EXPECT_EQ(b->restoreFrom(3), 2);
    EXPECT_EQ(describe(*b), before);
    EXPECT_EQ(b->lastSavedIndex(), -1);
    EXPECT_TRUE(consistent(*b, 11));
    GlyphBuffer::destroy(source);
    GlyphBuffer::destroy(b);
}

// --- Random edits ---

struct RandomEdits {
    std::mt19937 rng;
    explicit RandomEdits(uint32_t seed) : rng(seed) {}

    int32_t pick(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); }

    std::u32string text(int32_t n)
    {
        static const char32_t kAlphabet[] = {U'a', U'b', U' ', U'1', 0x05D0, 0x0627, 0x064B, 0x0915, 0x094D,
            0x0937, 0x4E00, 0x1100, 0x1161, U'\r', U'\n', 0x1D11E, 0x202B, 0x202C};
        std::u32string t;
        for (int32_t i = 0; i < n; ++i)
            t += kAlphabet[pick(0, int32_t(std::size(kAlphabet)) - 1)];
        return t;
    }

    // One of the nine operations with random (mostly valid) arguments;
    // returns its name.
    const char* edit(GlyphBuffer& b, const GlyphBuffer& source)
    {
        const int32_t n = b.count();
        auto index = [&] { return n ? pick(0, n - 1) : 0; };
        switch (pick(0, 8)) {
        case 0: {
            uint32_t codes[4] = {'x', 'y', 'z', 'w'};
            if (n) {
                int32_t i = index();
                if (b.isCharacter(i))
                    b.splitGlyph(i, codes, pick(1, 4));
            }
            return "split";
        }
        case 1:
            if (n) {
                int32_t first = index();
                b.mergeRange(first, pick(first + 1, std::min(n, first + 4)), 0xE000);
            }
            return "merge";
        case 2:
            if (n >= 3) {
                int32_t first = pick(0, n - 3);
                int32_t listed[2] = {first, first + 2};
                b.mergeListed(listed, 2, 0xE001);
            }
            return "mergeListed";
        case 3:
            if (n)
                b.deleteGlyph(index());
            return "delete";
        case 4:
            if (n >= 2) {
                int32_t first = pick(0, n - 2);
                b.moveGlyphs(first, first + pick(1, 2), pick(0, n));
            }
            return "move";
        case 5:
            if (n) {
                int32_t first = index();
                int32_t s0 = pick(0, source.count() - 1);
                b.replaceRange(first, pick(first, std::min(n, first + 3)), &source, s0, pick(s0 + 1, source.count()));
            }
            return "replace";
        case 6:
            if (n)
                b.restoreReplacements(index(), pick(0, 1) == 1);
            return "restore";
        case 7:
            b.restoreFrom(index());
            return "restoreFrom";
        default:
            if (n) {
                int32_t first = index();
                b.nestRange(first, pick(first + 1, std::min(n, first + 3)));
            }
            return "nest";
        }
    }
};

TEST(GlyphBufferEditing, RandomEditSequencesStayConsistent)
{
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        CountingHost h;
        RandomEdits r(seed);
        const std::u32string text = r.text(r.pick(1, 40));
        GlyphBuffer* b = bufferOf(&h.host, text, r.pick(-1, 1));
        const std::u32string sourceText = r.text(r.pick(1, 6));
        GlyphBuffer* source = bufferOf(&h.host, sourceText);
        // Replacements bring the source's offsets along.
        const int32_t units = int32_t(std::max(testing::utf16(text).size(), testing::utf16(sourceText).size()));
        b->itemize(0, b->count());
        if (r.pick(0, 1))
            b->setTracking(r.pick(0, b->count() - 1), 0, 51);
        for (int step = 0; step < 60; ++step) {
            const char* op = r.edit(*b, *source);
            ASSERT_TRUE(consistent(*b, units)) << "seed " << seed << " step " << step << " " << op;
            ASSERT_EQ(b->error(), 0u) << "seed " << seed << " step " << step << " " << op;
        }
        GlyphBuffer::destroy(source);
        GlyphBuffer::destroy(b);
    }
}

// Merges into the edit gap, with the gap moved about between them, leave
// the buffer the plain merges leave once the gap closes; while it is open
// every glyph and position is found at its slot.
TEST(GlyphBufferEditing, MergesIntoTheGapMatchPlainMerges)
{
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        CountingHost h;
        RandomEdits r(seed);
        const std::u32string text = r.text(r.pick(2, 60));
        GlyphBuffer* plain = bufferOf(&h.host, text);
        GlyphBuffer* gapped = bufferOf(&h.host, text);
        for (GlyphBuffer* b : {plain, gapped}) {
            b->itemize(0, b->count());
            b->setVerticalShiftAndBaselines(b->count() / 2, -7, 3, 3);
        }
        for (int step = 0; step < 25 && plain->count() >= 2; ++step) {
            const int32_t n = plain->count();
            const int32_t first = r.pick(0, n - 2);
            if (r.pick(0, 1) && first + 2 < n) {
                const int32_t listed[3] = {first, first + 2, std::min(n - 1, first + r.pick(3, 4))};
                const int32_t count = listed[2] > listed[1] ? 3 : 2;
                plain->mergeListed(listed, count, 0xE001);
                ASSERT_TRUE(gapped->mergeIntoGap(listed, first, count, 0xE001)) << seed;
            } else {
                const int32_t count = r.pick(2, std::min(4, n - first));
                plain->mergeRange(first, first + count, 0xE000);
                ASSERT_TRUE(gapped->mergeIntoGap(nullptr, first, count, 0xE000)) << seed;
            }
            if (r.pick(0, 2) == 0)
                gapped->moveGapTo(r.pick(0, gapped->liveCount()));
            ASSERT_EQ(gapped->liveCount(), plain->count()) << seed << " step " << step;
            for (int32_t i = 0; i <= plain->count(); ++i) {
                ASSERT_EQ(gapped->position(gapped->slot(i)).word0, plain->position(i).word0) << seed << " at " << i;
                if (i < plain->count()) {
                    ASSERT_EQ(gapped->code(gapped->slot(i)), plain->code(i)) << seed << " at " << i;
                }
            }
        }
        gapped->closeGap();
        EXPECT_EQ(gapped->gapLength(), 0) << seed;
        EXPECT_EQ(describe(*gapped), describe(*plain)) << seed;
        EXPECT_TRUE(consistent(*gapped, int32_t(testing::utf16(text).size()))) << seed;
        GlyphBuffer::destroy(plain);
        GlyphBuffer::destroy(gapped);
    }
}

// The first word of a glyph's client bytes.
uint32_t clientWord(const GlyphBuffer& b, int32_t slot)
{
    uint32_t word = 0;
    std::memcpy(&word, b.clientData(slot), sizeof word);
    return word;
}

// Each glyph's client bytes start with its code.
void tagWithCodes(GlyphBuffer& b)
{
    for (int32_t i = 0; i < b.count(); ++i) {
        const uint32_t code = b.code(i);
        std::memcpy(b.clientData(i), &code, sizeof code);
    }
}

// The codes the random edits write (a split's, a merge's): such a glyph
// keeps the client bytes of the glyph it came from.
bool writtenByAnEdit(uint32_t code)
{
    return code == 'x' || code == 'y' || code == 'z' || code == 'w' || code == 0xE000 || code == 0xE001;
}

// Where a glyph whose code no edit wrote lost the client bytes its code
// was tagged with, in the buffer, its nested groups and saved replacements
// ("" when none did).
std::string clientDataLost(const GlyphBuffer& b, const std::string& path = "")
{
    for (int32_t i = 0; i < b.liveCount(); ++i) {
        const int32_t slot = b.slot(i);
        const uint32_t code = b.code(slot);
        if (!writtenByAnEdit(code) && clientWord(b, slot) != code)
            return path + " glyph " + std::to_string(i) + " code " + std::to_string(code) + " carries "
                + std::to_string(clientWord(b, slot));
        if (const GlyphBuffer* nested = b.nested(slot)) {
            const std::string lost = clientDataLost(*nested, path + " nested in " + std::to_string(i));
            if (!lost.empty())
                return lost;
        }
        if (const GlyphBuffer* saved = b.format(slot).savedReplacement) {
            const std::string lost = clientDataLost(*saved, path + " saved at " + std::to_string(i));
            if (!lost.empty())
                return lost;
        }
    }
    return "";
}

// The client bytes live beside the entries: every edit, the edit gap and
// the buffers glyphs move to and back (replacements, groups) carry them
// with their glyph.
TEST(GlyphBufferEditing, ClientDataMoveWithTheirGlyphs)
{
    CountingHost h;
    // A split's new glyphs copy the split glyph's bytes.
    GlyphBuffer* b = bufferOf(&h.host, U"abc");
    tagWithCodes(*b);
    const uint32_t codes[] = {'x', 'y', 'z'};
    b->splitGlyph(1, codes, 3);
    ASSERT_EQ(b->count(), 5);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(clientWord(*b, i), uint32_t(i == 0 ? 'a' : i == 4 ? 'c' : 'b')) << i;
    GlyphBuffer::destroy(b);
    // Random edit sequences, and merges into the gap with the gap moved about.
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        RandomEdits r(seed);
        GlyphBuffer* edited = bufferOf(&h.host, r.text(r.pick(1, 40)));
        GlyphBuffer* source = bufferOf(&h.host, r.text(r.pick(1, 6)));
        GlyphBuffer* gapped = bufferOf(&h.host, r.text(r.pick(2, 40)));
        for (GlyphBuffer* x : {edited, source, gapped}) {
            x->itemize(0, x->count());
            tagWithCodes(*x);
        }
        for (int step = 0; step < 60; ++step) {
            const char* op = r.edit(*edited, *source);
            ASSERT_EQ(clientDataLost(*edited), "") << "seed " << seed << " step " << step << " " << op;
        }
        for (int step = 0; step < 20 && gapped->liveCount() >= 2; ++step) {
            const int32_t first = r.pick(0, gapped->liveCount() - 2);
            ASSERT_TRUE(gapped->mergeIntoGap(nullptr, first, 2, 0xE000)) << seed;
            gapped->moveGapTo(r.pick(0, gapped->liveCount()));
            ASSERT_EQ(clientDataLost(*gapped), "") << "seed " << seed << " gap step " << step;
        }
        gapped->closeGap();
        EXPECT_EQ(clientDataLost(*gapped), "") << "seed " << seed << " gap closed";
        for (GlyphBuffer* x : {edited, source, gapped})
            GlyphBuffer::destroy(x);
    }
}

TEST(GlyphBufferEditing, TheGapStaysShutWhileAReplacementIsSaved)
{
    CountingHost h;
    GlyphBuffer* b = bufferOf(&h.host, U"office");
    GlyphBuffer* one = bufferOf(&h.host, U"-");
    b->replaceRange(4, 5, one, 0, 1);
    const std::string before = describe(*b);
    EXPECT_FALSE(b->mergeIntoGap(nullptr, 1, 2, 0xFB00));
    EXPECT_EQ(b->error(), 0u);
    EXPECT_EQ(describe(*b), before);
    // Bad indices are refused like mergeRange's.
    GlyphBuffer* c = bufferOf(&h.host, U"abc");
    EXPECT_FALSE(c->mergeIntoGap(nullptr, 2, 2, 0xE000));
    EXPECT_EQ(c->error(), errors::kEditArguments);
    // A buffer destroyed with its gap open frees each record once.
    GlyphBuffer* d = bufferOf(&h.host, U"ffiffi");
    d->setVerticalShiftAndBaselines(5, -3, 3, 3);
    ASSERT_TRUE(d->mergeIntoGap(nullptr, 0, 3, 0xFB03));
    EXPECT_EQ(d->gapLength(), 2);
    std::string why;
    EXPECT_FALSE(d->check(&why));
    EXPECT_NE(why.find("edit gap"), std::string::npos) << why;
    for (GlyphBuffer* x : {b, one, c, d})
        GlyphBuffer::destroy(x);
}

TEST(GlyphBufferEditing, RandomReplaceThenRestoreFromIsExact)
{
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        CountingHost h;
        RandomEdits r(seed);
        GlyphBuffer* b = bufferOf(&h.host, r.text(r.pick(1, 30)));
        GlyphBuffer* source = bufferOf(&h.host, r.text(r.pick(1, 8)));
        b->itemize(0, b->count());
        // Some edits first, so the buffer holds merged, split and nested glyphs.
        for (int step = 0; step < 10; ++step)
            r.edit(*b, *source);
        b->restoreFrom(0);
        ASSERT_EQ(b->lastSavedIndex(), -1) << seed;
        ASSERT_TRUE(consistent(*b)) << seed;
        if (b->count() == 0) {
            GlyphBuffer::destroy(source);
            GlyphBuffer::destroy(b);
            continue;
        }
        const std::string before = describe(*b);
        const int32_t count = b->count();
        const int32_t first = r.pick(0, count - 1);
        const int32_t s0 = r.pick(0, source->count() - 1);
        const int32_t delta = b->replaceRange(first, r.pick(first, count), source, s0, r.pick(s0 + 1, source->count()));
        EXPECT_EQ(b->count(), count + delta);
        EXPECT_EQ(b->restoreFrom(first), -delta) << seed;
        EXPECT_EQ(describe(*b), before) << seed;
        EXPECT_TRUE(consistent(*b)) << seed;
        GlyphBuffer::destroy(source);
        GlyphBuffer::destroy(b);
    }
}

// --- Allocation failures ---

struct Operation {
    const char* name;
    std::function<void(GlyphBuffer&, GlyphBuffer& source)> run;
};

TEST(GlyphBufferEditing, EveryAllocationFailureRecordsKindOne)
{
    const Operation ops[] = {
        {"append", [](GlyphBuffer& b, GlyphBuffer&) {
             std::u16string t = u"more text";
             b.appendText(t.data(), 0, int32_t(t.size()), fontengine::UnicodeProps::decodeUtf16, 20);
         }},
        {"split", [](GlyphBuffer& b, GlyphBuffer&) {
             // Glyph 0 has its own format: each new glyph gets a copy.
             const uint32_t codes[] = {1, 2, 3};
             b.splitGlyph(0, codes, 3);
         }},
        {"merge", [](GlyphBuffer& b, GlyphBuffer&) { b.mergeRange(0, 3, 9); }},
        {"mergeListed", [](GlyphBuffer& b, GlyphBuffer&) {
             const int32_t listed[] = {1, 3, 4};
             b.mergeListed(listed, 3, 9);
         }},
        {"replace", [](GlyphBuffer& b, GlyphBuffer& s) { b.replaceRange(1, 3, &s, 0, 3); }},
        {"restore", [](GlyphBuffer& b, GlyphBuffer&) { b.restoreReplacements(0, true); }},
        {"nest", [](GlyphBuffer& b, GlyphBuffer&) { b.nestRange(0, 3); }},
        {"itemize", [](GlyphBuffer& b, GlyphBuffer&) { b.itemize(0, b.count()); }},
        {"boundaries", [](GlyphBuffer& b, GlyphBuffer&) { b.nextBoundary(0, true); }},
        {"inline box", [](GlyphBuffer& b, GlyphBuffer&) { b.setInlineBox(4, {0, 10, 0, -10}); }},
    };
    // A buffer with formats, components and a replacement whose undo grows
    // the buffer (restore puts back four glyphs where one stands).
    auto setUp = [](LayoutHost* host, GlyphBuffer*& b, GlyphBuffer*& source) {
        b = bufferOf(host, U"\u05D0bc d\u05D1fgh");
        source = bufferOf(host, U"xyz");
        b->itemize(0, b->count());
        b->setVerticalShiftAndBaselines(1, -5, 3, 3);
        b->setVerticalShiftAndBaselines(2, -6, 3, 3);
        b->mergeRange(2, 4, 7);
        GlyphBuffer* one = bufferOf(host, U"-");
        b->replaceRange(0, 4, one, 0, 1);
        GlyphBuffer::destroy(one);
        // Fill the room the replacement left, so that growing allocates.
        std::u16string fill(size_t(b->capacity() - b->count()), u'w');
        b->appendText(fill.data(), 0, int32_t(fill.size()), fontengine::UnicodeProps::decodeUtf16, 9);
    };
    for (const auto& op : ops) {
        // How many allocating calls the operation makes when none fails.
        int64_t needed = 0;
        {
            CountingHost h;
            GlyphBuffer *b, *s;
            setUp(&h.host, b, s);
            const int64_t start = h.calls;
            op.run(*b, *s);
            needed = h.calls - start;
            EXPECT_EQ(b->error(), 0u) << op.name;
            GlyphBuffer::destroy(s);
            GlyphBuffer::destroy(b);
        }
        EXPECT_GT(needed, 0) << op.name;
        for (int64_t k = 0; k < needed; ++k) {
            CountingHost h;
            GlyphBuffer *b, *s;
            setUp(&h.host, b, s);
            ASSERT_EQ(b->error(), 0u);
            h.refuse = h.calls + k;
            op.run(*b, *s);
            EXPECT_EQ(layoutErrorKind(b->error()), 1u) << op.name << " failing call " << k;
            EXPECT_TRUE(consistent(*b)) << op.name << " failing call " << k;
            GlyphBuffer::destroy(s);
            GlyphBuffer::destroy(b);
        }
    }
}

} // namespace
} // namespace textlayout
