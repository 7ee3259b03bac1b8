#pragma once
// A thick stroke's offset side as the rasteriser paints it: the edge
// builder's edges of the side as the stroker hands it over, each read by
// the walk at the top of every sub-row it crosses (a whole sub-sample, from
// its forward-difference steps, which drift off the curve: the first step
// leaves out the second-difference term). Each sub-row is filled from that
// x, so the painted side is a staircase, whose centre line runs through the
// middle of each sub-row's riser. A GPU side laid on that line samples the
// same sub-samples the walk fills where the side is steep; where it runs
// level its samples, a quarter of a sub-row above and below the middle,
// see the line a quarter of a tread off the riser.

#include "render/raster/primitives/QuadCurve.h"
#include "render/raster/primitives/RasterPool.h"

#include <cstdint>
#include <vector>

namespace render {

struct ReadPoint {
    double x = 0, y = 0;
};

class SideReader {
public:
    // A side whose control points span more than this in x or y
    // (sub-samples: 1024 pixels at four a pixel) is not read: its walk,
    // row by row, would cost more than the draw.
    static constexpr int64_t kMaxReadSpan = 4096;

    // Read under the rules of content 'contentVersion' (the raster host's,
    // as the rasteriser's stroker and walk take them): the edge builder's
    // splits and the walk's stepping, in floats past version 12.
    explicit SideReader(int32_t contentVersion = kNewestContent);
    static constexpr int32_t kNewestContent = INT32_MAX;

    // The centre line of 'side' (device sub-samples) as painted, in the
    // side's order: its start, the middle of each sub-row's riser, its end.
    // 'backwards': the stroker hands the side over end first (a left side);
    // 'depth': the splits the stroker made of its segment to reach the
    // piece (the edge builder's split bound counts them). Empty for a
    // side past kMaxReadSpan.
    void read(const QuadCurve& side, bool backwards, int32_t depth, std::vector<ReadPoint>& line);

private:
    int32_t m_contentVersion;
    bool m_floatStepping;
    RasterPool m_pool;
    std::vector<int32_t> m_columns;
};

// The point of the polyline 'line' nearest to 'p'; 'p' itself when the
// line is empty.
ReadPoint nearestOn(const std::vector<ReadPoint>& line, ReadPoint p);

} // namespace render
