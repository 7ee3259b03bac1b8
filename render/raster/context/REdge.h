#pragma once
// One edge of a shape in sub-samples, owned by whoever built it; the raster
// context only links it. The segment is a y-monotonic quadratic from
// anchor1 (the top, smaller y) to anchor2 (the bottom). A curved edge spans
// at most kMaxCurveRows rows: builders split taller curves.

#include "render/raster/primitives/QuadCurve.h"
#include "render/raster/primitives/SPoint.h"

#include <cstdint>

namespace render {

class RColor;

struct REdge {
    // Fill rules.
    static constexpr uint8_t kRuleTwoColour = 0;   // toggles colour 1 and colour 2
    static constexpr uint8_t kRuleEvenOdd = 1;     // toggles colour 1
    static constexpr uint8_t kRuleNonZero = 2;     // adds the direction to colour 1's count
    static constexpr int32_t kMaxCurveRows = 256;

    REdge* next = nullptr;         // next edge of the same shape
    REdge* bucketNext = nullptr;   // next edge of the same bucket row, set by the context
    RColor* color1 = nullptr;      // never null in a valid shape
    RColor* color2 = nullptr;      // rule 0 only
    SPOINT anchor1;
    SPOINT control;                // the midpoint for straight edges
    SPOINT anchor2;
    uint8_t isLine = 0;
    uint8_t flat = 0;              // a line, or a curve within two units of its chord
    uint8_t rule = kRuleTwoColour;
    int8_t direction = 1;          // +1 or -1
    int16_t centreLineWidth = 0;   // a stroke's width when it is kept as its centre line

    int32_t top() const { return anchor1.y; }
    int32_t bottom() const { return anchor2.y; }
    // The edge's points as a curve.
    QuadCurve curve() const
    {
        QuadCurve q;
        q.anchor1 = anchor1;
        q.control = control;
        q.anchor2 = anchor2;
        q.isLine = isLine;
        return q;
    }
};

} // namespace render
