#pragma once
// The rasterizer's passes over a sample grid, shared by rendering and the
// alignment analysis: the render polyline (transformed, quadratics
// flattened, every contour closed), the distance band, the winding sign
// and the stroke offset. Sample (i, j) lies at (i x stepX, j x stepY) in
// render space, so sample 0 sits on the grid's first column and row.

#include "text/engine/fonts/distance/DistanceFieldTypes.h"

#include <cstdint>

namespace fontengine {
struct FontEngineContext;
}

namespace fontengine::distance {

// Value of a sample that no segment's band reached.
constexpr float kFarOutside = -1000.0f;
// Quadratics never split into more than this many segments (a bound for
// hostile transforms; real glyphs stay far below it).
constexpr uint32_t kMaxQuadraticSplit = 256;

struct PolylinePoint {
    float x, y;
    uint32_t startsContour;  // 1 on each contour's first point
};

// The outline's points in render space, one allocation from the memory
// record; empty when the outline has no drawable element.
struct Polyline {
    FontEngineContext* memory = nullptr;
    PolylinePoint* points = nullptr;
    uint32_t count = 0;
    ~Polyline();
};

struct AffineMap {
    double xx, xy, x0, yx, yy, y0;
};

struct SampleGrid {
    float* values;
    int32_t columns, rows;
    double stepX, stepY;
};

// Segments a quadratic from p0 through control c to p1 becomes:
// floor(sqrt(5 x dev)) + 1, dev being the distance in samples from c to the
// chord's midpoint (capped at kMaxQuadraticSplit; non-finite gives 1).
uint32_t quadraticSegments(float p0x, float p0y, float cx, float cy, float p1x, float p1y, double stepX, double stepY);

// Transforms and flattens the prepared outline's elements; contours that
// do not end at their start are closed by a line. False when memory fails.
bool buildPolyline(const PreparedGlyphOutline& prepared, const AffineMap& map, double stepX, double stepY,
                   Polyline& polyline);
// The same over bare elements.
bool buildPolyline(const OutlineElement* elements, uint32_t elementCount, const AffineMap& map, double stepX,
                   double stepY, Polyline& polyline);

// The elements transformed by 'map' and hinted for alignment mode 3 (see
// OutlineHinting.h), then flattened. False when memory fails.
bool buildHintedPolyline(const PreparedGlyphOutline& prepared, const AffineMap& map, double stepX, double stepY,
                         double renderScale, double strokeWidth, Polyline& polyline);

// Fills the grid with kFarOutside and stores, at every sample within
// 'band' of a segment, minus its distance to the nearest segment.
void sampleBand(const Polyline& polyline, SampleGrid& grid, float band);

// Negates every sample inside the outline (non-zero winding over the
// rows, with byte counters). False when the counters cannot be allocated.
bool applyWinding(FontEngineContext* memory, const Polyline& polyline, SampleGrid& grid);

} // namespace fontengine::distance
