// Graphics-drawn nodes redrawn every frame, as the lab's liquid and meters
// are: for each of 50 nodes the drawing list is cleared, 200 commands are
// appended (a line style, fills, moves, lines, curves and a cubic or two)
// and its edges and colour sources are built again for a 1024x768 target at
// anti-alias factor 4. Figure: milliseconds per frame against the budget of
// 60 frames per second (16.7 ms). Painting is not part of it.

#include "base/SpinLock.h"
#include "player/display/drawinglist/DrawingEdges.h"
#include "player/display/drawinglist/DrawingList.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/raster/context/RasterContext.h"
#include "render/raster/context/RasterHost.h"
#include "tests/render/raster/context/RasterTestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

using namespace coreplayer;

namespace {

constexpr int kNodes = 50;
constexpr int kCommands = 200;
constexpr double kFrameBudgetMs = 16.7;
constexpr int32_t kAntialias = 4;

// A wavy liquid surface and a meter's needle, moved by 'phase'.
void draw(DrawingList& l, int node, int frame, uint16_t needleJoin)
{
    const double phase = frame * 0.1 + node;
    const int32_t x0 = (node % 10) * 2000, y0 = (node / 10) * 3000;
    l.lineStyle(1, 0x204060, 100, false, 0, 0);
    l.beginFill(0x3080c0, 80, false);
    l.moveTo(x0, y0 + 1000);
    int used = 3;
    const int waves = (kCommands - 12) / 2;
    for (int i = 0; i < waves; ++i, used += 2) {
        const int32_t x = x0 + (i + 1) * 1800 / waves;
        const int32_t y = y0 + 1000 + int32_t(200 * std::sin(phase + i * 0.3));
        l.curveTo(x - 900 / waves, y - 60, x, y);
        l.lineTo(x, y + 4);
    }
    l.lineTo(x0 + 1800, y0 + 2800);
    l.lineTo(x0, y0 + 2800);
    l.endFill();
    used += 3;
    l.lineStyle(3, 0xff0000, 100, false, needleJoin, 768);
    l.moveTo(x0 + 900, y0 + 2600);
    l.cubicCurveTo(x0 + 900, y0 + 2000, x0 + 1200, y0 + 1800, x0 + 900 + int32_t(600 * std::cos(phase)),
        y0 + 1400);
    used += 3;
    for (; used < kCommands; ++used)
        l.lineTo(x0 + 900 + used, y0 + 1400 - used);
}

// range(0): the needle's joins (0 round; 0x20 mitered, which makes the
// list run the exact bounds pass over its edges every frame).
void RedrawGraphicsNodesPerFrame(benchmark::State& state)
{
    const uint16_t needleJoin = uint16_t(state.range(0));
    base::SpinLock lock;
    coreplayer::testing::TestHost host;   // version 10 content with float matrices
    host.floatMatrices = true;
    render::CpuPixelStore store(lock, 1024, 768, render::kStoreArgb);
    store.lock(nullptr, 0);
    render::RasterContext raster(&host);
    raster.attachTarget(&store, nullptr, kAntialias);
    std::vector<std::unique_ptr<DrawingList>> lists;
    std::vector<std::unique_ptr<DrawingShape>> shapes;
    for (int i = 0; i < kNodes; ++i) {
        lists.push_back(std::make_unique<DrawingList>(nullptr));
        shapes.push_back(std::make_unique<DrawingShape>());
    }
    DrawingBuild build;
    render::MATRIX::setScaleFloat(float(kAntialias) / 20, float(kAntialias) / 20, build.matrix);
    build.context = &raster;
    build.host = &host;
    build.display.antialias = kAntialias;
    int frame = 0;
    int64_t edges = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kNodes; ++i) {
            DrawingList& l = *lists[size_t(i)];
            l.clear();
            draw(l, i, frame, needleJoin);
            updateExactBounds(l);
            buildDrawingEdges(l, build, *shapes[size_t(i)]);
            benchmark::DoNotOptimize(shapes[size_t(i)]->edges);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++frame;
        for (const render::REdge* e = shapes[0]->edges; e; e = e->next)
            ++edges;
    }
    const double ms = seconds * 1000.0 / double(state.iterations());
    state.counters["ms_per_frame"] = ms;
    state.counters["budget_ms"] = kFrameBudgetMs;
    state.counters["budget_share"] = ms / kFrameBudgetMs;
    state.counters["edges_per_node"] = benchmark::Counter(double(edges), benchmark::Counter::kAvgIterations);
    store.unlock(false);
}

} // namespace

BENCHMARK(RedrawGraphicsNodesPerFrame)->Arg(0)->Arg(0x20);
