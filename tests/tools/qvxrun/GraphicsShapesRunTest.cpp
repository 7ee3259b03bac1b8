// Graphics drawings of a running movie in gpu mode: GraphicsShapesRoot's
// fills (a ring with its hole, a translucent rectangle, a curved fill) on
// the document's own drawing list and the strokes of every cap and joint
// on a Shape child's, run by qvxrun under --render gpu and --render cpu.
// In gpu mode the GPU renderer draws both lists (the summary counts them),
// the fills from their commands and the strokes from the rasteriser's
// edges, and the frame stays within framediff's bounds (interior 2, edge
// 64).
// LongCurvesRoot strokes where the rasteriser's strokes leave the exact
// outline: curves taller than 256 sub-samples, whose edges it halves at
// floor midpoints (a 3 px stroke up a 380 px curve that bends by a few
// pixels sits up to half a pixel left of the curve), and a 12 px stroke
// around a tight turn, whose offset sides it fits from the centre's legs
// (its round end over two pixels above the exact one). The GPU draws such
// drawings from the rasteriser's own edges (a gradient-filled box under
// an outline and a gradient-stroked curve among them), so the frames agree
// within the same bounds.

#include "tests/tools/qvxrun/DocumentClassRun.h"
#include "tests/tools/qvxrun/GpuFrameDiff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

// framediff's comparison of the two runs' last frames.
render::FrameComparison compareLastFrames(const DocumentClassRun& cpu, const DocumentClassRun& gpu, std::string& seen)
{
    return compareCpuAndGpuFrames(cpu.last, gpu.last, seen);
}

// Both runs of a document class, the gpu one with its summary.
void runBothModes(const char* documentClass, DocumentClassRun& cpu, DocumentClassRun& gpu)
{
    cpu = runDocumentClass(documentClass, "cpu", 2);
    gpu = runDocumentClass(documentClass, "gpu", 2, [](MovieRunOptions& o) { o.summary = true; });
    EXPECT_NE(gpu.summary.find(" screen=gpu "), std::string::npos) << gpu.summary;
    ASSERT_TRUE(cpu.last.error.empty() && !cpu.last.rgb.empty()) << cpu.last.error;
    ASSERT_TRUE(gpu.last.error.empty() && !gpu.last.rgb.empty()) << gpu.last.error;
    ASSERT_EQ(cpu.last.width, gpu.last.width);
    ASSERT_EQ(cpu.last.height, gpu.last.height);
}

TEST(GraphicsShapesRun, GpuModeDrawsGraphicsDrawingsOnTheGpuWithinTheSampleBounds)
{
    DocumentClassRun cpu, gpu;
    runBothModes("GraphicsShapesRoot", cpu, gpu);
    if (HasFatalFailure())
        return;
    // The document's list and the Shape's, on the first frame at least.
    EXPECT_GE(summaryValue(gpu.summary, "gpu-drawings"), 2) << gpu.summary;
    EXPECT_GE(summaryValue(gpu.summary, "gpu-shapes"), summaryValue(gpu.summary, "gpu-drawings")) << gpu.summary;

    // What each frame shows where no edge is near: the ring's hole is the
    // ground, the ring, the translucent rectangle over ring and ground, the
    // curved fill, a stroke's body.
    const struct {
        uint32_t x, y;
        uint8_t r, g, b;
    } points[] = {{110, 110, 0x20, 0x30, 0x40}, {110, 50, 0xE0, 0xA0, 0x20}, {110, 175, 0x90, 0xB0, 0x88},
                  {110, 200, 0x30, 0x78, 0x98}, {330, 150, 0x80, 0xF0, 0x80}, {80, 315, 0xF0, 0xE0, 0xD0}};
    for (const RgbPicture* frame : {&cpu.last, &gpu.last}) {
        SCOPED_TRACE(frame == &cpu.last ? "cpu" : "gpu");
        for (const auto& p : points) {
            const uint8_t* seen = frame->at(p.x, p.y);
            EXPECT_NEAR(seen[0], p.r, 2) << p.x << ", " << p.y;
            EXPECT_NEAR(seen[1], p.g, 2) << p.x << ", " << p.y;
            EXPECT_NEAR(seen[2], p.b, 2) << p.x << ", " << p.y;
        }
    }

    std::string seen;
    const render::FrameComparison r = compareLastFrames(cpu, gpu, seen);
    // Measured (llvmpipe): interior max 0, edge max 60, none of 13,943
    // edge pixels over 64 (the fills, on the path sink's paths). While the
    // GPU filled the strokes' edges as curves, with its own samples, edge
    // max 85 with 9 over (the 3 px curve's sides where it turns upright, a
    // third of a pixel left of the rasteriser's). The frames differ on the
    // edges: painted by the rasteriser alone both frames are equal.
    EXPECT_GT(r.maxEdgeDelta, 0) << seen;
    EXPECT_LE(r.maxInteriorDelta, 2) << seen;
    EXPECT_LE(r.maxEdgeDelta, 64) << seen;
    EXPECT_EQ(r.edgeOver, 0) << seen;
}

TEST(GraphicsShapesRun, GpuModeStrokesLongCurvesAndTightTurnsWhereTheRasteriserDoes)
{
    DocumentClassRun cpu, gpu;
    runBothModes("LongCurvesRoot", cpu, gpu);
    if (HasFatalFailure())
        return;
    EXPECT_GE(summaryValue(gpu.summary, "gpu-drawings"), 1) << gpu.summary;
    std::string seen;
    const render::FrameComparison r = compareLastFrames(cpu, gpu, seen);
    // Measured (llvmpipe): interior max 2, edge max 8, none of 16,825 edge
    // pixels over 64; edge max 90 with 34 over while the GPU filled the
    // edges as curves with its own samples (the two renderers' sample
    // places on the slants and the gradients' edges); with the GPU's own
    // strokes of the centre lines interior max 186 (109
    // pixels over 2) and 984 edge pixels over 64. A gradient's matrix
    // mapped wrongly into the edges' sub-samples shows inside its fill.
    // The translucent strokes, filled here, are drawn depth ordered; while
    // the layer's depth clear restarted the order under the first of them,
    // the bright stroke took the faint one's depth and was not drawn over
    // it: interior max 186 (82 over 2), 927 edge pixels over 64.
    EXPECT_GT(r.edgePixels, 4000) << seen;
    EXPECT_LE(r.maxInteriorDelta, 2) << seen;
    EXPECT_LE(r.maxEdgeDelta, 12) << seen;
}

// The other kinds of drawing, a document class each (GraphicsRowsRoot.decl),
// held to what each measures (llvmpipe); none but one has an edge pixel
// over 64. Drawings that stroke are filled from the rasteriser's edges as
// its walk reads them. The fills with holes under both rules (drawPath, a
// row of them stroked) had edge max 99 with 39 of 27,210 edge pixels over
// 64 on the path sink's paths, and 83 with 20 over filled from the edges
// as curves with the GPU's own samples (the tops of rings, where the walk
// reads the sub-row a curve only enters as empty); the strokes of every
// scale mode, filled so, 78 with 29 of 14,451 over (where curves turn
// upright); hairlines 57. In gpu mode the rasteriser still draws
// drawings with bitmap-filled triangles that stroke, so those frames are
// equal. Bitmap-filled triangles are
// the GPU's meshes, each pixel reading its texels where the rasteriser's
// perspective walk reads them, at the pixel's top left corner: read at
// the pixel's centre instead, 656 of 27,376 edge pixels were over 64 in
// the triangles movie and 1,911 of 32,476 in the mixed one (the checker's
// cells half a pixel across); drawn after the list's paths instead of in
// the commands' order, the mixed movie's interior max was 115.
TEST(GraphicsShapesRun, GpuModeDrawsEachKindOfDrawingWithinTheSampleBounds)
{
    const struct {
        const char* root;
        int drawings;    // gpu-drawings at least
        int interiorMax; // the largest interior difference allowed
        int edgeMax;     // the largest edge difference allowed
        int edgeOver;    // edge pixels over 64 allowed
    } rows[] = {
        // Measured: interior 2, edges 3.
        {"GraphicsWindingRoot", 1, 2, 6, 0},
        // Measured: equal.
        {"GraphicsScaleModesRoot", 5, 1, 3, 0},
        // Measured: interior 0, edges 1.
        {"GraphicsHairlinesRoot", 2, 1, 4, 0},
        // The ground's list only: the six Sprites' lists are mapped
        // through their grids, which the GPU lists do not take, so the
        // rasteriser draws them in gpu mode too. Measured: equal (interior
        // 0, edges 60, none over 64 while the GPU drew them unmapped).
        {"NineSliceRoot", 1, 0, 0, 0},
        // Measured: interior 0, edges 52 (the triangles' slanted sides,
        // where the rasteriser's coverage of a side and the GPU's samples
        // differ by up to a fifth of a pixel).
        {"GraphicsBitmapTrianglesRoot", 1, 1, 64, 0},
        // Measured: interior 2, edges 208 at one pixel (of 32,476) and 64
        // or less elsewhere: on the repeated uvt quad's wrap, where the
        // rasteriser's position stepped along its run lands one 16.16 unit
        // before the wrap and the GPU's, computed afresh, on it (the last
        // column's texel against the first's).
        {"GraphicsMixedTrianglesRoot", 2, 2, 255, 1},
        // Measured: interior 0, edges 2, the spiral's outline drawn in bands
        // of pixel rows; sent as one path it passed the 65,535 points a
        // path's indices reach and the rasteriser drew the list (no GPU
        // drawing).
        {"GraphicsDenseStrokesRoot", 1, 1, 4, 0},
        // Measured: equal (rasterised). Drawn by the GPU, triangles as its
        // meshes and strokes as its own: edges 65, 2 of 6,932 over 64.
        {"GraphicsStrokedTrianglesRoot", 0, 0, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.root);
        DocumentClassRun cpu, gpu;
        runBothModes(row.root, cpu, gpu);
        if (HasFatalFailure())
            return;
        EXPECT_GE(summaryValue(gpu.summary, "gpu-drawings"), row.drawings) << gpu.summary;
        std::string seen;
        const render::FrameComparison r = compareLastFrames(cpu, gpu, seen);
        EXPECT_GT(r.edgePixels, 5000) << seen;
        EXPECT_LE(r.maxInteriorDelta, row.interiorMax) << seen;
        EXPECT_LE(r.maxEdgeDelta, row.edgeMax) << seen;
        EXPECT_LE(r.edgeOver, row.edgeOver) << seen;
    }
}

// NineSliceRoot's first two Sprites draw one outlined 100 x 60 px
// rounded panel (15 px corners) in the grid (15, 15, 70, 30), stretched
// 2.5 x 1.2 at (10, 10) and 0.8 x 2.6 at (290, 10): their drawing lists'
// corners keep their size, so the two Sprites' corners, 20 px blocks
// reaching 3 px past each corner, match pixel for pixel (up to the
// mapping's rounding); stretched with the Sprites, the first corner's
// curve runs 37 px across and the second's 12. The gpu run leaves lists
// in a grid to the rasteriser, so it shows the same.
TEST(GraphicsShapesRun, DrawingListsInANineSliceGridKeepTheirCorners)
{
    constexpr uint8_t kGround[3] = {0x20, 0x30, 0x40};
    constexpr uint8_t kFill[3] = {0x40, 0x80, 0xC0};
    const struct {
        const char* corner;
        uint32_t x1, y1, x2, y2;   // the two blocks' top left pixels
    } blocks[] = {
        {"top left", 10 - 3, 10 - 3, 290 - 3, 10 - 3},
        {"bottom right", 260 - 17, 82 - 17, 370 - 17, 166 - 17},
    };
    for (const char* mode : {"cpu", "gpu"}) {
        SCOPED_TRACE(mode);
        const DocumentClassRun run = runDocumentClass("NineSliceRoot", mode, 2);
        ASSERT_TRUE(run.last.error.empty() && !run.last.rgb.empty()) << run.last.error;
        for (const auto& b : blocks) {
            SCOPED_TRACE(b.corner);
            int32_t largest = 0, ground = 0, fill = 0;
            for (uint32_t dy = 0; dy < 20; ++dy) {
                for (uint32_t dx = 0; dx < 20; ++dx) {
                    const uint8_t* one = run.last.at(b.x1 + dx, b.y1 + dy);
                    const uint8_t* two = run.last.at(b.x2 + dx, b.y2 + dy);
                    bool isGround = true, isFill = true;
                    for (int c = 0; c < 3; ++c) {
                        largest = std::max(largest, std::abs(int32_t(one[c]) - int32_t(two[c])));
                        isGround = isGround && std::abs(one[c] - kGround[c]) <= 2;
                        isFill = isFill && std::abs(one[c] - kFill[c]) <= 2;
                    }
                    ground += isGround;
                    fill += isFill;
                }
            }
            // Both blocks hold ground outside the corner and fill inside it.
            EXPECT_GT(ground, 20);
            EXPECT_GT(fill, 20);
            EXPECT_LE(largest, 8);
        }
    }
}

} // namespace
} // namespace coreplayer::test
