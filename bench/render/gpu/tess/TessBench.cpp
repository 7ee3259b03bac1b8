// The shape tessellator's sweep and triangulation in edges a second, beside
// the software rasteriser's edge builder on the same paths (the anchor: the
// work the CPU renderer does per shape before it paints). The paths: the
// demo's shapes and a random polygon of 10,000 edges.

#include "bench/render/gpu/tess/DemoShapes.h"
#include "render/gpu/tess/TessPathText.h"
#include "render/raster/context/REdge.h"
#include "render/raster/context/RasterHost.h"
#include "render/raster/edges/EdgeBuilder.h"
#include "render/raster/primitives/RasterPool.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using render::bench::demoPaths;
using render::bench::NamedPath;

// A blob of 'edges' random steps around a wobbling circle: every vertex a
// new slab, a few edges active at a time.
std::string randomPolygon(int edges)
{
    std::mt19937 random(10000);
    std::uniform_real_distribution<double> jitter(-150, 150);
    std::string text;
    for (int i = 0; i < edges; ++i) {
        const double a = 2 * std::numbers::pi * i / edges;
        const double r = 30000 + 4000 * std::sin(7 * a) + jitter(random);
        text += (i == 0 ? "M " : "L ") + std::to_string(std::lround(r * std::cos(a))) + " "
            + std::to_string(std::lround(r * std::sin(a))) + "\n";
    }
    return text;
}

// The path's segments as the edge builder takes them.
std::vector<render::QuadCurve> segmentsOf(const std::string& text)
{
    std::vector<render::QuadCurve> out;
    std::istringstream in(text);
    std::string command;
    render::SPOINT current{0, 0}, start{0, 0};
    auto close = [&] {
        if (!(current.x == start.x && current.y == start.y)) {
            render::QuadCurve q;
            render::QuadCurve::setLine(q, current, start);
            out.push_back(q);
        }
    };
    while (in >> command) {
        render::QuadCurve q;
        if (command == "M") {
            close();
            in >> start.x >> start.y;
            current = start;
        } else if (command == "L") {
            render::SPOINT p;
            in >> p.x >> p.y;
            render::QuadCurve::setLine(q, current, p);
            out.push_back(q);
            current = p;
        } else if (command == "Q") {
            render::SPOINT c, p;
            in >> c.x >> c.y >> p.x >> p.y;
            render::QuadCurve::setCurve(q, current, c, p);
            out.push_back(q);
            current = p;
        }
    }
    close();
    return out;
}

struct NoHost final : render::RasterHost {
    int32_t contentVersion() const override { return 14; }
    bool isVersion8Content() const override { return true; }
    void abortContent() override { }
};

void tessellate(benchmark::State& state, const std::vector<std::string>& paths)
{
    // The paths' edges read once; each run adds them to a new shape, sweeps,
    // flattens and triangulates it.
    std::vector<std::vector<render::TessEdge>> edgeLists;
    for (const std::string& text : paths)
        edgeLists.push_back(render::readTessPath(text, false).shape->edges());
    size_t edges = 0;
    for (auto _ : state) {
        for (const auto& list : edgeLists) {
            render::TessellatedShape shape;
            render::FillGroup* group = shape.findFillGroup(1, false);
            for (const render::TessEdge& e : list)
                shape.addEdge(e, nullptr, group, true);
            shape.sweepFills();
            shape.flatten(16);
            group->triangulate();
            edges += list.size();
            benchmark::DoNotOptimize(group->triangles().data());
        }
    }
    state.SetItemsProcessed(int64_t(edges));
}

void buildEdges(benchmark::State& state, const std::vector<std::string>& paths)
{
    std::vector<std::vector<render::QuadCurve>> segments;
    for (const std::string& text : paths)
        segments.push_back(segmentsOf(text));
    NoHost host;
    size_t edges = 0;
    for (auto _ : state) {
        for (const auto& list : segments) {
            render::RasterPool pool;
            render::EdgeBuilder builder(pool, &host, nullptr);
            builder.fillRule = render::REdge::kRuleNonZero;
            for (const render::QuadCurve& q : list)
                builder.addCurve(q);
            for (const render::REdge* e = builder.edges(); e; e = e->next)
                ++edges;
            benchmark::DoNotOptimize(builder.edges());
        }
    }
    state.SetItemsProcessed(int64_t(edges));
}

std::vector<std::string> demoTexts()
{
    std::vector<std::string> texts;
    for (const NamedPath& p : demoPaths())
        texts.push_back(p.text);
    return texts;
}

void DemoShapesTessellated(benchmark::State& state) { tessellate(state, demoTexts()); }
void DemoShapesEdgeBuilder(benchmark::State& state) { buildEdges(state, demoTexts()); }
void RandomPolygonTessellated(benchmark::State& state) { tessellate(state, {randomPolygon(10000)}); }
void RandomPolygonEdgeBuilder(benchmark::State& state) { buildEdges(state, {randomPolygon(10000)}); }

BENCHMARK(DemoShapesTessellated);
BENCHMARK(DemoShapesEdgeBuilder);
BENCHMARK(RandomPolygonTessellated)->Unit(benchmark::kMillisecond);
BENCHMARK(RandomPolygonEdgeBuilder)->Unit(benchmark::kMillisecond);

} // namespace
