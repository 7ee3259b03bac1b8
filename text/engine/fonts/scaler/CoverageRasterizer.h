#pragma once
// Turns one glyph outline, fed through the path sink, into an 8-bit
// coverage image: exact area anti-aliasing under the non-zero winding rule,
// integer arithmetic only. Device space is 16.16 with y growing downwards,
// one pixel per unit (LCD images arrive three times wider).
//
// Every line is cut where it crosses a whole pixel row or column, so each
// stored segment lies inside one pixel cell, and its exact signed area to
// the row's end is one trapezoid in its cell plus its height in every cell
// after it (cells accumulated per row, one pass). Where no two segments of
// a cell cross and the winding only steps between 0 and one sign, the
// non-zero coverage is that sign times the sum (accumulateRow: each
// segment adds its trapezoid whole; the bands between the row's segment
// ends serve only to check the winding). Other rows are walked in
// horizontal bands bounded by the segments' ends and by crossings of two
// segments, where each edge that takes the winding to or from 0 adds or
// takes away its own area over the band (addPiece); a segment's band
// pieces add up to its whole trapezoid, so a shape's pixels do not depend
// on which way its row went.
//
// Outlines whose contours neither cross nor touch and nest with alternating
// turns (ContourNesting shows it) wind 0 or one sign everywhere: every row
// would take the one-pass sum, so their segments are summed straight into a
// grid of cells, without sorting rows or checking bands. Until the outline
// is refused, its lines wait uncut as ContourNesting's edges and are cut
// into the grid itself, no segment stored.
//
// Per glyph: reset, feed, close, pixelBounds, imageSize, render. The arrays
// keep their capacity between glyphs. Coordinates of 32767 pixels or more
// are kind 17 (the line is dropped), curves that cannot be flattened and
// outlines of more than kMaxSegments cell segments (80 MB of them) kind 15,
// array growth kind 1; later steps see the error word and stop.

#include "text/engine/fonts/math/GrowableArray.h"
#include "text/engine/fonts/scaler/ContourNesting.h"
#include "text/engine/fonts/scaler/PathElement.h"
#include "text/engine/fonts/scaler/ScalerTypes.h"

#include <cstdint>

namespace fontengine {

struct FontEngineContext;

struct PixelBounds {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

class CoverageRasterizer final : public PathSink {
public:
    static constexpr int32_t kCoordinateLimit = 0x7FFF0000;
    static constexpr uint32_t kMaxSegments = 1u << 22;

    CoverageRasterizer(FontEngineContext* context, uint32_t* error);

    void reset();
    void move(const PathElement& e) override;
    void line(const PathElement& e) override;
    void quadratic(const PathElement& e) override;
    void cubic(const PathElement& e) override;
    // Closes the open contour and turns the box of line targets into whole
    // pixel bounds (zero for an empty outline).
    void close();

    // The bounds to render; LCD images get two subpixels of margin (one
    // with the light filter) and whole pixels of three subpixels.
    PixelBounds pixelBounds(RenderMode mode, uint32_t options);
    // Bytes of the image at the current bounds, 64-bit; 0 after an error.
    uint64_t imageSize() const;
    // Fills 'pixels' row by row, (x1 - x0) bytes a row. A buffer smaller
    // than the image is kind 15.
    bool render(uint8_t* pixels, uint64_t capacity);
    // With false, every row goes through the per-row method, shown or not
    // (the two give the same images; tests compare them).
    // Set before the outline, or the lines given so far are cut at once.
    void setNestedContourPath(bool enabled);

private:
    struct Segment {
        int32_t x0, y0, x1, y1;  // y0 < y1; inside one pixel cell
        int32_t direction;       // +1 drawn downwards, -1 upwards
    };
    // An active segment in a row: its x at the band's top carries over as
    // the x at the next band's top, and the edges stay in last band's
    // order, so that each band computes one x per edge and sorts an array
    // that is nearly in order already.
    struct Edge {
        int32_t xa, xb, direction;  // x at the band's top and at its bottom
        uint32_t segment;
        int64_t sum() const { return int64_t(xa) + xb; }
    };
    void lineTo(PathPoint to);
    // Cuts a line into cell segments and stores them.
    void cutLine(PathPoint from, PathPoint to);
    // Cuts the first 'edges' kept lines; from then on lines are cut as
    // they come.
    void cutDeferred(uint32_t edges);
    void edgesToBottom(Edge* edges, uint32_t count, int32_t yb);
    // Stores a segment; while there is room and no error, without a call.
    void append(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t direction);
    void appendGrowing(const Segment& s);
    bool renderRow(uint32_t first, uint32_t end, uint8_t* out);
    bool renderNested(uint8_t* pixels, int32_t sign);
    int accumulateRow(uint32_t first, uint32_t end);
    bool bandRow(uint32_t first, uint32_t end);
    bool orderCell(uint64_t* keys, uint32_t count, uint32_t first);
    void addPiece(const Segment& s, int32_t ya, int32_t yb, int64_t sign);

    uint32_t* m_error;
    GrowableArray<Segment> m_segments;
    GrowableArray<int32_t> m_breaks;
    GrowableArray<uint64_t> m_bottoms;   // per row segment: its bottom under the row's top, then its index
    GrowableArray<Edge> m_edges;
    GrowableArray<int64_t> m_cover;
    GrowableArray<int64_t> m_run;
    GrowableArray<uint32_t> m_rowStarts;  // per row, its first segment once sorted
    GrowableArray<Segment> m_sorted;
    GrowableArray<uint64_t> m_order;     // per row segment: its column, then its index
    GrowableArray<uint32_t> m_columns;   // per row segment: its column
    GrowableArray<uint32_t> m_columnStarts;  // per column: its first place in the order
    GrowableArray<int32_t> m_columnBottoms;  // per column: the lowest segment bottom so far
    GrowableArray<uint32_t> m_firstBand; // per row segment: the band its top starts
    GrowableArray<uint32_t> m_lastBand;  // per row segment: the band limit at its bottom
    GrowableArray<int32_t> m_winding;    // per band: the winding so far left to right
    struct Cell {
        int64_t cover, run;
    };
    GrowableArray<Cell> m_grid;          // rows of (width + 2) cells, zero between glyphs
    uint32_t m_nestingError = 0;
    ContourNesting m_nesting;
    bool m_nestedPath = true;
    // Lines are kept uncut, as the nesting test's edges, until the outline
    // is refused or its segments could reach the limit; a grid summed from
    // them needs no segment stored. The most segments the kept lines make.
    bool m_deferred = true;
    uint64_t m_deferredMost = 0;
    PathPoint m_current, m_contourStart;
    bool m_contourOpen = false;
    int32_t m_xMin = 0, m_yMin = 0, m_xMax = 0, m_yMax = 0;
    PixelBounds m_bounds;
    int32_t m_rowWidth = 0;
};

// The LCD filters, in place on each row of 'width' subpixels (zero outside
// the row): five taps (1 11 12 11 1) / 36, or with 'light' three taps
// (2 2 2) / 6.
void lcdFilterRows(uint8_t* pixels, int32_t width, int32_t height, int32_t pitch, bool light);

// Packs each row of 'width' coverage bytes to bits, most significant first,
// a bit set at or above 'threshold'; rows start on new bytes, (width + 7) / 8
// bytes each. In place: the packed rows are never longer than the gray ones.
void packMonochrome(uint8_t* pixels, int32_t width, int32_t height, int32_t threshold);

} // namespace fontengine
