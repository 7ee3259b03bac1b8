/*
 * Paints one scene with both the rasteriser and cairo and reduces the two pictures to figures a
 * test can hold to bounds. A scene is read from JSON, then goes to either comparison: one counts
 * channel differences, split by the interior mask, the other forms overlap ratios from alpha
 * alone. Pixel mismatches are returned, not asserted.
 */
#include "tests/render/raster/oracle/OracleSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace rasterscene::oracle {

Scene sceneOf(const char* json)
{
    Scene scene;
    std::string error;
    // A failed read is recorded without stopping: the scene is still returned as far as it was
    // filled.
    EXPECT_TRUE(readScene(json, scene, error)) << error;
    return scene;
}

Comparison compareWithCairo(const Scene& scene, int interiorTolerance, const int* region)
{
    PaintResult ours = paintScene(scene);
    Image cairo = paintWithCairo(scene);
    std::vector<uint8_t> interior = interiorPixels(scene);
    Comparison c;
    for (int32_t y = 0; y < scene.height; ++y)
        for (int32_t x = 0; x < scene.width; ++x) {
            uint32_t a = ours.pixel(x, y), b = cairo.at(x, y);
            // Summed before the region test, so the alpha totals span the whole picture.
            c.alphaOurs += a >> 24;
            c.alphaCairo += b >> 24;
            bool inRegion = !region || !region[2] || (x >= region[0] && y >= region[1] && x < region[2] && y < region[3]);
            if (!inRegion)
                continue;
            int d = channelDifference(a, b);
            if (interior[size_t(y) * size_t(scene.width) + size_t(x)]) {
                ++c.interiorPixels;
                c.worstInterior = std::max(c.worstInterior, d);
                // The && lets the count rise only beyond the tolerance (at 3, a difference of 4),
                // and its old value is 0 just for the first mismatch, whose text is kept.
                if (d > interiorTolerance && c.interiorMismatches++ == 0) {
                    char text[96];
                    std::snprintf(text, sizeof(text), "(%d, %d): %08x, cairo %08x", x, y, a, b);
                    c.firstMismatch = text;
                }
            } else {
                ++c.edgePixels;
                c.worstEdge = std::max(c.worstEdge, d);
                if (d > 16)
                    ++c.edgesAbove16;
            }
        }
    return c;
}

CoverageAgreement coverageAgreement(const Scene& scene, const int* region)
{
    PaintResult ours = paintScene(scene);
    // The walk samples each sub-row on its top line: cairo's picture, an
    // area coverage, is moved down half a sub-row to sample the same points.
    Image cairo = paintWithCairo(scene, 4, 0.5 / scene.antialias);
    int both = 0, either = 0;
    double smaller = 0, larger = 0;
    int x0 = region ? region[0] : 0, y0 = region ? region[1] : 0;
    int x1 = region ? region[2] : scene.width, y1 = region ? region[3] : scene.height;
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) {
            int a = int(ours.pixel(x, y) >> 24), b = int(cairo.at(x, y) >> 24);
            // Alphas 200 and 100 add 0 to both, 1 to either, 100 to smaller and 200 to larger.
            both += a >= 128 && b >= 128;
            either += a >= 128 || b >= 128;
            smaller += std::min(a, b);
            larger += std::max(a, b);
        }
    CoverageAgreement agreement;
    agreement.maskPixels = either;
    // Two empty pictures count as full agreement; maskPixels of 0 tells that case apart.
    agreement.maskIoU = either ? double(both) / either : 1;
    agreement.coverageIoU = larger > 0 ? smaller / larger : 1;
    return agreement;
}

} // namespace rasterscene::oracle
