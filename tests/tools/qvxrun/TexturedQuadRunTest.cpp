// A 256 x 256 picture drawn by script code through the stage's Stage3D (a
// Texture uploaded from a BitmapData, sampled "nearest" by a quad drawn
// 1:1; qvxrun --render direct on Mesa's software rasteriser) against the
// same BitmapData drawn as a bitmap fill through Graphics under --render
// cpu: the two frames are equal, every pixel of the stage.

#include "tests/tools/qvxrun/DocumentClassRun.h"
#include "tests/tools/qvxrun/FlatTriangles.h"
#include "tests/tools/qvxrun/TexturedQuad.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

constexpr int kFrames = 3;

TEST(TexturedQuadRun, TheNearestQuadEqualsTheBitmapFill)
{
    DocumentClassRun drawn3D, drawn2D;
    runStage3DAndGraphics("Stage3DQuadRoot", "GraphicsQuadRoot", kFrames, uint32_t(kFlatStageWidth),
                          uint32_t(kFlatStageHeight), drawn3D, drawn2D);
    if (HasFatalFailure())
        return;
    int differing = 0, pictureMatches = 0;
    std::string firstDifference;
    for (int y = 0; y < kFlatStageHeight; ++y)
        for (int x = 0; x < kFlatStageWidth; ++x) {
            const uint8_t* a = drawn3D.last.at(uint32_t(x), uint32_t(y));
            const uint8_t* b = drawn2D.last.at(uint32_t(x), uint32_t(y));
            if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]) {
                if (firstDifference.empty())
                    firstDifference = "(" + std::to_string(x) + ", " + std::to_string(y) + "): " + std::to_string(a[0]) + ","
                        + std::to_string(a[1]) + "," + std::to_string(a[2]) + " against " + std::to_string(b[0]) + ","
                        + std::to_string(b[1]) + "," + std::to_string(b[2]);
                ++differing;
            }
            if (x < kQuadSide && y < kQuadSide) {
                const uint32_t want = quadPixel(x, y);
                pictureMatches += a[0] == ((want >> 16) & 0xFF) && a[1] == ((want >> 8) & 0xFF) && a[2] == (want & 0xFF);
            }
        }
    EXPECT_EQ(differing, 0) << "first: " << firstDifference;
    EXPECT_EQ(pictureMatches, kQuadSide * kQuadSide) << "the 3D frame shows the picture itself";
}

} // namespace
} // namespace coreplayer::test
