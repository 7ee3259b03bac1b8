#include "text/engine/fonts/scaler/CurveConversion.h"

#include "text/engine/fonts/math/FixedMath.h"

#include <cstdlib>

namespace fontengine {

namespace {

// v / 3 to the nearest integer: the 16.16 division by 3.0 (ties toward
// +inf, and a third never ties), as floor((v + 1) / 3) with a constant
// divisor instead of a division per call.
int32_t thirdOf(int32_t v)
{
    const int64_t n = int64_t(v) + 1;
    const int64_t q = n / 3;
    return int32_t(n % 3 < 0 ? q - 1 : q);
}

PathPoint lerpThird(PathPoint q, PathPoint toward)
{
    return {q.x + thirdOf(toward.x - q.x), q.y + thirdOf(toward.y - q.y)};
}

// Halving by de Casteljau: 'left' and 'right' share the midpoint. 'right'
// may be 'p' itself (every point is read before the first is written).
template<typename T>
void halve(const T p[4], T left[4], T right[4])
{
    T a = (p[0] + p[1]) >> 1, b = (p[1] + p[2]) >> 1, c = (p[2] + p[3]) >> 1;
    T ab = (a + b) >> 1, bc = (b + c) >> 1, mid = (ab + bc) >> 1;
    left[0] = p[0];
    left[1] = a;
    left[2] = ab;
    left[3] = mid;
    right[0] = mid;
    right[1] = bc;
    right[2] = c;
    right[3] = p[3];
}

void emitLine(PathSink& sink, PathPoint& current, PathPoint to)
{
    PathElement e;
    e.kind = PathKind::Line;
    e.start = current;
    e.p1 = to;
    sink.line(e);
    current = to;
}

// Both tests below are taken whole, without a branch a comparison: which of
// them fails first depends on the curve, and mispredicts.
bool monotonic(const int32_t v[4])
{
    return ((v[0] <= v[1]) & (v[1] <= v[2]) & (v[2] <= v[3])) | ((v[0] >= v[1]) & (v[1] >= v[2]) & (v[2] >= v[3]));
}

// The control points lie close to uniform steps along the chord.
bool flatEnough(const int32_t v[4])
{
    int32_t s = std::abs(v[3] - v[0]);
    return (std::abs(s - 3 * std::abs(v[1] - v[0])) <= 150) & (std::abs(2 * s - 3 * std::abs(v[2] - v[0])) <= 150);
}

// 2. The cubic in 1/256 pixel relative to its box, up to five halvings.
void flattenSmall(const PathPoint pts[4], int32_t minX, int32_t minY, PathPoint end, PathSink& sink,
                  PathPoint& current)
{
    struct Piece {
        int32_t x[4], y[4];
        int level;
    };
    Piece stack[6];
    int top = 0;
    Piece& first = stack[top++];
    for (int i = 0; i < 4; ++i) {
        first.x[i] = (pts[i].x - minX) >> 8;
        first.y[i] = (pts[i].y - minY) >> 8;
    }
    first.level = 0;
    // Each piece is tested and halved where it lies on the stack (its right
    // half staying in its place, its left half on top): copying a piece out
    // whole would read back as one block what was just stored word by word,
    // which stalls.
    while (top > 0) {
        Piece& piece = stack[top - 1];
        const bool accept = (piece.level == 5)
            | (monotonic(piece.x) & monotonic(piece.y) & flatEnough(piece.x) & flatEnough(piece.y));
        if (accept) {
            PathPoint to{minX + (piece.x[3] << 8), minY + (piece.y[3] << 8)};
            if (--top == 0)
                to = end;
            emitLine(sink, current, to);
            continue;
        }
        Piece& left = stack[top++];
        halve(piece.x, left.x, piece.x);
        halve(piece.y, left.y, piece.y);
        left.level = ++piece.level;
    }
}

bool flatten(const PathPoint pts[4], int depth, PathPoint end, PathSink& sink, PathPoint& current)
{
    // 1.
    if (depth > 10)
        return false;
    int32_t minX = pts[0].x, maxX = pts[0].x, minY = pts[0].y, maxY = pts[0].y;
    for (int i = 1; i < 4; ++i) {
        minX = pts[i].x < minX ? pts[i].x : minX;
        maxX = pts[i].x > maxX ? pts[i].x : maxX;
        minY = pts[i].y < minY ? pts[i].y : minY;
        maxY = pts[i].y > maxY ? pts[i].y : maxY;
    }
    // 2.
    if (int64_t(maxX) - minX < 0x7F0000 && int64_t(maxY) - minY < 0x7F0000) {
        flattenSmall(pts, minX, minY, end, sink, current);
        return true;
    }
    // 3. Halve in 16.16 and flatten both halves.
    int64_t x[4], y[4], lx[4], ly[4], rx[4], ry[4];
    for (int i = 0; i < 4; ++i) {
        x[i] = pts[i].x;
        y[i] = pts[i].y;
    }
    halve(x, lx, rx);
    halve(y, ly, ry);
    PathPoint left[4], right[4];
    for (int i = 0; i < 4; ++i) {
        left[i] = {int32_t(lx[i]), int32_t(ly[i])};
        right[i] = {int32_t(rx[i]), int32_t(ry[i])};
    }
    return flatten(left, depth + 1, left[3], sink, current) && flatten(right, depth + 1, end, sink, current);
}

} // namespace

PathElement raiseToCubic(const PathElement& q)
{
    PathElement c;
    c.kind = PathKind::Cubic;
    c.start = q.start;
    c.p1 = lerpThird(q.p1, q.start);
    c.p2 = lerpThird(q.p1, q.p2);
    c.p3 = q.p2;
    return c;
}

void splitIntoQuadratics(const PathElement& c, PathSink& sink)
{
    static constexpr int32_t kTable[15] = {1, 80, 270, 640, 1250, 2160, 3430, 5120, 7290, 10000,
                                           13310, 17280, 21970, 27440, 65535};
    // 1. Third differences, in whole units rounded up.
    int64_t dx = int64_t(c.p3.x) + 3 * int64_t(c.p1.x) - c.start.x - 3 * int64_t(c.p2.x);
    int64_t dy = int64_t(c.p3.y) + 3 * int64_t(c.p1.y) - c.start.y - 3 * int64_t(c.p2.y);
    int64_t largest = std::llabs(dx) > std::llabs(dy) ? std::llabs(dx) : std::llabs(dy);
    int64_t err = (largest + 0xFFFF) >> 16;
    // 2. The piece count.
    int n = 15;
    for (int i = 0; i < 15; ++i) {
        if (kTable[i] >= err) {
            n = i + 1;
            break;
        }
    }
    // 3. Power form P(t) = S + B1 t + B2 t^2 + D t^3, and (1/n) P'(t).
    auto sat = [](int64_t v) { return int32_t(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v); };
    struct Axis {
        int32_t s, b1, b2, d;
    };
    auto axis = [&](int32_t s, int32_t c1, int32_t c2, int64_t third) {
        return Axis{s, sat(3 * (int64_t(c1) - s)), sat(3 * (int64_t(s) - 2 * int64_t(c1) + c2)), sat(third)};
    };
    Axis ax = axis(c.start.x, c.p1.x, c.p2.x, dx), ay = axis(c.start.y, c.p1.y, c.p2.y, dy);
    int32_t step = fixedDivide(kFixedOne, n << 16);
    auto at = [](const Axis& a, int32_t t) {
        return a.s + fixedMultiply(t, a.b1 + fixedMultiply(t, a.b2 + fixedMultiply(t, a.d)));
    };
    auto slope = [&](const Axis& a, int32_t t) {
        int32_t derivative = a.b1 + fixedMultiply(t, sat(2 * int64_t(a.b2)) + fixedMultiply(t, sat(3 * int64_t(a.d))));
        return fixedMultiply(step, derivative);
    };
    // 4. One quadratic per piece.
    PathPoint p0 = c.start;
    int32_t t0 = 0;
    for (int k = 0; k < n; ++k) {
        int32_t t1 = k + 1 == n ? kFixedOne : t0 + step;
        PathPoint p1 = k + 1 == n ? c.p3 : PathPoint{at(ax, t1), at(ay, t1)};
        PathElement q;
        q.kind = PathKind::Quadratic;
        q.start = p0;
        if (n == 1) {
            // The one-piece control, (3 (C1 + C2) - (S + E)) / 4.
            q.p1 = {sat((3 * (int64_t(c.p1.x) + c.p2.x) - (int64_t(c.start.x) + c.p3.x)) / 4),
                    sat((3 * (int64_t(c.p1.y) + c.p2.y) - (int64_t(c.start.y) + c.p3.y)) / 4)};
        } else {
            q.p1 = {sat((int64_t(p0.x) + p1.x) / 2 + (int64_t(slope(ax, t0)) - slope(ax, t1)) / 4),
                    sat((int64_t(p0.y) + p1.y) / 2 + (int64_t(slope(ay, t0)) - slope(ay, t1)) / 4)};
        }
        q.p2 = p1;
        sink.quadratic(q);
        p0 = p1;
        t0 = t1;
    }
}

bool flattenCubic(const PathElement& c, PathSink& sink)
{
    PathPoint pts[4] = {c.start, c.p1, c.p2, c.p3};
    PathPoint current = c.start;
    return flatten(pts, 0, c.p3, sink, current);
}

} // namespace fontengine
