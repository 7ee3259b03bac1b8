// A stroke side as the rasteriser's walk paints it.

#include "render/gpu/tess/SideReading.h"

#include "render/raster/color/RColor.h"
#include "render/raster/context/REdge.h"
#include "render/raster/context/RasterHost.h"
#include "render/raster/primitives/RasterVersionRules.h"
#include "render/raster/stroke/StrokeOffsets.h"
#include "render/raster/stroke/Stroker.h"
#include "render/raster/walk/EdgeReading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace render {
namespace {

QuadCurve curve(SPOINT a, SPOINT c, SPOINT b)
{
    QuadCurve q;
    QuadCurve::setCurve(q, a, c, b);
    return q;
}

// A rising side, handed over either way, reads in its own order from its
// start through the middle of each of the 100 sub-rows it crosses (each
// once, going up) to its end; the middles lie at the walk's whole
// sub-samples, near the curve. A side past the span is not read.
TEST(SideReading, ASideIsReadInItsOrderThroughEachSubRowAndAHugeOneNotAtAll)
{
    const QuadCurve rising = curve({0, 100}, {50, 20}, {60, 0});
    SideReader reader;
    for (bool backwards : {false, true}) {
        SCOPED_TRACE(backwards);
        std::vector<ReadPoint> line;
        reader.read(rising, backwards, 0, line);
        ASSERT_EQ(line.size(), 102u);
        EXPECT_EQ(line.front().x, 0);
        EXPECT_EQ(line.front().y, 100);
        EXPECT_EQ(line.back().x, 60);
        EXPECT_EQ(line.back().y, 0);
        for (size_t k = 1; k + 1 < line.size(); ++k) {
            EXPECT_EQ(line[k].y, 100 - double(k) + 0.5) << k;
            EXPECT_EQ(line[k].x, std::round(line[k].x)) << k;
            // The curve's x where it crosses the sub-row's top: y = 100 (1 - t)^2 + 40 t (1 - t).
            const double y = line[k].y - 0.5;
            const double t = (160 - std::sqrt(160.0 * 160 - 4 * 60 * (100 - y))) / 120;
            const double x = 100 * t * (1 - t) + 60 * t * t;
            EXPECT_NEAR(line[k].x, x, 3) << k;
        }
    }
    std::vector<ReadPoint> line {{1, 2}};
    reader.read(curve({0, 0}, {1000000, 5}, {2000000, 10000000}), false, 0, line);
    EXPECT_TRUE(line.empty());
    EXPECT_EQ(nearestOn(line, {3, 4}).x, 3);
}

// The nearest point of a polyline, on a segment or at a corner.
TEST(SideReading, TheNearestPointLiesOnTheLine)
{
    const std::vector<ReadPoint> line {{0, 0}, {10, 0}, {10, 10}};
    const struct {
        ReadPoint p, nearest;
    } cases[] = {{{4, 3}, {4, 0}}, {{13, 5}, {10, 5}}, {{14, -2}, {10, 0}}, {{-3, -4}, {0, 0}}};
    for (const auto& c : cases) {
        const ReadPoint q = nearestOn(line, c.p);
        EXPECT_DOUBLE_EQ(q.x, c.nearest.x) << c.p.x << ", " << c.p.y;
        EXPECT_DOUBLE_EQ(q.y, c.nearest.y) << c.p.x << ", " << c.p.y;
    }
}

// A player of one content version, for the stroker's rules.
class VersionHost final : public RasterHost {
public:
    explicit VersionHost(int32_t version) : m_version(version) { }
    int32_t contentVersion() const override { return m_version; }
    bool isVersion8Content() const override { return m_version >= 8; }
    void abortContent() override { }

private:
    int32_t m_version;
};

// Each side of a stroked curve is read where the rasteriser's walk paints
// the stroker's edges of it under the same content's rules: every sub-row
// middle read lies on a sub-row some edge of the stroker crosses, at the
// x the walk takes there (stepped in floats past version 12, in fixed
// point up to it). The curve is wider than an edge's row bound, so from
// version 8 the edge builder halves it by its width as well; below, by its
// height only. Measured: read under the newest builder's splits, version 7
// misses 504 of its 600 sub-rows; stepped in floats, 7 misses 44, 8 and 12
// one each.
TEST(SideReading, SidesAreReadUnderTheContentVersionsRules)
{
    QuadCurve segment = curve({40, 30}, {760, 90}, {1430, 330});
    const int32_t width = 24;
    for (int32_t version : {7, 8, 12, 13, SideReader::kNewestContent}) {
        SCOPED_TRACE(version);
        const VersionHost host(version);
        RasterPool pool;
        RColor colour;
        Stroker stroker(pool, &host, nullptr, 0, LineStyle::kDefaultMiterLimit);
        stroker.beginStroke(width, &colour);
        stroker.addSegment(segment);
        stroker.endStroke();
        std::set<std::pair<int32_t, int32_t>> painted;
        std::vector<int32_t> xs;
        for (const REdge* e = stroker.edges(); e; e = e->next) {
            walkedColumns(*e, versions::stepsPaintInFloats(version), xs);
            for (size_t k = 0; k < xs.size(); ++k)
                painted.insert({e->anchor1.y + int32_t(k), xs[k]});
        }
        SideReader reader(version);
        size_t rows = 0, missed = 0;
        int32_t depth = 0;
        strokeoffsets::forEachPiece(segment, width, depth, [&](const QuadCurve&, const strokeoffsets::Sides& s, double, double) {
            for (bool left : {true, false}) {
                std::vector<ReadPoint> line;
                reader.read(left ? s.left : s.right, left, depth, line);
                for (size_t k = 1; k + 1 < line.size(); ++k, ++rows)
                    missed += !painted.count({int32_t(std::floor(line[k].y)), int32_t(line[k].x)});
            }
        });
        EXPECT_GT(rows, 500u);
        EXPECT_EQ(missed, 0u) << "of " << rows << " sub-rows read";
    }
}

} // namespace
} // namespace render
