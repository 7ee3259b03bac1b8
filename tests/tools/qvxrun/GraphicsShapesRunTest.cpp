// Graphics drawings of a running movie in gpu mode: GraphicsShapesRoot's
// fills (a ring with its hole, a translucent rectangle, a curved fill) on
// the document's own drawing list and the strokes of every cap and joint
// on a Shape child's, run by qvxrun under --render gpu and --render cpu.
// In gpu mode the GPU renderer draws both lists from their commands (the
// summary counts them), and the frame stays within what the two
// renderers' sample placement leaves between them (framediff's comparison,
// interior bound 2, edge bound 64).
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

#include "render/gpu/context/FrameCompare.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

long long summaryValue(const std::string& summary, const std::string& key)
{
    const size_t at = summary.find(" " + key + "=");
    return at == std::string::npos ? -1 : std::atoll(summary.c_str() + at + key.size() + 2);
}

std::vector<uint32_t> wordsOf(const RgbPicture& p)
{
    std::vector<uint32_t> words(size_t(p.width) * size_t(p.height));
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = 0xff000000u | uint32_t(p.rgb[3 * i]) << 16 | uint32_t(p.rgb[3 * i + 1]) << 8 | p.rgb[3 * i + 2];
    return words;
}

// framediff's comparison of the two runs' last frames (interior bound 2,
// edge bound 64), and what it measured.
render::FrameComparison compareLastFrames(const DocumentClassRun& cpu, const DocumentClassRun& gpu, std::string& seen)
{
    const std::vector<uint32_t> a = wordsOf(cpu.last), b = wordsOf(gpu.last);
    render::FrameComparison r;
    std::string error;
    EXPECT_TRUE(render::compareFrames({int32_t(cpu.last.width), int32_t(cpu.last.height), a},
                                      {int32_t(gpu.last.width), int32_t(gpu.last.height), b}, 2, 64, r, error))
        << error;
    seen = "interior max " + std::to_string(r.maxInteriorDelta) + " over " + std::to_string(r.interiorOver) + ", edge max "
        + std::to_string(r.maxEdgeDelta) + " over " + std::to_string(r.edgeOver) + " of " + std::to_string(r.edgePixels);
    return r;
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
    // Measured (llvmpipe): interior max 0, edge max 65 with 1 of 13,943
    // edge pixels over 64. The frames differ on the edges: painted by the
    // rasteriser alone both frames are equal.
    EXPECT_GT(r.maxEdgeDelta, 0) << seen;
    EXPECT_LE(r.maxInteriorDelta, 2) << seen;
    EXPECT_LE(r.maxEdgeDelta, 96) << seen;
    EXPECT_LE(r.edgeOver * 10000, 10 * r.edgePixels) << seen;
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
    // Measured (llvmpipe): interior max 2, edge max 90 with 34 of 16,825
    // edge pixels over 64 (the two renderers' sample places on the slants
    // and the gradients' edges; 14 of 12,662 without the gradients); with
    // the GPU's own strokes of the centre lines interior max 186 (109
    // pixels over 2) and 984 edge pixels over 64. A gradient's matrix
    // mapped wrongly into the edges' sub-samples shows inside its fill.
    // The translucent strokes, filled here, are drawn depth ordered; while
    // the layer's depth clear restarted the order under the first of them,
    // the bright stroke took the faint one's depth and was not drawn over
    // it: interior max 186 (82 over 2), 927 edge pixels over 64.
    EXPECT_GT(r.edgePixels, 4000) << seen;
    EXPECT_LE(r.maxInteriorDelta, 2) << seen;
    EXPECT_LE(r.maxEdgeDelta, 96) << seen;
    EXPECT_LE(r.edgeOver * 10000, 25 * r.edgePixels) << seen;
}

} // namespace
} // namespace coreplayer::test
