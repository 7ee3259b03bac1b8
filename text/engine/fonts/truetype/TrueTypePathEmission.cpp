#include "text/engine/fonts/truetype/TrueTypePathEmission.h"

namespace fontengine {

namespace {

// (a + b) / 2.0 rounded to nearest, ties toward +inf, as a 16.16 division.
int32_t half(int32_t a, int32_t b) { return int32_t((int64_t(a) + b + 1) >> 1); }
PathPoint midpoint(PathPoint a, PathPoint b) { return {half(a.x, b.x), half(a.y, b.y)}; }

struct Emitter {
    PathSink& sink;
    PathPoint pen;

    // One element from the pen; 'to' is its end, 'control' a quadratic's.
    void emit(PathKind kind, PathPoint to, PathPoint control = {})
    {
        PathElement e;
        e.kind = kind;
        e.start = pen;
        e.p1 = kind == PathKind::Quadratic ? control : to;
        e.p2 = to;
        if (kind == PathKind::Move)
            sink.move(e);
        else if (kind == PathKind::Line)
            sink.line(e);
        else
            sink.quadratic(e);
        pen = to;
    }
    void move(PathPoint to) { emit(PathKind::Move, to); }
    void line(PathPoint to) { emit(PathKind::Line, to); }
    void quadratic(PathPoint control, PathPoint to) { emit(PathKind::Quadratic, to, control); }
};

} // namespace

void emitTrueTypeContours(const TrueTypeContours& o, PathSink& sink)
{
    Emitter out{sink, {}};
    int32_t first = 0;
    for (uint32_t c = 0; c < o.contours; first = o.ends[c] + 1, ++c) {
        int32_t last = o.ends[c];
        if (last - first < 1)
            continue;
        auto point = [&](int32_t i) { return PathPoint{o.xs[i], o.ys[i]}; };
        auto on = [&](int32_t i) { return (o.onCurve[i] & 1) != 0; };
        bool firstOn = on(first), lastOn = on(last);
        PathPoint anchor = firstOn ? point(first) : lastOn ? point(last) : midpoint(point(last), point(first));
        out.move(anchor);
        for (int32_t i = firstOn ? first + 1 : first; i <= last; ++i) {
            if (on(i)) {
                out.line(point(i));
                continue;
            }
            // An off-curve point ends at the next on-curve point, or at the
            // midpoint with the next off-curve one; past the contour's end
            // the next point is its first.
            bool wraps = i == last;
            int32_t next = wraps ? first : i + 1;
            if (on(next)) {
                out.quadratic(point(i), point(next));
                if (!wraps)
                    ++i;
            } else {
                out.quadratic(point(i), wraps ? anchor : midpoint(point(i), point(next)));
            }
        }
        if (firstOn && lastOn)
            out.line(point(first));
    }
}

} // namespace fontengine
