// Graphics.drawTriangles as a mesh-drawing movie uses it: 10,000 triangles
// of a jittered 100 x 50 grid over 1024x768, one opaque fill, each triangle
// painted over the ones before it.
//   trianglesBuildAndPaint: the drawing list's triangle command turned
//     into edges and colour sources, then painted by the rasteriser on
//     this thread (anti-alias size 4 and 16).
//   cairoTriangles: the anchor, cairo filling the same triangles one after
//     another with its OVER operator (its default anti-aliasing).
// Counters: ms (per frame), cairo_ms and x_cairo (cairo's time over ours:
// 1.0 or more is as fast as cairo or faster).

#include "base/SpinLock.h"
#include "player/display/drawinglist/DrawingEdges.h"
#include "player/display/drawinglist/DrawingList.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/raster/context/REdge.h"
#include "render/raster/context/RasterContext.h"
#include "render/raster/context/RasterHost.h"
#include "tests/render/raster/context/RasterTestSupport.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace coreplayer;

namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
constexpr int32_t kColumns = 100;
constexpr int32_t kRows = 50;

struct Mesh {
    std::vector<double> vertices;   // pixels, x and y
    std::vector<int32_t> indices;   // three a triangle
};

// Grid points moved by up to a third of a cell, so neighbours overlap.
Mesh jitteredGrid()
{
    Mesh m;
    uint32_t seed = 56;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return double((seed >> 8) & 0xffff) / 65536.0 - 0.5;
    };
    const double cellW = double(kWidth) / kColumns, cellH = double(kHeight) / kRows;
    for (int32_t r = 0; r <= kRows; ++r) {
        for (int32_t c = 0; c <= kColumns; ++c) {
            m.vertices.push_back(std::clamp(c * cellW + next() * cellW * 0.66, 0.0, double(kWidth)));
            m.vertices.push_back(std::clamp(r * cellH + next() * cellH * 0.66, 0.0, double(kHeight)));
        }
    }
    for (int32_t r = 0; r < kRows; ++r) {
        for (int32_t c = 0; c < kColumns; ++c) {
            const int32_t a = r * (kColumns + 1) + c, b = a + 1, d = a + kColumns + 1, e = d + 1;
            m.indices.insert(m.indices.end(), {a, b, d, b, e, d});
        }
    }
    return m;
}

double millisPerIteration(std::chrono::steady_clock::time_point start, const benchmark::State& state)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count()
        / double(std::max<int64_t>(state.iterations(), 1));
}

void paintWithCairo(cairo_t* cr, const Mesh& m)
{
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0x30 / 255.0, 0x80 / 255.0, 0xc0 / 255.0);
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        cairo_move_to(cr, m.vertices[size_t(m.indices[i]) * 2], m.vertices[size_t(m.indices[i]) * 2 + 1]);
        cairo_line_to(cr, m.vertices[size_t(m.indices[i + 1]) * 2], m.vertices[size_t(m.indices[i + 1]) * 2 + 1]);
        cairo_line_to(cr, m.vertices[size_t(m.indices[i + 2]) * 2], m.vertices[size_t(m.indices[i + 2]) * 2 + 1]);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
    cairo_surface_flush(cairo_get_target(cr));
}

// The median of seven cairo frames after one to warm up.
double cairoMillis()
{
    static double cached = -1;
    if (cached >= 0)
        return cached;
    const Mesh m = jitteredGrid();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    paintWithCairo(cr, m);
    std::vector<double> times;
    for (int i = 0; i < 7; ++i) {
        const auto start = std::chrono::steady_clock::now();
        paintWithCairo(cr, m);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    std::sort(times.begin(), times.end());
    cached = times[3];
    return cached;
}

void trianglesBuildAndPaint(benchmark::State& state)
{
    const int32_t antialias = int32_t(state.range(0));
    const Mesh m = jitteredGrid();
    DrawingList list(nullptr);
    list.beginFill(0x3080c0, 100, false);
    list.drawTriangles(m.vertices.data(), int32_t(m.vertices.size()), m.indices.data(), int32_t(m.indices.size()), nullptr, 0, 0);
    list.endFill();
    base::SpinLock lock;
    coreplayer::testing::TestHost host;   // version 10 content with float matrices
    host.floatMatrices = true;
    render::CpuPixelStore store(lock, kWidth, kHeight, render::kStoreArgb);
    store.lock(nullptr, 0);
    DrawingShape shape;
    int64_t edges = 0;
    {
        render::RasterContext raster(&host);
        raster.attachTarget(&store, nullptr, antialias);
        DrawingBuild build;
        render::MATRIX::setScaleFloat(float(antialias) / 20, float(antialias) / 20, build.matrix);
        build.context = &raster;
        build.host = &host;
        build.display.antialias = antialias;
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state) {
            buildDrawingEdges(list, build, shape);
            raster.resetEdges();
            raster.setBackground(0xffffffffu, false, nullptr, 0);
            raster.addShape(shape.edges, shape.colors, 0, nullptr);
            raster.flush();
            benchmark::DoNotOptimize(store.getPixels());
        }
        const double ms = millisPerIteration(start, state);
        for (const render::REdge* e = shape.edges; e; e = e->next)
            ++edges;
        raster.releaseBackgroundCaches();
        const double cairo = cairoMillis();
        state.counters["ms"] = ms;
        state.counters["cairo_ms"] = cairo;
        state.counters["x_cairo"] = cairo / ms;
        state.counters["edges"] = double(edges);
    }
    store.unlock(false);
}

void cairoTriangles(benchmark::State& state)
{
    const Mesh m = jitteredGrid();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        paintWithCairo(cr, m);
    state.counters["ms"] = millisPerIteration(start, state);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

} // namespace

BENCHMARK(trianglesBuildAndPaint)->ArgNames({"aa"})->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(cairoTriangles)->Unit(benchmark::kMillisecond)->UseRealTime();
