// A node's edges kept across a rebuild and moved into place: the moved
// edges (of shapes and morph shapes) equal the edges of a fresh build at
// the new place, and the screen
// equals a screen drawn with every node placed there from the start. Moves
// the edges cannot follow exactly (sub-sample snapping by part of a cell, a
// miter cut, fills that carry the matrix, any change beyond the
// translation) are built again.

#include "player/display/nodedraw/ShapeEdges.h"
#include "render/raster/color/RColor.h"
#include "render/raster/stroke/Stroker.h"
#include "tests/player/display/nodedraw/StageScene.h"

#include <gtest/gtest.h>

#include <random>

namespace coreplayer::test {
namespace {

namespace line = render::LineStyle;

// One node of a scene. The ops are in the shape's own twips and the matrix places them on the
// stage; without a fill or a stroke the shape gets no style of that sort.
struct TestShape {
    std::vector<PathOp> ops;
    std::optional<qvx::FillStyle> fill;
    std::optional<qvx::LineStyle> stroke;
    qvx::Matrix matrix;
    // A morph shape (tag 46) from 'ops' to 'ops' grown by a fifth, shown at
    // this ratio.
    std::optional<uint16_t> morphRatio;
};

// Scales anchors and control points alike and keeps the op letters and their order, so each start
// edge of a morph has an end edge of the same kind. Integer division drops the fraction: 700
// becomes 840, and 7 becomes 8.
std::vector<PathOp> grown(std::vector<PathOp> ops)
{
    for (PathOp& op : ops) {
        op.x = op.x * 6 / 5, op.y = op.y * 6 / 5;
        op.x2 = op.x2 * 6 / 5, op.y2 = op.y2 * 6 / 5;
    }
    return ops;
}

// A node's change after the first screen: a new translation (twips), or
// new terms when 'scale' is not 1.
struct Change {
    int32_t dx = 0, dy = 0;
    double scale = 1;
    bool alpha = false;   // a colour transform
    std::optional<uint16_t> ratio = std::nullopt;   // a morph's new ratio
};

// Builds a one-frame movie in which shape i is character i + 1 at depth i + 1. Calling it twice
// with the same shapes gives two equal movies, which the comparison of two fixtures rests on.
qvx::QvxWriter movieOf(const std::vector<TestShape>& shapes)
{
    qvx::QvxWriter w(10, { 0, 6400, 0, 4800 }, 0x1800);
    for (size_t i = 0; i < shapes.size(); ++i) {
        const TestShape& s = shapes[i];
        qvx::StyleArrays styles;
        if (s.fill)
            styles.fills = { *s.fill };
        if (s.stroke)
            styles.lines = { *s.stroke };
        // Style indices count from 1, so 1 is the sole entry of a table and fill 0 means no fill.
        const qvx::ShapeRecords records = recordsOf(s.ops, s.fill ? 1 : 0, s.stroke ? std::optional<uint32_t>(1) : std::nullopt);
        qvx::Placement p = placed(uint16_t(i + 1), uint16_t(i + 1));
        if (s.morphRatio) {
            qvx::MorphBody m;
            // Start and end styles are the same, so the ratio changes only the geometry.
            if (s.fill)
                m.fills = { { *s.fill, *s.fill } };
            if (s.stroke)
                m.lines = { { *s.stroke, *s.stroke } };
            m.startEdges = records;
            // The end edges name no fill and no line; the styles come from the start edges.
            m.endEdges = recordsOf(grown(s.ops), 0);
            defineMorphTag(w, uint16_t(i + 1), boundsOf(s.ops, 400), boundsOf(grown(s.ops), 400), qvx::morphBody(m, false));
            p.ratio = *s.morphRatio;
        } else {
            defineShapeTag(w, 83, uint16_t(i + 1), boundsOf(s.ops, 400), qvx::shapeBody(4, styles, records));
        }
        p.matrix = s.matrix;
        w.placeObject(p);
    }
    w.showFrame().end();
    return w;
}

// Walks the siblings from the first node placed in the movie. Callers pair node i with shape i and
// change i, so the order must follow the depths movieOf gave out.
std::vector<SObject*> nodesOf(DrawFixture& d)
{
    std::vector<SObject*> nodes;
    for (SObject* n = d.root()->firstChild()->firstChild(); n; n = n->nextSibling())
        nodes.push_back(n);
    return nodes;
}

// Applies one change the way a running movie would: matrix, ratio and colour transform first, then
// the node is marked changed. The scale multiplies the four matrix terms but not the translation,
// so a node grows about its own origin.
void apply(SObject& node, const Change& c)
{
    render::MATRIX m = node.matrix();
    // Skipped for a plain move, so that the matrix terms stay bit for bit the same and only the
    // translation differs.
    if (c.scale != 1)
        render::MATRIX::set(m, render::MATRIX::getA(m) * c.scale, render::MATRIX::getB(m) * c.scale,
            render::MATRIX::getC(m) * c.scale, render::MATRIX::getD(m) * c.scale, m.tx, m.ty);
    m.tx += c.dx;
    m.ty += c.dy;
    node.setMatrix(m);
    if (c.ratio)
        node.setRatio(*c.ratio);
    if (c.alpha) {
        render::ColorTransform ct;
        ct.terms.aMul = 128;
        // The transform's kind is derived from its terms, so it is updated after aMul is set and
        // before the node takes the transform.
        render::ColorTransform::updateKind(ct);
        node.setColorTransform(ct);
    }
    // Called even for a change with nothing in it, so that an unmoved node also goes through the
    // rebuild.
    node.modify(SObject::kChanged);
}

// Turns a colour pointer into its place in the list, since two fixtures never share colour
// objects. Null gives -1, the head gives 0, and a colour that is not in the list gives the list's
// length.
int32_t indexOf(const render::RColor* list, const render::RColor* c)
{
    if (!c)
        return -1;
    int32_t i = 0;
    for (; list && list != c; list = list->next)
        ++i;
    return i;
}

// The edges of 'a' and 'b' in order, their colours by place in their lists.
void expectSameEdges(const NodeEdges* a, const NodeEdges* b)
{
    // One cache without the other is a failure; two missing caches count as equal.
    ASSERT_EQ(a == nullptr, b == nullptr);
    if (!a)
        return;
    const render::REdge* x = a->edges;
    const render::REdge* y = b->edges;
    int32_t i = 0;
    // Stops at the end of the shorter list; the checks after the loop then report which side has
    // edges left over.
    for (; x && y; x = x->next, y = y->next, ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(x->anchor1, y->anchor1);
        EXPECT_EQ(x->control, y->control);
        EXPECT_EQ(x->anchor2, y->anchor2);
        EXPECT_EQ(x->isLine, y->isLine);
        EXPECT_EQ(x->flat, y->flat);
        EXPECT_EQ(x->rule, y->rule);
        EXPECT_EQ(x->direction, y->direction);
        EXPECT_EQ(x->centreLineWidth, y->centreLineWidth);
        EXPECT_EQ(indexOf(a->colors, x->color1), indexOf(b->colors, y->color1));
        EXPECT_EQ(indexOf(a->colors, x->color2), indexOf(b->colors, y->color2));
    }
    EXPECT_EQ(x, nullptr) << "the kept set has more edges";
    EXPECT_EQ(y, nullptr) << "the fresh set has more edges";
}

// What a scene reports besides its own checks: how many nodes the second screen drew from kept
// edges.
struct Outcome {
    uint64_t keptDraws = 0;
};

// Draws 'shapes', changes them, draws again; checks the second screen and
// every node's edges against a fixture that drew the changed nodes first.
Outcome drawMovedAndFresh(const std::vector<TestShape>& shapes, const std::vector<Change>& changes)
{
    // Both fixtures run without background workers. They load equal movies, but only 'kept' draws
    // before the changes, so 'fresh' has no earlier edges it could move.
    DrawFixture kept(10, false), fresh(10, false);
    EXPECT_TRUE(kept.show(movieOf(shapes)));
    EXPECT_TRUE(fresh.show(movieOf(shapes)));
    kept.render();
    // Baseline of the counter, so that the result counts the second screen alone.
    const uint64_t before = kept.drawer.movedDraws();
    std::vector<SObject*> a = nodesOf(kept), b = nodesOf(fresh);
    EXPECT_EQ(a.size(), shapes.size());
    EXPECT_EQ(b.size(), shapes.size());
    // Also bounded by both node lists, because a wrong node count above is reported without ending
    // the function.
    for (size_t i = 0; i < changes.size() && i < a.size() && i < b.size(); ++i) {
        apply(*a[i], changes[i]);
        apply(*b[i], changes[i]);
    }
    const Bytes moved = kept.render();
    const Bytes direct = fresh.render();
    // Guards the reference itself: had this fixture moved any edges, the comparison would set one
    // moved result against another.
    EXPECT_EQ(fresh.drawer.movedDraws(), 0u);
    EXPECT_TRUE(moved == direct) << "the screens differ";
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        SCOPED_TRACE("node " + std::to_string(i));
        // Edges are compared as well as pixels, since a small shift in an edge need not change a
        // pixel.
        expectSameEdges(kept.drawer.cacheOf(a[i]), fresh.drawer.cacheOf(b[i]));
    }
    return { kept.drawer.movedDraws() - before };
}

// Gives the terms a, b, c, d in 16.16 fixed point with the translation in twips. Zero degrees at
// scale 1 gives 65536, 0, 0, 65536; 90 degrees gives 0, 65536, -65536, 0.
qvx::Matrix turned(double degrees, double scale, int32_t tx, int32_t ty)
{
    const double r = degrees * M_PI / 180;
    auto fixed = [](double v) { return int32_t(std::lround(v * 65536)); };
    return { fixed(std::cos(r) * scale), fixed(std::sin(r) * scale), fixed(-std::sin(r) * scale), fixed(std::cos(r) * scale), tx, ty };
}

// Width is in twips. The default miter limit leaves the corners of a square whole; the table below
// passes 256 where it wants a miter cut.
qvx::LineStyle strokeOf(uint16_t width, uint16_t flags, qvx::Rgba colour, uint16_t miterLimit = 0x300)
{
    qvx::LineStyle s;
    s.width = width;
    s.flags = flags;
    s.colour = colour;
    s.miterLimit = miterLimit;
    return s;
}

// A path of 3 to 7 random lines and curves around (cx, cy), closed.
std::vector<PathOp> randomPath(std::mt19937& rng, int32_t cx, int32_t cy, int32_t radius)
{
    std::uniform_int_distribution<int32_t> offset(-radius, radius);
    std::uniform_int_distribution<int32_t> count(3, 7);
    const int32_t n = count(rng);
    std::vector<PathOp> ops { { 'M', cx + offset(rng), cy + offset(rng) } };
    for (int32_t i = 0; i < n; ++i) {
        // The last op ends on the first point, whichever kind it is, which closes the path.
        const bool last = i + 1 == n;
        const int32_t x = last ? ops.front().x : cx + offset(rng), y = last ? ops.front().y : cy + offset(rng);
        if (rng() % 2)
            ops.push_back({ 'L', x, y });
        else
            ops.push_back({ 'Q', cx + offset(rng), cy + offset(rng), x, y });
    }
    return ops;
}

// Draws a shape around its own origin and leaves the position to the matrix, so that a move
// changes only the translation. Paths, fills, strokes, turns and morphs are mixed to reach both
// the kept and the rebuilt cases.
TestShape randomShape(std::mt19937& rng)
{
    std::uniform_int_distribution<int32_t> place(800, 5600), small(200, 900), byte(0, 255);
    // The three quarters map 800..5600 to 600..4200, which keeps the origin inside the 6400 by
    // 4800 twip stage.
    const int32_t cx = place(rng), cy = place(rng) * 3 / 4;
    TestShape s;
    switch (rng() % 4) {
    case 0: s.ops = circlePath(0, 0, small(rng)); break;
    case 1: s.ops = starPath(0, 0, small(rng)); break;
    case 2: s.ops = rectanglePath(-small(rng), -small(rng), small(rng), small(rng)); break;
    default: s.ops = randomPath(rng, 0, 0, small(rng)); break;
    }
    const qvx::Rgba colour { uint8_t(byte(rng)), uint8_t(byte(rng)), uint8_t(byte(rng)), uint8_t(rng() % 3 ? 255 : byte(rng)) };
    // Of six draws one has no fill, one a gradient and four a solid colour, so most shapes have a
    // fill that can follow a move.
    switch (rng() % 6) {
    case 0: break;   // a stroke alone
    case 1:
        s.fill = qvx::FillStyle::gradient(0x10, { 0x8000, 0, 0, 0x8000, 0, 0 }, { { 0, colour }, { 255, { 0, 0, 0, 255 } } });
        break;
    default: s.fill = qvx::FillStyle::solid(colour); break;
    }
    // A shape without a fill must have a stroke, or it would have nothing to draw; a filled one
    // gets a stroke half of the time.
    if (!s.fill || rng() % 2) {
        // From a quarter of a pixel to 10 pixels, so both hairlines and wide outlines occur.
        static const uint16_t kWidths[] = { 5, 10, 15, 20, 40, 70, 120, 200 };
        static const uint16_t kJoins[] = { line::kJoinRound, line::kJoinBevel, line::kJoinMiter };
        static const uint16_t kCaps[] = { 0x0, 0x40 | 0x100, 0x80 | 0x200 };
        uint16_t flags = uint16_t(kJoins[rng() % 3] | kCaps[rng() % 3]);
        if (rng() % 3 == 0)
            flags |= line::kPixelHinting;
        if (rng() % 4 == 0)
            flags |= line::kNoClose;
        s.stroke = strokeOf(kWidths[rng() % 8], flags, { uint8_t(byte(rng)), 40, 90, 255 }, uint16_t(256 + rng() % 1024));
    }
    const double scales[] = { 1, 0.5, 1.3, 2.2 };
    // Two in three shapes are not turned. Level and upright lines are the ones whose strokes snap,
    // so they need to be common here.
    s.matrix = rng() % 3 ? turned(0, scales[rng() % 4], cx, cy) : turned(double(rng() % 360), scales[rng() % 4], cx, cy);
    if (rng() % 4 == 0)
        s.morphRatio = uint16_t(rng() % 65536);
    return s;
}

// One change in six leaves the node in place, one moves it by whole pixels, one scales it, and
// three move it by any number of twips up to 20 pixels. The morph ratio is never changed here; the
// table test below covers that.
Change randomChange(std::mt19937& rng)
{
    std::uniform_int_distribution<int32_t> twips(-400, 400), pixels(-20, 20);
    Change c;
    switch (rng() % 6) {
    case 0: break;   // unmoved (the node is changed all the same)
    case 1: c.dx = pixels(rng) * 20, c.dy = pixels(rng) * 20; break;   // whole pixels
    case 2: c.scale = 1.25; break;
    default: c.dx = twips(rng), c.dy = twips(rng); break;
    }
    // Comes on top of any of the changes above, so a node can be moved and faded at once.
    c.alpha = rng() % 8 == 0;
    return c;
}

TEST(MovedNodeEdges, RandomScenesMovedAndUnmovedPaintWhatAFreshBuildPaints)
{
    uint64_t kept = 0;
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        // A scene follows from its seed, so the seed in a failure message is enough to run that
        // scene alone.
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        std::vector<TestShape> shapes;
        std::vector<Change> changes;
        // 24 seeds of 14 shapes make 336 nodes, of which more than 100 must be drawn from kept
        // edges.
        for (int i = 0; i < 14; ++i) {
            shapes.push_back(randomShape(rng));
            changes.push_back(randomChange(rng));
        }
        kept += drawMovedAndFresh(shapes, changes).keptDraws;
    }
    // The scenes reach the kept edges (else they test nothing).
    EXPECT_GT(kept, 100u);
}

// Fixes for each kind of style and change whether the edges are kept, where the random scenes
// check only that the result is right. A rule made stricter or looser shows up here as a count of
// 0 or 1.
TEST(MovedNodeEdges, KeepsEdgesOnlyWhereTheMoveIsExact)
{
    const std::vector<PathOp> square = rectanglePath(-500, -400, 500, 400);
    const std::vector<PathOp> circle = circlePath(0, 0, 700), star = starPath(0, 0, 700);
    // A thin triangle: the corner at (-600, 0) is about 6 degrees wide, so its miter would run far
    // out and the low limit cuts it.
    const std::vector<PathOp> spike { { 'M', -600, 0 }, { 'L', 600, -60 }, { 'L', 600, 60 }, { 'L', -600, 0 } };
    const qvx::Rgba red { 200, 20, 20, 255 };
    const qvx::FillStyle gradient = qvx::FillStyle::gradient(0x10, { 0x8000, 0, 0, 0x8000, 0, 0 }, { { 0, red }, { 255, { 0, 0, 255, 255 } } });
    // A sub-sample is 5 twips and a pixel 20. The move { 31, 3 } is part of a pixel and { 40, -20
    // } is 2 and -1 whole pixels, which decides the axis-aligned strokes. The cut miter moves by
    // exactly one sub-sample and is still built again, so there the cut is the reason and not the
    // distance.
    struct Case {
        const char* name;
        std::vector<PathOp> ops;
        std::optional<qvx::FillStyle> fill;
        std::optional<qvx::LineStyle> stroke;
        Change change;
        bool keeps;
        std::optional<uint16_t> morphRatio = {};
    } cases[] = {
        { "a solid fill moved by part of a pixel", square, qvx::FillStyle::solid(red), {}, { 7, -13 }, true },
        { "a solid fill left in place", square, qvx::FillStyle::solid(red), {}, {}, true },
        { "a round-joined stroke moved", circle, {}, strokeOf(60, line::kJoinRound, red), { 31, 3 }, true },
        { "a hairline stroke moved", circle, {}, strokeOf(10, 0, red), { 11, 29 }, true },
        { "a stroke with a level line moved by part of a pixel", star, {}, strokeOf(10, 0, red), { 11, 29 }, false },
        { "an axis-aligned 3-pixel stroke moved by part of a pixel", square, {}, strokeOf(60, 0, red), { 31, 3 }, false },
        { "an axis-aligned 3-pixel stroke moved by whole pixels", square, {}, strokeOf(60, 0, red), { 40, -20 }, true },
        { "a hinted stroke moved by part of a pixel", square, {}, strokeOf(40, line::kPixelHinting, red), { 9, 0 }, false },
        { "a hinted stroke moved by whole pixels", square, {}, strokeOf(40, line::kPixelHinting, red), { 60, -40 }, true },
        { "a miter cut square moved", spike, {}, strokeOf(120, line::kJoinMiter, red, 256), { 5, 5 }, false },
        { "a miter within its limit moved", square, {}, strokeOf(120, line::kJoinMiter, red), { 5, 5 }, true },
        { "a gradient fill moved", square, gradient, {}, { 40, 0 }, false },
        { "a solid fill scaled", square, qvx::FillStyle::solid(red), {}, { 0, 0, 1.5 }, false },
        { "a solid fill faded", square, qvx::FillStyle::solid(red), {}, { 0, 0, 1, true }, false },
        { "a stroked morph moved", circle, qvx::FillStyle::solid(red), strokeOf(60, 0, red), { 13, 7 }, true, 0x4000 },
        { "a morph at a new ratio", circle, qvx::FillStyle::solid(red), {}, { 0, 0, 1, false, 0x6000 }, false, 0x4000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TestShape shape { c.ops, c.fill, c.stroke, turned(0, 1, 3200, 2400), c.morphRatio };
        // Runs the screen and edge comparison too, so a kept case must also be a correct one. With
        // a single node the count is 1 or 0.
        EXPECT_EQ(drawMovedAndFresh({ shape }, { c.change }).keptDraws, c.keeps ? 1u : 0u);
    }
}

// Frees the node's cache between two draws. Without that, this solid fill moved by two whole
// pixels would be drawn from its kept edges, so an unchanged counter shows that the set put aside
// is gone.
TEST(MovedNodeEdges, EdgesKeptForARebuildAreDroppedWhenTheNodeIsFreed)
{
    DrawFixture d(10, false);
    const TestShape shape { rectanglePath(-500, -400, 500, 400), qvx::FillStyle::solid({ 1, 2, 3, 255 }), {}, turned(0, 1, 3200, 2400), {} };
    ASSERT_TRUE(d.show(movieOf({ shape })));
    d.render();
    SObject* node = nodesOf(d).front();
    const uint64_t before = d.drawer.movedDraws();
    // A rebuild keeps the edges aside; a plain free (the node's teardown,
    // a new drawing) drops them, so the next draw builds anew.
    d.drawer.freeCacheForRebuild(node);
    d.drawer.freeCache(node);
    apply(*node, { 40, 40 });
    d.render();
    EXPECT_EQ(d.drawer.movedDraws(), before);
    // The counter would also stand still if nothing were drawn; a cache shows that the second draw
    // built new edges.
    ASSERT_TRUE(d.drawer.cacheOf(node));
}

} // namespace
} // namespace coreplayer::test
