/*
 * Checks the recording of drawing commands on a display node: buffer growth, argument clamping,
 * gradient and path records, bounds, ownership of bitmap and shader references, and change
 * marking. A test draws through the list of a fixture node, then reads the packed commands back or
 * queries state the list has built up, such as bounds and pen. Bounds depend on the movie version
 * of the node, so the fixture pairs a node of a chosen version with one of version 7. Style widths
 * and path, triangle and vertex data go in as pixels, while move, line and curve coordinates are
 * already twips, 20 to the pixel.
 */
#include "player/display/drawinglist/DrawingList.h"

#include "player/display/list/SObject.h"
#include "tests/player/display/DisplayTreeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace coreplayer::test {
namespace {

using namespace drawing;

// A node of the given movie version, and one of version 7, under a player.
struct DrawingFixture : TreeFixture {
    // The timelines carry the version each list works by, so both must be attached before a test
    // asks for a list.
    explicit DrawingFixture(int32_t version = 10) : TreeFixture({}, version), timeline(version, true), old(7, true)
    {
        timeline.movieRoot = true;
        old.movieRoot = true;
        nodes[0] = SObject::create(gc, player);
        nodes[1] = SObject::create(gc, player);
        // The root spans the whole pointer array, given by its byte size, so both nodes stay
        // reachable for the collector while the fixture lives. The array has to be a member for
        // that address to remain valid.
        root.emplace(gc, nodes, sizeof nodes);
        node = nodes[0];
        oldNode = nodes[1];
        node->setTimeline(&timeline, false);
        oldNode->setTimeline(&old, false);
    }
    ~DrawingFixture()
    {
        // The timelines are members and die right after this body, so the nodes must let go of
        // them first or they would be left pointing at destroyed objects.
        node->setTimeline(nullptr, false);
        oldNode->setTimeline(nullptr, false);
    }
    // Asks the node each time; repeated calls give the same list, which lets a test draw through
    // one call and check through the next.
    DrawingList& list() { return node->ensureDrawingList(); }

    TestTimeline timeline;
    TestTimeline old;
    SObject* nodes[2] = {};
    SObject* node = nullptr;
    SObject* oldNode = nullptr;
    std::optional<KKgc::GCRoot> root;
};

// Decodes the list from its start. Each read fills the command and moves the offset on to the next
// one, and returns false at the end, so an empty list gives an empty vector.
std::vector<Command> commandsOf(const DrawingList& list)
{
    std::vector<Command> out;
    uint32_t offset = 0;
    Command c;
    while (list.read(offset, c))
        out.push_back(c);
    return out;
}

// Gives a default Command when the list is empty, so a case that recorded nothing fails on its
// value instead of reading past the vector.
Command last(const DrawingList& list)
{
    auto all = commandsOf(list);
    return all.empty() ? Command() : all.back();
}

// One row of the table test: draw acts on a new list, read reduces the result to a single integer,
// and expected is compared with it. The common int64_t lets sizes, counts and command fields share
// one table.
struct ClampCase {
    const char* name;
    std::function<void(DrawingList&)> draw;
    std::function<int64_t(const DrawingList&)> read;
    int64_t expected;
};

int64_t capacity(const DrawingList& l) { return l.capacityWords(); }
// Thickness is clamped to 0 to 255 pixels and stored as twips: 300 becomes 255 * 20 = 5100, and
// 1.5 becomes 30. NaN counts as 0.
int64_t lastWidth(const DrawingList& l) { return last(l).half(Offset::kWidth); }
// The miter limit has 256 as its unit, so 512 means 2.0. With the miter join it is held between
// 256 and 0xffff; with another join the field is 0 whatever limit was passed.
int64_t lastMiter(const DrawingList& l) { return last(l).half(Offset::kMiter); }
// Alpha comes in as a percentage, is clamped to 0 to 100 and stored times 255 with the fraction
// dropped: 150 gives 100 * 255 = 25500, and 50.5 gives 12877.5, stored as 12877.
int64_t lastFillAlpha(const DrawingList& l) { return last(l).half(Offset::kSolidAlpha); }
int64_t lastLineAlpha(const DrawingList& l) { return last(l).half(Offset::kLineAlpha); }
int64_t count(const DrawingList& l) { return l.count(); }

// Each move takes three words, so n moves need 3n words of buffer.
void moves(DrawingList& l, int n)
{
    for (int i = 0; i < n; ++i)
        l.moveTo(i, i);
}

TEST(DrawingList, BufferAndClampCases)
{
    uint32_t colors[17] = {};
    uint32_t ratios[17] = {};
    // The capacities follow from three words per move: 93 moves take 279 of the first 280 words,
    // the 94th needs 282 and grows the buffer by half to 420, and the 141st needs 423 and grows it
    // to 630. Clearing keeps the buffer, so the count of allocations stays at 2 with one command
    // recorded, which the case packs as 2 * 1000 + 1.
    const ClampCase cases[] = {
        { "first command allocates 280 words", [](DrawingList& l) { l.moveTo(1, 2); }, capacity, 280 },
        { "93 three-word commands fit", [](DrawingList& l) { moves(l, 93); }, capacity, 280 },
        { "the 94th grows to 420", [](DrawingList& l) { moves(l, 94); }, capacity, 420 },
        { "growth after 420 is by half", [](DrawingList& l) { moves(l, 141); }, capacity, 630 },
        { "two allocations for 94 commands", [](DrawingList& l) { moves(l, 94); },
            [](const DrawingList& l) { return int64_t(l.bufferAllocations()); }, 2 },
        { "clear then append allocates nothing",
            [](DrawingList& l) {
                moves(l, 94);
                l.clear();
                l.lineTo(5, 5);
            },
            [](const DrawingList& l) { return int64_t(l.bufferAllocations()) * 1000 + l.count(); }, 2001 },
        { "thickness 300 is 5100 twips", [](DrawingList& l) { l.lineStyle(300, 0, 100, false, 0, 0); }, lastWidth,
            5100 },
        { "thickness -3 is 0", [](DrawingList& l) { l.lineStyle(-3, 0, 100, false, 0, 0); }, lastWidth, 0 },
        { "thickness NaN is 0",
            [](DrawingList& l) { l.lineStyle(std::numeric_limits<double>::quiet_NaN(), 0, 100, false, 0, 0); },
            lastWidth, 0 },
        { "thickness 1.5 is 30 twips", [](DrawingList& l) { l.lineStyle(1.5, 0, 100, false, 0, 0); }, lastWidth,
            30 },
        { "mitered limit 100 is raised to 256",
            [](DrawingList& l) { l.lineStyle(1, 0, 100, false, Style::kJoinMiter, 100); }, lastMiter, 256 },
        { "mitered limit 0x12345 is capped",
            [](DrawingList& l) { l.lineStyle(1, 0, 100, false, Style::kJoinMiter, 0x12345); }, lastMiter, 0xffff },
        { "without the miter flag 0", [](DrawingList& l) { l.lineStyle(1, 0, 100, false, Style::kJoinBevel, 1000); },
            lastMiter, 0 },
        { "fill alpha 150 is 25500", [](DrawingList& l) { l.beginFill(0xff0000, 150, false); }, lastFillAlpha,
            25500 },
        { "fill alpha 50.5 is 12877", [](DrawingList& l) { l.beginFill(0xff0000, 50.5, false); }, lastFillAlpha,
            12877 },
        { "fill alpha -4 is 0", [](DrawingList& l) { l.beginFill(0, -4, false); }, lastFillAlpha, 0 },
        { "fill alpha NaN is 0",
            [](DrawingList& l) { l.beginFill(0, std::numeric_limits<double>::quiet_NaN(), false); }, lastFillAlpha,
            0 },
        { "line alpha 150 is 25500", [](DrawingList& l) { l.lineStyle(1, 0, 150, false, 0, 0); }, lastLineAlpha,
            25500 },
        { "line alpha 50.5 is 12877", [](DrawingList& l) { l.lineStyle(1, 0, 50.5, false, 0, 0); }, lastLineAlpha,
            12877 },
        { "17 gradient stops add nothing",
            [&](DrawingList& l) {
                // The array is not const because beginGradientFill writes the clamped alphas back
                // into it. Sixteen stops is the most it accepts; with one more it records no
                // command at all.
                double alphas[17] = {};
                l.beginGradientFill(1, 17, colors, alphas, ratios, render::MATRIX(), false, 0, false);
            },
            count, 0 },
        { "16 gradient stops add one",
            [&](DrawingList& l) {
                double alphas[16] = {};
                l.beginGradientFill(1, 16, colors, alphas, ratios, render::MATRIX(), false, 0, false);
            },
            count, 1 },
        { "drawPath with one coordinate adds nothing",
            [](DrawingList& l) {
                // The single move needs an x and a y, but the data hold one number, so the call
                // must leave the list empty.
                const int32_t commands[] = { 1 };
                const double data[] = { 4 };
                l.drawPath(commands, 1, data, 1, 1);
            },
            count, 0 },
    };
    for (const ClampCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture per row keeps allocation counts and capacities from carrying over between
        // cases.
        DrawingFixture f;
        c.draw(f.list());
        EXPECT_EQ(c.read(f.list()), c.expected);
    }
}

TEST(DrawingList, ARatioAbove255StopsTheGradientAfterClampingTheAlphasBeforeIt)
{
    DrawingFixture f;
    const uint32_t colors[4] = { 0xff0000, 0x00ff00, 0x0000ff, 0xffffff };
    const uint32_t ratios[4] = { 0, 100, 300, 255 };
    // Stops are handled in order, and the alpha of a stop is clamped before its ratio is checked.
    // The ratio 300 at index 2 ends the loop, so 250 has already become 100 while the 400 at index
    // 3 is untouched.
    double alphas[4] = { 150, -20, 250, 400 };
    EXPECT_FALSE(f.list().beginGradientFill(0, 4, colors, alphas, ratios, render::MATRIX(), false, 0, false));
    EXPECT_EQ(f.list().count(), 0u);
    EXPECT_EQ(alphas[0], 100);
    EXPECT_EQ(alphas[1], 0);
    EXPECT_EQ(alphas[2], 100);
    EXPECT_EQ(alphas[3], 400);
}

TEST(DrawingList, GradientRecordsHoldTheStopsWithTheirAlphaBytes)
{
    DrawingFixture f;
    const uint32_t colors[2] = { 0x123456, 0xabcdef };
    const uint32_t ratios[2] = { 0, 255 };
    double alphas[2] = { 50, 100 };
    render::MATRIX m;
    render::MATRIX::setScaleFloat(2, 3, m);
    // The last but one numeric argument is stored as given in the options word, which is why 0x800
    // | 0x1f reads back as 0x81f below.
    ASSERT_TRUE(f.list().beginGradientFill(0, 2, colors, alphas, ratios, m, false, 0x800 | 0x1f, false));
    const Command c = last(f.list());
    EXPECT_EQ(c.kind(), kGradientFill);
    EXPECT_EQ(c.half(Offset::kGradientKind), 0);
    EXPECT_EQ(c.word(Offset::kGradientOptions), 0x81fu);
    // The command holds only an index-like word for the gradient and another for the matrix; the
    // records themselves are looked up through the list that owns them.
    const render::GradientRecord* g = f.list().gradientRecord(c.word(Offset::kGradientRecord));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->count, 2);
    // The alpha goes into the top byte: 50 percent of 255 is 127.5, cut to 0x7f, and 100 percent
    // gives 0xff.
    EXPECT_EQ(g->colors[0], 0x7f123456u);
    EXPECT_EQ(g->colors[1], 0xffabcdefu);
    const render::MATRIX* copy = f.list().matrixRecord(c.word(Offset::kFillMatrix));
    ASSERT_TRUE(copy);
    EXPECT_TRUE(render::MATRIX::equalsFloat(*copy, m, 0));
}

// Expected boxes in twips, written in the order left, right, top, bottom.
struct BoundsCase {
    int32_t version;
    render::SRECT fill;
    render::SRECT stroke;
};

// A line from (0, 0) to (200, 0), 40 twips wide.
TEST(DrawingList, LineBoundsByMovieVersion)
{
    // From version 8 on, the fill box follows the bare line and the stroke box adds half the
    // width, 20 twips. In version 7 both boxes are the same and grow by the full width of 40.
    const BoundsCase cases[] = {
        { 8, { 0, 200, 0, 0 }, { -20, 220, -20, 20 } },
        { 10, { 0, 200, 0, 0 }, { -20, 220, -20, 20 } },
        { 7, { -40, 240, -40, 40 }, { -40, 240, -40, 40 } },
    };
    for (const BoundsCase& c : cases) {
        SCOPED_TRACE(c.version);
        DrawingFixture f(c.version);
        DrawingList& l = f.list();
        l.lineStyle(2, 0, 100, false, 0, 0);
        l.moveTo(0, 0);
        l.lineTo(200, 0);
        EXPECT_EQ(l.fillBounds(), c.fill);
        EXPECT_EQ(l.strokeBounds(), c.stroke);
        EXPECT_FALSE(l.needsExactPass());
    }
}

TEST(DrawingList, CurveAndCubicBoundsAndTheMiterMargin)
{
    DrawingFixture f(10);
    DrawingList& l = f.list();
    // A mitered 100-twip line with limit 2.0: margin 100 * (512 + 256) / 512.
    l.lineStyle(5, 0, 100, false, Style::kJoinMiter, 512);
    l.moveTo(0, 0);
    // At the middle of the curve y is 2 * 0.5 * 0.5 * 200 = 100, half the height of the control
    // point, so the box must come from the curve and not from its control point.
    l.curveTo(100, 200, 200, 0);   // peaks at y = 100
    EXPECT_EQ(l.fillBounds(), (render::SRECT { 0, 200, 0, 100 }));
    // The margin works out at 150 twips on each side, which turns the fill box 0, 200, 0, 100 into
    // this one.
    EXPECT_EQ(l.strokeBounds(), (render::SRECT { -150, 350, -150, 250 }));
    EXPECT_TRUE(l.needsExactPass());
    // The curve starts at the pen, (200, 0). Halfway along, y is 3 * 0.125 * 300 * 2 = 225, and
    // the box joins the one already there.
    l.cubicCurveTo(200, 300, 400, 300, 400, 0);   // peaks at y = 225
    EXPECT_EQ(l.fillBounds(), (render::SRECT { 0, 400, 0, 225 }));
    EXPECT_EQ(l.pen(), (render::SPOINT { 400, 0 }));

    // Version 7 curves take the control point's box, inflated by the width.
    DrawingList& old = f.oldNode->ensureDrawingList();
    // No move comes first, so the curve starts at the pen's initial position, (0, 0). The control
    // box is 0 to 200 both ways, and one pixel of width adds 20 on each side.
    old.lineStyle(1, 0, 100, false, 0, 0);
    old.curveTo(100, 200, 200, 0);
    EXPECT_EQ(old.strokeBounds(), (render::SRECT { -20, 220, -20, 220 }));
    EXPECT_EQ(old.fillBounds(), old.strokeBounds());
}

TEST(DrawingList, DrawPathContinuesOnlyThePreviousPathOfTheSameWinding)
{
    DrawingFixture f;
    DrawingList& l = f.list();
    // In these arrays 1 is a move and 2 a line, each taking one x and y pair.
    const int32_t commands[] = { 1, 2, 2 };
    const double data[] = { 0, 0, 10, 0, 10, 10 };
    l.drawPath(commands, 3, data, 6, 1);
    l.drawPath(commands, 3, data, 6, 1);
    l.drawPath(commands, 3, data, 6, 2);
    std::vector<uint8_t> kinds;
    std::vector<uint32_t> continues;
    for (const Command& c : commandsOf(l)) {
        kinds.push_back(c.kind());
        // Only path commands have their continue flag in this word, so the moves must be filtered
        // out. The second path continues the first and needs no move before it; the third changes
        // the winding, so it gets a new move and a flag of 0.
        if (c.kind() == kPath)
            continues.push_back(c.word(24));
    }
    EXPECT_EQ(kinds, (std::vector<uint8_t> { kMove, kPath, kPath, kMove, kPath }));
    EXPECT_EQ(continues, (std::vector<uint32_t> { 0, 1, 0 }));
    // Each entry ends with an extra move to (0, 0); the data are in twips.
    const render::GraphicsPathBuffer* buffer = l.pathBuffer();
    ASSERT_TRUE(buffer);
    // Three calls of three commands plus the extra move make 12, and index 3 is the first of those
    // extra moves. Data index 4 is the x of the third point, 10 pixels or 200 twips.
    EXPECT_EQ(buffer->commands().size(), 12u);
    EXPECT_EQ(buffer->commands()[3], render::PathCommand::kMoveTo);
    EXPECT_EQ(buffer->data()[4], 200.0f);
    EXPECT_EQ(l.fillBounds(), (render::SRECT { 0, 200, 0, 200 }));
    EXPECT_EQ(l.pen(), (render::SPOINT { 0, 0 }));
}

TEST(DrawingList, TrianglesAddTheirVertexBounds)
{
    DrawingFixture f;
    DrawingList& l = f.list();
    l.lineStyle(1, 0, 100, false, 0, 0);
    const double vertices[] = { 1, 2, 30, 4, 5, 60 };
    const int32_t indices[] = { 0, 1, 2 };
    l.drawTriangles(vertices, 6, indices, 3, nullptr, 0, 0);
    // The vertices (1, 2), (30, 4) and (5, 60) span 1 to 30 and 2 to 60 pixels, times 20. The
    // 20-twip line then adds half its width, 10, on each side of the stroke box.
    EXPECT_EQ(l.fillBounds(), (render::SRECT { 20, 600, 40, 1200 }));
    EXPECT_EQ(l.strokeBounds(), (render::SRECT { 10, 610, 30, 1210 }));
    const Command c = last(l);
    ASSERT_EQ(c.kind(), kTriangles);
    const render::TrianglesEntry e = DrawingList::trianglesEntry(c);
    EXPECT_EQ(e.vertices.end - e.vertices.start, 6u);
    EXPECT_EQ(e.indices.end - e.indices.start, 3u);
    // No texture coordinates were passed, so their range is present but empty.
    EXPECT_EQ(e.uvt.start, e.uvt.end);
}

// Counts its live instances through a shared counter, so a test can see when a list frees the
// references it owns. bindTo makes a new instance for another node on the same counter, so a
// copied list raises the count.
class TestBitmapRef final : public BitmapDataRef {
public:
    TestBitmapRef(SObject* node, int* live) : m_node(node), m_live(live) { ++*m_live; }
    ~TestBitmapRef() override { --*m_live; }
    render::SBitmapCore* bitmap() const override { return nullptr; }
    std::unique_ptr<BitmapDataRef> bindTo(SObject* node) const override
    {
        return std::make_unique<TestBitmapRef>(node, m_live);
    }
    SObject* node() const { return m_node; }

private:
    SObject* m_node;
    int* m_live;
};

// Holds the balance of retain and release calls. It does not delete itself at zero, so a test can
// keep it on the stack.
class TestShader final : public DrawingShader {
public:
    void retain() override { ++count; }
    void release() override { --count; }
    int count = 0;
};

TEST(DrawingList, ClearFreesOwnedRecordsAndCopyRebindsThem)
{
    // The counter and the shader come before the fixture so that they outlive it: references still
    // held by its lists write to them when they are dropped.
    int live = 0;
    TestShader shader;
    DrawingFixture f(10);
    DrawingList& l = f.list();
    l.beginBitmapFill(std::make_unique<TestBitmapRef>(f.node, &live), render::MATRIX(), true, false, false);
    l.beginShaderFill(&shader, nullptr, render::MATRIX(), false);
    l.lineStyle(2, 0xff, 100, false, Style::kJoinMiter, 300);
    l.moveTo(0, 0);
    l.lineTo(200, 0);
    EXPECT_EQ(live, 1);
    EXPECT_EQ(shader.count, 1);

    // The copy is bound to a version-7 node: same commands, its own bounds.
    std::unique_ptr<DrawingList> copy = DrawingList::copy(l, f.oldNode);
    // The copy owns its own bitmap reference and its own hold on the shader, so each balance goes
    // from 1 to 2.
    EXPECT_EQ(live, 2);
    EXPECT_EQ(shader.count, 2);
    const auto a = commandsOf(l), b = commandsOf(*copy);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i].kind(), b[i].kind());
    // The bitmap fill was the first command drawn, so its record is found through b[0]. The cast
    // holds because bindTo makes a TestBitmapRef.
    auto* rebound = static_cast<TestBitmapRef*>(copy->bitmapRecord(b[0].word(Offset::kBitmapRef)));
    ASSERT_TRUE(rebound);
    EXPECT_EQ(rebound->node(), f.oldNode);
    // The width is 40 twips, and under version 7 rules the copy grows by all of it on each side.
    // The miter limit of 300 does not widen this box.
    EXPECT_EQ(copy->strokeBounds(), (render::SRECT { -40, 240, -40, 40 }));
    EXPECT_EQ(copy->fillBounds(), copy->strokeBounds());
    EXPECT_NE(l.fillBounds(), copy->fillBounds());
    EXPECT_EQ(copy->largestMiter(), 300);
    EXPECT_TRUE(copy->needsExactPass());

    // Cleared here so that the changed flag checked below can only come from clear().
    f.node->clearFlags(SObject::kChangeBits);
    l.clear();
    // Clearing drops the references of this list alone; the remaining 1 in each balance belongs to
    // the copy until it is reset.
    EXPECT_EQ(live, 1);
    EXPECT_EQ(shader.count, 1);
    EXPECT_EQ(l.count(), 0u);
    EXPECT_TRUE(l.fillBounds().isEmpty());
    EXPECT_TRUE(l.strokeBounds().isEmpty());
    EXPECT_FALSE(l.needsExactPass());
    EXPECT_EQ(l.lineWidth(), 0);
    EXPECT_TRUE(f.node->flags() & SObject::kChanged);
    copy.reset();
    EXPECT_EQ(live, 0);
    EXPECT_EQ(shader.count, 0);
}

TEST(DrawingList, AppendingMarksTheNodeChangedUnlessNotifyIsOff)
{
    DrawingFixture f;
    DrawingList& l = f.list();
    // The list is obtained first and the flags are cleared after it, so the checks see only what
    // the appends do.
    f.node->clearFlags(SObject::kChangeBits);
    l.notifyOnAppend = false;
    l.moveTo(1, 1);
    EXPECT_FALSE(f.node->flags() & SObject::kChanged);
    l.notifyOnAppend = true;
    l.lineTo(2, 2);
    EXPECT_TRUE(f.node->flags() & SObject::kChanged);
}

} // namespace
} // namespace coreplayer::test

namespace coreplayer::test {
namespace {

// Content up to version 12 has no cubic curves in paths: the command is
// passed over with its data, so the commands after it keep their own
// coordinates; later content bounds the curve.
TEST(DrawingList, PathCubicsOfOldContentArePassedOverWithTheirData)
{
    // Command 6 is the cubic and takes three pairs, here (5, 40), (6, 40) and the end point (7,
    // 7). The line after it must therefore read (10, 0).
    const int32_t commands[] = { 1, 6, 2 };
    const double data[] = { 0, 0, 5, 40, 6, 40, 7, 7, 10, 0 };
    struct Case {
        int32_t version;
        render::SRECT fill;
    };
    // In version 12 the pen still moves to the cubic's end, (140, 140) in twips, so the line to
    // (200, 0) gives 140 to 200 by 0 to 140. In version 13 the curve counts from (0, 0), and its
    // highest y, about 618.8, gives 619.
    const Case cases[] = {
        { 12, { 140, 200, 0, 140 } },
        { 13, { 0, 200, 0, 619 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        DrawingFixture f(c.version);
        f.list().drawPath(commands, 3, data, 10, 1);
        EXPECT_EQ(f.list().fillBounds(), c.fill);
    }
}

} // namespace
} // namespace coreplayer::test
