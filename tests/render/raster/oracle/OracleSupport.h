#pragma once
// Comparing the rasteriser's picture of a scene with cairo's.

#include "tests/render/raster/context/RasterTestSupport.h"
#include "tools/rasterscene/cairo/CairoScene.h"
#include "tools/rasterscene/ScenePainter.h"

#include <string>

namespace rasterscene::oracle {

// The scene of a JSON text; a test failure when it does not read.
Scene sceneOf(const char* json);
using coreplayer::testing::channelDifference;

struct Comparison {
    int interiorPixels = 0;
    int interiorMismatches = 0;   // beyond the interior tolerance
    int worstInterior = 0;
    int edgePixels = 0;
    int edgesAbove16 = 0;
    int worstEdge = 0;
    double alphaOurs = 0;
    double alphaCairo = 0;
    std::string firstMismatch;
};

// Interior pixels (no outline in their 3x3 neighbourhood) inside 'region'
// (x0, y0, x1, y1; the whole picture when x1 is 0) differ by at most
// 'interiorTolerance' per channel to count as matching.
Comparison compareWithCairo(const Scene& scene, int interiorTolerance, const int* region = nullptr);

// How well the alpha of our picture and cairo's (painted 4 times larger and
// averaged, half a sub-row lower) agree: the masks of pixels at least half
// covered (intersection over union), and the coverages themselves (the sum
// of the smaller alpha over the sum of the larger).
struct CoverageAgreement {
    double maskIoU = 0;
    double coverageIoU = 0;
    int maskPixels = 0;   // in the union
};
// Within 'region' (x0, y0, x1, y1) when given.
CoverageAgreement coverageAgreement(const Scene& scene, const int* region = nullptr);

} // namespace rasterscene::oracle
