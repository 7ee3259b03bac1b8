// Strokes: the hairline choice, caps and joins of the cached mesh and the
// square caps and miters built for each draw.

#include "render/gpu/tess/SideReading.h"
#include "render/gpu/tess/TessPathSink.h"
#include "render/raster/color/RColor.h"
#include "render/raster/context/REdge.h"
#include "render/raster/primitives/RasterPool.h"
#include "render/raster/stroke/PixelGrid.h"
#include "render/raster/stroke/StrokeOffsets.h"
#include "render/raster/stroke/Stroker.h"
#include "render/raster/walk/ActiveEdge.h"
#include "render/raster/walk/EdgeStep.h"
#include "tests/render/gpu/tess/RecordingDrawTarget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <set>
#include <vector>

namespace render {
namespace {

using testing::RecordingDrawTarget;

struct Pt {
    int32_t x, y;
};

std::unique_ptr<GpuStroke> strokeOf(float width, int32_t joints, int32_t caps, int32_t scaleMode = 0,
    float miterLimit = 4)
{
    auto s = std::make_unique<GpuStroke>();
    s->width = width;
    s->joints = joints;
    s->startCaps = s->endCaps = caps;
    s->scaleMode = scaleMode;
    s->miterLimit = miterLimit;
    return s;
}

// One curve stroked 'width' twips wide with round joints and caps.
std::unique_ptr<TessellatedShape> strokedCurve(Pt from, Pt control, Pt to, float width)
{
    TessPathSink sink;
    sink.begin(0, 1);
    sink.setLine(1);
    sink.moveTo(from.x, from.y);
    sink.curveTo(control.x, control.y, to.x, to.y);
    std::unique_ptr<TessellatedShape> shape = sink.endShape();
    shape->setStroke(1, strokeOf(width, 0, 0));
    return shape;
}

// One stroked polyline (closed when its last point is its first).
std::unique_ptr<TessellatedShape> polyline(std::initializer_list<Pt> points, std::unique_ptr<GpuStroke> stroke)
{
    TessPathSink sink;
    sink.begin(0, 1);
    sink.setLine(1);
    bool first = true;
    for (const Pt& p : points) {
        if (first)
            sink.moveTo(p.x, p.y);
        else
            sink.lineTo(p.x, p.y);
        first = false;
    }
    std::unique_ptr<TessellatedShape> shape = sink.endShape();
    shape->setStroke(1, std::move(stroke));
    return shape;
}

// A path 'draw' gives the sink, stroked a pixel wide (20 twips) and
// flattened at the tests' tolerance; null when flattening fails.
template<typename Draw>
std::unique_ptr<TessellatedShape> flattenedStroke(Draw draw)
{
    TessPathSink sink;
    sink.begin(0, 1);
    sink.setLine(1);
    draw(sink);
    std::unique_ptr<TessellatedShape> shape = sink.endShape();
    shape->setStroke(1, strokeOf(20, 0, 0));
    bool flattened = false;
    if (!shape->ensureFlattened(4, flattened))
        return nullptr;
    return shape;
}

int32_t capFlags(const TessellatedShape& shape, uint16_t flag)
{
    return int32_t(std::count_if(shape.edges().begin(), shape.edges().end(),
        [&](const TessEdge& e) { return (e.flags & flag) != 0; }));
}

TEST(StrokeGeometry, TwoDevicePixelsAreHairlinesAndWiderIsAMesh)
{
    // Four sub-samples a pixel; scale mode 2 takes a + c as the stroke
    // scale: 0.25 x 32 = 8 sub-samples = 2 pixels.
    struct Case {
        float width;
        int32_t scaleMode;
        const char* drawn;
    } cases[] = {
        {32, 2, "lines"},
        {32.5f, 2, "mesh"},
        {8, 0, "lines"},
        {200, 0, "mesh"},
        // Mode 6 keeps the stroke at 0.05 x samples whatever the matrix.
        {40, 6, "lines"},
        {41, 6, "mesh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " mode " << c.scaleMode);
        auto shape = polyline({{0, 0}, {4000, 0}}, strokeOf(c.width, 0, 1, c.scaleMode));
        RecordingDrawTarget target;
        target.m = {0.25f, 0, 0, 0.25f, 0, 0};
        ASSERT_TRUE(shape->draw(target));
        EXPECT_NE(std::find(target.calls.begin(), target.calls.end(), c.drawn), target.calls.end());
    }
    EXPECT_FLOAT_EQ(TessellatedShape::strokeScale(0, {3, 0, 0, 3, 0, 0}, 4), 3 * std::sqrt(2.0f) * 0.7071067f);
    EXPECT_EQ(TessellatedShape::strokeScale(4, {3, 1, 0, 2, 0, 0}, 4), 3);
}

TEST(StrokeGeometry, ClosedOutlinesJoinAtEveryCornerAndOpenOnesHaveCaps)
{
    auto closed = polyline({{0, 0}, {1000, 0}, {1000, 600}, {0, 600}, {0, 0}}, strokeOf(100, 0, 0));
    const LineGroup& rectangle = *closed->lineGroups()[1];
    EXPECT_EQ(rectangle.joinCount(), 4u);
    EXPECT_EQ(capFlags(*closed, TessEdge::kStartCap), 0);
    EXPECT_EQ(capFlags(*closed, TessEdge::kEndCap), 0);
    // The closing join runs from the last side into the first (incoming
    // point, corner, outgoing point, then the sides' far ends).
    const std::vector<int32_t>& j = rectangle.joins();
    ASSERT_EQ(LineGroup::kJoinValues, 10u);
    EXPECT_EQ(std::vector<int32_t>(j.end() - 10, j.end()), (std::vector<int32_t> {0, 600, 0, 0, 1000, 0, 0, 600, 1000, 0}));

    auto open = polyline({{0, 0}, {1000, 0}, {1000, 600}, {0, 600}}, strokeOf(100, 0, 0));
    EXPECT_EQ(open->lineGroups()[1]->joinCount(), 2u);
    ASSERT_EQ(open->edges().size(), 3u);
    EXPECT_EQ(capFlags(*open, TessEdge::kStartCap), 1);
    EXPECT_EQ(capFlags(*open, TessEdge::kEndCap), 1);
    // The start cap is on the first edge of the path, the end cap on the last.
    EXPECT_TRUE(open->edges()[0].flags & TessEdge::kStartCap);
    EXPECT_TRUE(open->edges()[2].flags & TessEdge::kEndCap);
}

// The vertices the cached mesh added to the shape's points for its caps
// and joins.
size_t meshVertices(TessellatedShape& shape, const GpuStroke& style, float tolerance)
{
    EXPECT_TRUE(shape.flatten(tolerance));
    const size_t flattened = shape.pointCount();
    shape.lineGroups()[1]->buildMesh(style, tolerance, true, false);
    return shape.pointCount() - flattened;
}

TEST(StrokeGeometry, AReversalGetsARoundCapUnderRoundJointsOnly)
{
    for (int32_t joint : {0, 1, 2}) {
        SCOPED_TRACE(joint);
        // Caps "none": only the turn can add vertices.
        auto shape = polyline({{0, 0}, {1000, 0}, {500, 0}}, strokeOf(100, joint, 1));
        const GpuStroke& style = *shape->lineStyle(1);
        // A coarse tolerance: the cap is its bare triangle.
        EXPECT_EQ(meshVertices(*shape, style, 1e6f), joint == 0 ? 3u : 0u);
        // A fine one refines its two quarter arcs.
        const size_t refined = meshVertices(*shape, style, 1);
        if (joint == 0)
            EXPECT_GT(refined, 3u);
        else
            EXPECT_EQ(refined, 0u);
        StrokeAdditions additions;
        shape->lineGroups()[1]->addDeviceJoinsAndCaps(style, 10, {}, {}, additions);
        EXPECT_TRUE(additions.triangles.empty());
    }
    // A right angle under round joints: the bevel and its arc.
    auto corner = polyline({{0, 0}, {1000, 0}, {1000, 1000}}, strokeOf(100, 0, 1));
    EXPECT_GT(meshVertices(*corner, *corner->lineStyle(1), 1), 3u);
    auto bevel = polyline({{0, 0}, {1000, 0}, {1000, 1000}}, strokeOf(100, 1, 1));
    EXPECT_EQ(meshVertices(*bevel, *bevel->lineStyle(1), 1), 3u);
}

// The distance along the miter's bisector and the distance from the
// corner of the per-draw vertices that stay in place.
struct Placed {
    std::vector<float> along, distance;
};

Placed miterTips(std::initializer_list<Pt> path, float limit, float halfWidth)
{
    auto shape = polyline(path, strokeOf(2 * halfWidth, 2, 1, 0, limit));
    StrokeAdditions out;
    shape->lineGroups()[1]->addDeviceJoinsAndCaps(*shape->lineStyle(1), halfWidth, {}, {}, out);
    const Pt corner = *(path.begin() + 1);
    Placed placed;
    // The bisector on the outer side: the sum of the two vertices' unit
    // vectors (the matrix is the identity).
    const float ls = std::hypot(out.vectors[0], out.vectors[1]), lt = std::hypot(out.vectors[2], out.vectors[3]);
    const float ux = out.vectors[0] / ls + out.vectors[2] / lt, uy = out.vectors[1] / ls + out.vectors[3] / lt;
    const float lu = std::sqrt(ux * ux + uy * uy);
    for (size_t i = 0; i < out.points.size() / 2; ++i) {
        if (out.vectors[2 * i] != 0 || out.vectors[2 * i + 1] != 0)
            continue;
        const float dx = out.points[2 * i] - float(corner.x), dy = out.points[2 * i + 1] - float(corner.y);
        placed.along.push_back((dx * ux + dy * uy) / lu);
        placed.distance.push_back(std::sqrt(dx * dx + dy * dy));
    }
    return placed;
}

TEST(StrokeGeometry, AMiterBeyondItsLimitIsCutFlatAtLimitTimesHalfWidth)
{
    // A right angle: ratio sqrt(2), under the limit: one tip.
    const Placed right = miterTips({{0, 0}, {1000, 0}, {1000, 1000}}, 4, 10);
    ASSERT_EQ(right.distance.size(), 1u);
    EXPECT_NEAR(right.distance[0], 10 * std::sqrt(2.0f), 1e-3);
    // A sharp turn (ratio about 20): two vertices on the cut, both at
    // limit x half width along the bisector and either side of it.
    const Placed sharp = miterTips({{0, 0}, {1000, 0}, {0, 100}}, 3, 10);
    ASSERT_EQ(sharp.along.size(), 2u);
    EXPECT_NEAR(sharp.along[0], 30, 1e-2);
    EXPECT_NEAR(sharp.along[1], 30, 1e-2);
    EXPECT_NEAR(sharp.distance[0], sharp.distance[1], 1e-2);
    EXPECT_GT(sharp.distance[0], 30.0f);
}

TEST(StrokeGeometry, SquareCapsReachHalfTheDeviceWidthPastTheEnds)
{
    auto shape = polyline({{100, 0}, {1100, 0}}, strokeOf(100, 0, 2));
    StrokeAdditions out;
    // Device space is twice path space: a device half width of 20 is 10
    // path units.
    const FloatMatrix m {2, 0, 0, 2, 0, 0};
    shape->lineGroups()[1]->addDeviceJoinsAndCaps(*shape->lineStyle(1), 20, m, FloatMatrix::inverseOrIdentity(m), out);
    ASSERT_EQ(out.points.size(), 16u);
    EXPECT_EQ(out.triangles.size(), 12u);
    std::vector<float> xs;
    for (size_t i = 0; i < out.points.size(); i += 2)
        xs.push_back(out.points[i]);
    EXPECT_EQ(xs, (std::vector<float> {100, 100, 90, 90, 1100, 1100, 1110, 1110}));
}

// What GL lines leave out at a hairline's open ends: half a circle for
// round caps (the rasteriser's round caps are arcs), a half-width square
// for square caps. Every vertex lies within the cap's reach of its end,
// half a width past it along the line.
TEST(StrokeGeometry, HairlineEndsAreHalfCirclesForRoundCapsAndSquaresForSquareCaps)
{
    struct Case {
        const char* what;
        int32_t caps;
        float reach;   // path units from the end point, at most
    } cases[] = {
        {"round", 0, 10},
        {"square", 2, 10 * std::sqrt(2.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto shape = polyline({{100, 0}, {1100, 0}}, strokeOf(20, 0, c.caps));
        StrokeAdditions out;
        // Device space is twice path space: a device half width of 20 is 10
        // path units.
        const FloatMatrix m {2, 0, 0, 2, 0, 0};
        shape->lineGroups()[1]->addHairlineEnds(*shape->lineStyle(1), 20, m, FloatMatrix::inverseOrIdentity(m), out);
        ASSERT_FALSE(out.triangles.empty());
        float farthest = 0, left = INFINITY, right = -INFINITY;
        for (size_t i = 0; i < out.points.size(); i += 2) {
            const float x = out.points[i], y = out.points[i + 1];
            farthest = std::max(farthest, std::min(std::hypot(x - 100, y), std::hypot(x - 1100, y)));
            left = std::min(left, x);
            right = std::max(right, x);
        }
        EXPECT_NEAR(farthest, c.reach, 1e-3f);
        EXPECT_NEAR(left, 90, 1e-3f);
        EXPECT_NEAR(right, 1110, 1e-3f);
    }
}

// Long horizontal and vertical sides of whole 1-3 pixel strokes move onto
// pixel centres (2 pixels: boundaries), as the rasteriser moves them. Paths
// in twips under 0.05 a sample: at four sub-samples a pixel, a sub-sample is
// 5 twips.
TEST(StrokeGeometry, ThinAxisSidesSnapToTheRasterisersPixels)
{
    struct Case {
        const char* what;
        Pt from, to;
        int32_t width, samples;
        bool moves;
        Pt movedFrom;
    } cases[] = {
        // 206 twips is 41.2 sub-samples, rounded 41: pixel 10's centre is 42.
        {"1 px vertical", {206, 0}, {206, 400}, 4, 4, true, {210, 0}},
        {"3 px vertical", {206, 0}, {206, 400}, 12, 4, true, {210, 0}},
        {"2 px to the nearest boundary", {206, 0}, {206, 400}, 8, 4, true, {200, 0}},
        {"1 px horizontal", {0, 223}, {400, 223}, 4, 4, true, {0, 230}},
        {"4 px stays", {206, 0}, {206, 400}, 16, 4, false, {}},
        {"1.5 px stays", {206, 0}, {206, 400}, 6, 4, false, {}},
        {"3.25 px long moves", {206, 0}, {206, 65}, 4, 4, true, {210, 0}},
        {"3 px long stays", {206, 0}, {206, 60}, 4, 4, false, {}},
        {"ends on other sub-samples stay", {206, 0}, {226, 400}, 4, 4, false, {}},
        // 20.6 sub-samples of half a pixel, rounded 21: the boundary is 22.
        {"two samples: 2 px", {206, 0}, {206, 400}, 4, 2, true, {220, 0}},
        {"eight samples stay", {206, 0}, {206, 400}, 8, 8, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto shape = polyline({c.from, c.to}, strokeOf(20, 0, 0));
        const float k = 0.05f * float(c.samples);
        AxisSnaps snaps;
        const bool found = shape->lineGroups()[1]->findAxisSnaps(c.width, c.samples, {k, 0, 0, k, 0, 0},
            FloatMatrix::inverseOrIdentity({k, 0, 0, k, 0, 0}), snaps);
        ASSERT_EQ(found, c.moves);
        float x = float(c.from.x), y = float(c.from.y);
        snaps.moved(x, y);
        if (c.moves) {
            EXPECT_NEAR(x, float(c.movedFrom.x), 1e-3f);
            EXPECT_NEAR(y, float(c.movedFrom.y), 1e-3f);
        }
    }
    // A rectangle's corner moves along both axes; its slanted neighbour's
    // far end stays.
    auto outline = polyline({{206, 206}, {606, 206}, {606, 606}, {206, 606}, {206, 206}}, strokeOf(20, 0, 0));
    AxisSnaps snaps;
    ASSERT_TRUE(outline->lineGroups()[1]->findAxisSnaps(4, 4, {0.2f, 0, 0, 0.2f, 0, 0},
        FloatMatrix::inverseOrIdentity({0.2f, 0, 0, 0.2f, 0, 0}), snaps));
    float x = 606, y = 606;
    snaps.moved(x, y);
    EXPECT_NEAR(x, 610, 1e-3f);
    EXPECT_NEAR(y, 610, 1e-3f);
    x = 1000;
    y = 1000;
    snaps.moved(x, y);
    EXPECT_EQ(x, 1000);
    EXPECT_EQ(y, 1000);
}

// The rasteriser moves a snapped side, not the curve that goes on from its
// end: the curve keeps its own end and a join covers the step. So the
// moved copy moves the side's points and leaves every point of the curve,
// the end it shares with the side included (a rounded rectangle's corners
// were drawn moved half a pixel, up to 91 levels off the rasteriser).
TEST(StrokeGeometry, ASnappedSideMovesWithoutTheCurveBesideIt)
{
    std::unique_ptr<TessellatedShape> shape = flattenedStroke([](TessPathSink& sink) {
        sink.moveTo(206, 0);
        sink.lineTo(206, 400);
        sink.curveTo(206, 600, 406, 600);
    });
    ASSERT_NE(shape, nullptr);
    const std::array<float, 6> m {0.2f, 0, 0, 0.2f, 0, 0};
    AxisSnaps snaps;
    ASSERT_TRUE(shape->lineGroups()[1]->findAxisSnaps(4, 4, m, FloatMatrix::inverseOrIdentity({0.2f, 0, 0, 0.2f, 0, 0}), snaps));
    std::vector<float> moved;
    snaps.movedCopy(shape->points().data(), shape->pointCount(), moved);
    const std::vector<float>& before = shape->points();
    int sides = 0, curves = 0;
    for (const TessEdge& edge : shape->edges()) {
        // The polyline and its negated copy.
        for (size_t i = edge.firstPoint; i < edge.firstPoint + 2u * edge.pointCount; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(moved[2 * i + 1], before[2 * i + 1]);
            // 206 twips is 41.2 sub-samples: the side goes to 42, 210 twips.
            EXPECT_NEAR(moved[2 * i], edge.straight() ? 210 : before[2 * i], 1e-3f);
        }
        ++(edge.straight() ? sides : curves);
    }
    EXPECT_EQ(sides, 1);
    EXPECT_GE(curves, 1);
}

// Pixel hinting moves every end onto the pixel centre (odd whole-pixel
// widths) or boundary (even) of its rounded sub-sample, at every grid size;
// without a grid nothing moves. 'k' twips to sub-samples at 20 twips a pixel.
TEST(StrokeGeometry, HintedStrokeEndsSnapToTheRasterisersGrid)
{
    struct Case {
        const char* what;
        int32_t width, samples;
        bool moves;
        Pt moved;   // where (206, 223) goes
    } cases[] = {
        // (41.2, 44.6) sub-samples, rounded (41, 45): pixel centres (42, 46).
        {"1 px at 4", 4, 4, true, {210, 230}},
        {"3 px at 4", 12, 4, true, {210, 230}},
        // Boundaries (40, 44).
        {"2 px at 4", 8, 4, true, {200, 220}},
        {"4 px at 4", 16, 4, true, {200, 220}},
        // (20.6, 22.3), rounded (21, 22): centres (21, 23).
        {"1 px at 2", 2, 2, true, {210, 230}},
        // (82.4, 89.2), rounded (82, 89): centres (84, 92).
        {"1 px at 8", 8, 8, true, {210, 230}},
        {"no grid at 1", 1, 1, false, {}},
        {"no grid at 3", 3, 3, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto shape = polyline({{206, 223}, {1006, 623}}, strokeOf(20, 0, 0));
        const float k = 0.05f * float(c.samples);
        AxisSnaps snaps;
        ASSERT_EQ(shape->lineGroups()[1]->findHintedSnaps(c.width, c.samples, {k, 0, 0, k, 0, 0},
                      FloatMatrix::inverseOrIdentity({k, 0, 0, k, 0, 0}), snaps),
            c.moves);
        if (!c.moves)
            continue;
        float x = 206, y = 223;
        snaps.moved(x, y);
        EXPECT_NEAR(x, float(c.moved.x), 1e-3f);
        EXPECT_NEAR(y, float(c.moved.y), 1e-3f);
    }
}

// A hinted curve's inner points move as the curve of its moved ends and
// control: from (0, 0) through control (400, 206) to (800, 800) at 1 px and
// four samples, the ends move (10, 10) twips and the control (10, 4), so the
// point half-way along moves (10, 7).
TEST(StrokeGeometry, HintedCurvesMoveTheirInnerPointsWithTheirControl)
{
    std::unique_ptr<TessellatedShape> shape = flattenedStroke([](TessPathSink& sink) {
        sink.moveTo(0, 0);
        sink.curveTo(400, 206, 800, 800);
    });
    ASSERT_NE(shape, nullptr);
    ASSERT_EQ(shape->edges().size(), 1u);
    const TessEdge& edge = shape->edges()[0];
    ASSERT_GE(edge.pointCount, 5);
    const std::array<float, 6> m {0.2f, 0, 0, 0.2f, 0, 0};
    const FloatMatrix inverse = FloatMatrix::inverseOrIdentity({0.2f, 0, 0, 0.2f, 0, 0});
    const LineGroup& group = *shape->lineGroups()[1];
    AxisSnaps snaps;
    ASSERT_TRUE(group.findHintedSnaps(4, 4, m, inverse, snaps));
    std::vector<float> moved;
    snaps.movedCopy(shape->points().data(), shape->pointCount(), moved);
    group.moveHintedCurves(4, 4, m, inverse, moved);
    const std::vector<float>& before = shape->points();
    size_t middle = edge.firstPoint;
    float nearest = INFINITY;
    for (size_t i = edge.firstPoint; i < edge.firstPoint + edge.pointCount; ++i) {
        SCOPED_TRACE(i);
        const float dx = moved[2 * i] - before[2 * i], dy = moved[2 * i + 1] - before[2 * i + 1];
        EXPECT_NEAR(dx, 10, 1e-3f);
        const bool end = i == edge.firstPoint || i + 1 == edge.firstPoint + edge.pointCount;
        if (end)
            EXPECT_NEAR(dy, 10, 1e-3f);
        else
            EXPECT_TRUE(dy > 6.9f && dy < 10) << dy;
        const float d = std::hypot(before[2 * i] - 400, before[2 * i + 1] - 303);
        if (d < nearest) {
            nearest = d;
            middle = i;
        }
    }
    ASSERT_LT(nearest, 1.0f);
    EXPECT_NEAR(moved[2 * middle + 1] - before[2 * middle + 1], 7, 0.2f);
}

// Every inner point of a hinted curve, on both sides of a mesh stroke,
// lies on the curve the rasteriser strokes: the one through its ends and
// control each put on the grid. A curve whose control sits near one end
// has its points far from an even share of its length, so a move by
// length share misses that curve.
TEST(StrokeGeometry, HintedCurvePointsLieOnTheCurveThroughTheSnappedControl)
{
    struct Case {
        const char* what;
        Pt from, control, to;
        int32_t width;   // sub-samples at four a pixel
    } cases[] = {
        {"even, 1 px", {3, 7}, {403, 213}, {797, 809}, 4},
        {"control near the end, 1 px", {3, 7}, {779, 31}, {797, 809}, 4},
        {"control near the start, 2 px", {11, 3}, {29, 711}, {806, 797}, 8},
        {"control near the end, 3 px", {-13, 2}, {1590, 70}, {1601, 1603}, 12},
    };
    const std::array<float, 6> m {0.2f, 0, 0, 0.2f, 0, 0};
    const FloatMatrix inverse = FloatMatrix::inverseOrIdentity({0.2f, 0, 0, 0.2f, 0, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TessellatedShape> shape = strokedCurve(c.from, c.control, c.to, float(c.width) * 5);
        bool flattened = false;
        ASSERT_TRUE(shape->ensureFlattened(1, flattened));
        ASSERT_EQ(shape->edges().size(), 1u);
        const TessEdge& edge = shape->edges()[0];
        ASSERT_GE(edge.pointCount, 9);
        const LineGroup& group = *shape->lineGroups()[1];
        AxisSnaps snaps;
        ASSERT_TRUE(group.findHintedSnaps(c.width, 4, m, inverse, snaps));
        std::vector<float> moved;
        snaps.movedCopy(shape->points().data(), shape->pointCount(), moved);
        group.moveHintedCurves(c.width, 4, m, inverse, moved);
        // The rasteriser's curve in device sub-samples, densely sampled.
        auto grid = [&](int32_t v) { return float(pixelgrid::hintedCoordinate(int32_t(std::lround(double(0.2f) * v)), c.width, 4)); };
        const float p0x = grid(edge.x0), p0y = grid(edge.y0), cx = grid(edge.cx), cy = grid(edge.cy);
        const float p1x = grid(edge.x1), p1y = grid(edge.y1);
        std::vector<float> curve;
        for (int32_t i = 0; i <= 20000; ++i) {
            const float t = float(i) / 20000, s = 1 - t;
            curve.push_back(s * s * p0x + 2 * s * t * cx + t * t * p1x);
            curve.push_back(s * s * p0y + 2 * s * t * cy + t * t * p1y);
        }
        float worst = 0;
        for (size_t side = 0; side < 2; ++side)
            for (size_t k = 0; k < edge.pointCount; ++k) {
                const size_t i = 2 * (edge.firstPoint + side * edge.pointCount + k);
                const float x = 0.2f * moved[i], y = 0.2f * moved[i + 1];
                float nearest = INFINITY;
                for (size_t j = 0; j < curve.size(); j += 2)
                    nearest = std::min(nearest, std::hypot(curve[j] - x, curve[j + 1] - y));
                worst = std::max(worst, nearest);
            }
        EXPECT_LT(worst, 0.02f) << "sub-samples off the snapped curve";
    }
}

// A curve (path units) as the rasteriser's stroker strokes it 'width'
// sub-samples wide under 0.2, 0, 0, 0.2, 3, -2 (round caps and joints).
struct RasterStroke {
    static SPOINT device(Pt p) { return {int32_t(std::lround(0.2 * p.x + 3)), int32_t(std::lround(0.2 * p.y - 2))}; }
    RasterStroke(Pt from, Pt control, Pt to, int32_t width)
    {
        stroker.beginStroke(width, &colour);
        QuadCurve segment;
        QuadCurve::setCurve(segment, device(from), device(control), device(to));
        stroker.addSegment(segment);
        stroker.endStroke();
    }
    RasterPool pool;
    RColor colour;
    Stroker stroker {pool, nullptr, nullptr, 0, LineStyle::kDefaultMiterLimit};
};

// A curve stroked 'width' twips wide and flattened for a draw under the
// matrix RasterStroke maps by at four samples: the whole width in
// sub-samples and the extrusion the draw gives its vectors.
struct DrawnCurve {
    static constexpr std::array<float, 6> kMatrix {0.2f, 0, 0, 0.2f, 3, -2};
    DrawnCurve(Pt from, Pt control, Pt to, float twips)
        : shape(strokedCurve(from, control, to, twips))
        , width(int32_t(std::lround(twips * 0.2f)))
        , halfWidth(std::max(twips * 0.2f, 4.0f) * 0.5f)
    {
        bool flattened = false;
        ready = shape->ensureFlattened(TessellatedShape::toleranceFor(kMatrix, 4, 1), flattened);
    }
    const LineGroup& group() const { return *shape->lineGroups()[1]; }
    std::unique_ptr<TessellatedShape> shape;
    int32_t width;
    float halfWidth;
    bool ready = false;
};

// A curved mesh stroke's sides lie on the outline the rasteriser's stroker
// makes of the same curve (its offset sides shaped like the curve, a sharp
// curve stroked in halves), not on the exact offset: each side vertex, with
// the extrusion the vertex stage gives it, against the stroker's edges
// sampled densely. The petal is a sharp curve the shape splits where it
// turns in x and in y, so its edges are pieces of the one segment the
// stroker offsets; the arch (the shapes movie's curve) is split at its top.
// The ends of those pieces are sides' points too. Measured 0.36, 0.0003,
// 0.85 and 0.53 sub-samples off (the sides themselves within 0.13: the rest
// is the rasteriser's integer splits of its edges); with the exact offset
// 0.81, 0.061 and 2.27; with the pieces' ends left at the exact offset, the
// petal 0.80 and the arch 1.0 (its top a sub-sample above the stroker's).
TEST(StrokeGeometry, CurvedMeshSidesLieOnTheRasterisersStrokeOutline)
{
    struct Case {
        const char* what;
        Pt from, control, to;
        float width;   // twips
        float within;  // sub-samples: the stroker's edges are its sides split with integer control points
        bool split;    // the shape splits it where it turns in x or y
    } cases[] = {
        {"a petal, 3.3 px", {10991, 5408}, {12570, 5098}, {11390, 6192}, 66, 0.45f, true},
        {"an eighth of a circle, 6 px", {15400, 2800}, {15400, 3380}, {14990, 3790}, 120, 0.02f, false},
        {"a tight turn, 4 px", {0, 0}, {3000, 200}, {100, 600}, 80, 1.0f, true},
        {"a long flat arch, 6 px", {400, 6000}, {3400, 5200}, {6400, 6000}, 120, 0.6f, true},
    };
    const std::array<float, 6>& m = DrawnCurve::kMatrix;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DrawnCurve drawn(c.from, c.control, c.to, c.width);
        ASSERT_TRUE(drawn.ready);
        const TessellatedShape* shape = drawn.shape.get();
        const LineGroup& group = drawn.group();
        ASSERT_TRUE(group.hasCurvedMesh());
        const int32_t width = drawn.width;
        const float halfWidth = drawn.halfWidth;
        std::vector<float> moved = shape->points();
        group.moveCurveSides(width, halfWidth, m, moved, false);
        // The stroker's outline of the segment in device sub-samples.
        const RasterStroke stroked(c.from, c.control, c.to, width);
        std::vector<float> outline;
        for (const REdge* e = stroked.stroker.edges(); e; e = e->next)
            for (int32_t i = 0; i <= 20000; ++i) {
                const double t = i / 20000.0, s = 1 - t;
                outline.push_back(float(s * s * e->anchor1.x + 2 * s * t * e->control.x + t * t * e->anchor2.x));
                outline.push_back(float(s * s * e->anchor1.y + 2 * s * t * e->control.y + t * t * e->anchor2.y));
            }
        ASSERT_FALSE(outline.empty());
        // Every side point but those at the segment's own ends (where the
        // caps meet the sides): the ends of the edges where the shape split
        // the segment too.
        auto onSide = [&](const TessEdge& edge, size_t k) {
            const size_t i = 2 * (edge.firstPoint + k);
            const float x = shape->points()[i], y = shape->points()[i + 1];
            return (k > 0 && k + 1 < edge.pointCount) ||
                   !((x == float(c.from.x) && y == float(c.from.y)) || (x == float(c.to.x) && y == float(c.to.y)));
        };
        float worst = 0;
        size_t sides = 0, splitEnds = 0;
        for (const TessEdge& edge : shape->edges()) {
            if (edge.straight())
                continue;
            for (size_t side = 0; side < 2; ++side)
                for (size_t k = 0; k < edge.pointCount; ++k) {
                    if (!onSide(edge, k))
                        continue;
                    splitEnds += k == 0 || k + 1 == edge.pointCount;
                    const size_t i = 2 * (edge.firstPoint + side * edge.pointCount + k);
                    const float nx = shape->vectors()[i], ny = shape->vectors()[i + 1];
                    const float len = halfWidth / std::sqrt(nx * nx + ny * ny);
                    const float x = 0.2f * moved[i] + 3 + nx * len, y = 0.2f * moved[i + 1] - 2 + ny * len;
                    float nearest = INFINITY;
                    for (size_t j = 0; j < outline.size(); j += 2)
                        nearest = std::min(nearest, std::hypot(outline[j] - x, outline[j + 1] - y));
                    worst = std::max(worst, nearest);
                    ++sides;
                }
        }
        EXPECT_GT(sides, 8u);
        EXPECT_EQ(splitEnds > 0, c.split);
        EXPECT_LT(worst, c.within) << "sub-samples off the stroker's outline";
    }
}

// A curved mesh stroke's sides cross each sub-row where the rasteriser's
// walk fills it from: against the real stroker's edges of the same segment,
// each stepped by the walk itself, the drawn side's crossing of each
// sub-row's middle (the GPU's samples lie a quarter above and below it)
// against the walk's x there, the nearest within three sub-samples. The
// walk's steps leave out the second-difference term of their first step
// and so drift off the curve, most at a tight piece's end, along the edge
// from its top: a side that rises (the thin strokes' 3 px curve) drifts
// the other way along its own order. Where the side is
// steep (the walk's x moves at most two sub-samples over the rows beside
// it) the crossings must be unbiased and within the walk's whole
// sub-samples; where it runs level, near the staircase's risers. Measured
// (steep mean and root mean square, level root mean square): the petal
// -0.08, 0.33, 0.84; the tight turn -0.19, 0.40, 0.44; the arch (level
// only) 1.16; the rising curve -0.04, 0.32, 0.55. With the sides moved by
// half a step and half a sub-row along the unbiased curve: -0.26, 0.51,
// 1.58; -0.57, 0.83, 1.54; 1.55; +0.57, 0.72, 1.03.
TEST(StrokeGeometry, CurvedMeshSidesCrossEachSubRowWhereTheWalkFillsIt)
{
    struct Case {
        const char* what;
        Pt from, control, to;
        float width;        // twips
        int32_t steepRows;  // at least
    } cases[] = {
        {"a petal, 3.3 px", {10991, 5408}, {12570, 5098}, {11390, 6192}, 66, 200},
        {"a tight turn, 4 px", {0, 0}, {3000, 200}, {100, 600}, 80, 20},
        {"a long flat arch, 6 px", {400, 6000}, {3400, 5200}, {6400, 6000}, 120, 0},
        {"rising, its control near its end, 3 px", {4305, 9305}, {5510, 9205}, {5710, 8195}, 60, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DrawnCurve drawn(c.from, c.control, c.to, c.width);
        ASSERT_TRUE(drawn.ready);
        const TessellatedShape* shape = drawn.shape.get();
        const int32_t width = drawn.width;
        const float halfWidth = drawn.halfWidth;
        std::vector<float> walked = shape->points();
        drawn.group().moveCurveSides(width, halfWidth, DrawnCurve::kMatrix, walked, true);
        // The drawn sides, device sub-samples, a NaN pair between polylines.
        std::vector<std::pair<double, double>> sides;
        for (const TessEdge& edge : shape->edges()) {
            for (size_t side = 0; !edge.straight() && side < 2; ++side) {
                for (size_t k = 0; k < edge.pointCount; ++k) {
                    const size_t i = 2 * (edge.firstPoint + side * edge.pointCount + k);
                    const float nx = shape->vectors()[i], ny = shape->vectors()[i + 1];
                    const float len = halfWidth / std::sqrt(nx * nx + ny * ny);
                    sides.emplace_back(0.2 * walked[i] + 3 + nx * len, 0.2 * walked[i + 1] - 2 + ny * len);
                }
                sides.emplace_back(NAN, NAN);
            }
        }
        const RasterStroke stroked(c.from, c.control, c.to, width);
        const SPOINT ends[2] = {RasterStroke::device(c.from), RasterStroke::device(c.to)};
        // Sum, sum of squares and count of the differences.
        double steep[3] = {}, level[3] = {};
        for (const REdge* e = stroked.stroker.edges(); e; e = e->next) {
            std::vector<int32_t> xs;
            ActiveEdge a;
            startActiveEdge(*e, e->anchor1.y, true, true, a);
            for (int32_t y = e->anchor1.y; y < e->anchor2.y; ++y) {
                xs.push_back(a.x);
                advanceActiveEdge(a, y);
            }
            for (size_t r = 1; r + 1 < xs.size(); ++r) {
                const double y = e->anchor1.y + double(r) + 0.5;
                // Rows near the segment's ends belong to the caps.
                if (std::min(std::hypot(xs[r] - ends[0].x, y - ends[0].y), std::hypot(xs[r] - ends[1].x, y - ends[1].y)) < 3 * width)
                    continue;
                double nearest = INFINITY;
                for (size_t i = 0; i + 1 < sides.size(); ++i) {
                    const auto [x0, y0] = sides[i];
                    const auto [x1, y1] = sides[i + 1];
                    if (std::isnan(x0) || std::isnan(x1) || (y0 > y) == (y1 > y))
                        continue;
                    const double x = x0 + (y - y0) / (y1 - y0) * (x1 - x0);
                    if (std::fabs(x - xs[r]) < std::fabs(nearest))
                        nearest = x - xs[r];
                }
                if (!(std::fabs(nearest) < 3))
                    continue;
                double* sums = std::abs(xs[r + 1] - xs[r - 1]) <= 2 ? steep : level;
                sums[0] += nearest;
                sums[1] += nearest * nearest;
                sums[2] += 1;
            }
        }
        EXPECT_GE(steep[2], c.steepRows);
        EXPECT_GT(level[2], 20);
        if (steep[2] > 0) {
            EXPECT_LT(std::fabs(steep[0] / steep[2]), 0.2) << "steep rows: mean sub-samples off";
            EXPECT_LT(std::sqrt(steep[1] / steep[2]), 0.42) << "steep rows: root mean square";
        }
        EXPECT_LT(std::sqrt(level[1] / std::max(level[2], 1.0)), 1.25) << "level rows: root mean square";
    }
}

// A draw reads its curved sides under the content version its target
// gives. This curve is wider than an edge's row bound: from version 8 the
// edge builder halves it by its width too, so at version 7 moveCurveSides
// places its side points elsewhere. The version-7 draw shows 29 of the 30
// points placed under version 7's rules and 1 of the newest's (the newest
// draw 26 and 1: the draw's joins and caps move a few more); a version-13
// draw is the newest's.
TEST(StrokeGeometry, ADrawReadsCurveSidesUnderItsTargetsContentVersion)
{
    const DrawnCurve drawn({185, 160}, {3785, 460}, {7135, 1660}, 120);
    ASSERT_TRUE(drawn.ready);
    using Points = std::set<std::pair<float, float>>;
    // The side points moveCurveSides moves under a version's rules.
    auto placed = [&](int32_t version) {
        Points out;
        std::vector<float> moved = drawn.shape->points();
        drawn.group().moveCurveSides(drawn.width, drawn.halfWidth, DrawnCurve::kMatrix, moved, true, version);
        for (size_t i = 0; i + 1 < moved.size(); i += 2)
            if (moved[i] != drawn.shape->points()[i] || moved[i + 1] != drawn.shape->points()[i + 1])
                out.insert({moved[i], moved[i + 1]});
        return out;
    };
    auto drawnAt = [&](int32_t version) {
        RecordingDrawTarget target;
        target.m = DrawnCurve::kMatrix;
        target.version = version;
        EXPECT_TRUE(drawn.shape->draw(target));
        Points out;
        for (size_t i = 0; i + 1 < target.drawnPoints.size(); i += 2)
            out.insert({target.drawnPoints[i], target.drawnPoints[i + 1]});
        return out;
    };
    auto shown = [](const Points& points, const Points& seen) {
        size_t n = 0;
        for (const auto& p : points)
            n += seen.count(p);
        return n;
    };
    const Points oldPlaced = placed(7), newestPlaced = placed(INT32_MAX);
    ASSERT_GE(oldPlaced.size(), 30u);
    ASSERT_NE(oldPlaced, newestPlaced);
    const Points oldDrawn = drawnAt(7), newestDrawn = drawnAt(INT32_MAX);
    EXPECT_GE(shown(oldPlaced, oldDrawn), oldPlaced.size() - 2);
    EXPECT_LE(shown(newestPlaced, oldDrawn), 2u);
    EXPECT_GE(shown(newestPlaced, newestDrawn), newestPlaced.size() - 5);
    EXPECT_EQ(drawnAt(13), newestDrawn);
}

// A stroker's edges as fine polylines, a NaN pair after each. The edge
// builder drops level pieces (a row's fill does not need them), so the
// ends of edges that share a y and lie within 8 sub-samples are joined
// straight too: where such a gap is, the outline runs level.
std::vector<std::pair<double, double>> outlineOf(const Stroker& stroker)
{
    std::vector<std::pair<double, double>> outline;
    std::vector<SPOINT> ends;
    for (const REdge* e = stroker.edges(); e; e = e->next) {
        for (int32_t i = 0; i <= 2000; ++i) {
            const double t = i / 2000.0, s = 1 - t;
            outline.emplace_back(s * s * e->anchor1.x + 2 * s * t * e->control.x + t * t * e->anchor2.x,
                s * s * e->anchor1.y + 2 * s * t * e->control.y + t * t * e->anchor2.y);
        }
        outline.emplace_back(NAN, NAN);
        ends.push_back(e->anchor1);
        ends.push_back(e->anchor2);
    }
    for (size_t i = 0; i < ends.size(); ++i)
        for (size_t j = i + 1; j < ends.size(); ++j)
            if (ends[i].y == ends[j].y && ends[i].x != ends[j].x && std::abs(ends[i].x - ends[j].x) <= 8) {
                outline.emplace_back(ends[i].x, ends[i].y);
                outline.emplace_back(ends[j].x, ends[j].y);
                outline.emplace_back(NAN, NAN);
            }
    return outline;
}

// How far from (cx, cy) along the unit direction (dx, dy) the outline's
// farthest crossing lies.
double outlineReach(const std::vector<std::pair<double, double>>& outline, double cx, double cy, double dx, double dy)
{
    double most = -INFINITY;
    for (size_t i = 0; i + 1 < outline.size(); ++i) {
        const auto [ax, ay] = outline[i];
        const auto [bx, by] = outline[i + 1];
        if (std::isnan(ax) || std::isnan(bx))
            continue;
        const double fa = (ax - cx) * dy - (ay - cy) * dx, fb = (bx - cx) * dy - (by - cy) * dx;
        if ((fa > 0) == (fb > 0) || fa == fb)
            continue;
        const double k = fa / (fa - fb);
        most = std::max(most, (ax + k * (bx - ax) - cx) * dx + (ay + k * (by - ay) - cy) * dy);
    }
    return most;
}

// The extrusion vectors of the shape's vertices at 'at' (path units) whose
// unit direction 'keep' accepts.
template<typename Keep>
std::vector<std::pair<float, float>> fanAt(const TessellatedShape& shape, Pt at, Keep keep)
{
    std::vector<std::pair<float, float>> fan;
    for (size_t k = 0; k + 1 < shape.points().size() && k + 1 < shape.vectors().size(); k += 2) {
        const float vx = shape.vectors()[k], vy = shape.vectors()[k + 1];
        const double v = std::hypot(vx, vy);
        if (shape.points()[k] == float(at.x) && shape.points()[k + 1] == float(at.y) && v > 0 && keep(vx / v, vy / v))
            fan.emplace_back(vx, vy);
    }
    return fan;
}

// Over the vertices 'target' drew (under 0.2, 0, 0, 0.2, 3, -2) with an
// extrusion of 'fan', the worst difference between a drawn vertex's
// distance from (cx, cy) and the outline's reach in its direction; 'seen'
// counts them.
double worstFanVertex(const RecordingDrawTarget& target, const std::vector<std::pair<float, float>>& fan, double cx, double cy,
    float halfWidth, const std::vector<std::pair<double, double>>& outline, size_t& seen)
{
    double worst = 0;
    seen = 0;
    for (size_t i = 0; i + 1 < target.drawnPoints.size(); i += 2) {
        const float vx = target.drawnVectors[i], vy = target.drawnVectors[i + 1];
        if (std::find(fan.begin(), fan.end(), std::pair {vx, vy}) == fan.end())
            continue;
        const double n = std::hypot(vx, vy);
        const double dx = 0.2 * target.drawnPoints[i] + 3 + vx / n * halfWidth - cx;
        const double dy = 0.2 * target.drawnPoints[i + 1] - 2 + vy / n * halfWidth - cy;
        const double d = std::hypot(dx, dy);
        worst = std::max(worst, std::fabs(d - outlineReach(outline, cx, cy, dx / d, dy / d)));
        ++seen;
    }
    return worst;
}

// A round join reaches past its corner as far as the rasteriser's stroker
// joins there, along every vertex of its fan: the mesh's join vertices move
// onto the stroker's own arcs (strokearcs::roundArc from the whole
// sub-sample side ends of the pieces the stroker offsets, a sharp curve's
// last half included), where the vertex stage would extrude them to half
// the exact width. Drawn through the draw target: how far the drawn mesh
// reaches along the turn's outer bisector against how far the stroker's
// edges do, and for each vertex inside the fan its distance from the corner
// against where the stroker's edges cross that direction. Measured: along
// the bisector within 0.02 sub-samples, each vertex within 0.02 (the sharp
// curve's; the others 0.0001). While joins took one radius, half the whole
// width rounded down (the stroker's 120 degree turns are three pieces with
// whole sub-sample points that lie past it), the bisector drawn against
// stroked was 6.0 / 5.71 and 10.0 / 10.55 for the two lines, 10.0 / 10.32
// for the square turn and the sharp curve, 9.0 / 8.96 at the closing join,
// and the worst vertices 0.84, 0.81, 0.16, 0.26, 0.52, 0.61 and 0.44 off
// (at half the exact width, the curves' 6.6 and 10.6: the demo's spinner
// where its petals meet, a pixel row too high). With the whole sharp
// curve's sides in place of its last half's, that row's worst vertex 0.27.
TEST(StrokeGeometry, RoundJoinsReachAsFarPastTheCornerAsTheRasterisersArcs)
{
    struct Step {
        Pt to;
        bool curve = false;
        Pt control = {};
    };
    struct Case {
        const char* what;
        Pt from;
        std::vector<Step> steps;   // lines, or curves through their control
        size_t corner;             // the join after this step (after the last: a closed path's)
        float width;               // twips
        double within;             // sub-samples, along the bisector
        double vertexWithin;       // sub-samples, at each vertex of the fan
    } cases[] = {
        {"two lines, 3.3 px", {0, 0}, {{{1500, 400}}, {{300, 1600}}}, 0, 66, 0.05, 0.05},
        {"two lines, 5.3 px", {0, 0}, {{{1500, 400}}, {{300, 1600}}}, 0, 106, 0.05, 0.05},
        {"two curves, 3.3 px", {0, 0}, {{{1000, 1000}, true, {1500, 0}}, {{0, 1800}, true, {1500, 1800}}}, 0, 66, 0.05, 0.05},
        {"two curves, 5.3 px", {0, 0}, {{{1000, 1000}, true, {1500, 0}}, {{0, 1800}, true, {1500, 1800}}}, 0, 106, 0.05, 0.05},
        {"lines meeting square, 5.3 px", {0, 0}, {{{1500, 400}}, {{1100, 1900}}}, 0, 106, 0.05, 0.05},
        {"a sharp curve into a line, 5.3 px", {0, 0}, {{{15, 1505}, true, {1400, 1512}}, {{-811, 2417}}}, 0, 106, 0.05, 0.05},
        {"a closed path's closing join, 4.7 px", {0, 0}, {{{1500, -400}, true, {800, -700}}, {{1500, 1200}}, {{0, 0}}}, 2, 94, 0.05, 0.05},
    };
    const std::array<float, 6> m {0.2f, 0, 0, 0.2f, 3, -2};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TessPathSink sink;
        sink.begin(0, 1);
        sink.setLine(1);
        sink.moveTo(c.from.x, c.from.y);
        for (const Step& step : c.steps) {
            if (step.curve)
                sink.curveTo(step.control.x, step.control.y, step.to.x, step.to.y);
            else
                sink.lineTo(step.to.x, step.to.y);
        }
        std::unique_ptr<TessellatedShape> shape = sink.endShape();
        shape->setStroke(1, strokeOf(c.width, 0, 0));
        RecordingDrawTarget target;
        target.m = m;
        ASSERT_TRUE(shape->draw(target));
        const float deviceWidth = c.width * 0.2f;
        const int32_t width = int32_t(std::lround(deviceWidth));
        const float halfWidth = deviceWidth * 0.5f;
        auto device = [&](Pt p) {
            return SPOINT {int32_t(std::lround(0.2 * p.x + 3)), int32_t(std::lround(0.2 * p.y - 2))};
        };
        const Step& in = c.steps[c.corner];
        const Step& out = c.steps[(c.corner + 1) % c.steps.size()];
        const Pt start = c.corner == 0 ? c.from : c.steps[c.corner - 1].to;
        const Pt before = in.curve ? in.control : start, corner = in.to, after = out.curve ? out.control : out.to;
        const double cx = 0.2 * corner.x + 3, cy = 0.2 * corner.y - 2;
        // The turn's outer bisector.
        const double ix = corner.x - before.x, iy = corner.y - before.y, ox = after.x - corner.x, oy = after.y - corner.y;
        const double il = std::hypot(ix, iy), ol = std::hypot(ox, oy);
        double ux = ix / il - ox / ol, uy = iy / il - oy / ol;
        const double ul = std::hypot(ux, uy);
        ux /= ul;
        uy /= ul;
        auto reach = [&](double x, double y, double& most) {
            if (std::hypot(x - cx, y - cy) < 2 * halfWidth)
                most = std::max(most, (x - cx) * ux + (y - cy) * uy);
        };
        double drawn = -INFINITY;
        ASSERT_EQ(target.drawnVectors.size(), target.drawnPoints.size());
        for (size_t i = 0; i < target.drawnPoints.size(); i += 2) {
            const double nx = target.drawnVectors[i], ny = target.drawnVectors[i + 1], n = std::hypot(nx, ny);
            if (n > 0)
                reach(0.2 * target.drawnPoints[i] + 3 + nx / n * halfWidth, 0.2 * target.drawnPoints[i + 1] - 2 + ny / n * halfWidth,
                    drawn);
        }
        RasterPool pool;
        RColor colour;
        Stroker stroker(pool, nullptr, nullptr, LineStyle::kJoinRound, LineStyle::kDefaultMiterLimit);
        stroker.beginStroke(width, &colour);
        SPOINT at = device(c.from);
        for (const Step& step : c.steps) {
            QuadCurve segment;
            if (step.curve)
                QuadCurve::setCurve(segment, at, device(step.control), device(step.to));
            else
                QuadCurve::setLine(segment, at, device(step.to));
            stroker.addSegment(segment);
            at = device(step.to);
        }
        stroker.endStroke();
        const std::vector<std::pair<double, double>> outline = outlineOf(stroker);
        double stroked = -INFINITY;
        for (const auto& [x, y] : outline)
            if (!std::isnan(x))
                reach(x, y, stroked);
        ASSERT_GT(stroked, double(width / 2) - 0.5) << "the stroker's join";
        EXPECT_NEAR(drawn, stroked, c.within) << "sub-samples past the corner";
        // The fan's own vertices: at the corner, their extrusions strictly
        // between the two sides' normals.
        const double inx = -iy / il, iny = ix / il, outx = -oy / ol, outy = ox / ol;
        const std::vector<std::pair<float, float>> fan = fanAt(*shape, corner, [&](double vx, double vy) {
            return std::fabs(vx * iny - vy * inx) > 0.02 && std::fabs(vx * outy - vy * outx) > 0.02 && vx * ux + vy * uy > 0;
        });
        ASSERT_GE(fan.size(), 2u) << "the join's fan";
        size_t seen = 0;
        const double worst = worstFanVertex(target, fan, cx, cy, halfWidth, outline, seen);
        EXPECT_GE(seen, fan.size());
        EXPECT_LE(worst, c.vertexWithin) << "sub-samples off the stroker's arc, at worst";
    }
}

// One segment with caps at both ends, a line when its control is 'from'.
struct CappedSegment {
    const char* what;
    Pt from, control, to;
    float width;   // twips
    bool curved() const { return !(control.x == from.x && control.y == from.y); }
};

// Lines and curves whose caps the tests below check: two slants, a curve
// and a sharp curve the stroker offsets in halves.
const CappedSegment kCappedSegments[] = {
        {"a line, 5.3 px", {0, 0}, {0, 0}, {1500, 400}, 106},
        {"a line, 4.7 px", {0, 0}, {0, 0}, {-700, 1300}, 94},
        {"a curve, 5.3 px", {0, 0}, {1500, 0}, {1000, 1000}, 106},
        {"a sharp curve, 5.3 px", {0, 0}, {1400, 1512}, {15, 1505}, 106},
};

// The segment as 'shape', drawn under (0.2, 0, 0, 0.2, 3, -2) with 'caps'
// into 'target', and the outline the rasteriser's stroker gives it with
// 'strokerFlags' (empty when the draw failed).
std::vector<std::pair<double, double>> drawCapped(const CappedSegment& c, int32_t caps, uint16_t strokerFlags,
    RecordingDrawTarget& target, std::unique_ptr<TessellatedShape>& shape)
{
    auto device = [&](Pt p) { return SPOINT {int32_t(std::lround(0.2 * p.x + 3)), int32_t(std::lround(0.2 * p.y - 2))}; };
    shape = c.curved() ? strokedCurve(c.from, c.control, c.to, c.width)
                                                         : polyline({c.from, c.to}, strokeOf(c.width, 0, caps));
    shape->setStroke(1, strokeOf(c.width, 0, caps));
    target.m = {0.2f, 0, 0, 0.2f, 3, -2};
    if (!shape->draw(target) || target.drawnVectors.size() != target.drawnPoints.size())
        return {};
    RasterPool pool;
    RColor colour;
    Stroker stroker(pool, nullptr, nullptr, strokerFlags, LineStyle::kDefaultMiterLimit);
    stroker.beginStroke(int32_t(std::lround(c.width * 0.2f)), &colour);
    QuadCurve segment;
    if (c.curved())
        QuadCurve::setCurve(segment, device(c.from), device(c.control), device(c.to));
    else
        QuadCurve::setLine(segment, device(c.from), device(c.to));
    stroker.addSegment(segment);
    stroker.endStroke();
    return outlineOf(stroker);
}

// A round cap lies on the stroker's cap arc (strokearcs::roundArc, the half
// turn between the whole sub-sample side ends of the capped segment's first
// or last piece), along every vertex of its fan: each vertex's distance
// from the segment's end against where the stroker's edges cross that
// direction, at both ends of a line, a curve and a sharp curve the stroker
// offsets in halves. Measured at most 0.0001 sub-samples off; with the caps
// at half the exact width, as the vertex stage extrudes them, 0.49 to 0.80;
// on the stroker's arcs but without the edge builder's levelling of a
// piece's small turn in y (EdgeBuilder::levelSmallTurn), 0.49 at the lines'
// caps and the curve's end.
TEST(StrokeGeometry, RoundCapsLieOnTheRasterisersArcs)
{
    for (const CappedSegment& c : kCappedSegments) {
        SCOPED_TRACE(c.what);
        const bool curved = c.curved();
        RecordingDrawTarget target;
        std::unique_ptr<TessellatedShape> shape;
        const std::vector<std::pair<double, double>> outline = drawCapped(c, 0, LineStyle::kJoinRound, target, shape);
        ASSERT_FALSE(outline.empty());
        const float halfWidth = c.width * 0.2f * 0.5f;
        for (bool start : {true, false}) {
            SCOPED_TRACE(start ? "start cap" : "end cap");
            const Pt end = start ? c.from : c.to;
            const Pt inside = curved ? c.control : start ? c.to : c.from;
            // The outward tangent and the side normal there.
            const double tl = std::hypot(end.x - inside.x, end.y - inside.y);
            const double tx = (end.x - inside.x) / tl, ty = (end.y - inside.y) / tl;
            const std::vector<std::pair<float, float>> fan = fanAt(*shape, end, [&](double vx, double vy) {
                return std::fabs(vx * tx + vy * ty) > 0.05 && vx * tx + vy * ty > 0;
            });
            ASSERT_GE(fan.size(), 3u) << "the cap's fan";
            size_t seen = 0;
            const double worst = worstFanVertex(target, fan, 0.2 * end.x + 3, 0.2 * end.y - 2, halfWidth, outline, seen);
            EXPECT_GE(seen, fan.size());
            EXPECT_LE(worst, 0.05) << "sub-samples off the stroker's arc, at worst";
        }
    }
}

// A square cap is the stroker's (strokecaps::squareCap): a rectangle past
// the end between the whole sub-sample side ends of the capped segment's
// first or last piece, half their distance deep and square to the line
// between them, so tilted with their rounding. Each corner the GPU's cap
// reaches past the end (more than a quarter of the width) lies on the
// stroker's edges, and the cap's farthest corner reaches as far along the
// outward tangent as the stroker's. Measured: on the stroker's edges and
// as far (0.00001 sub-samples). With the cap half the exact width past the
// exact side ends, its corners 0.48 to 1.03 off the stroker's edges, and
// its reach 0.16 to 1.2 short or long (the shapes movie's 8 px stroke at a
// slope of 3 in 2, whose side offset rounds to (14, 8), 4 degrees off its
// normal: 16.0 against 17.2, two edge pixels 68 from the rasteriser's).
TEST(StrokeGeometry, SquareCapsAreTheRasterisersRectangles)
{
    std::vector<CappedSegment> cases {{"an 8 px line at 3 in 2", {4800, 5200}, {4800, 5200}, {5600, 4000}, 160}};
    cases.insert(cases.end(), std::begin(kCappedSegments), std::end(kCappedSegments));
    for (const CappedSegment& c : cases) {
        SCOPED_TRACE(c.what);
        const bool curved = c.curved();
        RecordingDrawTarget target;
        std::unique_ptr<TessellatedShape> shape;
        const std::vector<std::pair<double, double>> outline =
            drawCapped(c, 2, LineStyle::kStartCapSquare | LineStyle::kEndCapSquare, target, shape);
        ASSERT_FALSE(outline.empty());
        const float deviceWidth = c.width * 0.2f;
        const float halfWidth = deviceWidth * 0.5f;
        for (bool start : {true, false}) {
            SCOPED_TRACE(start ? "start cap" : "end cap");
            const Pt end = start ? c.from : c.to;
            const Pt inside = curved ? c.control : start ? c.to : c.from;
            const double tl = std::hypot(end.x - inside.x, end.y - inside.y);
            const double tx = (end.x - inside.x) / tl, ty = (end.y - inside.y) / tl;
            const double ex = 0.2 * end.x + 3, ey = 0.2 * end.y - 2;
            // Every drawn vertex as the vertex stage places it.
            double worst = 0, reach = -INFINITY;
            size_t corners = 0;
            for (size_t i = 0; i + 1 < target.drawnPoints.size(); i += 2) {
                const double vx = target.drawnVectors[i], vy = target.drawnVectors[i + 1], n = std::hypot(vx, vy);
                double x = 0.2 * target.drawnPoints[i] + 3, y = 0.2 * target.drawnPoints[i + 1] - 2;
                if (n > 0) {
                    x += vx / n * halfWidth;
                    y += vy / n * halfWidth;
                }
                const double past = (x - ex) * tx + (y - ey) * ty;
                if (std::hypot(x - ex, y - ey) > 2 * deviceWidth || past < deviceWidth / 4)
                    continue;
                ++corners;
                reach = std::max(reach, past);
                double nearest = INFINITY;
                for (size_t k = 0; k + 1 < outline.size(); ++k) {
                    const auto [ax, ay] = outline[k];
                    const auto [bx, by] = outline[k + 1];
                    if (std::isnan(ax) || std::isnan(bx))
                        continue;
                    const double lx = bx - ax, ly = by - ay, l2 = lx * lx + ly * ly;
                    const double u = l2 > 0 ? std::clamp(((x - ax) * lx + (y - ay) * ly) / l2, 0.0, 1.0) : 0;
                    nearest = std::min(nearest, std::hypot(ax + u * lx - x, ay + u * ly - y));
                }
                worst = std::max(worst, nearest);
            }
            EXPECT_GE(corners, 2u) << "the cap's far corners";
            EXPECT_LE(worst, 0.01) << "sub-samples off the stroker's cap, at worst";
            double stroked = -INFINITY;
            for (const auto& [x, y] : outline)
                if (!std::isnan(x) && std::hypot(x - ex, y - ey) <= 2 * deviceWidth)
                    stroked = std::max(stroked, (x - ex) * tx + (y - ey) * ty);
            EXPECT_NEAR(reach, stroked, 0.01) << "sub-samples past the end";
        }
    }
}

// A hinted stroke inside a nine-slice grid lies on the pixel grid where
// the grid's mapping puts it, as the rasteriser strokes the mapped points:
// every point its lines or mesh name lands on a pixel centre (odd widths)
// or boundary (even) after the matrix and the mapping.
TEST(StrokeGeometry, HintedStrokesInsideANineSliceGridSnapWhereTheGridPutsThem)
{
    struct Case {
        const char* what;
        float width;       // twips; 20 a pixel
        float residue;     // of a device coordinate, in sub-samples of four a pixel
        bool nineSlice;
    } cases[] = {
        {"1 px", 20, 2, true},
        {"2 px", 40, 0, true},
        {"3 px", 60, 2, true},
        {"3 px without the grid", 60, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto stroke = strokeOf(c.width, 0, 0);
        stroke->pixelHinting = true;
        auto shape = polyline({{33, 47}, {1017, 47}, {1017, 611}, {33, 611}, {33, 47}}, std::move(stroke));
        RecordingDrawTarget target;
        target.m = {0.2f, 0, 0, 0.2f, 0.3f, 0.7f};
        if (c.nineSlice)
            target.nineSlice = FloatMatrix {1.5f, 0, 0, 1.25f, 5.3f, -2.9f};
        ASSERT_TRUE(shape->draw(target));
        ASSERT_FALSE(target.drawnPoints.empty());
        const FloatMatrix grid = target.nineSlice.value_or(FloatMatrix {});
        float worst = 0;
        for (size_t i = 0; i < target.drawnPoints.size(); i += 2) {
            float u, v;
            grid.apply(0.2f * target.drawnPoints[i] + 0.3f, 0.2f * target.drawnPoints[i + 1] + 0.7f, u, v);
            for (const float w : {u, v}) {
                const float off = std::fabs(std::remainder(w - c.residue, 4.0f));
                worst = std::max(worst, off);
            }
        }
        EXPECT_LT(worst, 0.01f) << "sub-samples off the grid";
    }
}

// Thin axis-aligned sides snap as the rasteriser's stroker snaps them: each
// side moves across itself only (a 3 px stroke at four samples onto pixel
// centres), so at a corner the incoming side ends half a pixel from where
// the outgoing one starts. Round joins sit on the incoming side's end, the
// two ends are bridged, and a closed outline whose last and first ends no
// longer meet gets round caps at both. Every point a draw names is one of
// those side ends; none is a corner moved both ways. The stroker joins ends
// that came apart round whatever the joint, so bevel and miter joints do
// the same: no miter tip, no bevel at a corner moved both ways. So do 2 px
// strokes drawn as GL lines (sides onto pixel boundaries): their lines run
// between the same side ends.
TEST(StrokeGeometry, ThinAxisSidesMoveAcrossThemselvesOnlyAndJoinWhereTheRasteriserJoinsThem)
{
    struct Case {
        const char* what;
        std::vector<Pt> path;        // twips
        std::vector<Pt> ends;        // the snapped side ends, quarter pixels
        std::vector<Pt> notDrawn;    // corners moved both ways, quarter pixels
        float width = 60;            // twips: 3 px, a mesh; 2 px, GL lines
    } cases[] = {
        {"closed outline", {{400, 4400}, {1600, 4400}, {1600, 5400}, {400, 5400}, {400, 4400}},
            {{80, 882}, {320, 882}, {322, 880}, {322, 1080}, {320, 1082}, {80, 1082}, {82, 1080}, {82, 880}},
            {{322, 882}, {322, 1082}, {82, 1082}, {82, 882}}},
        {"open polyline", {{400, 4400}, {1600, 4400}, {1600, 5400}}, {{80, 882}, {320, 882}, {322, 880}, {322, 1080}},
            {{322, 882}}},
        // 2 px sides go to pixel boundaries.
        {"closed hairline outline", {{405, 4405}, {1605, 4405}, {1605, 5405}, {405, 5405}, {405, 4405}},
            {{81, 880}, {321, 880}, {320, 881}, {320, 1081}, {321, 1080}, {81, 1080}, {80, 1081}, {80, 881}},
            {{320, 880}, {320, 1080}, {80, 1080}, {80, 880}}, 40},
        {"open hairline polyline", {{405, 4405}, {1605, 4405}, {1605, 5405}}, {{81, 880}, {321, 880}, {320, 881}, {320, 1081}},
            {{320, 880}}, 40},
    };
    for (const auto& [c, joints] : {std::pair {cases[0], 0}, {cases[1], 0}, {cases[0], 1}, {cases[1], 1}, {cases[0], 2},
             {cases[1], 2}, {cases[2], 0}, {cases[3], 0}, {cases[2], 2}, {cases[3], 2}}) {
        SCOPED_TRACE(c.what);
        SCOPED_TRACE(joints == 0 ? "round joints" : joints == 1 ? "bevel joints" : "miter joints");
        TessPathSink sink;
        sink.begin(0, 1);
        sink.setLine(1);
        sink.moveTo(c.path[0].x, c.path[0].y);
        for (size_t i = 1; i < c.path.size(); ++i)
            sink.lineTo(c.path[i].x, c.path[i].y);
        std::unique_ptr<TessellatedShape> shape = sink.endShape();
        shape->setStroke(1, strokeOf(c.width, joints, 0));
        RecordingDrawTarget target;
        target.m = {0.2f, 0, 0, 0.2f, 0, 0};
        ASSERT_TRUE(shape->draw(target));
        ASSERT_FALSE(target.drawnPoints.empty());
        std::vector<bool> seen(c.ends.size(), false);
        for (size_t i = 0; i < target.drawnPoints.size(); i += 2) {
            const float x = 0.2f * target.drawnPoints[i], y = 0.2f * target.drawnPoints[i + 1];
            bool known = false;
            for (size_t k = 0; k < c.ends.size(); ++k)
                if (std::fabs(x - float(c.ends[k].x)) < 1e-3f && std::fabs(y - float(c.ends[k].y)) < 1e-3f)
                    known = seen[k] = true;
            for (const Pt& p : c.notDrawn)
                EXPECT_FALSE(std::fabs(x - float(p.x)) < 1e-3f && std::fabs(y - float(p.y)) < 1e-3f)
                    << "a corner moved both ways at (" << p.x << ", " << p.y << ")";
            EXPECT_TRUE(known) << "(" << x << ", " << y << ") is no side's end";
        }
        for (size_t k = 0; k < c.ends.size(); ++k)
            EXPECT_TRUE(seen[k]) << "(" << c.ends[k].x << ", " << c.ends[k].y << ") never drawn";
    }
}

TEST(StrokeGeometry, ASingularMatrixDrawsNoStrokes)
{
    auto shape = polyline({{0, 0}, {1000, 0}, {1000, 1000}}, strokeOf(100, 2, 2));
    RecordingDrawTarget target;
    target.m = {1, 2, 2, 4, 0, 0};
    EXPECT_TRUE(shape->draw(target));
    for (const std::string& call : target.calls)
        EXPECT_TRUE(call.rfind("prepare", 0) != 0 && call != "mesh" && call != "lines") << call;
    // The same shape under a usable matrix draws its mesh and additions.
    target.m = {1, 0, 0, 1, 0, 0};
    target.calls.clear();
    EXPECT_TRUE(shape->draw(target));
    EXPECT_EQ(std::count(target.calls.begin(), target.calls.end(), "mesh"), 2);
}

TEST(StrokeGeometry, TranslucentStrokesDrawDepthOrderedWhenTheRendererAsks)
{
    auto shape = polyline({{0, 0}, {1000, 0}, {1000, 1000}}, strokeOf(100, 0, 0));
    // Without the renderer asking, nothing is ordered.
    EXPECT_EQ(testing::depthOrderedDraws(*shape, "prepare 3", "mesh"), "");
}


// A hairline curve's GL line runs half way between the two sides of the
// stroke the rasteriser makes of it (at least 4 sub-samples wide: its
// stroker offsets even the thinnest curve's sides), where its walk paints
// them (the side reader's staircase centre lines, which SideReading checks
// against the walk): each inner point of the line lies as far from one
// side as from the other. Measured: placed, the two distances differ by at
// most 0.19 and 0.011 sub-samples; left on the curve, by 1.25 in both.
TEST(StrokeGeometry, HairlineCurvesRunBetweenTheWalkedSides)
{
    struct Case {
        const char* what;
        Pt from, control, to;
    } cases[] = {
        {"a quarter of a 2 px circle", {0, 0}, {40, 0}, {40, 40}},
        {"a shallow arch, 20 px", {100, 100}, {600, 40}, {1100, 100}},
    };
    const std::array<float, 6>& m = DrawnCurve::kMatrix;
    const int32_t width = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DrawnCurve drawn(c.from, c.control, c.to, 10);
        ASSERT_TRUE(drawn.ready);
        const TessellatedShape& shape = *drawn.shape;
        ASSERT_TRUE(drawn.group().hasCurvedMesh());
        std::vector<float> moved = shape.points();
        drawn.group().moveHairlineCurves(width, m, moved);
        // Both sides of the segment as the walk paints them.
        std::vector<ReadPoint> sides[2];
        SideReader reader;
        int32_t depth = 0;
        QuadCurve segment;
        QuadCurve::setCurve(segment, RasterStroke::device(c.from), RasterStroke::device(c.control), RasterStroke::device(c.to));
        strokeoffsets::forEachPiece(segment, width, depth, [&](const QuadCurve&, const strokeoffsets::Sides& s, double, double) {
            for (int left : {1, 0}) {
                std::vector<ReadPoint> line;
                reader.read(left ? s.left : s.right, left, depth, line);
                sides[left].insert(sides[left].end(), line.begin(), line.end());
            }
        });
        ASSERT_FALSE(sides[0].empty() || sides[1].empty());
        auto distance = [](const std::vector<ReadPoint>& line, ReadPoint p) {
            const ReadPoint q = nearestOn(line, p);
            return std::hypot(q.x - p.x, q.y - p.y);
        };
        // The worst difference of an inner point's distances from the sides.
        auto unequal = [&](const std::vector<float>& points) {
            double worst = 0;
            size_t seen = 0;
            for (const TessEdge& edge : shape.edges())
                for (size_t k = 1; !edge.straight() && k + 1 < edge.pointCount; ++k, ++seen) {
                    const size_t i = 2 * (edge.firstPoint + k);
                    const ReadPoint p {m[0] * points[i] + m[4], m[3] * points[i + 1] + m[5]};
                    const double l = distance(sides[1], p), r = distance(sides[0], p);
                    EXPECT_NEAR(l + r, width, 1.0) << "between the sides";
                    worst = std::max(worst, std::fabs(l - r));
                }
            EXPECT_GE(seen, 2u);
            return worst;
        };
        EXPECT_LT(unequal(moved), 0.25);
        EXPECT_GT(unequal(shape.points()), 1.0);
        // The draw's lines join the moved points.
        RecordingDrawTarget target;
        target.m = m;
        EXPECT_TRUE(drawn.shape->draw(target));
        size_t shown = 0, inner = 0;
        for (const TessEdge& edge : shape.edges())
            for (size_t k = 1; !edge.straight() && k + 1 < edge.pointCount; ++k, ++inner) {
                const size_t i = 2 * (edge.firstPoint + k);
                for (size_t j = 0; j + 1 < target.drawnPoints.size(); j += 2)
                    if (target.drawnPoints[j] == moved[i] && target.drawnPoints[j + 1] == moved[i + 1]) {
                        ++shown;
                        break;
                    }
            }
        EXPECT_EQ(shown, inner);
    }
}

} // namespace
} // namespace render
