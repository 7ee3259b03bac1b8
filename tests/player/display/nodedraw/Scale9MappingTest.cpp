// The nine-region mapping: margins kept or shrunk together, the regions of
// points on the grid lines, the cases that draw without a grid, and how a
// child shape inherits its parent's mapping.

#include "player/display/nodedraw/Scale9Mapping.h"
#include "render/raster/color/Gradient.h"
#include "tests/player/display/nodedraw/DrawTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <vector>

namespace coreplayer::test {
namespace {

render::MATRIX scale(double sx, double sy, int32_t tx = 0, int32_t ty = 0)
{
    render::MATRIX m;
    render::MATRIX::set(m, sx, 0, 0, sy, tx, ty);
    return m;
}

render::MATRIX identity()
{
    render::MATRIX m;
    render::MATRIX::setIdentity(m, false);
    return m;
}

const render::SRECT kContent { 0, 200, 0, 200 };
const render::SRECT kGrid { 60, 140, 60, 140 };

int32_t mappedX(const Scale9Mapping& s, int32_t x)
{
    render::SPOINT out;
    s.mapPoint({ x, 100 }, out);
    return out.x;
}

TEST(Scale9Mapping, MarginsKeepTheirSizeOrShrinkTogether)
{
    struct Case {
        const char* name;
        double scaleX;
        int32_t at[5];        // content x 0, 60, 100, 140, 200 mapped
    } cases[] = {
        // 400 wide: margins of 60, the centre stretches from 80 to 280.
        { "wider", 2.0, { 0, 60, 200, 340, 400 } },
        // 100 wide: 50-twip margins (factor 100/120) and an empty centre.
        { "narrower than both margins", 0.5, { 0, 50, 50, 50, 100 } },
        // At its own size every point stays put.
        { "own size", 1.0, { 0, 60, 100, 140, 200 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scale9Mapping s;
        s.init(false, identity());
        ASSERT_TRUE(s.build(scale(c.scaleX, 1.0), kContent, kGrid));
        const int32_t xs[5] = { 0, 60, 100, 140, 200 };
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(mappedX(s, xs[i]), c.at[i]) << "x " << xs[i];
    }
}

TEST(Scale9Mapping, PointsOnTheGridLinesTakeTheOuterRegions)
{
    Scale9Mapping s;
    s.init(false, identity());
    ASSERT_TRUE(s.build(scale(2.0, 2.0), kContent, kGrid));
    EXPECT_EQ(s.regionOf({ 60, 60 }), 0) << "top-left lines: first row and column";
    EXPECT_EQ(s.regionOf({ 140, 100 }), 5) << "right line: last column";
    EXPECT_EQ(s.regionOf({ 100, 140 }), 7) << "bottom line: last row";
    EXPECT_EQ(s.regionOf({ 61, 61 }), 4);
    // Through the left column's matrix a point on the left line stays at
    // its margin; through the right column's one on the right line at 400 - 60.
    EXPECT_EQ(mappedX(s, 60), 60);
    EXPECT_EQ(mappedX(s, 140), 340);
    render::SRECT r;
    s.mapRect(kContent, r);
    EXPECT_EQ(r, (render::SRECT { 0, 400, 0, 400 }));
    // In float form the region is chosen by the rounded point: 60.4 lies on
    // the left line, 60.6 inside the centre column.
    render::FloatPoint f;
    s.mapPointF({ 60.4f, 100.0f }, f);
    EXPECT_FLOAT_EQ(f.x, 60.4f);
    s.mapPointF({ 60.6f, 100.0f }, f);
    EXPECT_NEAR(f.x, 60 + 0.6 * 280.0 / 80.0, 0.01);
}

TEST(Scale9Mapping, GridsThatCannotApplyAreRefused)
{
    struct Case {
        const char* name;
        render::MATRIX matrix;
        render::SRECT grid;
    };
    render::MATRIX rotated;
    render::MATRIX::set(rotated, 0.0, 1.0, -1.0, 0.0, 0, 0);
    const Case cases[] = {
        { "rotated", rotated, kGrid },
        { "mirrored", scale(-1.0, 1.0), kGrid },
        { "left margin 0", scale(1.0, 1.0), { 0, 140, 60, 140 } },
        { "bottom margin 0", scale(1.0, 1.0), { 60, 140, 60, 200 } },
        { "flat grid", scale(1.0, 1.0), { 60, 60, 60, 140 } },
        { "inverted grid", scale(1.0, 1.0), { 140, 60, 60, 140 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scale9Mapping s;
        s.init(false, identity());
        EXPECT_FALSE(s.build(c.matrix, kContent, c.grid));
    }
    Scale9Mapping s;
    s.init(false, identity());
    EXPECT_FALSE(s.build(scale(1.0, 1.0), render::SRECT::empty(), kGrid)) << "no content";
}

// A sprite with a grid holding a 200-twip square shape: the shape inherits
// the mapping with its own matrix as the inner one; a rotated sprite draws
// without the grid.
TEST(Scale9Mapping, AChildShapeInheritsItsParentsMappingUnlessTheParentRotates)
{
    TreeFixture t;
    SCharacter* sprite = t.character(kCharSprite);
    SCharacter* square = t.character(kCharShape);
    square->bounds = square->edgeBounds = kContent;
    SObject* clip = DisplayList::placeObject(t.player, t.root(), TreeFixture::record(sprite, 1));
    ASSERT_TRUE(clip);
    SObject* shape = DisplayList::placeObject(t.player, clip, TreeFixture::record(square, 1));
    ASSERT_TRUE(shape);
    clip->setScale9Grid(kGrid);
    render::MATRIX::set(clip->matrix(), 0.5, 0, 0, 1.0, 0, 0);

    TransformState parent = TransformState::identity(false);
    TransformState state = concatenated(concatenated(parent, *clip), *shape);
    Scale9Mapping own, inherited;
    const Scale9Mapping* m = SoftwareNodeDrawer::scale9For(*shape, state, own, inherited);
    ASSERT_NE(m, nullptr);
    render::SPOINT out;
    m->mapPoint({ 60, 0 }, out);
    EXPECT_EQ(out.x, 50);
    m->mapPoint({ 200, 0 }, out);
    EXPECT_EQ(out.x, 100);
    EXPECT_EQ(SoftwareNodeDrawer::scale9For(*clip, concatenated(parent, *clip), own, inherited) == nullptr, false)
        << "the sprite itself has the mapping for its drawing list";

    render::MATRIX::set(clip->matrix(), 0.0, 0.5, -0.5, 0.0, 0, 0);
    state = concatenated(concatenated(parent, *clip), *shape);
    EXPECT_EQ(SoftwareNodeDrawer::scale9For(*shape, state, own, inherited), nullptr);
}

} // namespace
} // namespace coreplayer::test

namespace coreplayer::test {
namespace {

// The movie's first shape given the grid 60..140 and drawn: the device x
// of each colour source's vertical edges, in the order the styles were read.
std::vector<std::set<int32_t>> gridColumns(DrawFixture& d)
{
    SObject* node = d.root()->firstChild()->firstChild();
    node->setScale9Grid({ 60, 140, 60, 140 });
    d.raster.attachTarget(d.context.getScreenSurface(), nullptr, DrawFixture::kAntialias);
    TransformState state = concatenated(concatenated(d.f.tree.list->rootState(), *node->parent()), *node);
    NodeShape s = d.drawer.draw(node, state, d.painter, false);
    std::map<const render::RColor*, std::set<int32_t>> xs;
    for (const render::REdge* e = s.edges; e; e = e->next) {
        if (e->anchor1.x == e->anchor2.x)
            xs[e->color1].insert(e->anchor1.x);
    }
    std::vector<std::set<int32_t>> byColumn;
    for (const render::RColor* k = s.colors; k; k = k->next)
        byColumn.insert(byColumn.begin(), xs[k]);
    return byColumn;
}

// Three columns of a 200-twip shape split at the grid lines 60 and 140, each
// its own colour, drawn 100 twips wide: 50-twip outer columns and an empty
// centre; rotated, the shape draws without the grid.
TEST(Scale9Mapping, AShapeWithAGridDrawsItsColumnsStretched)
{
    const int32_t lines[4] = { 0, 60, 140, 200 };
    qvx::StyleArrays styles;
    styles.fills = { qvx::FillStyle::solid({ 255, 0, 0, 255 }), qvx::FillStyle::solid({ 0, 255, 0, 255 }),
        qvx::FillStyle::solid({ 0, 0, 255, 255 }) };
    qvx::ShapeRecords r;
    for (uint32_t i = 0; i < 3; ++i) {
        const int32_t w = lines[i + 1] - lines[i];
        r.change({ std::pair { lines[i], 0 }, i + 1, std::nullopt, std::nullopt, std::nullopt });
        r.lineBy(w, 0).lineBy(0, 200).lineBy(-w, 0).lineBy(0, -200);
    }
    struct Case {
        const char* name;
        qvx::Matrix matrix;
        // Device x (sub-samples, 4 per 20 twips) of each column's vertical edges.
        std::set<int32_t> columns[3];
    } cases[] = {
        { "half width", { 0x8000, 0, 0, 0x10000, 0, 0 }, { { 0, 10 }, { 10 }, { 10, 20 } } },
        { "own width", { 0x10000, 0, 0, 0x10000, 0, 0 }, { { 0, 12 }, { 12, 28 }, { 28, 40 } } },
        // Turned a quarter: no grid; each column's top and bottom become
        // its vertical edges, at 400 - y twips.
        { "rotated", { 0, 0x8000, -0x10000, 0, 400, 0 }, { { 40, 80 }, { 40, 80 }, { 40, 80 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawFixture d;
        qvx::QvxWriter w(10, { 0, 8000, 0, 6000 }, 0x1800);
        defineShapeTag(w, 32, 1, { 0, 200, 0, 200 }, qvx::shapeBody(3, styles, r));
        qvx::Placement p = placed(1, 1);
        p.matrix = c.matrix;
        w.placeObject(p).showFrame().end();
        ASSERT_TRUE(d.show(w));
        const std::vector<std::set<int32_t>> byColumn = gridColumns(d);
        ASSERT_EQ(byColumn.size(), 3u);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(byColumn[size_t(i)], c.columns[i]) << "column " << i;
    }
}

// A 200-twip shape whose left column (0..60, the grid's left margin) has a
// gradient across it, drawn half as wide with the grid: the column is 50
// twips wide (10 sub-samples) where the shape's matrix alone makes it 30
// (6), and the gradient is refitted from the one to the other: it comes
// out as the gradient of the shape drawn 5/6 as wide without a grid.
TEST(Scale9Mapping, AGradientFillIsRefittedToTheStretchedBounds)
{
    qvx::StyleArrays styles;
    const qvx::Matrix across { 60 * 65536 / 32768, 0, 0, 60 * 65536 / 32768, 30, 100 };
    styles.fills = { qvx::FillStyle::gradient(0x10, across, { { 0, { 255, 0, 0, 255 } }, { 255, { 0, 0, 255, 255 } } }),
        qvx::FillStyle::solid({ 0, 0, 0, 255 }) };
    qvx::ShapeRecords r;
    r.change({ std::pair { 0, 0 }, 1u, std::nullopt, std::nullopt, std::nullopt });
    r.lineBy(60, 0).lineBy(0, 200).lineBy(-60, 0).lineBy(0, -200);
    r.change({ std::pair { 60, 0 }, 2u, std::nullopt, std::nullopt, std::nullopt });
    r.lineBy(140, 0).lineBy(0, 200).lineBy(-140, 0).lineBy(0, -200);
    struct Case {
        bool grid;
        int32_t scaleX;   // 16.16
    } cases[] = { { true, 0x8000 }, { false, 0x10000 * 5 / 6 } };
    render::MATRIX inverses[2];
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        DrawFixture d;
        qvx::QvxWriter w(10, { 0, 8000, 0, 6000 }, 0x1800);
        defineShapeTag(w, 32, 1, { 0, 200, 0, 200 }, qvx::shapeBody(3, styles, r));
        qvx::Placement p = placed(1, 1);
        p.matrix = qvx::Matrix { cases[i].scaleX, 0, 0, 0x10000, 0, 0 };
        w.placeObject(p).showFrame().end();
        ASSERT_TRUE(d.show(w));
        SObject* node = d.root()->firstChild()->firstChild();
        if (cases[i].grid)
            node->setScale9Grid({ 60, 140, 60, 140 });
        d.raster.attachTarget(d.context.getScreenSurface(), nullptr, DrawFixture::kAntialias);
        TransformState state = concatenated(concatenated(d.f.tree.list->rootState(), *node->parent()), *node);
        NodeShape s = d.drawer.draw(node, state, d.painter, false);
        ASSERT_TRUE(s.edges);
        const render::RColor* gradient = nullptr;
        for (const render::RColor* c = s.colors; c; c = c->next)
            gradient = c->kind == render::ColorKind::Gradient ? c : gradient;
        ASSERT_TRUE(gradient);
        EXPECT_TRUE(gradient->isBuilt());
        if (cases[i].grid) {
            ASSERT_TRUE(gradient->bounds);
            EXPECT_EQ(gradient->bounds[0], (render::SRECT { 0, 6, 0, 40 })) << "as read";
            EXPECT_EQ(gradient->bounds[1], (render::SRECT { 0, 10, 0, 40 })) << "as mapped";
        }
        inverses[i] = static_cast<const render::GradientData*>(gradient->kindData)->inverse;
    }
    render::MATRIX a = inverses[0], b = inverses[1];
    EXPECT_NEAR(render::MATRIX::getA(a), render::MATRIX::getA(b), std::fabs(render::MATRIX::getA(b)) * 0.01);
    EXPECT_NEAR(render::MATRIX::getD(a), render::MATRIX::getD(b), std::fabs(render::MATRIX::getD(b)) * 0.01);
    EXPECT_NEAR(render::MATRIX::getB(a), 0, 1e-3);
    EXPECT_NEAR(double(a.tx), double(b.tx), std::fabs(double(b.tx)) * 0.01 + 256);
}

// The same three columns as a morph shape whose end equals its start:
// drawn half as wide with the grid, the centre column is empty.
TEST(Scale9Mapping, AMorphShapeWithAGridDrawsItsColumnsStretched)
{
    const int32_t lines[4] = { 0, 60, 140, 200 };
    qvx::MorphBody m;
    for (int i = 0; i < 3; ++i) {
        const qvx::FillStyle f = qvx::FillStyle::solid({ uint8_t(80 * i), 0, 0, 255 });
        m.fills.push_back({ f, f });
    }
    for (uint32_t i = 0; i < 3; ++i) {
        const int32_t w = lines[i + 1] - lines[i];
        m.startEdges.change({ std::pair { lines[i], 0 }, i + 1, std::nullopt, std::nullopt, std::nullopt });
        m.startEdges.lineBy(w, 0).lineBy(0, 200).lineBy(-w, 0).lineBy(0, -200);
        m.endEdges.change({ std::pair { lines[i], 0 }, std::nullopt, std::nullopt, std::nullopt, std::nullopt });
        m.endEdges.lineBy(w, 0).lineBy(0, 200).lineBy(-w, 0).lineBy(0, -200);
    }
    DrawFixture d;
    qvx::QvxWriter w(10, { 0, 8000, 0, 6000 }, 0x1800);
    defineMorphTag(w, 1, { 0, 200, 0, 200 }, { 0, 200, 0, 200 }, qvx::morphBody(m, false));
    qvx::Placement p = placed(1, 1);
    p.matrix = qvx::Matrix { 0x8000, 0, 0, 0x10000, 0, 0 };
    p.ratio = 0x4000;
    w.placeObject(p).showFrame().end();
    ASSERT_TRUE(d.show(w));
    const std::vector<std::set<int32_t>> expected { { 0, 10 }, { 10 }, { 10, 20 } };
    EXPECT_EQ(gridColumns(d), expected);
}

} // namespace
} // namespace coreplayer::test
