#include "text/engine/fonts/truetype/TrueTypePathEmission.h"

#include "text/engine/fonts/scaler/OutlineRecorder.h"

namespace fontengine {

namespace {

// (a + b) / 2.0 rounded to nearest, ties toward +inf, as a 16.16 division.
int32_t half(int32_t a, int32_t b) { return int32_t((int64_t(a) + b + 1) >> 1); }
PathPoint midpoint(PathPoint a, PathPoint b) { return {half(a.x, b.x), half(a.y, b.y)}; }

template<typename Sink>
struct Emitter {
    Sink& sink;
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

// The recorder's words written in place: a record per element, the
// counts and the box kept in locals.
struct DirectSink {
    uint32_t* words;
    OutlineRecorder::DirectRun run;

    void box(PathPoint p)
    {
        run.xMin = p.x < run.xMin ? p.x : run.xMin;
        run.yMin = p.y < run.yMin ? p.y : run.yMin;
        run.xMax = p.x > run.xMax ? p.x : run.xMax;
        run.yMax = p.y > run.yMax ? p.y : run.yMax;
    }
    void put(PathKind kind, PathPoint p)
    {
        uint32_t* w = words + run.words;
        w[0] = uint32_t(kind);
        w[1] = uint32_t(p.x);
        w[2] = uint32_t(p.y);
        run.words += 3;
    }
    void move(const PathElement& e)
    {
        put(PathKind::Move, e.p1);
        ++run.moves;
    }
    void line(const PathElement& e)
    {
        put(PathKind::Line, e.p1);
        ++run.lines;
        box(e.p1);
    }
    void quadratic(const PathElement& e)
    {
        uint32_t* w = words + run.words;
        w[0] = uint32_t(PathKind::Quadratic);
        w[1] = uint32_t(e.p1.x);
        w[2] = uint32_t(e.p1.y);
        w[3] = uint32_t(e.p2.x);
        w[4] = uint32_t(e.p2.y);
        run.words += 5;
        ++run.quads;
        box(e.p1);
        box(e.p2);
    }
};

template<typename Sink>
void emitContours(const TrueTypeContours& o, Sink& sink)
{
    Emitter<Sink> out{sink, {}};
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

} // namespace

void emitTrueTypeContours(const TrueTypeContours& o, PathSink& sink) { emitContours(o, sink); }

void emitTrueTypeContours(const TrueTypeContours& o, OutlineRecorder& recorder)
{
    // At most a move, an element a point and a closing line a contour
    // drawn (words: 3, 5 and 3).
    uint64_t bound = 0;
    int32_t first = 0;
    for (uint32_t c = 0; c < o.contours; first = o.ends[c] + 1, ++c)
        if (o.ends[c] - first >= 1)
            bound += 6 + 5 * uint64_t(int64_t(o.ends[c]) - first + 1);
    if (uint32_t* words = bound < UINT32_MAX / 2 ? recorder.directWords(uint32_t(bound)) : nullptr) {
        DirectSink direct{words, {}};
        emitContours(o, direct);
        recorder.directDone(direct.run);
        return;
    }
    emitContours(o, recorder);
}

} // namespace fontengine
