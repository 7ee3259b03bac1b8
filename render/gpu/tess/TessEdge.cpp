/*
 * Answers geometric questions about lines and quadratic curves, cuts them, and turns them into
 * points. Queries by x expect an edge put in order by orient() and monotone in x, which
 * splitAtXExtremum() provides for curves that turn back. They search by halving with integer x, so
 * the integer and float variants walk the same halves. Flattening is one recursive walk that can
 * also record normals or parameters, so the same tolerance and depth give matching points in each
 * variant.
 */
#include "render/gpu/tess/TessEdge.h"

#include <utility>

namespace render {

namespace {

using Wide = __int128;

int signOf(Wide v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// A 32-bit difference as the narrow split forms it (wrapping).
int64_t narrowDifference(int32_t a, int32_t b)
{
    // Unsigned subtraction avoids undefined signed overflow: 2147483647 - (-1) comes back as
    // -2147483648.
    return int32_t(uint32_t(a) - uint32_t(b));
}

// The halving of yAtX and its kinds keeps to a curve monotone in x; inputs
// that are not stop after this many halvings with the last midpoint.
constexpr int kMaxHalvings = 64;

// De Casteljau's integer halving towards x; 'Y' is the type of the y sums.
template <typename Y>
struct Halving {
    // p0 and p1 are the ends of the piece still searched; ax is p0x plus the control, bx the
    // control plus p1x, so the curve's midpoint is simply (ax + bx) / 4.
    int64_t p0x, p1x, ax, bx;
    Y p0y, p1y, ay, by;
    int64_t midX = 0;
    Y midY{};
};

template <typename Y, typename Half, typename Quarter>
void halveTowards(Halving<Y>& h, int64_t x, Half half, Quarter quarter)
{
    // With x values 0, 4, 16 the sums are 4 and 20 and the midpoint is 6. Searching for 3, the
    // left half has sums 2 and 8 and midpoint 2, its right half sums 6 and 10 and midpoint 4, and
    // the left half of that hits 3.
    for (int i = 0; i < kMaxHalvings; ++i) {
        h.midX = (h.ax + h.bx) / 4;
        h.midY = quarter(h.ay + h.by);
        if (h.midX == x)
            return;
        if (x < h.midX) {
            const int64_t halfAx = h.ax / 2;
            const Y halfAy = half(h.ay);
            h.p1x = h.midX;
            h.p1y = h.midY;
            h.bx = h.midX + halfAx;
            h.by = h.midY + halfAy;
            h.ax = h.p0x + halfAx;
            h.ay = h.p0y + halfAy;
        } else {
            const int64_t halfBx = h.bx / 2;
            const Y halfBy = half(h.by);
            h.p0x = h.midX;
            h.p0y = h.midY;
            h.ax = h.midX + halfBx;
            h.ay = h.midY + halfBy;
            h.bx = h.p1x + halfBx;
            h.by = h.p1y + halfBy;
        }
    }
}

Halving<int64_t> integerHalving(const TessEdge& e, int64_t x)
{
    Halving<int64_t> h{e.x0, e.x1, int64_t(e.x0) + e.cx, int64_t(e.cx) + e.x1,
                       e.y0, e.y1, int64_t(e.y0) + e.cy, int64_t(e.cy) + e.y1};
    halveTowards(h, x, [](int64_t v) { return v / 2; }, [](int64_t v) { return v / 4; });
    return h;
}

int32_t clampToInt32(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : int32_t(v));
}

} // namespace

TessEdge TessEdge::curve(int32_t xa, int32_t ya, int32_t xc, int32_t yc, int32_t xb, int32_t yb)
{
    TessEdge e;
    e.x0 = xa;
    e.y0 = ya;
    e.x1 = xb;
    e.y1 = yb;
    e.cx = xc;
    e.cy = yc;
    return e;
}

TessEdge TessEdge::line(int32_t xa, int32_t ya, int32_t xb, int32_t yb)
{
    TessEdge e = curve(xa, ya, xa, ya, xb, yb);
    e.flags = kStraight;
    return e;
}

void TessEdge::orient()
{
    // A quadratic read backwards has the same control point, so that stays. The cap bits stay too:
    // they name ends of the path, and kReversed tells which end of the edge each belongs to.
    if (x1 < x0 || (x0 == x1 && y1 < y0)) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        flags ^= kReversed | kWindingDown;
    }
}

bool TessEdge::isStraight() const
{
    const int64_t midX = (int64_t(x0) + x1) / 2;
    const int64_t midY = (int64_t(y0) + y1) / 2;
    // Truncation can put the midpoint off the chord: for (0, 0) to (5, 3) it is (2, 1), where
    // side() gives 1, yet the edge counts as straight.
    if (cx == midX && cy == midY)
        return true;
    if ((cx == x0 && cy == y0) || (cx == x1 && cy == y1))
        return true;
    return onChord(cx, cy);
}

int TessEdge::side(int64_t x, int64_t y) const
{
    // Products of two 33-bit differences can leave 64 bits. For the chord (0, 0) to (10, 0), the
    // point (5, 3) gives 0 * 5 - 10 * 3 = -30, hence -1.
    const Wide v = Wide(int64_t(y1) - y0) * (x - x0) - Wide(int64_t(x1) - x0) * (y - y0);
    return signOf(v);
}

bool TessEdge::onChord(int64_t x, int64_t y) const
{
    // side() is 0 along the whole line through the chord, so the box below limits the answer to
    // the segment. With equal ends it is 0 everywhere, and the end test refuses the one point left
    // in the box.
    if (side(x, y) != 0)
        return false;
    if ((x == x0 && y == y0) || (x == x1 && y == y1))
        return false;
    const int64_t loX = x0 < x1 ? x0 : x1, hiX = x0 < x1 ? x1 : x0;
    const int64_t loY = y0 < y1 ? y0 : y1, hiY = y0 < y1 ? y1 : y0;
    return x >= loX && x <= hiX && y >= loY && y <= hiY;
}

int32_t TessEdge::yAtX(int32_t x) const
{
    // Past these two tests x0 < x < x1 holds, so the division below has no zero divisor.
    if (x <= x0)
        return y0;
    if (x >= x1)
        return y1;
    if (straight())
        return clampToInt32(y0 + int64_t(Wide(int64_t(y1) - y0) * (int64_t(x) - x0) / (int64_t(x1) - x0)));
    return clampToInt32(integerHalving(*this, x).midY);
}

float TessEdge::yAtXFloat(int64_t x) const
{
    if (x <= x0)
        return float(y0);
    if (x >= x1)
        return float(y1);
    if (straight())
        return float(y0) + float(y1 - int64_t(y0)) * float(x - x0) / float(int64_t(x1) - x0);
    // x stays integer so that the halves chosen match yAtX(); y in float keeps the fractions that
    // integer division drops.
    Halving<float> h{x0, x1, int64_t(x0) + cx, int64_t(cx) + x1,
                     float(y0), float(y1), float(y0) + float(cy), float(cy) + float(y1)};
    halveTowards(h, x, [](float v) { return v * 0.5f; }, [](float v) { return v * 0.25f; });
    return h.midY;
}

TessEdge::YAndDirection TessEdge::yAndDirectionAtX(int32_t x) const
{
    if (straight())
        return {yAtX(x), clampToInt32(int64_t(x1) - x0), clampToInt32(int64_t(y1) - y0)};
    // At the ends the direction is the curve's tangent there (the chord when
    // the control sits on that end).
    if (x <= x0 || x >= x1) {
        const bool atStart = x <= x0;
        int64_t dx = atStart ? int64_t(cx) - x0 : int64_t(x1) - cx;
        int64_t dy = atStart ? int64_t(cy) - y0 : int64_t(y1) - cy;
        if (dx == 0 && dy == 0) {
            dx = int64_t(x1) - x0;
            dy = int64_t(y1) - y0;
        }
        return {atStart ? y0 : y1, clampToInt32(dx), clampToInt32(dy)};
    }
    const Halving<int64_t> h = integerHalving(*this, x);
    // On a hit the search stops before narrowing, so p0 and p1 are the ends of the piece whose
    // midpoint lies at x. A quadratic's tangent at its middle parameter is parallel to its chord,
    // so their difference is the direction there, up to rounding.
    return {clampToInt32(h.midY), clampToInt32(h.p1x - h.p0x), clampToInt32(h.p1y - h.p0y)};
}

TessPoint TessEdge::startDirection() const
{
    auto along = [](int64_t p0, int64_t c, int64_t p1) {
        // B(1/16) - B(0) is 2(c - p0)/16 + (p0 - 2c + p1)/256. For 0, 128, 256 that is 32768 >> 3
        // = 4096, plus 0, and 4096 >> 8 = 16.
        const int64_t first = 256 * (c - p0);
        const int64_t second = p0 - 2 * c + p1;
        return clampToInt32(((first >> 3) + second) >> 8);
    };
    return {along(x0, cx, x1), along(y0, cy, y1)};
}

void TessEdge::splitAt(int32_t t, bool wide, TessEdge& second)
{
    // One coordinate: A = P0 + (C - P0)t, B = C + (P1 - C)t (16 fraction bits),
    // S = A + (B - A)t (32 fraction bits).
    struct Split {
        int32_t control0, middle, control1;
    };
    auto split = [&](int32_t p0, int32_t c, int32_t p1) {
        const int64_t dc0 = wide ? int64_t(c) - p0 : narrowDifference(c, p0);
        const int64_t d1c = wide ? int64_t(p1) - c : narrowDifference(p1, c);
        const int64_t a = int64_t(p0) * 65536 + dc0 * t;
        const int64_t b = int64_t(c) * 65536 + d1c * t;
        // (b - a) * t alone can need more than 64 bits. At t = 0x8000 the values 0, 100, 200 give
        // controls 50 and 150 and the middle 100; the shifts round down.
        const Wide s = Wide(a) * 65536 + Wide(b - a) * t;
        return Split{int32_t(a >> 16), int32_t(int64_t(s >> 32)), int32_t(b >> 16)};
    };
    const Split sx = split(x0, cx, x1);
    const Split sy = split(y0, cy, y1);

    const uint16_t shared = flags & ~kCapBits;
    const bool reversed = (flags & kReversed) != 0;
    // The first half holds the path's start, or its end when reversed.
    const uint16_t firstCaps = flags & (reversed ? kEndCap : kStartCap);
    // A reversed edge has the path's start at (x1, y1), so the start cap goes with the second
    // part. The cut itself gets no cap on either side.
    const uint16_t secondCaps = flags & (reversed ? kStartCap : kEndCap);

    // Copied while this edge still has its old (x1, y1), which the second part keeps. Both parts
    // then meet in the same rounded middle point.
    second = *this;
    second.x0 = sx.middle;
    second.y0 = sy.middle;
    second.cx = sx.control1;
    second.cy = sy.control1;
    second.flags = shared | secondCaps;

    cx = sx.control0;
    cy = sy.control0;
    x1 = sx.middle;
    y1 = sy.middle;
    flags = shared | firstCaps;

    for (TessEdge* half : {this, &second}) {
        half->flags &= ~kStraight;
        if (half->isStraight())
            half->flags |= kStraight;
    }
}

namespace {

// The turning point's parameter in 16.16: 0 when there is none.
int64_t turningPoint(int64_t p0, int64_t c, int64_t p1)
{
    const int64_t denominator = 2 * c - p0 - p1;
    if (denominator == 0)
        return 0;
    // Solves B'(t) = 0: for 0, 100, 50 it is 100 * 65536 / 150 = 43690, about two thirds. The
    // result can lie outside the curve, so callers test its range.
    return (c - p0) * 65536 / denominator;
}

} // namespace

bool TessEdge::splitAtXExtremum(TessEdge& second, bool wide, int32_t* at)
{
    const int64_t t = turningPoint(x0, cx, x1);
    if (t >= 1 && t <= 0xFFFF) {
        splitAt(int32_t(t), wide, second);
        if (at)
            *at = int32_t(t);
        // The tangent is vertical at the x turning point, so both new controls share the split
        // point's x. Setting it exactly keeps rounding from making a part turn back; a control
        // that now coincides with the split point makes its part straight.
        cx = x1;
        second.cx = second.x0;
        if (cy == y1)
            flags |= kStraight;
        if (second.cy == second.y0)
            second.flags |= kStraight;
        return true;
    }
    flags |= kStraight;
    cx = t == 0 ? x0 : x1;
    return false;
}

bool TessEdge::splitAtYExtremum(TessEdge& second, bool wide, int32_t* at)
{
    const int64_t t = turningPoint(y0, cy, y1);
    if (t >= 1 && t <= 0xFFFF) {
        splitAt(int32_t(t), wide, second);
        if (at)
            *at = int32_t(t);
        return true;
    }
    cy = t == 0 ? y0 : y1;
    return false;
}

namespace {

struct FloatPoint {
    float x, y;
};

struct Flattener {
    float* points;
    float* normals;   // may be null
    float tolerance;
    float* params = nullptr;   // each point's curve parameter; may be null
    int32_t written = 0;

    void put(FloatPoint p, FloatPoint n, float t)
    {
        points[written] = p.x;
        points[written + 1] = p.y;
        if (normals) {
            normals[written] = n.x;
            normals[written + 1] = n.y;
        }
        if (params)
            params[written / 2] = t;
        written += 2;
    }

    // The piece from parameter t0 to t1 of the curve.
    void piece(FloatPoint p, FloatPoint c, FloatPoint q, int32_t depth, float t0 = 0, float t1 = 1)
    {
        const FloatPoint chordMid{(p.x + q.x) * 0.5f, (p.y + q.y) * 0.5f};
        const FloatPoint pc{(p.x + c.x) * 0.5f, (p.y + c.y) * 0.5f};
        const FloatPoint cq{(c.x + q.x) * 0.5f, (c.y + q.y) * 0.5f};
        const FloatPoint curveMid{(pc.x + cq.x) * 0.5f, (pc.y + cq.y) * 0.5f};
        const float dx = chordMid.x - curveMid.x, dy = chordMid.y - curveMid.y;
        // Each split puts only its midpoint, between its two halves, and run() puts the ends:
        // points come in parameter order, at most 127 + 2 at depth 7. For (0, 0), (10, 20), (20,
        // 0) the squared gap is 100, then 6.25, then about 0.39, so a tolerance of 1 gives 4
        // pieces.
        if (depth <= 0 || dx * dx + dy * dy <= tolerance)
            return;
        const float tm = (t0 + t1) * 0.5f;
        piece(p, pc, curveMid, depth - 1, t0, tm);
        // The tangent at the midpoint (half length) turned a quarter turn.
        put(curveMid, {-(cq.y - pc.y), cq.x - pc.x}, tm);
        piece(curveMid, cq, q, depth - 1, tm, t1);
    }

    int32_t run(const TessEdge& e, int32_t depth)
    {
        const FloatPoint p{float(e.x0), float(e.y0)}, q{float(e.x1), float(e.y1)};
        // A control on an end would give that end a zero normal; straight() catches this case, and
        // the chord supplies both normals.
        if (e.straight()) {
            const FloatPoint n{float(int64_t(e.y0) - e.y1), float(int64_t(e.x1) - e.x0)};
            put(p, n, 0);
            put(q, n, 1);
            return written;
        }
        const FloatPoint c{float(e.cx), float(e.cy)};
        put(p, {float(int64_t(e.y0) - e.cy), float(int64_t(e.cx) - e.x0)}, 0);
        piece(p, c, q, depth);
        put(q, {float(int64_t(e.cy) - e.y1), float(int64_t(e.x1) - e.cx)}, 1);
        return written;
    }
};

} // namespace

int32_t TessEdge::flatten(float* points, float tolerance, int32_t depth) const
{
    return flattenWithNormals(points, nullptr, tolerance, depth);
}

int32_t TessEdge::flattenWithNormals(float* points, float* normals, float tolerance, int32_t depth) const
{
    return Flattener{points, normals, tolerance}.run(*this, depth);
}

int32_t TessEdge::flattenParameters(float* params, float tolerance, int32_t depth) const
{
    // Scratch space sized for kFlattenDepth, so a greater depth must not be passed.
    float points[2 * kMaxFlattenPoints];
    Flattener f{points, nullptr, tolerance};
    f.params = params;
    return f.run(*this, depth) / 2;
}

} // namespace render
