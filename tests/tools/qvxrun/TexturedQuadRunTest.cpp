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

DocumentClassRun runQuad(const char* documentClass, const char* renderMode)
{
    return runDocumentClass(documentClass, renderMode, kFrames);
}

TEST(TexturedQuadRun, TheNearestQuadEqualsTheBitmapFill)
{
    const DocumentClassRun drawn3D = runQuad("Stage3DQuadRoot", "direct");
    EXPECT_EQ(drawn3D.lines, (std::vector<std::string> { "vm: request made", "vm: context3DCreate" }));
    const DocumentClassRun drawn2D = runQuad("GraphicsQuadRoot", "cpu");
    ASSERT_TRUE(drawn3D.last.error.empty() && !drawn3D.last.rgb.empty()) << drawn3D.last.error;
    ASSERT_TRUE(drawn2D.last.error.empty() && !drawn2D.last.rgb.empty()) << drawn2D.last.error;
    ASSERT_EQ(drawn3D.last.width, uint32_t(kFlatStageWidth));
    ASSERT_EQ(drawn3D.last.height, uint32_t(kFlatStageHeight));
    ASSERT_EQ(drawn2D.last.width, drawn3D.last.width);
    ASSERT_EQ(drawn2D.last.height, drawn3D.last.height);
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
