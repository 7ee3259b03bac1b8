// A polyline of 10,000 segments of 8 to 40 pixels wandering over 1024x768,
// stroked 3 pixels wide with round joins and caps.
//   strokeEdges: the stroker alone, the centre line to edges (at anti-alias
//     sizes 4 and 16).
//   strokeAndPaint: the stroke painted by the rasteriser on this thread.
//   cairoStroke: cairo_stroke of the same path (CAIRO_ANTIALIAS_BEST).
// Counters: ms (per stroke), edges (made by the stroker), cairo_ms and
// x_cairo (cairo's time over ours: 1.0 or more is as fast as cairo or
// faster).

#include "bench/render/raster/CairoTiming.h"
#include "render/raster/color/RColor.h"
#include "render/raster/context/REdge.h"
#include "render/raster/primitives/QuadCurve.h"
#include "render/raster/primitives/RasterPool.h"
#include "render/raster/stroke/Stroker.h"
#include "tools/rasterscene/ScenePainter.h"
#include "tools/rasterscene/cairo/CairoScene.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <vector>

using namespace rasterscene;

namespace {

// One pseudo-random polyline, rebuilt identically from a fixed seed, feeds all three benchmarks,
// so their times describe the same path. strokeEdges drives the stroker by hand on points scaled
// to the anti-alias grid, while the other two hand the whole scene to a painter. Each loop is
// timed by its own clock reading, which millisPerIteration turns into the ms counter, and
// strokeAndPaint also divides a cached cairo time by its own.
constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
constexpr int32_t kSegments = 10000;

Scene polylineScene(int32_t antialias)
{
    Scene scene;
    scene.width = kWidth;
    scene.height = kHeight;
    scene.antialias = antialias;
    Item item;
    item.filled = false;
    item.stroked = true;
    item.stroke.width = 3;
    item.stroke.color = 0xff204080;
    item.stroke.flags = render::LineStyle::kJoinRound | render::LineStyle::kStartCapRound | render::LineStyle::kEndCapRound;
    uint32_t seed = 56;
    auto next = [&seed] {
        // The multiplication wraps modulo 2^32 by design. Bits 8 to 23 are kept and divided by
        // 65536, so the result is at least 0 and below 1.
        seed = seed * 1103515245u + 12345u;
        return double((seed >> 8) & 0xffff) / 65536.0;
    };
    double x = kWidth / 2.0, y = kHeight / 2.0, heading = 0;
    item.path.push_back({ Segment::Kind::Move, x, y });
    for (int32_t i = 0; i < kSegments; ++i) {
        // Each turn is at most 1.25 radians either way, so the line wanders with joins of many
        // angles.
        heading += (next() - 0.5) * 2.5;
        double length = 8 + next() * 32;
        x += std::cos(heading) * length;
        y += std::sin(heading) * length;
        // Turn back at the borders.
        if (x < 10 || x > kWidth - 10 || y < 10 || y > kHeight - 10) {
            // A point at x = 1020 is pulled back to 1014 and the heading reversed, so the next
            // segment leads inwards, give or take its own turn. A clamped segment can be shorter
            // than 8 pixels.
            x = std::clamp(x, 10.0, kWidth - 10.0);
            y = std::clamp(y, 10.0, kHeight - 10.0);
            heading += 3.14159;
        }
        item.path.push_back({ Segment::Kind::Line, x, y });
    }
    scene.items.push_back(std::move(item));
    return scene;
}

double millisPerIteration(std::chrono::steady_clock::time_point start, const benchmark::State& state)
{
    // The clock is read here, so call this straight after the loop; later work would be counted.
    // The floor of 1 avoids dividing by zero when no iteration ran.
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count()
        / double(std::max<int64_t>(state.iterations(), 1));
}

double cairoMillis()
{
    // The library may call a benchmark several times while it settles on an iteration count; the
    // cache keeps cairo from being measured again on each call. The same figure serves both
    // anti-alias sizes.
    static double cached = -1;
    if (cached >= 0)
        return cached;
    cached = cairoMedianMillis(polylineScene(16));
    return cached;
}

void strokeEdges(benchmark::State& state)
{
    int32_t antialias = int32_t(state.range(0));
    Scene scene = polylineScene(antialias);
    std::vector<render::SPOINT> points;
    // Coordinates become whole sub-pixels: at anti-alias 4 the starting x of 512 becomes 2048. The
    // width given to beginStroke is scaled alike, 3 pixels becoming 12.
    for (const Segment& s : scene.items[0].path)
        points.push_back({ int32_t(std::lround(s.x * antialias)), int32_t(std::lround(s.y * antialias)) });
    render::EdgeDisplayState display;
    display.antialias = antialias;
    render::RColor colour;
    render::RasterPool pool(1 << 20);
    int64_t edges = 0;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // The previous pass's stroker has gone out of scope by now, so the pool can be reset
        // before a new one is built on it.
        pool.reset();
        render::Stroker stroker(pool, nullptr, &display, scene.items[0].stroke.flags, render::LineStyle::kDefaultMiterLimit);
        stroker.beginStroke(3 * antialias, &colour);
        // The path is one Move followed by Lines, so 10001 points give 10000 segments, each passed
        // as a straight QuadCurve.
        for (size_t i = 1; i < points.size(); ++i) {
            render::QuadCurve line;
            render::QuadCurve::setLine(line, points[i - 1], points[i]);
            stroker.addSegment(line);
        }
        stroker.endStroke();
        // Restarted each pass so the counter reports one stroke's edges, not a running total. The
        // list walk falls within the timed loop.
        edges = 0;
        for (render::REdge* e = stroker.edges(); e; e = e->next)
            ++edges;
        benchmark::DoNotOptimize(edges);
    }
    state.counters["ms"] = millisPerIteration(start, state);
    state.counters["edges"] = double(edges);
}

void strokeAndPaint(benchmark::State& state)
{
    Scene scene = polylineScene(int32_t(state.range(0)));
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(paintScene(scene));
    // Taken before cairoMillis, whose first call runs a whole cairo measurement that must not
    // count towards this time.
    double ms = millisPerIteration(start, state);
    double cairo = cairoMillis();
    state.counters["ms"] = ms;
    state.counters["cairo_ms"] = cairo;
    state.counters["x_cairo"] = cairo / ms;
}

void cairoStroke(benchmark::State& state)
{
    Scene scene = polylineScene(16);
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(oracle::paintWithCairo(scene));
    state.counters["ms"] = millisPerIteration(start, state);
}

} // namespace

// The argument is the anti-alias size read through range(0). Real time makes the library's own
// figures follow the wall clock, as the ms counter does.
BENCHMARK(strokeEdges)->ArgNames({ "aa" })->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(strokeAndPaint)->ArgNames({ "aa" })->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(cairoStroke)->Unit(benchmark::kMillisecond)->UseRealTime();
