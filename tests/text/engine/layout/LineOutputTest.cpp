// Line output: the visual-order walk of a composed line (pen positions,
// atoms, ligature carets, trailing glyphs, nested groups and inline boxes)
// and the glyph command list that records it. Hand-built lines get round
// metrics so that every coordinate can be written out; shaped paragraphs
// check that a replayed list gives exactly the walk's calls, and mixed
// Hebrew and Latin lines are compared with GNU FriBidi's visual order.
#include "tests/text/engine/layout/ComposeTestSupport.h"
#include "text/engine/layout/compose/LineComposition.h"
#include "text/engine/layout/opentype/FaceLayout.h"
#include "text/engine/layout/output/GlyphCommandList.h"

#include <fribidi.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace textlayout;
using textlayout::testing::bufferOf;
using textlayout::testing::CountingHost;
using textlayout::testing::FileFace;
using textlayout::testing::Justifier;
using textlayout::testing::kDejaVu;
using textlayout::testing::px;
using textlayout::testing::shapedAt;

// One sink call, with the client data by value.
struct Call {
    enum class Kind { Glyph, Box, Begin, End, Boundary, Atom };
    Kind kind = Kind::Glyph;
    fontengine::FontFace* face = nullptr;
    uint32_t id = 0;  // glyph id, box code, boundary flag or nested first
    Fixed11 size = 0, x = 0, y = 0;
    int32_t rotation = 0, extentA = 0, extentB = 0;
    std::array<uint8_t, kClientDataSize> client{};
    bool hasClient = false;
    GlyphAtom atom;
    bool operator==(const Call&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Call& c)
{
    const char* names[] = {"glyph", "box", "begin", "end", "boundary", "atom"};
    out << names[size_t(c.kind)] << " id=" << c.id << " x=" << c.x << " y=" << c.y << " size=" << c.size;
    if (c.kind == Call::Kind::Atom)
        out << " [" << c.atom.left << " " << c.atom.center << " " << c.atom.right << "] " << c.atom.startOffset << "-"
            << c.atom.endOffset << " w" << c.atom.startWord << c.atom.endWord << " l" << c.atom.level;
    return out;
}

// Records every call; 'only' keeps just the glyph callback.
struct Recording {
    GlyphCommandSink sink;
    std::vector<Call> calls;
    const GlyphBuffer* indexFrom = nullptr;  // glyph calls also record the glyph's index here
    std::vector<int32_t> glyphIndices;

    static Recording& of(GlyphCommandSink* s) { return *static_cast<Recording*>(s->user); }
    static void client(Call& c, const uint8_t* data)
    {
        c.hasClient = data != nullptr;
        if (data)
            std::memcpy(c.client.data(), data, kClientDataSize);
    }

    explicit Recording(bool glyphsOnly = false)
    {
        sink.user = this;
        sink.glyph = [](GlyphCommandSink* s, fontengine::FontFace* face, uint32_t id, Fixed11 size,
                        const uint8_t* data, Fixed11 x, Fixed11 y, int32_t rotation) {
            Recording& r = of(s);
            Call c;
            c.kind = Call::Kind::Glyph;
            c.face = face, c.id = id, c.size = size, c.x = x, c.y = y, c.rotation = rotation;
            client(c, data);
            r.calls.push_back(c);
            if (r.indexFrom)
                r.glyphIndices.push_back(int32_t((data - r.indexFrom->clientData(0)) / kClientDataSize));
        };
        if (glyphsOnly)
            return;
        sink.inlineBox = [](GlyphCommandSink* s, uint32_t code, const uint8_t* data, Fixed11 x, Fixed11 y,
                            int32_t rotation) {
            Call c;
            c.kind = Call::Kind::Box;
            c.id = code, c.x = x, c.y = y, c.rotation = rotation;
            client(c, data);
            of(s).calls.push_back(c);
        };
        sink.nestedBegin = [](GlyphCommandSink* s, int32_t first, Fixed11 x, Fixed11 y, int32_t rotation, int32_t a,
                              int32_t b) {
            Call c;
            c.kind = Call::Kind::Begin;
            c.id = uint32_t(first), c.x = x, c.y = y, c.rotation = rotation, c.extentA = a, c.extentB = b;
            of(s).calls.push_back(c);
        };
        sink.nestedEnd = [](GlyphCommandSink* s) {
            Call c;
            c.kind = Call::Kind::End;
            of(s).calls.push_back(c); };
        sink.boundary = [](GlyphCommandSink* s, int32_t flag) {
            Call c;
            c.kind = Call::Kind::Boundary;
            c.id = uint32_t(flag);
            of(s).calls.push_back(c);
        };
        sink.atom = [](GlyphCommandSink* s, const GlyphAtom& atom) {
            Call c;
            c.kind = Call::Kind::Atom;
            c.atom = atom;
            of(s).calls.push_back(c);
        };
    }

    std::vector<Call> only(Call::Kind kind) const
    {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.kind == kind)
                out.push_back(c);
        return out;
    }
};

// A line of hand-made glyphs over text: itemized (levels, atoms, words),
// then every entry a glyph of the face with this advance and a box from 0
// to the advance, and the glyph's index in its client data.
GlyphBuffer* glyphLine(LayoutHost* host, const std::u32string& text, fontengine::FontFace* face, int32_t advance,
                       int32_t paragraphLevel = 0)
{
    GlyphBuffer* b = bufferOf(host, text, paragraphLevel);
    b->itemize(0, b->count());
    for (int32_t i = 0; i < b->count(); ++i) {
        b->setKind(i, GlyphKind::Glyph);
        b->setCode(i, uint32_t(30 + i));
        b->setFace(i, face);
        b->setSize(i, px(12));
        b->setMetrics(i, 0, 0, px(advance), 0);
        b->setExtents(i, 0, px(advance));
        b->clientData(i)[0] = uint8_t(i);
    }
    return b;
}

std::vector<Fixed11> glyphXs(const Recording& r)
{
    std::vector<Fixed11> xs;
    for (const Call& c : r.only(Call::Kind::Glyph))
        xs.push_back(c.x);
    return xs;
}

struct AtomBox {
    int32_t left, center, right;  // pixels
    uint32_t start, end;
    bool operator==(const AtomBox&) const = default;
};
std::ostream& operator<<(std::ostream& out, const AtomBox& a)
{
    return out << "[" << a.left << " " << a.center << " " << a.right << "] " << a.start << "-" << a.end;
}

std::vector<AtomBox> atomBoxes(const Recording& r)
{
    std::vector<AtomBox> out;
    for (const Call& c : r.only(Call::Kind::Atom))
        out.push_back({c.atom.left / 2048, c.atom.center / 2048, c.atom.right / 2048, c.atom.startOffset,
                       c.atom.endOffset});
    return out;
}

// Walks the line, and builds, replays and destroys its list: both must give
// the same calls, which are returned.
std::vector<Call> walkAndReplay(GlyphBuffer* b, int32_t start, int32_t content, int32_t end, Recording& walked)
{
    walked.indexFrom = b;
    b->walkLine(start, content, end, &walked.sink);
    EXPECT_EQ(b->error(), 0u);
    const Fixed11 table[8] = {0, 0, 0, 0, 0, 0, px(9), px(-3)};
    GlyphCommandList* list = b->buildCommandList(start, content, end, table);
    EXPECT_NE(list, nullptr);
    if (!list)
        return walked.calls;
    EXPECT_EQ(list->extentA, px(9));
    EXPECT_EQ(list->extentB, px(-3));
    EXPECT_EQ(list->opcodes[list->opcodeCount - 1], 0);
    Recording replayed;
    GlyphCommandList::replay(list, &replayed.sink);
    EXPECT_EQ(replayed.calls, walked.calls);
    GlyphCommandList::destroy(b->host(), list);
    return walked.calls;
}

TEST(LineOutput, PenPositionsAndAtomsOfSimpleLines)
{
    CountingHost host;
    FileFace dejavu(kDejaVu);
    struct Case {
        const char* name;
        std::u32string text;
        int32_t paragraphLevel;
        int32_t content, end;         // -1: the whole text
        std::vector<int32_t> order;   // glyph indices in display order
        std::vector<int32_t> xs;      // their x, pixels
        std::vector<AtomBox> atoms;
    };
    const Case cases[] = {
        {"left to right", U"abc", 0, -1, -1, {0, 1, 2}, {0, 10, 20},
         {{0, 5, 10, 0, 1}, {10, 15, 20, 1, 2}, {20, 25, 30, 2, 3}}},
        {"trailing spaces hang after the content", U"ab  ", 0, 2, 4, {0, 1, 2, 3}, {0, 10, 20, 30},
         {{0, 5, 10, 0, 1}, {10, 15, 20, 1, 2}, {20, 25, 30, 2, 3}, {30, 35, 40, 3, 4}}},
        {"right to left: two trailing spaces first, at negative x", U"\u05D0\u05D1  ", 1, 2, 4, {3, 2, 1, 0},
         // A right-to-left atom starts (on its left) at its later offset.
         {-20, -10, 0, 10}, {{-20, -15, -10, 4, 3}, {-10, -5, 0, 3, 2}, {0, 5, 10, 2, 1}, {10, 15, 20, 1, 0}}},
        {"a Hebrew word inside Latin", U"a \u05D0\u05D1 b", 0, -1, -1, {0, 1, 3, 2, 4, 5}, {0, 10, 20, 30, 40, 50},
         {{0, 5, 10, 0, 1}, {10, 15, 20, 1, 2}, {20, 25, 30, 4, 3}, {30, 35, 40, 3, 2}, {40, 45, 50, 4, 5},
          {50, 55, 60, 5, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GlyphBuffer* b = glyphLine(&host.host, c.text, dejavu.face, 10, c.paragraphLevel);
        const int32_t end = c.end < 0 ? b->count() : c.end;
        const int32_t content = c.content < 0 ? end : c.content;
        Recording r;
        walkAndReplay(b, 0, content, end, r);
        EXPECT_EQ(r.glyphIndices, c.order);
        std::vector<int32_t> xs;
        for (Fixed11 x : glyphXs(r))
            xs.push_back(x / 2048);
        EXPECT_EQ(xs, c.xs);
        EXPECT_EQ(atomBoxes(r), c.atoms);
        // Trailing glyphs are shown at the paragraph level; the rest not.
        for (int32_t i = 0; i < b->count(); ++i)
            EXPECT_EQ(b->flag(i, GlyphFlag::UseParagraphLevel), i >= content ? 1u : 0u) << i;
        GlyphBuffer::destroy(b);
    }
}

TEST(LineOutput, AtomEdges)
{
    CountingHost host;
    FileFace dejavu(kDejaVu);
    struct Case {
        const char* name;
        std::u32string text;
        std::vector<int32_t> advances;  // pixels, per glyph; the box is [0, advance) unless narrowed below
        int32_t narrowed;               // glyph whose box is 2 px narrower than its advance (-1 none)
        std::vector<AtomBox> atoms;
    };
    const Case cases[] = {
        // The zero-width middle atom waits for the next one with a width and
        // takes its left edge.
        {"a zero-width atom inside", U"axb", {10, 0, 10}, -1,
         {{0, 5, 10, 0, 1}, {10, 10, 10, 1, 2}, {10, 15, 20, 2, 3}}},
        // At the line end it takes the right edge of the last atom.
        {"a zero-width atom at the end", U"abx", {10, 10, 0}, -1,
         {{0, 5, 10, 0, 1}, {10, 15, 20, 1, 2}, {20, 20, 20, 2, 3}}},
        {"only zero-width atoms", U"xy", {0, 0}, -1, {{0, 0, 0, 0, 1}, {0, 0, 0, 1, 2}}},
        // 2 px of tracking between two boxes: they meet in the middle of the
        // gap, and each center stays the middle of its own box.
        {"a gap of 2 px", U"ab", {12, 10}, 0, {{0, 5, 11, 0, 1}, {11, 17, 22, 1, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GlyphBuffer* b = glyphLine(&host.host, c.text, dejavu.face, 10);
        for (int32_t i = 0; i < b->count(); ++i) {
            b->setMetrics(i, 0, 0, px(c.advances[size_t(i)]), 0);
            b->setExtents(i, 0, px(c.advances[size_t(i)] - (i == c.narrowed ? 2 : 0)));
        }
        Recording r;
        walkAndReplay(b, 0, b->count(), b->count(), r);
        EXPECT_EQ(atomBoxes(r), c.atoms);
        GlyphBuffer::destroy(b);
    }
}

TEST(LineOutput, LigatureCaretStops)
{
    CountingHost host;
    FileFace fixture(LAYOUT_FIXTURE_DIR "/layout-lookups.ttf");
    FileFace dejavu(kDejaVu);
    ASSERT_NE(fixture.face, nullptr);
    constexpr uint32_t kFFI = 33;  // the fixture's f_f_i: GDEF carets at 300 and 600 of 1000 units
    constexpr uint32_t kA = 2;     // its 'a': no carets
    struct Case {
        const char* name;
        fontengine::FontFace* face;
        uint32_t glyph;
        std::vector<AtomBox> atoms;
    };
    const Case cases[] = {
        // 300 and 600 units at 10 px.
        {"carets from GDEF", fixture.face, kFFI, {{0, 1, 3, 0, 1}, {3, 4, 6, 1, 2}, {6, 9, 12, 2, 3}}},
        // No caret data: the 12 px box in three equal parts.
        {"no carets for the glyph", fixture.face, kA, {{0, 2, 4, 0, 1}, {4, 6, 8, 1, 2}, {8, 10, 12, 2, 3}}},
        {"another face without carets for it", dejavu.face, kFFI,
         {{0, 2, 4, 0, 1}, {4, 6, 8, 1, 2}, {8, 10, 12, 2, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GlyphBuffer* b = glyphLine(&host.host, U"ffi", c.face, 4);
        b->mergeRange(0, 3, c.glyph);
        ASSERT_EQ(b->count(), 1);
        ASSERT_NE(b->format(0).components, nullptr);
        b->setSize(0, px(10));
        b->setMetrics(0, 0, 0, px(12), 0);
        b->setExtents(0, 0, px(12));
        Recording r;
        walkAndReplay(b, 0, 1, 1, r);
        EXPECT_EQ(atomBoxes(r), c.atoms);
        // The line's boundaries around two caret stops inside the ligature.
        std::vector<uint32_t> flags;
        for (const Call& call : r.only(Call::Kind::Boundary))
            flags.push_back(call.id);
        EXPECT_EQ(flags, (std::vector<uint32_t>{0, 1, 1, 0}));
        GlyphBuffer::destroy(b);
    }
    // A control component is no caret stop: one caret splits the box in
    // two, and the control's atom has no width.
    GlyphBuffer* b = glyphLine(&host.host, U"f\u0001i", fixture.face, 4);
    b->setFlag(1, GlyphFlag::Control, 1);
    b->mergeRange(0, 3, kA);
    b->setSize(0, px(10));
    b->setMetrics(0, 0, 0, px(12), 0);
    b->setExtents(0, 0, px(12));
    Recording r;
    walkAndReplay(b, 0, 1, 1, r);
    EXPECT_EQ(atomBoxes(r), (std::vector<AtomBox>{{0, 3, 6, 0, 1}, {6, 6, 6, 1, 2}, {6, 9, 12, 2, 3}}));
    std::vector<uint32_t> flags;
    for (const Call& call : r.only(Call::Kind::Boundary))
        flags.push_back(call.id);
    EXPECT_EQ(flags, (std::vector<uint32_t>{0, 1, 0}));
    GlyphBuffer::destroy(b);
}

TEST(LineOutput, CommandListEncoding)
{
    CountingHost host;
    FileFace dejavu(kDejaVu);
    // Glyph ids on both sides of the one-byte limit, no atoms (no itemize).
    GlyphBuffer* b = bufferOf(&host.host, U"ab");
    for (int32_t i = 0; i < 2; ++i) {
        b->setKind(i, GlyphKind::Glyph);
        b->setFace(i, dejavu.face);
        b->setSize(i, px(12));
        b->setMetrics(i, 0, 0, px(7), 0);
    }
    b->setCode(0, 236);
    b->setCode(1, 237);
    GlyphCommandList* list = b->buildCommandList(0, 2, 2, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(list->opcodes, list->opcodes + list->opcodeCount),
              (std::vector<uint8_t>{16, 1, 2, 5, 255, 18, 0}));
    ASSERT_EQ(list->argumentCount, 6);
    EXPECT_EQ(list->arguments[0], reinterpret_cast<intptr_t>(dejavu.face));
    EXPECT_EQ(list->arguments[1], px(12));
    EXPECT_EQ(list->arguments[3], 0);    // x of glyph 236
    EXPECT_EQ(list->arguments[4], 237);  // then id and x of glyph 237
    EXPECT_EQ(list->arguments[5], px(7));
    // A sink with only the glyph callback still gets every glyph, in place.
    Recording glyphsOnly(true);
    GlyphCommandList::replay(list, &glyphsOnly.sink);
    ASSERT_EQ(glyphsOnly.calls.size(), 2u);
    EXPECT_EQ(glyphsOnly.calls[0].id, 236u);
    EXPECT_EQ(glyphsOnly.calls[1].id, 237u);
    EXPECT_EQ(glyphsOnly.calls[1].x, px(7));
    EXPECT_EQ(glyphsOnly.calls[1].face, dejavu.face);
    GlyphCommandList::destroy(&host.host, list);

    // An empty line: End alone, and the walk reports nothing at all.
    list = b->buildCommandList(1, 1, 1, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->opcodeCount, 1);
    EXPECT_EQ(list->opcodes[0], 0);
    Recording r;
    b->walkLine(1, 1, 1, &r.sink);
    EXPECT_TRUE(r.calls.empty());
    GlyphCommandList::destroy(&host.host, list);
    GlyphBuffer::destroy(b);

    // Two atoms of one word in text order: the first costs its right edge
    // and end offset, the second its right edge and its end-word bit; the
    // centers and starts are predicted.
    b = glyphLine(&host.host, U"ab", dejavu.face, 10);
    list = b->buildCommandList(0, 2, 2, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(list->opcodes, list->opcodes + list->opcodeCount),
              (std::vector<uint8_t>{16, 1, 2, 5, 19 + 30, 16, 5, 19 + 31, 8, 10, 15, 16, 8, 11, 15, 0}));
    ASSERT_EQ(list->argumentCount, 10);
    const std::vector<intptr_t> tail(list->arguments + 5, list->arguments + 10);
    EXPECT_EQ(tail, (std::vector<intptr_t>{px(10), px(10), 1, px(20), 1 << 8}));
    GlyphCommandList::destroy(&host.host, list);
    GlyphBuffer::destroy(b);
}

TEST(LineOutput, RunsOfOneFormatCostAByteAGlyph)
{
    CountingHost host;
    FileFace dejavu(kDejaVu);
    GlyphBuffer* b = glyphLine(&host.host, U"abcdefgh", dejavu.face, 10);
    for (int32_t i = 0; i < b->count(); ++i)
        b->clientData(i)[0] = i < 4 ? 1 : 2;  // two client formats
    b->setFinalYOffset(6, px(-2));            // one raised glyph
    GlyphCommandList* list = b->buildCommandList(0, b->count(), b->count(), nullptr);
    ASSERT_NE(list, nullptr);
    int glyphs = 0, copies = 0, ys = 0, rights = 0, lefts = 0, centers = 0;
    for (int32_t i = 0; i < list->opcodeCount; ++i) {
        const uint8_t op = list->opcodes[i];
        glyphs += op >= 18 ? 1 : 0;
        copies += op == 5 ? 1 : 0;
        ys += op == 3 ? 1 : 0;
        rights += op == 8 ? 1 : 0;
        lefts += op == 6 ? 1 : 0;
        centers += op == 7 ? 1 : 0;
    }
    EXPECT_EQ(glyphs, 8);
    EXPECT_EQ(copies, 2);  // one per change of client format, compared byte for byte
    EXPECT_EQ(ys, 2);      // to the raised glyph and back
    // Atoms in text order: a right edge each, never a left edge or a
    // center (the middle of the box, predicted).
    EXPECT_EQ(rights, 8);
    EXPECT_EQ(lefts, 0);
    EXPECT_EQ(centers, 0);
    Recording replayed;
    GlyphCommandList::replay(list, &replayed.sink);
    const std::vector<Call> drawn = replayed.only(Call::Kind::Glyph);
    ASSERT_EQ(drawn.size(), 8u);
    EXPECT_EQ(drawn[6].y, px(-2));
    EXPECT_EQ(drawn[7].y, 0);
    EXPECT_EQ(drawn[3].client[0], 1);
    EXPECT_EQ(drawn[4].client[0], 2);
    GlyphCommandList::destroy(&host.host, list);
    GlyphBuffer::destroy(b);
}

TEST(LineOutput, NestedGroupsAndInlineBoxes)
{
    CountingHost host;
    FileFace dejavu(kDejaVu);
    GlyphBuffer* b = glyphLine(&host.host, U"abcde", dejavu.face, 10);
    // Glyph 1 an inline box 20 px wide, glyphs 3 and 4 a nested group.
    b->setInlineBox(1, InlineBox{0, px(20), 0, px(-15)});
    b->setCode(1, 0xBEEF);
    b->setMetrics(1, 0, 0, px(20), 0);
    b->setExtents(1, 0, px(20));
    b->nestRange(3, 5);
    ASSERT_EQ(b->count(), 4);
    ASSERT_EQ(b->kind(3), GlyphKind::Group);
    const int32_t baselines[8] = {0, 0, 0, 0, 0, 0, px(8), px(-2)};
    b->setGroupBaselines(3, baselines);
    b->setMetrics(3, 0, 0, px(20), 0);
    b->setExtents(3, 0, px(20));
    Recording r;
    const std::vector<Call> calls = walkAndReplay(b, 0, 4, 4, r);
    std::vector<std::string> shape;
    for (const Call& c : calls)
        if (c.kind != Call::Kind::Atom && c.kind != Call::Kind::Boundary)
            shape.push_back((c.kind == Call::Kind::Glyph ? "g" : c.kind == Call::Kind::Box ? "box" : c.kind == Call::Kind::Begin ? "["
                                                                                                               : "]") +
                            std::to_string(c.x / 2048));
    EXPECT_EQ(shape, (std::vector<std::string>{"g0", "box10", "g30", "[40", "g0", "g10", "]0"}));
    for (const Call& c : calls) {
        if (c.kind == Call::Kind::Box) {
            EXPECT_EQ(c.id, 0xBEEFu);
        }
        if (c.kind == Call::Kind::Begin) {
            EXPECT_EQ(c.extentA, px(8));
            EXPECT_EQ(c.extentB, px(-2));
        }
    }
    GlyphBuffer::destroy(b);
}

// The paragraph composed into lines, each line walked and recorded.
struct ComposedLines {
    std::vector<LineResult> lines;
    std::vector<int32_t> starts;
};

ComposedLines composeAll(GlyphBuffer* b, Fixed11 width, LineJustifier* j)
{
    ComposedLines out;
    for (int32_t start = 0; start < b->count();) {
        LineResult r;
        b->composeLine(start, b->count(), width, true, j, nullptr, nullptr, nullptr, &r);
        if (b->error() || r.lineEnd <= start)
            break;
        out.lines.push_back(r);
        out.starts.push_back(start);
        start = r.lineEnd;
    }
    return out;
}

const char32_t kParagraph[] =
    U"The quick brown fox jumps over the lazy dog while a sphinx of black quartz judges my vow; "
    U"pack my box with five dozen liquor jugs, and waltz, bad nymph, for quick jigs vex.";

TEST(LineOutput, ShapedLinesReplayTheirWalks)
{
    CountingHost host;
    FileFace dejavu(kDejaVu);
    for (auto lj : {LineJustification::Unjustified, LineJustification::AllButLast}) {
        Justifier just(&host.host, lj);
        GlyphBuffer* b = shapedAt(&host.host, kParagraph, 0, dejavu.face, px(12), just.j);
        for (int32_t i = 0; i < b->count(); i += 5)
            b->setTracking(i, kFixed11One / 20, 0);
        const ComposedLines composed = composeAll(b, px(150), just.j);
        ASSERT_GT(composed.lines.size(), 4u);
        for (size_t k = 0; k < composed.lines.size(); ++k) {
            const LineResult& line = composed.lines[k];
            const int32_t start = composed.starts[k];
            Recording r;
            walkAndReplay(b, start, line.contentEnd, line.lineEnd, r);
            // Left to right, the pen runs over pair spacing, advance and
            // justification extra of the glyphs before.
            Fixed11 pen = 0;
            const std::vector<Call> drawn = r.only(Call::Kind::Glyph);
            ASSERT_EQ(int32_t(drawn.size()), line.lineEnd - start);
            for (int32_t i = start; i < line.lineEnd; ++i) {
                const GlyphFormat& f = b->format(i);
                EXPECT_EQ(drawn[size_t(i - start)].x, pen + f.xPlacement + f.pairSpacing) << i;
                pen += f.pairSpacing + b->advance(i) + b->justificationExtra(i);
            }
            // The atoms cover the line's text once, in order, edge to edge.
            const std::vector<Call> atoms = r.only(Call::Kind::Atom);
            ASSERT_FALSE(atoms.empty());
            EXPECT_EQ(atoms.front().atom.startOffset, GlyphBuffer::textOffset(b->positionWord0(start)));
            EXPECT_EQ(atoms.back().atom.endOffset, GlyphBuffer::textOffset(b->positionWord0(line.lineEnd)));
            for (size_t a = 1; a < atoms.size(); ++a) {
                EXPECT_EQ(atoms[a].atom.startOffset, atoms[a - 1].atom.endOffset);
                EXPECT_EQ(atoms[a].atom.left, atoms[a - 1].atom.right);
            }
        }
        GlyphBuffer::destroy(b);
    }
}

// FriBidi's display order of one line: logical indices left to right.
std::vector<int32_t> fribidiOrder(const std::u32string& text, int32_t paragraphLevel, int32_t start, int32_t end)
{
    const FriBidiStrIndex n = FriBidiStrIndex(text.size());
    std::vector<FriBidiChar> chars(text.begin(), text.end());
    std::vector<FriBidiCharType> types(static_cast<size_t>(n));
    std::vector<FriBidiLevel> levels(static_cast<size_t>(n));
    fribidi_get_bidi_types(chars.data(), n, types.data());
    FriBidiParType direction = paragraphLevel ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
    if (!fribidi_get_par_embedding_levels_ex(types.data(), nullptr, n, &direction, levels.data()))
        ADD_FAILURE() << "fribidi could not resolve the levels";
    std::vector<FriBidiStrIndex> map(static_cast<size_t>(n));
    for (FriBidiStrIndex i = 0; i < n; ++i)
        map[size_t(i)] = i;
    if (!fribidi_reorder_line(FRIBIDI_FLAGS_DEFAULT, types.data(), end - start, start, direction, levels.data(),
                              nullptr, map.data()))
        ADD_FAILURE() << "fribidi could not reorder the line";
    return std::vector<int32_t>(map.begin() + start, map.begin() + end);
}

TEST(LineOutput, MixedHebrewAndLatinFollowFribidi)
{
    CountingHost host;
    FileFace dejavu(kDejaVu);
    Justifier just(&host.host);
    const std::u32string texts[] = {
        U"abc \u05D0\u05D1\u05D2 def \u05D3\u05D4 12 \u05D5\u05D6\u05D7 ghi",
        U"\u05E9\u05DC\u05D5\u05DD world \u05E2\u05D5\u05DC\u05DD 2024 and more \u05D8\u05E7\u05E1\u05D8 here",
        U"\u05D0\u05D1 (abc 12.5) \u05D2\u05D3 x [embedded \u05D4\u05D5] end",
    };
    for (const std::u32string& text : texts) {
        for (int32_t paragraph : {0, 1}) {
            GlyphBuffer* b = shapedAt(&host.host, text, 0, dejavu.face, px(12), just.j, paragraph);
            ASSERT_EQ(b->error(), 0u);
            // One glyph per character, so glyph order is character order.
            ASSERT_EQ(size_t(b->count()), text.size());
            for (int32_t width : {60, 120, 100000}) {
                SCOPED_TRACE(std::to_string(paragraph) + " " + std::to_string(width));
                const ComposedLines composed = composeAll(b, px(width), just.j);
                ASSERT_FALSE(composed.lines.empty());
                for (size_t k = 0; k < composed.lines.size(); ++k) {
                    const int32_t start = composed.starts[k];
                    Recording r;
                    r.indexFrom = b;
                    const LineResult& line = composed.lines[k];
                    b->walkLine(start, line.contentEnd, line.lineEnd, &r.sink);
                    EXPECT_EQ(r.glyphIndices, fribidiOrder(text, paragraph, start, line.lineEnd)) << k;
                    // x grows left to right over the content.
                    const std::vector<Fixed11> xs = glyphXs(r);
                    for (size_t i = 1; i < xs.size(); ++i)
                        EXPECT_GE(xs[i], xs[i - 1]);
                }
            }
            GlyphBuffer::destroy(b);
        }
    }
}

TEST(LineOutput, Failures)
{
    FileFace dejavu(kDejaVu);
    {
        CountingHost host;
        GlyphBuffer* b = glyphLine(&host.host, U"abc", dejavu.face, 10);
        // A character never shaped: kind 3, nothing reported for it.
        b->setKind(1, GlyphKind::Character);
        Recording r;
        b->walkLine(0, 3, 3, &r.sink);
        EXPECT_EQ(layoutErrorKind(b->error()), uint32_t(LayoutErrorKind::BadInput));
        EXPECT_EQ(r.only(Call::Kind::Glyph).size(), 2u);
        EXPECT_EQ(r.only(Call::Kind::Glyph)[1].x, px(20));
        // With the error word set nothing is done.
        EXPECT_EQ(b->buildCommandList(0, 3, 3, nullptr), nullptr);
        GlyphBuffer::destroy(b);
        b = glyphLine(&host.host, U"abc", dejavu.face, 10);
        EXPECT_EQ(b->buildCommandList(0, 3, 2, nullptr), nullptr);  // content end after the end
        EXPECT_EQ(layoutErrorKind(b->error()), uint32_t(LayoutErrorKind::BadInput));
        GlyphBuffer::destroy(b);
    }
    // Every allocation of a build refused in turn: kind 1, no leak, and what
    // was recorded still replays and frees cleanly.
    bool completed = false;
    for (int64_t refuse = 0; refuse < 400 && !completed; ++refuse) {
        CountingHost host;
        FileFace fixture(LAYOUT_FIXTURE_DIR "/layout-lookups.ttf");
        GlyphBuffer* b = glyphLine(&host.host, U"ab xffiy", fixture.face, 10);
        for (int32_t i = 0; i < b->count(); ++i)
            b->clientData(i)[1] = uint8_t(i / 3);
        b->setMetrics(1, 0, 0, 0, 0);  // a zero-width atom: a queue node
        b->setExtents(1, 0, 0);
        b->mergeRange(4, 7, 33);       // a ligature with carets: two caret arrays
        ASSERT_EQ(b->error(), 0u);
        host.refuse = host.calls + refuse;
        GlyphCommandList* list = b->buildCommandList(0, b->count(), b->count(), nullptr);
        completed = b->error() == 0;
        if (!completed) {
            EXPECT_EQ(layoutErrorKind(b->error()), uint32_t(LayoutErrorKind::OutOfMemory)) << refuse;
        }
        Recording r;
        GlyphCommandList::replay(list, &r.sink);
        if (completed) {
            EXPECT_EQ(r.only(Call::Kind::Glyph).size(), size_t(b->count()));
        }
        GlyphCommandList::destroy(&host.host, list);
        GlyphBuffer::destroy(b);
    }
    EXPECT_TRUE(completed);
}

} // namespace
