// A 500-shape stage at 1024x768, anti-alias factor 4, from a writer-made
// movie (solid, gradient and stroked shapes with curved outlines, placed at
// random): the player's node drawer building every node's edges and colour
// sources, and whole frames drawn in software (the render walk, the paint)
// with the edges rebuilt and with them kept. Figures in milliseconds per
// frame against the anchor, the frame budget of 60 frames per second
// (16.7 ms).
//
// On the shared development machine (load 15 to 17, seven paint workers):
// edge building 3.5 to 4.0 ms per frame (21 to 24% of the budget, 10,700
// edges); whole frames 71 to 109 ms with the edges kept and 78 to 124 ms
// with them rebuilt (4.3 to 7.4 times the budget). The paint of 500
// overlapping anti-aliased shapes over 1024 x 768 is what costs; the calling
// thread's own CPU time is 12 to 15 ms per frame.

#include "tests/player/display/nodedraw/StageScene.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

using namespace coreplayer;
using namespace coreplayer::test;

namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
constexpr int kShapes = 500;
constexpr double kFrameBudgetMs = 1000.0 / 60.0;

qvx::QvxWriter sceneMovie()
{
    qvx::QvxWriter w(10, { 0, kWidth * 20, 0, kHeight * 20 }, 0x1800);
    const qvx::Matrix g { 0x6000, 0, 0, 0x6000, 0, 0 };
    const std::vector<qvx::GradientStop> stops { { 0, { 255, 200, 0, 255 } }, { 255, { 0, 80, 255, 200 } } };
    for (uint16_t id = 1; id <= 6; ++id) {
        qvx::StyleArrays s;
        s.fills = { id % 3 == 1 ? qvx::FillStyle::solid({ uint8_t(40 * id), 90, 160, uint8_t(id % 2 ? 255 : 180) })
                                : qvx::FillStyle::gradient(id % 3 == 2 ? 0x10 : 0x12, g, stops) };
        std::vector<PathOp> ops = id % 2 ? circlePath(0, 0, 400 + 100 * id) : starPath(0, 0, 500 + 80 * id);
        uint16_t code = 32;
        std::optional<uint32_t> line;
        if (id >= 4) {
            qvx::LineStyle l;
            l.width = uint16_t(20 * id);
            l.colour = { 20, 20, 60, 255 };
            s.lines = { l };
            line = 1;
            code = 83;
        }
        defineShapeTag(w, code, id, boundsOf(ops, 200), qvx::shapeBody(code == 83 ? 4 : 3, s, recordsOf(ops, 1, line)));
    }
    std::mt19937 random(51);
    for (int i = 0; i < kShapes; ++i) {
        qvx::Placement p = placed(uint16_t(i + 1), uint16_t(1 + random() % 6), int32_t(random() % (kWidth * 20)),
            int32_t(random() % (kHeight * 20)));
        const double turn = double(random() % 360) * M_PI / 180, size = 0.3 + double(random() % 100) / 100;
        p.matrix = qvx::Matrix::fromDoubles(size * std::cos(turn), size * std::sin(turn), -size * std::sin(turn),
            size * std::cos(turn), p.matrix->tx, p.matrix->ty);
        w.placeObject(p);
    }
    w.showFrame().end();
    return w;
}

std::vector<SObject*> shapesOf(DrawFixture& d)
{
    std::vector<SObject*> out;
    for (SObject* c = d.root()->firstChild()->firstChild(); c; c = c->nextSibling())
        out.push_back(c);
    return out;
}

void report(benchmark::State& state, double totalMs)
{
    const double perFrame = totalMs / double(state.iterations());
    state.counters["ms_per_frame"] = perFrame;
    state.counters["budget_16.7ms_pct"] = 100.0 * perFrame / kFrameBudgetMs;
}

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Every node's edges and colour sources built from its records.
void BM_EdgeBuilding(benchmark::State& state)
{
    DrawFixture d(10, true, kWidth, kHeight);
    if (!d.show(sceneMovie())) {
        state.SkipWithError("the movie did not load");
        return;
    }
    d.raster.attachTarget(d.context.getScreenSurface(), nullptr, DrawFixture::kAntialias);
    const std::vector<SObject*> nodes = shapesOf(d);
    const TransformState root = concatenated(d.f.tree.list->rootState(), *nodes.front()->parent());
    std::vector<TransformState> states;
    for (SObject* n : nodes)
        states.push_back(concatenated(root, *n));
    double total = 0;
    size_t edges = 0;
    for (auto _ : state) {
        for (SObject* n : nodes)
            d.drawer.freeCache(n);
        const auto t = Clock::now();
        for (size_t i = 0; i < nodes.size(); ++i) {
            NodeShape s = d.drawer.draw(nodes[i], states[i], d.painter, false);
            for (const render::REdge* e = s.edges; e && edges < 100000000; e = e->next)
                ++edges;
        }
        total += msSince(t);
    }
    report(state, total);
    state.counters["edges_per_frame"] = double(edges) / double(state.iterations());
}
BENCHMARK(BM_EdgeBuilding)->Unit(benchmark::kMillisecond);

// Whole frames: the walk and the paint, with every node's edges rebuilt
// (range 1: as when every node changed) or kept from the last frame (0).
void BM_SoftwareFrame(benchmark::State& state)
{
    DrawFixture d(10, true, kWidth, kHeight);
    if (!d.show(sceneMovie())) {
        state.SkipWithError("the movie did not load");
        return;
    }
    const bool rebuild = state.range(0) != 0;
    const std::vector<SObject*> nodes = shapesOf(d);
    d.render();
    double total = 0;
    for (auto _ : state) {
        if (rebuild) {
            for (SObject* n : nodes)
                d.drawer.freeCache(n);
        }
        const auto t = Clock::now();
        d.f.tree.list->invalidateAll();
        d.f.tree.list->render();
        total += msSince(t);
    }
    report(state, total);
    state.counters["paint_workers"] = d.raster.lastPaintWorkers();
}
BENCHMARK(BM_SoftwareFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
