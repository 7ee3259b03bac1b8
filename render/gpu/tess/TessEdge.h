#pragma once
// One outline segment of a shape as the tessellator sees it: a line or a
// quadratic curve in integer path coordinates, with the geometry the sweep,
// the triangulation and the strokes ask of it. Integer work is exact (64-bit
// products and divisions, wider where a product can leave 64 bits); floats
// appear only where a result leaves the integer grid.

#include <cstdint>

namespace render {

struct TessPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const TessPoint&) const = default;
};

struct TessEdge {
    static constexpr uint16_t kStraight = 0x01;
    static constexpr uint16_t kStroked = 0x02;
    static constexpr uint16_t kReversed = 0x04;
    static constexpr uint16_t kStartCap = 0x08;
    static constexpr uint16_t kEndCap = 0x10;
    static constexpr uint16_t kWindingDown = 0x20;
    static constexpr uint16_t kCapBits = kStartCap | kEndCap;
    // The deepest curve subdivision of a flattening: at most 128 pieces.
    static constexpr int32_t kFlattenDepth = 7;
    static constexpr int32_t kMaxFlattenPoints = (1 << kFlattenDepth) + 1;

    int32_t x0 = 0, y0 = 0;   // after orient, the leftmost end (then the upper)
    int32_t x1 = 0, y1 = 0;
    int32_t cx = 0, cy = 0;   // a curve's control point; a line's copy of an end
    uint16_t flags = 0;
    uint16_t pointCount = 0;  // points of its polyline in the shape's point array
    uint32_t firstPoint = 0;

    static TessEdge line(int32_t xa, int32_t ya, int32_t xb, int32_t yb);
    static TessEdge curve(int32_t xa, int32_t ya, int32_t xc, int32_t yc, int32_t xb, int32_t yb);

    bool straight() const { return (flags & kStraight) != 0 || isStraight(); }
    bool endsEqual() const { return x0 == x1 && y0 == y1; }

    // Puts the leftmost end first (the upper one when x ties); a swap toggles
    // kReversed and kWindingDown together.
    void orient();
    // The control point at the chord's (truncated) midpoint, on the open
    // chord, or on an end.
    bool isStraight() const;
    // -1, 0 or 1: the side of (x, y) against the chord.
    int side(int64_t x, int64_t y) const;
    bool onChord(int64_t x, int64_t y) const;

    // y at x of an edge monotone in x; ends outside [x0, x1] clamp.
    int32_t yAtX(int32_t x) const;
    float yAtXFloat(int64_t x) const;
    struct YAndDirection {
        int32_t y = 0;
        int32_t dx = 0;
        int32_t dy = 0;
    };
    YAndDirection yAndDirectionAtX(int32_t x) const;
    // A curve's forward difference over its first sixteenth.
    TessPoint startDirection() const;

    // This edge becomes its part up to 't' (16.16, 1 to 0xFFFF), 'second' the
    // rest. 'wide' forms every difference in 64 bits first.
    void splitAt(int32_t t, bool wide, TessEdge& second);
    // Splits at the curve's x (or y) turning point; false when the turning
    // point is within 1/65536 of an end and the control is clamped instead.
    // 'at' gets the split's parameter (16.16) when given.
    bool splitAtXExtremum(TessEdge& second, bool wide, int32_t* at = nullptr);
    bool splitAtYExtremum(TessEdge& second, bool wide, int32_t* at = nullptr);

    // The polyline of the edge as (x, y) floats: the number of floats
    // written, at most 2 * kMaxFlattenPoints. 'tolerance' bounds the squared
    // distance between a piece's chord midpoint and its curve midpoint.
    int32_t flatten(float* points, float tolerance, int32_t depth = kFlattenDepth) const;
    // The same with a normal (not normalised) for every point.
    int32_t flattenWithNormals(float* points, float* normals, float tolerance,
                               int32_t depth = kFlattenDepth) const;
    // The curve parameter (0 at (x0, y0), 1 at (x1, y1)) of every point the
    // same flattening gives: the number of points, at most kMaxFlattenPoints.
    int32_t flattenParameters(float* params, float tolerance, int32_t depth = kFlattenDepth) const;
};

static_assert(sizeof(TessEdge) == 32, "edges are stored by value, 32 bytes each");

} // namespace render
