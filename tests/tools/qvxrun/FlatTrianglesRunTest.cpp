// 200 flat-coloured triangles drawn by script code through the stage's
// Stage3D (a depth test and alpha blending on the GL back end's context,
// qvxrun --render direct on Mesa's software rasteriser) against the same
// triangles drawn through Graphics under --render cpu: every pixel at least
// a pixel from every triangle edge is equal, within 1 where a half
// transparent triangle covers it; pixels nearer an edge are not compared,
// the two rasterisers placing edges differently.

#include "tests/tools/qvxrun/DocumentClassRun.h"
#include "tests/tools/qvxrun/FlatTriangles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

constexpr int kFrames = 3;

TEST(FlatTrianglesRun, TheStage3DFrameEqualsTheGraphicsFrameAwayFromTheEdges)
{
    DocumentClassRun drawn3D, drawn2D;
    runStage3DAndGraphics("Stage3DTrianglesRoot", "GraphicsTrianglesRoot", kFrames, uint32_t(kFlatStageWidth),
                          uint32_t(kFlatStageHeight), drawn3D, drawn2D);
    if (HasFatalFailure())
        return;

    const std::vector<FlatTriangle> triangles = flatTriangles();
    int compared = 0, blendedCompared = 0, differing = 0;
    std::set<uint32_t> colours;
    std::string firstDifference;
    for (int y = 0; y < kFlatStageHeight; ++y) {
        for (int x = 0; x < kFlatStageWidth; ++x) {
            int blended = 0;
            if (!clearOfEdges(triangles, x, y, 1.0, blended))
                continue;
            ++compared;
            blendedCompared += blended > 0;
            const uint8_t* a = drawn3D.last.at(uint32_t(x), uint32_t(y));
            const uint8_t* b = drawn2D.last.at(uint32_t(x), uint32_t(y));
            colours.insert(uint32_t(a[0]) << 16 | uint32_t(a[1]) << 8 | a[2]);
            // Each blend rounds once, and halves what the layers beneath
            // were off by: one blended layer is within 1, more within 2.
            const int tolerance = std::min(blended, 2);
            for (int c = 0; c < 3; ++c) {
                if (std::abs(int(a[c]) - int(b[c])) > tolerance) {
                    if (firstDifference.empty())
                        firstDifference = "(" + std::to_string(x) + ", " + std::to_string(y) + ") channel " + std::to_string(c) + ": "
                            + std::to_string(a[c]) + " against " + std::to_string(b[c]);
                    ++differing;
                    break;
                }
            }
        }
    }
    EXPECT_EQ(differing, 0) << "first: " << firstDifference << " of " << compared << " compared";
    // The comparison covers much of the stage, blended pixels among them,
    // and the 3D frame shows the triangles rather than one colour.
    EXPECT_GT(compared, kFlatStageWidth * kFlatStageHeight / 4);
    EXPECT_GT(blendedCompared, 1000);
    EXPECT_GT(colours.size(), 100u);
}

} // namespace
} // namespace coreplayer::test
