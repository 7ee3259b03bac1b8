// Drawing lists drawn on the GPU from the rasteriser's edges of them: which
// lists take that form, paths kept for one matrix only, one path a colour
// source in the sources' order, and outlines closed where the edge builder
// left level pieces out (the renderer's fill sweep runs across x, so a
// rectangle of its two upright sides alone would fill nothing).

#include "player/display/drawinglist/DrawingGpu.h"
#include "player/display/drawinglist/DrawingList.h"
#include "player/display/renderpass/TransformState.h"
#include "render/gpu/display/DrawingEdgePaths.h"
#include "render/gpu/display/DrawingListPaths.h"
#include "render/gpu/renderer/GpuShapeDraw.h"
#include "render/gpu/tess/TessPathSink.h"
#include "render/raster/blend/BlendMode.h"
#include "render/raster/context/REdge.h"
#include "render/raster/walk/ActiveEdge.h"
#include "render/raster/walk/EdgeStep.h"
#include "tests/render/gpu/renderer/SoftwareFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace render::gpu {
namespace {

using coreplayer::DrawingList;
using softdiff::kBackground;
using softdiff::kSize;

constexpr int32_t kTwips = 20;
constexpr int32_t kSamples = 4;
constexpr uint32_t kInk = 0xffe0a020u;

void outline(DrawingList& list)
{
    list.moveTo(4 * kTwips, 4 * kTwips);
    list.lineTo(24 * kTwips, 4 * kTwips);
    list.lineTo(24 * kTwips, 24 * kTwips);
    list.lineTo(4 * kTwips, 24 * kTwips);
    list.lineTo(4 * kTwips, 4 * kTwips);
}

MATRIX twipsToSubSamples(float scale = 1)
{
    MATRIX m;
    MATRIX::setScaleFloat(scale * kSamples / kTwips, scale * kSamples / kTwips, m);
    return m;
}

REdge edge(SPOINT top, SPOINT bottom, int8_t direction, const void* color)
{
    REdge e;
    e.anchor1 = top;
    e.anchor2 = bottom;
    e.control = {(top.x + bottom.x) / 2, (top.y + bottom.y) / 2};
    e.isLine = 1;
    e.direction = direction;
    e.rule = REdge::kRuleNonZero;
    e.color1 = static_cast<RColor*>(const_cast<void*>(color));
    return e;
}

// The outline of the edges of 'color' filled in kInk, or null when it
// cannot be sent whole.
std::unique_ptr<TessellatedShape> inkedOutline(const REdge* edges, const void* color, bool floatStepping = true)
{
    TessPathSink sink;
    sink.begin(1, 0);
    sink.setFill0(1, false);
    if (!sendEdgeOutline(edges, color, sink, floatStepping))
        return nullptr;
    std::unique_ptr<TessellatedShape> shape = sink.endShape();
    if (shape) {
        auto fill = std::make_unique<render::GpuFill>();
        fill->argb = kInk;
        shape->setFill(1, std::move(fill));
    }
    return shape;
}

uint32_t at(const std::vector<uint32_t>& frame, int32_t x, int32_t y) { return frame[size_t(y) * kSize + x]; }

TEST(DrawingEdgePathsTest, RowsTheBuilderLeftOpenAreClosedAndAnOpenOutlineIsRefused)
{
    // A rectangle's edges as the builder leaves them: its two upright sides
    // (down on the left, up on the right), sub-samples 16 to 96; another
    // source's edge beside them is not sent.
    const int mine = 0, other = 0;
    REdge sides[3] = {edge({16, 16}, {16, 96}, 1, &mine), edge({96, 16}, {96, 96}, -1, &mine), edge({100, 0}, {100, 120}, 1, &other)};
    sides[0].next = &sides[1];
    sides[1].next = &sides[2];
    const std::unique_ptr<TessellatedShape> shape = inkedOutline(sides, &mine);
    ASSERT_TRUE(shape);
    const std::vector<uint32_t> frame = softdiff::drawnAtSamples(kSamples, [&](GpuDisplayRenderer& renderer) {
        return drawTessellatedShape(renderer, *shape, coreplayer::TransformState::identity(true));
    });
    ASSERT_FALSE(frame.empty());
    // Pixels 4 to 24 are filled, and nothing past them (the other edge).
    EXPECT_EQ(at(frame, 14, 14), kInk);
    EXPECT_EQ(at(frame, 5, 22), kInk);
    EXPECT_EQ(at(frame, 2, 14), kBackground);
    EXPECT_EQ(at(frame, 14, 2), kBackground);
    EXPECT_EQ(at(frame, 27, 14), kBackground);

    // One side alone leaves its rows unpaired on different rows.
    sides[0].next = nullptr;
    TessPathSink open;
    open.begin(1, 0);
    open.setFill0(1, false);
    EXPECT_FALSE(sendEdgeOutline(sides, &mine, open));
}

// The GPU fills the sub-samples the rasteriser's walk fills: on each
// sub-row an edge's x is the walk's (at the sub-row's top, from its own
// steps, rounded), and the GPU's samples, one in each sub-sample's square,
// take the sub-samples from there. Two outlines: a straight left side with
// a curve on the right that turns upright between sub-samples, and a dome
// of two curves from one point (the walk reads its top sub-row as empty).
TEST(DrawingEdgePathsTest, EdgesFillTheSubSamplesTheWalkFills)
{
    const int mine = 0;
    auto curve = [&](SPOINT top, SPOINT control, SPOINT bottom, int8_t direction) {
        REdge e = edge(top, bottom, direction, &mine);
        e.isLine = 0;
        e.control = control;
        return e;
    };
    REdge edges[4] = {edge({8, 4}, {8, 124}, 1, &mine), curve({40, 4}, {118, 30}, {44, 124}, -1),
                      curve({96, 20}, {84, 21}, {86, 120}, 1), curve({96, 20}, {108, 21}, {106, 120}, -1)};
    for (int i = 0; i < 3; ++i)
        edges[i].next = &edges[i + 1];
    // Content stepped in floats and in fixed point.
    int mismatched = 0, partly = 0;
    std::string first;
    for (const bool floatStepping : {true, false}) {
        SCOPED_TRACE(floatStepping ? "float" : "fixed");
        const std::unique_ptr<TessellatedShape> shape = inkedOutline(edges, &mine, floatStepping);
        ASSERT_TRUE(shape);
        // As the frame painter draws lists: four samples at twice the size
        // in a layer, sixteen a pixel once scaled down.
        const std::vector<uint32_t> frame = softdiff::drawnAtSamples(kSamples, [&](GpuDisplayRenderer& renderer) {
            renderer.setLayerSamples(kSamples, true);
            renderer.setLayerSupersample(2);
            const SRECT bounds {0, kSize, 0, kSize};
            const bool opened = renderer.beginLayer(&bounds);
            renderer.setLayerSupersample(1);
            renderer.setLayerSamples(renderer.antialiasSamples());
            if (!opened)
                return false;
            const int32_t samples = renderer.antialiasSamples();
            renderer.setSampleScale(kSamples);
            const bool drawn = drawTessellatedShape(renderer, *shape, coreplayer::TransformState::identity(true));
            renderer.setSampleScale(samples);
            renderer.endLayer(kBlendNormal);
            return drawn;
        });
        ASSERT_FALSE(frame.empty());

        // The walk's spans: each edge's x on each of its sub-rows, from the
        // rasteriser's own stepping; a sub-sample is filled where the edges
        // at or left of it wind to other than 0.
        constexpr int32_t side = kSize * kSamples;
        std::vector<int32_t> winding(size_t(side) * side, 0);
        for (const REdge& e : edges) {
            ActiveEdge a;
            startActiveEdge(e, e.anchor1.y, floatStepping, true, a);
            for (int32_t y = e.anchor1.y; y < e.anchor2.y; ++y) {
                if (y > e.anchor1.y)
                    advanceActiveEdge(a, y - 1);
                for (int32_t x = std::max(a.x, 0); x < side; ++x)
                    winding[size_t(y) * side + x] += e.direction;
            }
        }
        for (int32_t py = 0; py < kSize; ++py)
            for (int32_t px = 0; px < kSize; ++px) {
                int32_t filled = 0;
                for (int32_t y = 0; y < kSamples; ++y)
                    for (int32_t x = 0; x < kSamples; ++x)
                        filled += winding[size_t(kSamples * py + y) * side + kSamples * px + x] != 0;
                partly += filled > 0 && filled < kSamples * kSamples;
                const uint32_t seen = at(frame, px, py);
                bool near = true;
                for (int shift : {0, 8, 16}) {
                    const int ink = int(kInk >> shift & 0xff), ground = int(kBackground >> shift & 0xff);
                    const int expected = ground + (ink - ground) * filled / (kSamples * kSamples);
                    near = near && std::abs(int(seen >> shift & 0xff) - expected) <= 2;
                }
                if (!near && mismatched++ == 0)
                    first = std::string(floatStepping ? "float " : "fixed ") + std::to_string(px) + ", " + std::to_string(py) + ": "
                        + std::to_string(filled) + " of 16 filled";
            }
    }
    EXPECT_GT(partly, 120);
    // With the curves sent whole: 69 pixels off by more than 2 a form.
    EXPECT_EQ(mismatched, 0) << first;
}

TEST(DrawingEdgePathsTest, ListsThatStrokeWithoutShadersOrTrianglesTakeTheEdgesForm)
{
    MATRIX box;
    MATRIX::setScaleFloat(20, 20, box);
    const uint32_t colors[] = {0xff0000, 0x0000ff};
    const uint32_t ratios[] = {0, 255};
    const struct Case {
        const char* name;
        std::function<void(DrawingList&)> draw;
        bool fromEdges;
    } cases[] = {
        {"solid strokes", [](DrawingList& l) { l.lineStyle(2, 0xffffff, 100, false, 0, 3 * 256); outline(l); }, true},
        {"solid fill under a stroke", [](DrawingList& l) {
             l.beginFill(0x6080a0, 100, false);
             l.lineStyle(2, 0xffffff, 100, false, 0, 3 * 256);
             outline(l);
             l.endFill();
         }, true},
        {"fill alone", [](DrawingList& l) { l.beginFill(0x6080a0, 100, false); outline(l); l.endFill(); }, false},
        {"no line", [](DrawingList& l) { l.lineStyle(2, 0xffffff, 100, true, 0, 3 * 256); outline(l); }, false},
        {"gradient fill under a stroke", [&](DrawingList& l) {
             double alphas[] = {1, 1};
             ASSERT_TRUE(l.beginGradientFill(0, 2, colors, alphas, ratios, box, false, 0, false));
             l.lineStyle(2, 0xffffff, 100, false, 0, 3 * 256);
             outline(l);
         }, true},
        {"gradient line", [&](DrawingList& l) {
             double alphas[] = {1, 1};
             l.lineStyle(2, 0xffffff, 100, false, 0, 3 * 256);
             ASSERT_TRUE(l.beginGradientFill(0, 2, colors, alphas, ratios, box, false, 0, true));
             outline(l);
         }, true},
        {"bitmap fill under a stroke", [&](DrawingList& l) {
             l.beginBitmapFill(nullptr, box, true, false, false);
             l.lineStyle(2, 0xffffff, 100, false, 0, 3 * 256);
             outline(l);
         }, true},
        {"shader fill under a stroke", [](DrawingList& l) {
             l.beginShaderFill(nullptr, nullptr, render::MATRIX(), false);
             l.lineStyle(2, 0xffffff, 100, false, 0, 3 * 256);
             outline(l);
         }, false},
        {"a path entry under a stroke", [](DrawingList& l) {
             const int32_t commands[] = {1, 2, 2};
             const double points[] = {2, 30, 10, 30, 2, 24};
             l.lineStyle(2, 0xffffff, 100, false, 0, 3 * 256);
             l.drawPath(commands, 3, points, 6, 1);
         }, true},
        {"a filled path entry", [](DrawingList& l) {
             const int32_t commands[] = {1, 2, 2};
             const double points[] = {2, 30, 10, 30, 2, 24};
             l.beginFill(0x6080a0, 100, false);
             l.drawPath(commands, 3, points, 6, 1);
             l.endFill();
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawingList list(nullptr);
        c.draw(list);
        EXPECT_EQ(drawsFromEdges(list), c.fromEdges);
    }
}

TEST(DrawingEdgePathsTest, OnePathASourceInPaintOrderKeptForOneMatrix)
{
    testing::RendererStage s(kSize, kSize);
    ASSERT_TRUE(s.renderer);
    // A fill, a stroke run over it, a second run after a move, and a fill
    // begun after the strokes: four sources, four paths.
    DrawingList list(nullptr);
    list.beginFill(0x6080a0, 100, false);
    list.lineStyle(2, 0xffffff, 100, false, 0, 3 * 256);
    outline(list);
    list.moveTo(8 * kTwips, 8 * kTwips);
    list.lineTo(20 * kTwips, 20 * kTwips);
    list.endFill();
    list.lineStyle(0, 0, 0, true, 0, 0);
    list.beginFill(0xff0000, 100, false);
    list.moveTo(10 * kTwips, 10 * kTwips);
    list.lineTo(14 * kTwips, 10 * kTwips);
    list.lineTo(14 * kTwips, 14 * kTwips);
    list.endFill();

    std::unique_ptr<coreplayer::GpuPaths> built = edgePaths(list, twipsToSubSamples(), kSamples, nullptr, s.renderer->pathSink());
    ASSERT_TRUE(built);
    EXPECT_EQ(built->paths.size(), 4u);

    coreplayer::GpuPaths* first = drawingListPaths(list, *s.renderer, twipsToSubSamples(), kSamples, nullptr);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->paths.size(), 4u);
    EXPECT_EQ(drawingListPaths(list, *s.renderer, twipsToSubSamples(), kSamples, nullptr), list.gpuPaths(0));
    EXPECT_EQ(list.gpuPaths(0), first);
    // Another matrix makes them again (the edges are in its sub-samples).
    drawingListPaths(list, *s.renderer, twipsToSubSamples(2), kSamples, nullptr);
    EXPECT_NE(list.gpuPaths(0), first);
}

// The list's edge paths at 'pieces' a path drawn into 'renderer'; false
// when one is not drawn. 'paths' receives how many were made.
bool drawEdgePaths(const DrawingList& list, size_t pieces, GpuDisplayRenderer& renderer, size_t& paths)
{
    std::unique_ptr<coreplayer::GpuPaths> built = edgePaths(list, twipsToSubSamples(), kSamples, nullptr, renderer.pathSink(), pieces);
    if (!built)
        return false;
    paths = built->paths.size();
    bool drawn = true;
    for (const auto& path : built->paths)
        drawn = drawTessellatedShape(renderer, static_cast<TessellatedShape&>(*path), coreplayer::TransformState::identity(true)) && drawn;
    return drawn;
}

// An outline cut into bands of pixel rows fills what it fills whole: each
// band holds the pieces on its rows and closes its ends on the rows it is
// cut at, so a translucent ring of a stroke and its fill, cut into more
// and more bands, gives the frame of one path a source.
TEST(DrawingEdgePathsTest, OutlinesCutIntoBandsFillWhatTheyFillWhole)
{
    DrawingList list(nullptr);
    list.beginFill(0x6080a0, 70, false);
    list.lineStyle(3, 0xf0e0d0, 60, false, 0, 3 * 256);
    list.moveTo(16 * kTwips, 2 * kTwips);
    list.curveTo(30 * kTwips, 3 * kTwips, 29 * kTwips, 16 * kTwips);
    list.curveTo(28 * kTwips, 30 * kTwips, 16 * kTwips, 29 * kTwips);
    list.curveTo(3 * kTwips, 28 * kTwips, 4 * kTwips, 16 * kTwips);
    list.lineTo(16 * kTwips, 2 * kTwips);
    list.endFill();
    size_t wholePaths = 0;
    const std::vector<uint32_t> whole = softdiff::drawnAtSamples(kSamples, [&](GpuDisplayRenderer& renderer) {
        return drawEdgePaths(list, kEdgePiecesAPath, renderer, wholePaths);
    });
    ASSERT_FALSE(whole.empty());
    // The fill and the stroke.
    EXPECT_EQ(wholePaths, 2u);
    EXPECT_NE(at(whole, 16, 3), kBackground);
    size_t last = wholePaths;
    for (size_t pieces : {200u, 60u, 15u}) {
        SCOPED_TRACE(pieces);
        size_t paths = 0;
        const std::vector<uint32_t> banded = softdiff::drawnAtSamples(kSamples, [&](GpuDisplayRenderer& renderer) {
            return drawEdgePaths(list, pieces, renderer, paths);
        });
        EXPECT_GT(paths, last);
        last = paths;
        EXPECT_EQ(banded, whole);
    }
}

// An outline of more points than a path's 16-bit indices reach is not
// drawn as one path; cut into bands it is, the bands of two sizes giving
// one frame: a hundred thin slants from the top of the frame to its
// bottom, each side a piece on every sub-row.
TEST(DrawingEdgePathsTest, AnOutlinePastThePathLimitIsDrawnInBands)
{
    DrawingList list(nullptr);
    list.beginFill(0xe0a020, 100, false);
    for (int32_t i = 0; i < 100; ++i) {
        const int32_t x = i * 12 - 600;
        list.moveTo(x, 0);
        list.lineTo(x + 6, 0);
        list.lineTo(x + 6 + 32 * kTwips, 32 * kTwips);
        list.lineTo(x + 32 * kTwips, 32 * kTwips);
        list.lineTo(x, 0);
    }
    list.endFill();
    {
        testing::RendererStage s(kSize, kSize);
        ASSERT_TRUE(s.renderer);
        s.renderer->setAntialiasSamples(kSamples);
        const SRECT bounds {0, kSize, 0, kSize};
        ASSERT_TRUE(s.renderer->beginFrameRects(*s.screen, std::span<const SRECT>(&bounds, 1), kBackground));
        size_t paths = 0;
        EXPECT_FALSE(drawEdgePaths(list, std::numeric_limits<size_t>::max(), *s.renderer, paths));
        EXPECT_EQ(paths, 1u);
        s.renderer->endFrame();
    }
    size_t paths = 0, finer = 0;
    const std::vector<uint32_t> banded = softdiff::drawnAtSamples(kSamples, [&](GpuDisplayRenderer& renderer) {
        return drawEdgePaths(list, kEdgePiecesAPath, renderer, paths);
    });
    const std::vector<uint32_t> halves = softdiff::drawnAtSamples(kSamples, [&](GpuDisplayRenderer& renderer) {
        return drawEdgePaths(list, kEdgePiecesAPath / 2, renderer, finer);
    });
    EXPECT_GT(paths, 1u);
    EXPECT_GT(finer, paths);
    ASSERT_FALSE(banded.empty());
    // The slants cover about a third of the frame.
    EXPECT_GT(std::count_if(banded.begin(), banded.end(), [](uint32_t p) { return p != kBackground; }), 300);
    EXPECT_EQ(banded, halves);
}

} // namespace
} // namespace render::gpu
