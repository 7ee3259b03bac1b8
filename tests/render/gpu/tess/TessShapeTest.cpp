// Tessellated shapes through the path sink: what the calls make, when the
// shape flattens again, its GPU buffers, and the shapes that are never
// drawn.

#include "render/gpu/tess/DeviceMapping.h"
#include "render/gpu/tess/ShapeMemoryLayout.h"
#include "render/gpu/tess/SideReading.h"
#include "render/gpu/tess/TessEdge.h"
#include "render/gpu/tess/TessPathSink.h"
#include "tests/render/gpu/tess/RecordingDrawTarget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace render {
namespace {

using testing::RecordingDrawTarget;

std::unique_ptr<GpuFill> solid(uint32_t argb)
{
    auto f = std::make_unique<GpuFill>();
    f->argb = argb;
    return f;
}

// A filled circle-like outline of four curves around (0, 0) with a square
// hole, style 1.
std::unique_ptr<TessellatedShape> curvedFill(int32_t r = 1000)
{
    TessPathSink sink;
    sink.begin(1, 0);
    sink.setFill0(1, false);
    sink.moveTo(r, 0);
    sink.curveTo(r, r, 0, r);
    sink.curveTo(-r, r, -r, 0);
    sink.curveTo(-r, -r, 0, -r);
    sink.curveTo(r, -r, r, 0);
    sink.moveTo(r / 4, r / 4);
    sink.lineTo(r / 4, -r / 4);
    sink.lineTo(-r / 4, -r / 4);
    sink.lineTo(-r / 4, r / 4);
    sink.lineTo(r / 4, r / 4);
    auto shape = sink.endShape();
    shape->setFill(1, solid(0xff00ff00u));
    return shape;
}

int32_t count(const std::vector<std::string>& calls, const std::string& call)
{
    return int32_t(std::count(calls.begin(), calls.end(), call));
}

TEST(TessShape, SinkCallsThatAddNoEdges)
{
    TessPathSink sink;
    sink.begin(1, 1);
    sink.setFill0(1, false);
    sink.setLine(1);
    sink.moveTo(0, 0);
    // To the current point: nothing.
    sink.lineTo(0, 0);
    sink.lineTo(100, 0);
    sink.lineTo(100, 0);
    // A control point on either end: a line.
    sink.curveTo(100, 0, 100, 100);
    sink.curveTo(0, 100, 0, 100);
    auto shape = sink.endShape();
    ASSERT_EQ(shape->edges().size(), 3u);
    for (const TessEdge& e : shape->edges()) {
        EXPECT_TRUE(e.flags & TessEdge::kStraight);
        EXPECT_TRUE(e.flags & TessEdge::kStroked);
    }
    // The joins are between the three lines only.
    EXPECT_EQ(shape->lineGroups()[1]->joinCount(), 2u);
    // Without begin() the sink ignores calls.
    TessPathSink idle;
    idle.moveTo(1, 1);
    idle.lineTo(5, 5);
    EXPECT_EQ(idle.end(), nullptr);
}

TEST(TessShape, EdgesWithOneFillOnBothSidesBoundNothing)
{
    TessPathSink sink;
    sink.begin(2, 0);
    sink.setFill0(1, false);
    sink.setFill1(1, false);
    sink.moveTo(0, 0);
    sink.lineTo(100, 0);
    sink.lineTo(100, 100);
    sink.lineTo(0, 0);
    sink.setFill1(2, false);
    sink.lineTo(0, 100);
    sink.lineTo(100, 100);
    sink.lineTo(0, 0);
    auto shape = sink.endShape();
    ASSERT_EQ(shape->fillGroups().size(), 2u);
    EXPECT_EQ(shape->edges().size(), 6u);
    // Style 1 holds only the second triangle's edges, which style 2 shares.
    EXPECT_EQ(shape->fillGroups()[0]->regions().size(), shape->fillGroups()[1]->regions().size());
    ASSERT_TRUE(shape->flatten(1));
    shape->fillGroups()[0]->triangulate();
    EXPECT_DOUBLE_EQ(shape->triangleArea(), 5000);
}

TEST(TessShape, SingleFillModeCountsEveryFillAsOneWithTheOverridesRule)
{
    TessPathSink sink;
    sink.setSingleFill(true);
    sink.setFillRuleOverride(true, false);
    sink.begin(3, 2);
    sink.setFill0(3, true);
    // Lines are ignored in this mode.
    sink.setLine(2);
    sink.moveTo(0, 0);
    sink.lineTo(100, 0);
    sink.lineTo(0, 100);
    sink.lineTo(0, 0);
    auto shape = sink.endShape();
    ASSERT_EQ(shape->fillGroups().size(), 1u);
    EXPECT_EQ(shape->fillGroups()[0]->fillIndex(), 1u);
    EXPECT_FALSE(shape->fillGroups()[0]->evenOdd());
    EXPECT_FALSE(shape->hasLineGroups());
}

TEST(TessShape, FlattensAgainOnlyWhenTheScaleMovesByMoreThanTwo)
{
    struct Case {
        float second;
        bool again;
    } cases[] = {{1.5f, false}, {0.6f, false}, {2.5f, true}, {0.4f, true}};
    // Path units are twentieths of a pixel, drawn at half size; four
    // sub-samples a pixel.
    constexpr float kScale = 0.1f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        auto shape = curvedFill();
        RecordingDrawTarget target;
        target.m = {kScale, 0, 0, kScale, 0, 0};
        ASSERT_TRUE(shape->draw(target));
        const int32_t first = shape->lastTolerance();
        EXPECT_EQ(first, 6);
        target.m = {kScale * c.second, 0, 0, kScale * c.second, 0, 0};
        ASSERT_TRUE(shape->draw(target));
        EXPECT_EQ(shape->lastTolerance() != first, c.again);
        // The fills' curves are read again under the new matrix either way.
        EXPECT_EQ(count(target.calls, "upload points"), 2);
        EXPECT_EQ(count(target.calls, "buffered"), 2);
        // The same matrix again: neither flattened nor uploaded.
        ASSERT_TRUE(shape->draw(target));
        EXPECT_EQ(count(target.calls, "upload points"), 2);
        EXPECT_EQ(count(target.calls, "buffered"), 3);
    }
    // The tolerance: a sixteenth of a pixel squared in path units, capped, at
    // least 1.
    EXPECT_EQ(TessellatedShape::toleranceFor({0.125f, 0, 0, 0.125f, 0, 0}, 4, 1), 4);
    EXPECT_EQ(TessellatedShape::toleranceFor({0.25f, 0, 0, 0.25f, 0, 0}, 4, 1), 1);
    EXPECT_EQ(TessellatedShape::toleranceFor({0, 0.5f, 0.125f, 0, 0, 0}, 4, 1), 1);
    EXPECT_EQ(TessellatedShape::toleranceFor({0, 0, 0, 0, 0, 0}, 4, 1), TessellatedShape::kMaxTolerance);
    EXPECT_EQ(TessellatedShape::toleranceFor({1000, 0, 0, 1000, 0, 0}, 4, 1), 1);
}

// Chords cut inside a curve, so the flattening's tolerance is how far inside
// the drawn curve lies. A quarter circle of 95 pixels at the twips scale:
// at half a pixel the chords lay up to 0.46 pixels inside it and a stroke
// along it sat 0.3 pixels inside the software's; at an eighth the bottom row
// of a stroked circle still lost up to 72 levels against the rasteriser's.
TEST(TessShape, FlattenedCurvesStayWithinASixteenthOfAPixel)
{
    // Path units are twentieths of a pixel, the draw matrix maps them to
    // sub-samples, four a pixel.
    constexpr int32_t r = 1900;   // 95 pixels
    const int32_t tolerance = TessellatedShape::toleranceFor({0.2f, 0, 0, 0.2f, 0, 0}, 4, 1);
    // Four curves of 22.5 degrees, control points on the tangents.
    for (int k = 0; k < 4; ++k) {
        const double a0 = k * M_PI / 8, a1 = (k + 1) * M_PI / 8, am = (a0 + a1) / 2, rc = r / std::cos(M_PI / 16);
        const TessEdge e = TessEdge::curve(int32_t(std::lround(r * std::cos(a0))), int32_t(std::lround(r * std::sin(a0))),
            int32_t(std::lround(rc * std::cos(am))), int32_t(std::lround(rc * std::sin(am))),
            int32_t(std::lround(r * std::cos(a1))), int32_t(std::lround(r * std::sin(a1))));
        float points[2 * TessEdge::kMaxFlattenPoints];
        const int32_t n = e.flatten(points, float(tolerance)) / 2;
        ASSERT_GE(n, 2);
        double inside = 0;
        for (int32_t i = 0; i + 1 < n; ++i) {
            const double mx = (points[2 * i] + points[2 * i + 2]) / 2, my = (points[2 * i + 1] + points[2 * i + 3]) / 2;
            inside = std::max(inside, (r - std::hypot(mx, my)) / 20);
        }
        SCOPED_TRACE(k);
        EXPECT_LE(inside, 0.0625 + 0.01);
        EXPECT_GT(inside, 0.0);   // still chords, not points on the circle
    }
}

// A fill's curves are drawn where the rasteriser's walk paints them: each
// curve's inner points on the centre line of the staircase its sub-rows
// make (x at the walk's step past each sub-row's top), its ends where the
// flattening put them; read again when the matrix moves the shape. Where a
// curve runs level the walk's steps leave the exact curve by a sub-sample
// or more, and the GPU's flattened points on the exact curve missed them.
TEST(TessShape, FillCurvesAreDrawnWhereTheWalkPaintsThem)
{
    const struct {
        std::array<float, 6> m;
    } cases[] = {{{0.2f, 0, 0, 0.2f, 800, 600}}, {{0.2f, 0, 0, 0.2f, 801.5f, 600.25f}}, {{0.1f, 0.15f, -0.15f, 0.1f, 500, 500}}};
    auto shape = curvedFill();
    RecordingDrawTarget target;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m[4]);
        target.m = c.m;
        const int32_t uploads = count(target.calls, "upload points");
        ASSERT_TRUE(shape->draw(target));
        EXPECT_EQ(count(target.calls, "upload points"), uploads + 1);
        const std::vector<float>& drawn = target.uploadedPoints;
        const std::vector<float>& flat = shape->points();
        ASSERT_EQ(drawn.size(), flat.size());
        const auto device = [&](const std::vector<float>& p, size_t i) {
            return ReadPoint {c.m[0] * double(p[i]) + c.m[2] * double(p[i + 1]) + c.m[4],
                c.m[1] * double(p[i]) + c.m[3] * double(p[i + 1]) + c.m[5]};
        };
        SideReader reader;
        std::vector<ReadPoint> line;
        int32_t curves = 0;
        double mostMoved = 0;
        for (const TessEdge& e : shape->edges()) {
            if (e.straight())
                continue;
            ++curves;
            SPOINT a, k, b;
            ASSERT_TRUE(toDevice(e.x0, e.y0, c.m, a) && toDevice(e.cx, e.cy, c.m, k) && toDevice(e.x1, e.y1, c.m, b));
            QuadCurve q;
            QuadCurve::setCurve(q, a, k, b);
            reader.read(q, false, 0, line);
            ASSERT_FALSE(line.empty());
            ASSERT_GE(e.pointCount, 3);
            for (size_t j = 0; j < e.pointCount; ++j) {
                const size_t i = 2 * (e.firstPoint + j);
                const ReadPoint p = device(drawn, i), f = device(flat, i);
                if (j == 0 || j + 1 == e.pointCount) {
                    EXPECT_EQ(drawn[i], flat[i]);
                    EXPECT_EQ(drawn[i + 1], flat[i + 1]);
                    continue;
                }
                const ReadPoint on = nearestOn(line, p);
                EXPECT_NEAR(std::hypot(on.x - p.x, on.y - p.y), 0, 0.01) << j;
                mostMoved = std::max(mostMoved, std::hypot(p.x - f.x, p.y - f.y));
            }
        }
        EXPECT_EQ(curves, 4);   // the four quarter curves, each monotone
        // The walk's steps leave the flattened curve by more than half a sub-sample somewhere.
        EXPECT_GT(mostMoved, 0.5);
        EXPECT_LT(mostMoved, 3);
    }
}

TEST(TessShape, LostBuffersAreMadeAgainAndOutOfMemoryStopsTheDraw)
{
    auto shape = curvedFill();
    RecordingDrawTarget target;
    target.m = {1, 0, 0, 1, 0, 0};
    // The first upload runs out of memory: nothing is drawn.
    target.nextError = ShapeDrawTarget::kOutOfMemory;
    EXPECT_FALSE(shape->draw(target));
    EXPECT_EQ(count(target.calls, "buffered"), 0);
    // The buffer stays and the next draw goes on from it.
    ASSERT_TRUE(shape->draw(target));
    EXPECT_EQ(target.createdBuffers, 2);
    EXPECT_EQ(count(target.calls, "upload points"), 1);
    EXPECT_EQ(count(target.calls, "buffered"), 1);
    // The context was lost: both buffers are made and filled again.
    for (testing::RecordedBuffer* b : target.buffers)
        b->lost = true;
    target.buffers.clear();
    ASSERT_TRUE(shape->draw(target));
    EXPECT_EQ(target.createdBuffers, 4);
    EXPECT_EQ(target.liveBuffers, 2);
    EXPECT_EQ(count(target.calls, "upload points"), 2);
    EXPECT_EQ(count(target.calls, "upload indices"), 2);
    // Without buffers the shape draws from its own arrays.
    shape->dropGpuBuffers();
    EXPECT_EQ(target.liveBuffers, 0);
    target.calls.clear();
    ASSERT_TRUE(shape->draw(target));
    EXPECT_EQ(target.calls, (std::vector<std::string> {"prepare 0", "triangles"}));
}

// A translucent fill's triangles meet along shared edges whose rounding can
// leave a sample inside two of them; drawn depth ordered when the renderer
// asks, each sample takes the fill once (the demo's spinner, a translucent
// fill, had a pixel 2 levels over the rest of its fill where it blended
// twice).
TEST(TessShape, TranslucentFillsDrawDepthOrderedWhenTheRendererAsks)
{
    auto shape = curvedFill();
    shape->setFill(1, solid(0x8000ff00u));
    // The fill's draw between the order's begin and end when the renderer
    // asks, and no order when it does not.
    EXPECT_EQ(testing::depthOrderedDraws(*shape, "buffered", "buffered"), "");
}

TEST(TessShape, ShapesPastTheIndexLimitsAreNeverDrawn)
{
    // Stroked curves flatten to 129 points a side: 300 of them pass 65535.
    TessPathSink sink;
    sink.begin(0, 1);
    sink.setLine(1);
    for (int32_t i = 0; i < 300; ++i) {
        sink.moveTo(0, i * 10);
        sink.curveTo(500000, i * 10 + 500000, 1000000, i * 10);
    }
    auto many = sink.endShape();
    auto stroke = std::make_unique<GpuStroke>();
    stroke->width = 20;
    many->setStroke(1, std::move(stroke));
    RecordingDrawTarget target;
    target.m = {1, 0, 0, 1, 0, 0};
    for (int32_t attempt = 0; attempt < 2; ++attempt) {
        EXPECT_FALSE(many->draw(target));
        EXPECT_FALSE(many->usable());
    }
    EXPECT_TRUE(target.calls.empty());

    // 16-bit edge lists name 65536 edges; one more and the shape gives up
    // (it could not have been flattened into 65535 points either).
    for (int32_t count : {65536, 65537}) {
        SCOPED_TRACE(count);
        TessPathSink wide;
        wide.begin(1, 0);
        wide.setFill0(1, false);
        wide.moveTo(0, 0);
        for (int32_t i = 1; i <= count; ++i)
            wide.lineTo(i, (i % 2) * 10);
        auto edges = wide.endShape();
        edges->setFill(1, solid(0xff000000u));
        EXPECT_EQ(edges->usable(), count == 65536);
        EXPECT_EQ(edges->edges().size(), 65536u);
        EXPECT_FALSE(edges->draw(target));
        EXPECT_FALSE(edges->usable());
        EXPECT_TRUE(target.calls.empty());
    }
}

TEST(TessShape, CurvesTooWideForNarrowSplitsStillEndMonotone)
{
    // Differences of these coordinates leave 32 bits: without the wide
    // splits a split half can still turn, and is then taken as a line.
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide);
        TessPathSink sink;
        sink.setWideCoordinates(wide);
        sink.begin(1, 1);
        sink.setFill0(1, false);
        sink.setLine(1);
        sink.moveTo(-2100000000, 0);
        sink.curveTo(2100000000, 2100000000, -2100000000, 2000000000);
        sink.curveTo(2000000000, -2100000000, -2100000000, 0);
        auto shape = sink.endShape();
        ASSERT_FALSE(shape->edges().empty());
        EXPECT_LE(shape->edges().size(), 8u);
        for (const TessEdge& e : shape->edges()) {
            EXPECT_LE(e.x0, e.x1);
            if (!(e.flags & TessEdge::kStraight)) {
                EXPECT_TRUE(e.cx >= e.x0 && e.cx <= e.x1);
                EXPECT_TRUE(e.cy >= std::min(e.y0, e.y1) && e.cy <= std::max(e.y0, e.y1));
            }
        }
    }
}

TEST(TessShape, MemorySizeFollowsTheLayoutRecords)
{
    TessPathSink sink;
    sink.begin(1, 1);
    sink.setFill0(1, false);
    sink.setLine(1);
    sink.moveTo(0, 0);
    sink.lineTo(1000, 0);
    sink.curveTo(1000, 1000, 0, 1000);
    sink.lineTo(0, 0);
    auto shape = sink.endShape();
    ASSERT_TRUE(shape->flatten(1));
    using namespace shape_layout;
    const FillGroup& fill = *shape->fillGroups()[0];
    const LineGroup& line = *shape->lineGroups()[1];
    const size_t expected = 112 + 32 * shape->edges().capacity() + 4 * 1 + 8 * (shape->points().capacity() / 2)
        + 8 * (shape->vectors().capacity() / 2) + 756 + 48 * fill.regions().capacity()
        + 2 * (fill.triangles().capacity() + fill.edgeList().capacity()) + 4 * shape->lineGroups().capacity() + 56
        + 4 * line.joins().capacity()
        + 2 * (line.triangles().capacity() + line.hairlines().capacity() + line.edgeList().capacity());
    EXPECT_EQ(shape->memorySize(), expected);
    // Style objects are not counted.
    const size_t before = shape->memorySize();
    shape->setFill(1, solid(0xff000000u));
    EXPECT_EQ(shape->memorySize(), before);
}

} // namespace
} // namespace render
