// A 10,000-edge shape read as it is at every draw (styles, then every record
// out as a device curve), against the anchor: cairo building the same path
// with cairo_move_to / cairo_line_to / cairo_curve_to. Counters: edges per
// second of each, and cairo's milliseconds per path beside ours.

#include "player/loading/shapes/ShapeParser.h"
#include "tools/qvx/ShapeBodies.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace {

using namespace coreplayer;

// Builds one list of pseudo-random edges and feeds it to both sides: body() encodes it as shape
// records that parseOnce reads back, and cairoOnce walks it directly. The start point, scale and
// offset are written out separately in body(), device() and cairoOnce, so a change to one has to
// be made in the others. The lists are function-local statics, built on first use and then shared.
constexpr int kEdges = 10000;

struct Edge {
    bool line;
    // For a line, cx and cy are the whole step and ax and ay are 0. For a curve, cx and cy lead
    // from the start to the control point, and ax and ay from there to the end.
    int32_t cx, cy, ax, ay;   // deltas in twips
};

const std::vector<Edge>& edges()
{
    static const std::vector<Edge> list = [] {
        std::vector<Edge> e;
        uint32_t x = 7;
        auto next = [&x] {
            // Unsigned wrap-around is part of the generator, and results lie in -200 to 199. From
            // the seed 7, the first step gives 52332 in the upper 16 bits, 332 after the
            // remainder, and so 132.
            x = x * 1103515245 + 12345;
            return int32_t((x >> 16) % 400) - 200;
        };
        for (int i = 0; i < kEdges; ++i)
            e.push_back(i % 2 ? Edge { true, next(), next(), 0, 0 } : Edge { false, next(), next(), next(), next() });
        return e;
    }();
    return list;
}

const std::vector<uint8_t>& body()
{
    static const std::vector<uint8_t> bytes = [] {
        qvx::StyleArrays s;
        s.fills = { qvx::FillStyle::solid({ 10, 20, 30, 255 }) };
        qvx::ShapeRecords r;
        r.change({ std::pair { 4000, 4000 }, 1, std::nullopt, std::nullopt, std::nullopt });
        for (const Edge& e : edges()) {
            if (e.line)
                r.lineBy(e.cx, e.cy);
            else
                r.curveBy(e.cx, e.cy, e.ax, e.ay);
        }
        return qvx::shapeBody(3, s, r);
    }();
    return bytes;
}

render::MATRIX device()
{
    // One fifth in 16.16 fixed point, cut to 13107, so 4000 twips become about 799.99 and the path
    // starts close to cairo's (900, 880).
    render::MATRIX m;
    render::MATRIX::setScaleFixed(0x10000 / 5, 0x10000 / 5, m);
    m.tx = 100;
    m.ty = 80;
    return m;
}

double parseOnce()
{
    const std::vector<uint8_t>& b = body();
    ShapeParser p(nullptr, b.data(), 0, int32_t(b.size()), device());
    p.colorsHaveAlpha = true;
    p.readStyles();
    render::QuadCurve q;
    // Summing coordinates gives the parsed points a use, so the work of producing them cannot be
    // dropped.
    int64_t sum = 0;
    int n = 0;
    // Records that return something other than 0, such as a style change, are passed over without
    // being counted.
    for (int r; (r = p.nextRecord(q)) != ShapeParser::kEndRecord;)
        if (r == 0) {
            sum += q.anchor2.x + q.control.y;
            ++n;
        }
    benchmark::DoNotOptimize(sum);
    return n;
}

// The same edges in device units, each quadratic raised to the cubic cairo takes.
void cairoOnce(cairo_t* cr)
{
    cairo_new_path(cr);
    double x = 4000 / 5.0 + 100, y = 4000 / 5.0 + 80;
    cairo_move_to(cr, x, y);
    for (const Edge& e : edges()) {
        if (e.line) {
            x += e.cx / 5.0;
            y += e.cy / 5.0;
            cairo_line_to(cr, x, y);
            continue;
        }
        // Each cubic control point lies two thirds of the way from an end to the quadratic's
        // control point. From x = 900 with cx = 50 and ax = -25, qx is 910 and ex is 905, giving
        // controls at 906.67 and 908.33.
        double qx = x + e.cx / 5.0, qy = y + e.cy / 5.0;
        double ex = qx + e.ax / 5.0, ey = qy + e.ay / 5.0;
        cairo_curve_to(cr, x + 2 * (qx - x) / 3, y + 2 * (qy - y) / 3, ex + 2 * (qx - ex) / 3, ey + 2 * (qy - ey) / 3, ex, ey);
        x = ex;
        y = ey;
    }
}

double cairoSecondsPerPath()
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(s);
    // An untimed first pass, so that building the edge list does not fall into the measured
    // rounds.
    cairoOnce(cr);
    auto start = std::chrono::steady_clock::now();
    constexpr int kRounds = 50;
    for (int i = 0; i < kRounds; ++i)
        cairoOnce(cr);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kRounds;
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return seconds;
}

void BM_ShapeParsePerDraw(benchmark::State& state)
{
    if (parseOnce() != kEdges)
        state.SkipWithError("the body did not read back all its edges");
    for (auto _ : state)
        benchmark::DoNotOptimize(parseOnce());
    double cairo = cairoSecondsPerPath();
    state.counters["edges_per_s"] = benchmark::Counter(double(kEdges), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["cairo_edges_per_s"] = double(kEdges) / cairo;
    state.counters["cairo_ms"] = cairo * 1000;
}
BENCHMARK(BM_ShapeParsePerDraw)->Unit(benchmark::kMillisecond);

void BM_CairoBuildsTheSamePath(benchmark::State& state)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(s);
    for (auto _ : state)
        cairoOnce(cr);
    state.counters["edges_per_s"] = benchmark::Counter(double(kEdges), benchmark::Counter::kIsIterationInvariantRate);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}
BENCHMARK(BM_CairoBuildsTheSamePath)->Unit(benchmark::kMillisecond);

} // namespace
