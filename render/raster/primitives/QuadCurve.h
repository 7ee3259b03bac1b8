#pragma once
// One quadratic segment (two anchors and a control point). A straight
// segment keeps its control at the anchors' midpoint ((a + b) >> 1) and has
// isLine set.

#include "render/raster/primitives/SPoint.h"
#include "render/raster/primitives/SRect.h"

#include <cstdint>

namespace render {

struct QuadCurve {
    SPOINT anchor1;
    SPOINT control;
    SPOINT anchor2;
    uint8_t isLine = 0;

    static void setCurve(QuadCurve& q, const SPOINT& anchor1, const SPOINT& control, const SPOINT& anchor2);
    static void setCurveF(QuadCurve& q, const FloatPoint& anchor1, const FloatPoint& control, const FloatPoint& anchor2);
    static void setLine(QuadCurve& q, const SPOINT& p0, const SPOINT& p1);
    static void setLineF(QuadCurve& q, const FloatPoint& p0, const FloatPoint& p1);
    static void setReversed(QuadCurve& out, const QuadCurve& q);
    static void reverse(QuadCurve& q);
    static void controlBounds(SRECT& out, const QuadCurve& q);
    static void tightBounds(SRECT& out, const QuadCurve& q);
    static int32_t flatness(const QuadCurve& q);
    static bool isSharp(const QuadCurve& q);
    static void splitHalf(const QuadCurve& q, QuadCurve& first, QuadCurve& second);
    // t in 16.16.
    static void splitAt(const QuadCurve& q, int32_t t, QuadCurve& first, QuadCurve& second);
    // Crossings of the ray from 'point' toward increasing x; depth starts at 0.
    static uint16_t crossings(const QuadCurve& q, const SPOINT& point, int depth = 0);
    // A curve from p0 to p1 shaped like q.
    static void refit(QuadCurve& out, const QuadCurve& q, const SPOINT& p0, const SPOINT& p1);
};

} // namespace render
