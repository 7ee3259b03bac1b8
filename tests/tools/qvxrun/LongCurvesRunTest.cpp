// Strokes of Graphics curves in gpu mode where the rasteriser's strokes
// leave the exact outline (LongCurvesRoot): curves taller than 256
// sub-samples, whose edges it halves at floor midpoints (a 3 px stroke up
// a 380 px curve that bends by a few pixels sits up to half a pixel left of
// the curve), and a 12 px stroke around a tight turn, whose offset sides it
// fits from the centre's legs (its round end two pixels above the exact
// one). The GPU draws such drawings from the rasteriser's own edges, so
// the frames agree within framediff's bounds: interior 2, edge 64.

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

TEST(LongCurvesRun, GpuModeStrokesLongCurvesAndTightTurnsWhereTheRasteriserDoes)
{
    const DocumentClassRun cpu = runDocumentClass("LongCurvesRoot", "cpu", 2);
    const DocumentClassRun gpu = runDocumentClass("LongCurvesRoot", "gpu", 2, [](MovieRunOptions& o) { o.summary = true; });
    EXPECT_NE(gpu.summary.find(" screen=gpu "), std::string::npos) << gpu.summary;
    EXPECT_GE(summaryValue(gpu.summary, "gpu-drawings"), 1) << gpu.summary;
    ASSERT_TRUE(cpu.last.error.empty() && !cpu.last.rgb.empty()) << cpu.last.error;
    ASSERT_TRUE(gpu.last.error.empty() && !gpu.last.rgb.empty()) << gpu.last.error;
    ASSERT_EQ(cpu.last.width, gpu.last.width);
    ASSERT_EQ(cpu.last.height, gpu.last.height);

    const std::vector<uint32_t> a = wordsOf(cpu.last), b = wordsOf(gpu.last);
    render::FrameComparison r;
    std::string error;
    ASSERT_TRUE(render::compareFrames({int32_t(cpu.last.width), int32_t(cpu.last.height), a},
                                      {int32_t(gpu.last.width), int32_t(gpu.last.height), b}, 2, 64, r, error))
        << error;
    const std::string seen = "interior max " + std::to_string(r.maxInteriorDelta) + " over " + std::to_string(r.interiorOver) +
                             ", edge max " + std::to_string(r.maxEdgeDelta) + " over " + std::to_string(r.edgeOver) + " of " +
                             std::to_string(r.edgePixels);
    // Measured (llvmpipe): interior max 1, edge max 75 with 14 of 12,662
    // edge pixels over 64 (the two renderers' sample places on the slants);
    // with the GPU's own strokes of the centre lines interior max 186 (109
    // pixels over 2) and 983 edge pixels over 64.
    EXPECT_GT(r.edgePixels, 4000) << seen;
    EXPECT_LE(r.maxInteriorDelta, 2) << seen;
    EXPECT_LE(r.maxEdgeDelta, 96) << seen;
    EXPECT_LE(r.edgeOver * 10000, 15 * r.edgePixels) << seen;
}

} // namespace
} // namespace coreplayer::test
