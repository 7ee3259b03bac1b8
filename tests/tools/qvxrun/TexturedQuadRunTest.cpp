// Textures drawn by script code through the stage's Stage3D (qvxrun
// --render direct on Mesa's software rasteriser) against the same pictures
// drawn by Graphics under --render cpu, a row per movie:
// - a 256 x 256 picture sampled "nearest" by a quad drawn 1:1 equals its
//   bitmap fill on every pixel of the stage;
// - a 16 x 16 picture sampled "linear" over four magnified triangles is
//   within 3 per channel of a smooth bitmap fill through drawTriangles on
//   the pixels 2 or more inside the mesh's outline (and equal away from
//   it); the 3D frame is also within 3 of the bilinear value the test
//   computes, so a nearest sampler (steps of 16) fails it;
// - a picture drawn into a texture with a depth buffer, then that texture
//   drawn 1:1 and from its mip level 1: the first equals the picture with
//   the front square and without the hidden half; the second is within 1
//   of the 2 x 2 means (a mip level nobody made reads as anything else).

#include "tests/tools/qvxrun/DocumentClassRun.h"
#include "tests/tools/qvxrun/FlatTriangles.h"
#include "tests/tools/qvxrun/TexturedQuad.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

constexpr int kFrames = 3;

// The largest difference allowed at stage pixel (x, y), or -1 where the
// pixel is not compared.
using Tolerance = int (*)(int x, int y);
// What the 3D frame must show at (x, y) by the test's own reckoning: the
// channel 'shift' (16, 8, 0), or -1 where the test does not say.
using Expected = double (*)(int x, int y, int shift);

struct TexturedRow {
    const char* name;
    const char* stage3DClass;
    const char* graphicsClass;
    Tolerance tolerance;
    Expected expected;
    int expectedSlack;
};

double expectedQuad(int x, int y, int shift)
{
    if (x >= kQuadSide || y >= kQuadSide)
        return -1;
    return double((quadPixel(x, y) >> shift) & 0xFF);
}

int linearTolerance(int x, int y)
{
    const double inside = insideDistance(x + 0.5, y + 0.5);
    if (inside >= 2)
        return 3;
    return inside <= -2 ? 0 : -1;
}

double expectedLinear(int x, int y, int shift)
{
    if (insideDistance(x + 0.5, y + 0.5) < 2)
        return -1;
    return linearMeshSample(x + 0.5, y + 0.5, shift);
}

int renderTextureTolerance(int x, int y)
{
    return x >= kMipLeft && x < kMipLeft + kMipSide && y < kMipSide ? 1 : 0;
}

double expectedRenderTexture(int x, int y, int shift)
{
    if (x < kQuadSide && y < kQuadSide)
        return double((renderedPixel(x, y) >> shift) & 0xFF);
    if (x >= kMipLeft && x < kMipLeft + kMipSide && y < kMipSide)
        return double((renderedMipPixel(x - kMipLeft, y) >> shift) & 0xFF);
    return -1;
}

const TexturedRow kRows[] = {
    { "nearest quad 1:1", "Stage3DQuadRoot", "GraphicsQuadRoot", [](int, int) { return 0; }, expectedQuad, 0 },
    { "linear triangles", "Stage3DLinearRoot", "GraphicsLinearRoot", linearTolerance, expectedLinear, 3 },
    { "rendered texture", "Stage3DRenderTextureRoot", "GraphicsRenderTextureRoot", renderTextureTolerance,
      expectedRenderTexture, 1 },
};

std::string pixelText(const uint8_t* p)
{
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

TEST(TexturedQuadRun, StageThreeDTexturesMatchTheirGraphicsTwins)
{
    for (const TexturedRow& row : kRows) {
        SCOPED_TRACE(row.name);
        DocumentClassRun drawn3D, drawn2D;
        runStage3DAndGraphics(row.stage3DClass, row.graphicsClass, kFrames, uint32_t(kFlatStageWidth),
                              uint32_t(kFlatStageHeight), drawn3D, drawn2D);
        if (HasFatalFailure())
            return;
        int compared = 0, differing = 0, checked = 0, unlike = 0;
        std::string firstDifference, firstUnlike;
        for (int y = 0; y < kFlatStageHeight; ++y)
            for (int x = 0; x < kFlatStageWidth; ++x) {
                const uint8_t* a = drawn3D.last.at(uint32_t(x), uint32_t(y));
                const uint8_t* b = drawn2D.last.at(uint32_t(x), uint32_t(y));
                const std::string at = "(" + std::to_string(x) + ", " + std::to_string(y) + "): ";
                const int tolerance = row.tolerance(x, y);
                if (tolerance >= 0) {
                    ++compared;
                    bool near = true;
                    for (int c = 0; c < 3; ++c)
                        near = near && std::abs(int(a[c]) - int(b[c])) <= tolerance;
                    if (!near && differing++ == 0)
                        firstDifference = at + pixelText(a) + " against " + pixelText(b);
                }
                bool said = false, agrees = true;
                std::string want;
                for (int c = 0; c < 3; ++c) {
                    const double expected = row.expected(x, y, 16 - 8 * c);
                    if (expected < 0)
                        continue;
                    said = true;
                    want += (c ? "," : "") + std::to_string(int(expected + 0.5));
                    agrees = agrees && std::abs(double(a[c]) - expected) <= row.expectedSlack + 0.5;
                }
                checked += said;
                if (said && !agrees && unlike++ == 0)
                    firstUnlike = at + pixelText(a) + " where " + want + " was reckoned";
            }
        EXPECT_EQ(differing, 0) << "of " << compared << " compared; first " << firstDifference;
        EXPECT_GT(checked, 10000) << "the reckoned area is the picture's";
        EXPECT_EQ(unlike, 0) << "of " << checked << " reckoned; first " << firstUnlike;
    }
}

} // namespace
} // namespace coreplayer::test
