// The layout engine's shared routines and the glyph buffer: creation,
// appending text, growth, the format setters and the boundary map.

#include "tests/text/engine/layout/LayoutTestSupport.h"
#include "text/engine/layout/core/Fixed11.h"

#include <gtest/gtest.h>

#include <array>

namespace textlayout {
namespace {

using testing::bufferOf;
using testing::consistent;
using testing::CountingHost;

// Checks the layout engine's box rotation, fixed-point arithmetic and error word against worked
// numbers, then drives a glyph buffer through creation, appending, format changes, bit groups and
// boundary queries. The buffer tests allocate through a counting host: its call counter shows
// whether an operation allocated, and setting its refuse index to a coming call makes that
// allocation fail. A failure is then read from the buffer's error word and from what the buffer
// still holds. Buffers are destroyed by hand while their host is still in scope.
struct BoxCase {
    int32_t rotation;
    Fixed11 in[4];   // left, right, bottom, top
    Fixed11 out[4];
};

// Upward is negative, so a box 20 high has top -20. A half turn swaps and negates opposite edges,
// which keeps left below right: left 1 and right 10 become -10 and -1. Rotations outside 0 to 3,
// here 4 and -1, leave the box as it is.
constexpr BoxCase kBoxCases[] = {
    {0, {0, 10, 0, -20}, {0, 10, 0, -20}},
    {1, {0, 10, 0, -20}, {0, 20, 10, 0}},
    {2, {1, 10, 3, -20}, {-10, -1, 20, -3}},
    {3, {1, 10, 3, -20}, {-20, 3, -1, -10}},
    {4, {1, 10, 3, -20}, {1, 10, 3, -20}},
    {-1, {1, 10, 3, -20}, {1, 10, 3, -20}},
};

TEST(LayoutCore, RotateBoxTurnsEdges)
{
    for (const auto& c : kBoxCases) {
        Fixed11 l = c.in[0], r = c.in[1], b = c.in[2], t = c.in[3];
        rotateBox(c.rotation, l, r, b, t);
        EXPECT_EQ(l, c.out[0]) << c.rotation;
        EXPECT_EQ(r, c.out[1]) << c.rotation;
        EXPECT_EQ(b, c.out[2]) << c.rotation;
        EXPECT_EQ(t, c.out[3]) << c.rotation;
    }
    // Four quarter turns give the box back.
    Fixed11 l = 3, r = 17, b = 5, t = -40;
    // Left and bottom are 0 in the table's row for rotation 1, so that row cannot show their
    // signs. Four nonzero edges can: a wrong sign on one of them would not cancel over the full
    // circle.
    for (int k = 0; k < 4; ++k)
        rotateBox(1, l, r, b, t);
    EXPECT_EQ((std::array<Fixed11, 4>{l, r, b, t}), (std::array<Fixed11, 4>{3, 17, 5, -40}));
}

TEST(LayoutCore, RotationsErrorsAndScaling)
{
    // Quarter turns add modulo four: 3 + 2 = 5 gives 1, and 1 + 3 = 4 gives 0.
    EXPECT_EQ(combineRotation(3, 2), 1);
    EXPECT_EQ(combineRotation(1, 3), 0);
    EXPECT_TRUE(isVerticalRotation(3));
    EXPECT_FALSE(isVerticalRotation(2));
    // The font engine's routines under their layout names.
    EXPECT_EQ(fixedMul(0x7FFFFFFF, 0x7FFFFFFF), 0x7FFFFFFF);
    // 1024 is one half with 11 fraction bits, so the exact product is -1.5 raw units; the result
    // is -1, not -2.
    EXPECT_EQ(fixedMul(-3, 1024), -1);
    // Division by zero does not trap: it saturates to the largest or smallest value, by the sign
    // of the numerator.
    EXPECT_EQ(fixedDiv(1, 0), 0x7FFFFFFF);
    EXPECT_EQ(fixedDiv(-1, 0), int32_t(0x80000000));
    // With 16 fraction bits this is 1.5 times 2 = 3, and the next line is 3 divided by 2 = 1.5.
    EXPECT_EQ(fixedMul16(0x18000, 0x20000), 0x30000);
    EXPECT_EQ(fixedDiv16(0x30000, 0x20000), 0x18000);
    // 1229 units of a 2048-unit em at 12 px: 7.2 px.
    EXPECT_EQ(scaleFontUnits(1229, 12 * kFixed11One, 2048), 14748);
    uint32_t word = 0;
    setLayoutError(&word, errors::kBidiNoMemory);
    // The first error stays: a later one does not overwrite a word already set, so the root cause
    // survives follow-on failures.
    setLayoutError(&word, errors::kDecodeFailed);
    EXPECT_EQ(word, errors::kBidiNoMemory);
    EXPECT_EQ(layoutErrorKind(word), 1u);
    LayoutHost* system = fontengine::systemHeapContext();
    for (int option = 0; option < 4; ++option)
        EXPECT_EQ(fontengine::queryOption(system, option, 0), 1);
}

TEST(GlyphBuffer, NewBufferHasOnePosition)
{
    CountingHost h;
    uint32_t error = 0;
    GlyphBuffer* b = GlyphBuffer::create(&h.host, &error, -1);
    ASSERT_TRUE(b);
    // A buffer of n glyphs has n + 1 positions, so even an empty one has position 0 to read.
    EXPECT_EQ(b->count(), 0);
    EXPECT_EQ(b->capacity(), 1);
    EXPECT_EQ(b->position(0).word0, 0u);
    EXPECT_EQ(b->position(0).word1, 0x103u);
    EXPECT_EQ(b->paragraphLevel(), -1);
    // -1 means that no glyph holds a saved replacement.
    EXPECT_EQ(b->lastSavedIndex(), -1);
    EXPECT_TRUE(consistent(*b));
    GlyphBuffer::destroy(b);
    // Each of the three allocations of creation failing: null, kind 1, nothing leaked.
    for (int64_t k = 0; k < 3; ++k) {
        CountingHost failing;
        // The host is new and has counted no calls, so k is the zero-based number of the
        // allocation refused.
        failing.refuse = k;
        uint32_t word = 0;
        EXPECT_EQ(GlyphBuffer::create(&failing.host, &word, 0), nullptr) << k;
        EXPECT_EQ(layoutErrorKind(word), 1u) << k;
    }
}

TEST(GlyphBuffer, AppendsCodePointsWithUtf16Offsets)
{
    CountingHost h;
    GlyphBuffer* b = bufferOf(&h.host, U"a\U0001D11Eb");
    ASSERT_EQ(b->count(), 3);
    const uint32_t codes[] = {'a', 0x1D11E, 'b'};
    // Offsets count UTF-16 units, not glyphs: the surrogate pair takes units 1 and 2, so 'b'
    // starts at 3 and the closing position is 4.
    const uint32_t offsets[] = {0, 1, 3, 4};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(b->code(i), codes[i]);
        EXPECT_EQ(b->kind(i), GlyphKind::Character);
        EXPECT_FALSE(b->hasOwnFormat(i));
    }
    for (int32_t p = 0; p <= 3; ++p) {
        EXPECT_EQ(b->position(p).word0, offsets[p] | kClusterStart) << p;
        EXPECT_EQ(b->position(p).word1, 0x103u) << p;
    }
    // Growth is to exactly the count.
    EXPECT_EQ(b->capacity(), 3);
    std::u16string more = u"xyz";
    // Appends units 1 and 2, "yz". The last argument is the offset of the first unit appended, not
    // of the start of the array, so 'y' gets 4 and the end position 6.
    b->appendText(more.data(), 1, 3, fontengine::UnicodeProps::decodeUtf16, 4);
    EXPECT_EQ(b->count(), 5);
    EXPECT_EQ(b->capacity(), 5);
    EXPECT_EQ(b->position(3).word0, 4u | kClusterStart);
    EXPECT_EQ(b->position(5).word0, 6u | kClusterStart);
    EXPECT_TRUE(consistent(*b, 6));
    GlyphBuffer::destroy(b);
}

TEST(GlyphBuffer, MalformedTextAndLongTextAppendNothing)
{
    struct Case {
        const char* name;
        std::u16string text;
        int32_t offset;
        uint32_t kind;
    };
    // In the first case two good characters come before the bad unit, and they must not be
    // appended either. In the 28-bit case the start offset still fits, but the end, 0x0FFFFFFE + 3
    // = 0x10000001, does not.
    const Case cases[] = {
        {"lone lead surrogate", std::u16string(u"ab") + char16_t(0xD800) + u"c", 0, 3},
        {"lone trail surrogate", std::u16string(1, char16_t(0xDC00)), 0, 3},
        {"the last trail surrogate alone", std::u16string(u"\uD7FF\uE000") + char16_t(0xDFFF), 0, 3},
        {"offset past 28 bits", u"abc", 0x0FFFFFFE, 3},
        {"negative offset", u"abc", -1, 3},
    };
    for (const auto& c : cases) {
        CountingHost h;
        GlyphBuffer* b = bufferOf(&h.host, U"q");
        b->appendText(c.text.data(), 0, int32_t(c.text.size()), fontengine::UnicodeProps::decodeUtf16, c.offset);
        EXPECT_EQ(b->count(), 1) << c.name;
        EXPECT_EQ(layoutErrorKind(b->error()), c.kind) << c.name;
        // The closing position of "q" must survive too, since the next append would continue from
        // it.
        EXPECT_EQ(b->position(1).word0, 1u | kClusterStart) << c.name;
        EXPECT_TRUE(consistent(*b)) << c.name;
        GlyphBuffer::destroy(b);
    }
}

TEST(GlyphBuffer, FormatSettersCopyOnFirstChange)
{
    CountingHost h;
    GlyphBuffer* b = bufferOf(&h.host, U"abcd");
    const int64_t before = h.calls;
    // The values in force allocate nothing.
    b->setVerticalShiftAndBaselines(0, 0, 3, 3);
    b->setTracking(0, 0, 0);
    b->setFinalYOffset(1, 0);
    b->setMetrics(2, 0, 0, 5000, 0);
    // The advance of 5000 was stored without an allocation because it lives in the glyph's entry,
    // not in its format.
    EXPECT_EQ(h.calls, before);
    EXPECT_FALSE(b->hasOwnFormat(0));
    EXPECT_EQ(b->advance(2), 5000);
    // A change gives the glyph its own format; others keep the default.
    b->setVerticalShiftAndBaselines(1, -300, 4, 3);
    EXPECT_TRUE(b->hasOwnFormat(1));
    EXPECT_FALSE(b->hasOwnFormat(0));
    EXPECT_EQ(b->format(1).verticalShift, -300);
    EXPECT_EQ(b->format(1).alignmentBaseline, 4);
    // Glyphs without their own format share the defaults, so a setter that wrote in place would
    // change them all.
    EXPECT_EQ(GlyphFormat::defaults().verticalShift, 0);
    // An own format alone does not count as tracking; a nonzero tracking value does.
    EXPECT_FALSE(b->hasTracking());
    b->setTracking(3, 0, 205);
    EXPECT_TRUE(b->hasTracking());
    // A y placement delta clears the cursive root.
    b->setShaping(2, ShapingFlag::CursiveRoot, 1);
    // Only x placement and advance change here, 5000 + 7 = 5007, so the cursive root stays.
    b->addMetricDeltas(2, 10, 0, 7, 0);
    EXPECT_EQ(b->shaping(2, ShapingFlag::CursiveRoot), 1u);
    b->addMetricDeltas(2, 0, -4, 0, 0);
    EXPECT_EQ(b->shaping(2, ShapingFlag::CursiveRoot), 0u);
    EXPECT_EQ(b->format(2).xPlacement, 10);
    EXPECT_EQ(b->format(2).yPlacement, -4);
    EXPECT_EQ(b->advance(2), 5007);
    // A setter whose copy cannot be made records kind 1 and changes nothing.
    h.refuse = h.calls;
    // Glyph 0 still uses the shared defaults, so this change needs a copy, and that is the call
    // refused.
    b->setPairSpacing(0, 99);
    EXPECT_EQ(layoutErrorKind(b->error()), 1u);
    EXPECT_EQ(b->format(0).pairSpacing, 0);
    EXPECT_TRUE(consistent(*b));
    GlyphBuffer::destroy(b);
}

TEST(GlyphBuffer, LinksBitGroupsAndRuns)
{
    CountingHost h;
    GlyphBuffer* b = bufferOf(&h.host, U"abcde");
    b->setInlineBox(2, {0, 4096, 0, -8192});
    ASSERT_EQ(b->kind(2), GlyphKind::InlineBox);
    EXPECT_FALSE(b->isCharacter(2));
    EXPECT_EQ(b->inlineBox(2)->top, -8192);
    b->setInlineBox(2, {0, 1, 0, -1});  // reuses the box
    EXPECT_EQ(b->inlineBox(2)->right, 1);
    b->setFlag(0, GlyphFlag::ResolvedLevel, 61);
    b->setFlag(0, GlyphFlag::Rotation, 4);
    b->setFlag(0, GlyphFlag::JustificationClass, 127);
    // Read back only after the later writes, so that a write spilling into a neighbouring bit
    // group would show.
    EXPECT_EQ(b->flag(0, GlyphFlag::ResolvedLevel), 61u);
    EXPECT_EQ(b->flag(0, GlyphFlag::Rotation), 4u);
    EXPECT_EQ(b->kind(0), GlyphKind::Character);
    b->setShaping(1, ShapingFlag::Script, 77);
    b->setShaping(1, ShapingFlag::ShapingForm, 255);
    EXPECT_EQ(b->shaping(1, ShapingFlag::Script), 77u);
    EXPECT_EQ(b->shaping(1, ShapingFlag::ShapingForm), 255u);
    b->setPositionFlag(3, PositionFlag::BreakKind, kBreakMandatoryHere);
    EXPECT_EQ(b->positionFlag(3, PositionFlag::BreakKind), 3u);
    // Setting the break kind must leave the other groups in the same position at their initial
    // values.
    EXPECT_EQ(b->positionFlag(3, PositionFlag::Kerning), kKerningAutomatic);
    EXPECT_EQ(b->positionFlag(3, PositionFlag::Ligatures), 3u);
    for (int32_t i = 0; i < 5; ++i)
        b->setSize(i, i < 3 ? 24576 : 12288);
    // Run ends are exclusive: glyphs 0 to 2 share a size, so the run ends at 3.
    EXPECT_EQ(b->sizeRunEnd(0, 5), 3);
    EXPECT_EQ(b->sizeRunEnd(3, 5), 5);
    // All five glyphs have the same face, but the run stops at the limit passed in.
    EXPECT_EQ(b->faceRunEnd(0, 4), 4);
    EXPECT_TRUE(consistent(*b));
    GlyphBuffer::destroy(b);
}

TEST(GlyphBuffer, BoundaryQueries)
{
    CountingHost h;
    GlyphBuffer* b = bufferOf(&h.host, U"ab cd");
    // Itemizing marks the atom and word boundaries that the queries below look up.
    b->itemize(0, b->count());
    // Atoms at 0..5, words at 0, 2, 3, 5.
    EXPECT_EQ(b->nextBoundary(0, false), 1);
    EXPECT_EQ(b->nextBoundary(0, true), 2);
    // The search is strict: from word boundary 2 it finds 3, not 2 itself.
    EXPECT_EQ(b->nextBoundary(2, true), 3);
    EXPECT_EQ(b->nextBoundary(4, true), 5);
    EXPECT_EQ(b->nextBoundary(5, false), -1);
    // An index past the end gives -1, as the last boundary does.
    EXPECT_EQ(b->nextBoundary(9, true), -1);
    EXPECT_EQ(b->previousBoundary(5, true), 3);
    EXPECT_EQ(b->previousBoundary(3, false), 2);
    EXPECT_EQ(b->previousBoundary(0, false), -1);
    EXPECT_EQ(b->boundaryCount(), 6);
    GlyphBuffer::destroy(b);
    // The map cannot be allocated: kind 1, no boundary.
    CountingHost failing;
    GlyphBuffer* c = bufferOf(&failing.host, U"xy");
    c->itemize(0, 2);
    // Set after itemizing, so the refused call is the one the query makes to build its map.
    failing.refuse = failing.calls;
    // -1 also means that no boundary follows, so only the error word tells this failure apart.
    EXPECT_EQ(c->nextBoundary(0, false), -1);
    EXPECT_EQ(layoutErrorKind(c->error()), 1u);
    GlyphBuffer::destroy(c);
}

} // namespace
} // namespace textlayout
