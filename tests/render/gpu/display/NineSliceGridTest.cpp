// The vertex stage's nine-slice grid made from the rasteriser's mapping:
// every point lands where the rasteriser's mapping puts it (each region,
// the grid's lines, a child shape's own matrix, both matrix forms), and the
// shapes whose flattened points the grid maps as the rasteriser maps their
// edges, and the triangles it maps without turning one over.

#include "render/gpu/display/NineSliceGrid.h"

#include "player/display/nodedraw/Scale9Mapping.h"
#include "player/display/renderpass/TransformState.h"
#include "render/gpu/renderer/GpuShapeDraw.h"
#include "render/gpu/shapes/CachedShapes.h"
#include "render/gpu/tess/TessPathSink.h"
#include "render/gpu/tess/TessPathText.h"
#include "tests/render/gpu/renderer/RendererStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <string>

namespace render::gpu {
namespace {

MATRIX matrixOf(bool floatForm, double a, double b, double c, double d, int32_t tx, int32_t ty)
{
    MATRIX m;
    MATRIX::setIdentity(m, floatForm);
    MATRIX::set(m, a, b, c, d, tx, ty);
    return m;
}

// A 2000 x 1200 twips panel whose grid keeps 300-twip margins left and
// top and 600-twip ones right and bottom, under a node scale 'sx', 'sy' at
// (500, 400) in a parent scaled 'parent' and moved by (px, py) (twips to
// sub-samples).
coreplayer::Scale9Mapping panelMapping(bool floatForm, double sx, double sy, double parent = 1.5, int32_t px = 100,
    int32_t py = 50)
{
    coreplayer::Scale9Mapping m;
    m.init(floatForm, matrixOf(floatForm, parent, 0, 0, parent, px, py));
    const SRECT content {0, 2000, 0, 1200};
    const SRECT grid {300, 1400, 300, 600};
    EXPECT_TRUE(m.build(matrixOf(floatForm, sx, 0, 0, sy, 500, 400), content, grid));
    return m;
}

TEST(NineSliceGridTest, PointsLandWhereTheRasterisersMappingPutsThem)
{
    struct Case {
        const char* name;
        bool floatForm;
        double sx, sy;
        bool child;   // a child shape's matrix before the grid (an inherited mapping)
    } cases[] = {
        {"stretched, fixed matrices", false, 2.5, 1.7, false},
        {"shrunk below the margins, float matrices", true, 0.3, 0.4, false},
        {"a child shape moved and turned, fixed", false, 1.8, 2.2, true},
        {"a child shape moved and turned, float", true, 0.9, 3.0, true},
    };
    // Points in each of the nine regions, on the grid's four lines and at
    // the content's corners.
    const int32_t xs[] = {0, 150, 300, 800, 1400, 1700, 2000};
    const int32_t ys[] = {0, 120, 300, 450, 600, 900, 1200};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        coreplayer::Scale9Mapping m = panelMapping(c.floatForm, c.sx, c.sy);
        if (c.child)
            m.inner = matrixOf(c.floatForm, 0.8, 0.1, -0.1, 0.8, 120, 80);
        const GpuNineSlice grid = nineSliceOf(m);
        int32_t moved = 0;
        for (int32_t x : xs) {
            for (int32_t y : ys) {
                SPOINT expected;
                m.mapPoint({x, y}, expected);
                float gx, gy;
                nineSlicePoint(grid, float(x), float(y), gx, gy);
                // The rasteriser rounds to whole units after each of its
                // three matrices.
                EXPECT_NEAR(gx, expected.x, 2.0) << x << ", " << y;
                EXPECT_NEAR(gy, expected.y, 2.0) << x << ", " << y;
                // The grid does more than the node's plain scale would.
                const double plainX = 100 + 1.5 * (500 + c.sx * x), plainY = 50 + 1.5 * (400 + c.sy * y);
                moved += std::abs(expected.x - plainX) > 10 || std::abs(expected.y - plainY) > 10;
            }
        }
        EXPECT_GT(moved, 20);
    }
}

// A shape of path text (one fill), and the same stroked when 'stroked'.
std::unique_ptr<TessellatedShape> shapeOf(const std::string& text, bool stroked)
{
    if (!stroked) {
        TessPathResult result = readTessPath(text, true);
        EXPECT_TRUE(result.shape) << result.error;
        return std::move(result.shape);
    }
    TessPathSink sink;
    sink.begin(1, 1);
    sink.setFill1(1, true);
    sink.setLine(1);
    sink.moveTo(0, 0);
    sink.lineTo(2000, 0);
    sink.lineTo(2000, 1200);
    sink.lineTo(0, 1200);
    sink.lineTo(0, 0);
    std::unique_ptr<TessellatedShape> shape = sink.endShape();
    auto stroke = std::make_unique<GpuStroke>();
    stroke->width = 60;
    shape->setStroke(1, std::move(stroke));
    return shape;
}

TEST(NineSliceGridTest, ShapesTheGridMapsAsTheRasteriserMapsTheirEdges)
{
    const GpuNineSlice grid = nineSliceOf(panelMapping(true, 2, 2));
    coreplayer::Scale9Mapping moved = panelMapping(true, 2, 2);
    // A child shape 500 twips right: its points meet the grid's lines 500
    // twips further left.
    moved.inner = matrixOf(true, 1, 0, 0, 1, 500, 0);
    const GpuNineSlice movedGrid = nineSliceOf(moved);
    const struct {
        const char* name;
        std::string text;
        bool stroked;
        const GpuNineSlice* grid;
        bool maps;
    } cases[] = {
        {"lines across every grid line", "M 0 0\nL 2000 0\nL 2000 1200\nL 0 1200\nZ\n", false, &grid, true},
        {"curved corners inside the corner slices",
         "M 0 200\nQ 0 0 200 0\nL 1800 0\nQ 2000 0 2000 200\nL 2000 1000\nQ 2000 1200 1800 1200\nL 200 1200\n"
         "Q 0 1200 0 1000\nZ\n",
         false, &grid, true},
        {"a curve ending on a grid line", "M 0 0\nQ 300 0 300 300\nL 0 300\nZ\n", false, &grid, true},
        {"a curve across the left line", "M 0 0\nQ 600 0 600 200\nL 0 200\nZ\n", false, &grid, false},
        {"a curve across the bottom line", "M 800 450\nQ 900 900 1000 450\nZ\n", false, &grid, false},
        {"a curve inside the centre slice", "M 400 350\nQ 800 550 1200 350\nZ\n", false, &grid, true},
        {"the same curve in a child moved across the right line", "M 400 350\nQ 800 550 1200 350\nZ\n", false,
         &movedGrid, false},
        {"an outline", "", true, &grid, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TessellatedShape> shape = shapeOf(c.text, c.stroked);
        ASSERT_TRUE(shape);
        EXPECT_EQ(nineSliceMapsAsEdges(*shape, *c.grid), c.maps);
    }
}

TEST(NineSliceGridTest, TrianglesTheGridTurnsOverAreFound)
{
    testing::RendererStage stage(16, 16);
    ASSERT_TRUE(stage.renderer);
    // Stretched 2.5 across: the left column (0-300 twips) keeps its size,
    // the centre (300-1400) stretches 3.5 times (the sprite's 5000 twips
    // less the margins' 300 and 1200, over 1100).
    const coreplayer::Scale9Mapping mapping = panelMapping(true, 2.5, 1);
    const GpuNineSlice grid = nineSliceOf(mapping);
    const coreplayer::TransformState state = coreplayer::TransformState::identity(true);
    GpuShapeDraw gridDraw(*stage.renderer, state, &grid);
    GpuShapeDraw plainDraw(*stage.renderer, state, nullptr);
    const struct {
        const char* name;
        std::vector<float> points;
        bool kept;
    } cases[] = {
        {"a wide triangle across the left line", {0, 100, 1000, 100, 500, 1000}, true},
        {"a triangle inside the centre slice", {400, 400, 1300, 420, 800, 580}, true},
        // From (0, 0) to (1000, 500) with its third corner at (200, 99),
        // just below the long side: stretched right of x 300 the long
        // side climbs less steeply and passes below that corner.
        {"a thin triangle across the left line", {0, 0, 1000, 500, 200, 99}, false},
        // Three points of a slanted line, one in each column: the middle
        // one leaves the mapped line.
        {"a flat triangle along a slant", {0, 0, 800, 400, 1600, 800}, false},
        {"a flat triangle along the top", {0, 0, 800, 0, 1600, 0}, true},
    };
    const uint16_t indices[] = {0, 1, 2};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gridDraw.nineSliceKeepsTriangles(c.points.data(), indices, 3), c.kept);
        EXPECT_TRUE(plainDraw.nineSliceKeepsTriangles(c.points.data(), indices, 3));
    }
}

// A shape whose one triangle the grid turns over is refused whole before
// anything is drawn (the rasteriser draws it); without the grid it draws.
TEST(NineSliceGridTest, AShapeWhoseTriangleTurnsOverIsNotDrawn)
{
    testing::RendererStage stage(16, 16);
    ASSERT_TRUE(stage.renderer);
    const GpuNineSlice grid = nineSliceOf(panelMapping(true, 2.5, 1));
    const coreplayer::TransformState state = coreplayer::TransformState::identity(true);
    const struct {
        const char* name;
        std::string text;
        bool drawnInGrid;
    } cases[] = {
        {"a thin triangle across the left line", "M 0 0\nL 1000 500\nL 200 99\nZ\n", false},
        {"a panel of lines", "M 0 0\nL 2000 0\nL 2000 1200\nL 0 1200\nZ\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TessellatedShape> shape = shapeOf(c.text, false);
        ASSERT_TRUE(shape);
        EXPECT_EQ(drawTessellatedShape(*stage.renderer, *shape, state, &grid), c.drawnInGrid);
        EXPECT_TRUE(drawTessellatedShape(*stage.renderer, *shape, state, nullptr));
    }
}

// A definition of two style blocks, the second refused in the grid: the
// first is not drawn either (the rasteriser draws the whole node), where
// the first alone draws. The panel lies on the 32 x 32 px screen (a parent
// scale of 0.02 to 4 sub-samples a pixel: 2.5 to 27.5 px across, 2 to 8
// down).
TEST(NineSliceGridTest, ADefinitionIsRefusedBeforeAnyOfItsShapesIsDrawn)
{
    constexpr int32_t kSize = 32;
    constexpr uint32_t kBackground = 0xff204060u;
    constexpr double kParent = 0.02;
    const GpuNineSlice grid = nineSliceOf(panelMapping(true, 2.5, 1, kParent, 0, 0));
    coreplayer::TransformState state = coreplayer::TransformState::identity(true);
    state.matrix = matrixOf(true, kParent * 2.5, 0, 0, kParent, int32_t(kParent * 500), int32_t(kParent * 400));
    const auto filled = [](const std::string& text) {
        std::unique_ptr<TessellatedShape> shape = shapeOf(text, false);
        auto fill = std::make_unique<render::GpuFill>();
        fill->argb = 0xfff0c020u;
        if (shape)
            shape->setFill(1, std::move(fill));
        return shape;
    };
    const std::string panel = "M 0 0\nL 2000 0\nL 2000 1200\nL 0 1200\nZ\n";
    const std::string thin = "M 0 0\nL 1000 500\nL 200 99\nZ\n";
    const struct {
        const char* name;
        std::vector<std::string> blocks;
        bool drawn;
    } cases[] = {
        {"the panel alone", {panel}, true},
        {"the panel, then a block the grid turns over", {panel, thin}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::RendererStage stage(kSize, kSize);
        ASSERT_TRUE(stage.renderer);
        stage.renderer->setAntialiasSamples(4);
        CachedShapeEntry entry;
        for (const std::string& text : c.blocks) {
            std::unique_ptr<TessellatedShape> shape = filled(text);
            ASSERT_TRUE(shape);
            entry.addShape(std::move(shape));
        }
        const SRECT bounds {0, kSize, 0, kSize};
        ASSERT_TRUE(stage.renderer->beginFrameRects(*stage.screen, std::span<const SRECT>(&bounds, 1), kBackground));
        EXPECT_EQ(entry.draw(*stage.renderer, state, &grid), c.drawn);
        stage.renderer->endFrame();
        const std::vector<uint32_t> pixels = stage.pixels();
        ASSERT_EQ(pixels.size(), size_t(kSize * kSize));
        int32_t painted = 0;
        for (uint32_t p : pixels)
            painted += p != kBackground;
        if (c.drawn)
            EXPECT_GT(painted, 100);
        else
            EXPECT_EQ(painted, 0);
    }
}

// The matrix the flattening's tolerance comes from: in a grid the slice
// that magnifies most, not the node's own.
TEST(NineSliceGridTest, TheFlatteningFollowsTheSliceThatMagnifiesMost)
{
    testing::RendererStage stage(16, 16);
    ASSERT_TRUE(stage.renderer);
    const struct {
        const char* name;
        double sx, sy;
        int32_t slice;   // the slice that magnifies most
    } cases[] = {
        // The centre column stretches further than the node (3.7 times).
        {"stretched across", 2.5, 1, 4},
        // The corners keep more of their size than the node (0.67 of it
        // against 0.3 and 0.4), and the centre vanishes.
        {"shrunk below the margins", 0.3, 0.4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const coreplayer::Scale9Mapping mapping = panelMapping(true, c.sx, c.sy);
        const GpuNineSlice grid = nineSliceOf(mapping);
        coreplayer::TransformState state = coreplayer::TransformState::identity(true);
        state.matrix = matrixOf(true, 1.5 * c.sx, 0, 0, 1.5 * c.sy, 850, 650);
        const std::array<float, 6> plain = GpuShapeDraw(*stage.renderer, state, nullptr).matrix();
        const std::array<float, 6> inGrid = GpuShapeDraw(*stage.renderer, state, &grid).matrix();
        EXPECT_FLOAT_EQ(plain[0], float(1.5 * c.sx));
        const float sliceA = float(MATRIX::getA(mapping.regions[c.slice])) * 1.5f;
        const float sliceD = float(MATRIX::getD(mapping.regions[c.slice])) * 1.5f;
        EXPECT_NEAR(inGrid[0], sliceA, 1e-4);
        EXPECT_NEAR(inGrid[3], sliceD, 1e-4);
        EXPECT_GT(std::max(inGrid[0], inGrid[3]), std::max(plain[0], plain[3]));
    }
}

} // namespace
} // namespace render::gpu
