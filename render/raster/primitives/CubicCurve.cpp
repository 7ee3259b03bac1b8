/*
 * Splits cubic curves into quadratic pieces and finds their bounds. resetCubicQuads must run
 * before each new curve, because cubicToQuads keeps its chosen depth in the output and would reuse
 * it for the next one without a flatness test. The recursion takes the first half before the
 * second, so pieces are appended in drawing order, each starting where the last one ended.
 */
#include "render/raster/primitives/CubicCurve.h"

#include <algorithm>
#include <cmath>

namespace render {

void resetCubicQuads(CubicQuads& out, const MATRIX& errorMatrix)
{
    out.count = 0;
    out.lastDepth = -1;
    out.errorMatrix = errorMatrix;
    if (!out.errorMatrix.isFloat())
        MATRIX::toFloat(out.errorMatrix);
}

// Both halves store the same midpoint, so no gap can open between them.
void cubicSplitHalf(const float c[8], float first[8], float second[8])
{
    for (int i = 0; i < 2; ++i) {
        const float p0 = c[i], p1 = c[2 + i], p2 = c[4 + i], p3 = c[6 + i];
        const float m01 = (p0 + p1) * 0.5f, m12 = (p1 + p2) * 0.5f, m23 = (p2 + p3) * 0.5f;
        const float a = (m01 + m12) * 0.5f, b = (m12 + m23) * 0.5f;
        const float mid = (a + b) * 0.5f;
        first[i] = p0;
        first[2 + i] = m01;
        first[4 + i] = a;
        first[6 + i] = mid;
        second[i] = mid;
        second[2 + i] = b;
        second[4 + i] = m23;
        second[6 + i] = p3;
    }
}

FloatPoint cubicPointAt(const float c[8], float t)
{
    const float u = 1 - t;
    const float w0 = u * u * u, w1 = 3 * t * u * u, w2 = 3 * t * t * u, w3 = t * t * t;
    return { w0 * c[0] + w1 * c[2] + w2 * c[4] + w3 * c[6], w0 * c[1] + w1 * c[3] + w2 * c[5] + w3 * c[7] };
}

void cubicToQuads(const float c[8], int32_t depth, float tolerance, CubicQuads& out)
{
    // Until a piece has been emitted lastDepth is -1 and flatness decides. If the first piece is
    // flat at depth 2, the rest of the curve is cut to depth 2 untested, giving 4 pieces and 8
    // points.
    bool emit = depth == out.lastDepth || depth >= CubicQuads::kMaxDepth;
    if (!emit && out.lastDepth < 0) {
        // The degree-raised quadratic's first control point against p1.
        const float ex = (c[0] - 3 * c[2] + 3 * c[4] - c[6]) / 6;
        const float ey = (c[1] - 3 * c[3] + 3 * c[5] - c[7]) / 6;
        // The error is a difference of points, so the translation plays no part.
        const MATRIX::Float& m = out.errorMatrix.fl;
        const float mx = m.a * ex + m.c * ey;
        const float my = m.b * ex + m.d * ey;
        // Compared as squares to avoid a root: tolerance 1 accepts a mapped error shorter than 2
        // units.
        const float limit = 2 * tolerance;
        emit = mx * mx + my * my < limit * limit;
    }
    if (emit) {
        if (out.count + 2 > 2 * CubicQuads::kMaxPieces)
            return;
        const float midX = (c[0] + 3 * c[2] + 3 * c[4] + c[6]) / 8;
        const float midY = (c[1] + 3 * c[3] + 3 * c[5] + c[7]) / 8;
        // A quadratic's midpoint is (p0 + 2q + p3) / 4, solved here for q. For x values 0, 0, 8, 8
        // the midpoint is 4 and the control is 8 - 4 = 4.
        out.points[out.count++] = { 2 * midX - (c[0] + c[6]) / 2, 2 * midY - (c[1] + c[7]) / 2 };
        out.points[out.count++] = { c[6], c[7] };
        out.lastDepth = depth;
        return;
    }
    float first[8], second[8];
    cubicSplitHalf(c, first, second);
    cubicToQuads(first, depth + 1, tolerance, out);
    cubicToQuads(second, depth + 1, tolerance, out);
}

void cubicBounds(const float c[8], float box[4])
{
    box[0] = std::min(c[0], c[6]);
    box[1] = std::min(c[1], c[7]);
    box[2] = std::max(c[0], c[6]);
    box[3] = std::max(c[1], c[7]);
    auto add = [&](float t) {
        if (!(t > 0 && t < 1))
            return;
        const FloatPoint p = cubicPointAt(c, t);
        box[0] = std::min(box[0], p.x);
        box[1] = std::min(box[1], p.y);
        box[2] = std::max(box[2], p.x);
        box[3] = std::max(box[3], p.y);
    };
    for (int i = 0; i < 2; ++i) {
        const float p0 = c[i], p1 = c[2 + i], p2 = c[4 + i], p3 = c[6 + i];
        // The derivative as a*t^2 + b*t + k. For 0, 4, 4, 0 a is 0, b is -24 and k is 12, so the
        // linear case gives t = 0.5, where the curve reaches 3.
        const float a = 3 * (p3 - p0) + 9 * (p1 - p2);
        const float b = 6 * (p0 - 2 * p1 + p2);
        const float k = 3 * (p1 - p0);
        if (a == 0) {
            if (b != 0)
                add(-k / b);
            continue;
        }
        const float disc = b * b - 4 * a * k;
        // With no real root this axis has no turning point, so the end points already bound it.
        if (disc < 0)
            continue;
        const float root = std::sqrt(disc);
        add((-b + root) / (2 * a));
        add((-b - root) / (2 * a));
    }
}

SRECT cubicBoundsRect(const float c[8])
{
    float box[4];
    cubicBounds(c, box);
    SRECT r;
    r.xmin = int32_t(std::lround(box[0]));
    r.ymin = int32_t(std::lround(box[1]));
    r.xmax = int32_t(std::lround(box[2]));
    r.ymax = int32_t(std::lround(box[3]));
    return r;
}

} // namespace render
