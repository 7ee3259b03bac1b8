// One frame of the display tree at 1024x768, anti-alias factor 4: 450
// shapes on the stage and 50 sprites of one shape each, the sprites moving
// every frame. Figures: the update pass (calcRender: change marks, drawn
// bounds, dirty rectangles) and the render walk (the painter's attach and
// detach around transforms, dirty tests and one rectangle of two edges per
// node into a RasterContext's buckets), against the frame budget of 60
// frames per second (16.7 ms). Painting is not part of either figure.
//
// Instruction counts (valgrind --tool=callgrind --collect-atstart=no,
// release build, --benchmark_min_time=0.05; only the measured step of each
// iteration is collected, divided by its calls):
//   calcRender, 50 sprites moved            about 170,000 per frame
//   render walk, three dirty rectangles     about 890,000 per frame
//   render walk, whole stage dirty          about 920,000 per frame
// The walk proper is about 94% of its figure (attach and detach 3% each).
// Of all of it, TransformState::concatenated takes about 10%, bucketing
// in RasterContext::addEdges 7%, the allocator about 10% (mostly the
// pass's per-node shape table: a hash node per drawn node) and memset 7%
// (the buckets cleared at attach and detach).
// Wall clock on the shared development machine (load 18 to 26): calcRender
// 27 us, the walk 120 to 180 us per frame; about 1% of the budget.
//
// FullStageWalkReportingRegions: the whole-stage walk with a region hook
// set that only counts (what a profiling tool's reporter costs the walk
// beyond its own writes); the anchor is FullStageWalkPerFrame, whose walk
// has no hook and pays one pointer test a node.

#include "base/SpinLock.h"
#include "player/display/context/SoftwareDisplayContext.h"
#include "player/display/hooks/DisplayRegions.h"
#include "player/display/list/RasterContextPainter.h"
#include "player/display/renderpass/RenderPass.h"
#include "player/display/surface/RenderSurface.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/raster/context/RasterContext.h"
#include "tests/player/display/DisplayTreeTestSupport.h"
#include "tests/player/display/RenderTestSupport.h"

#include <benchmark/benchmark.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define MEASURED(statement) \
    do { \
        CALLGRIND_TOGGLE_COLLECT; \
        statement; \
        CALLGRIND_TOGGLE_COLLECT; \
    } while (0)
#else
#define MEASURED(statement) statement
#endif

#include <chrono>
#include <cstdlib>
#include <random>
#include <unordered_map>
#include <vector>

using namespace coreplayer;
using namespace coreplayer::test;

namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
constexpr int32_t kAntialias = 4;
constexpr int kStageShapes = 450;
constexpr int kSprites = 50;
constexpr double kFrameBudgetMs = 1000.0 / 60.0;

// Draws each node with a character as the rectangle of its local bounds:
// two vertical edges and one solid colour, cached per node (in a hash
// table: the tests' drawer keeps ordered maps for its records).
class HashedRectangleDrawer : public NodeDrawer {
public:
    ~HashedRectangleDrawer() override
    {
        for (auto& [node, b] : m_built) {
            b.colour->~RColor();
            std::free(b.colour);
        }
    }
    NodeShape draw(SObject* node, const TransformState& state, RenderRaster& raster, bool) override
    {
        render::SRECT device;
        if (!drawnBounds(node, state, device))
            return NodeShape();
        Built& b = m_built[node];
        if (!b.colour) {
            b.colour = render::RColor::create(std::calloc(1, sizeof(render::RColor)), true);
            render::RColor::setupSolid(*b.colour, nullptr, 40, 120, 200, 255);
            if (render::RasterContext* context = raster.rasterContext())
                render::RColor::buildCache(*b.colour, context);
        }
        rectangleEdges(b.edges, device, b.colour);
        return NodeShape { &b.edges[0], b.colour };
    }
    void freeCache(SObject*) override { }

private:
    struct Built {
        render::REdge edges[2];
        render::RColor* colour = nullptr;
    };
    std::unordered_map<SObject*, Built> m_built;
};

// A region hook that counts the nodes it hears of and takes the clock it
// would time them by.
class CountingRegions final : public DisplayRegions {
public:
    uint64_t now() override { return uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()); }
    void nodeDrawn(const char*, SObject&, const render::SRECT& bounds, uint64_t start) override
    {
        ++nodes;
        sum += uint64_t(bounds.xmin) + start;
    }
    void frameDrawn() override { }
    int64_t nodes = 0;
    uint64_t sum = 0;
};

struct Scene {
    Scene()
        : display(nullptr, storeLock, kWidth, kHeight)
        , store(storeLock, kWidth, kHeight, render::kStoreArgb)
        , raster(nullptr)
        , painter(raster)
    {
        TreeFixture& t = tree;
        t.player->displayTree().drawer = &drawer;
        t.list->setAntialiasFactor(kAntialias);
        render::MATRIX::setScaleFloat(float(kAntialias) / kTwipsPerPixel, float(kAntialias) / kTwipsPerPixel, t.list->stageMatrix());
        t.list->setRenderTarget(&display);
        t.root()->setTimeline(&t.movie, false);
        t.movie.attachDisplayList(t.list.get());
        store.lock(nullptr, 0);

        std::mt19937 random(43);
        std::uniform_int_distribution<int32_t> x(0, (kWidth - 60) * kTwipsPerPixel);
        std::uniform_int_distribution<int32_t> y(0, (kHeight - 60) * kTwipsPerPixel);
        std::uniform_int_distribution<int32_t> side(10 * kTwipsPerPixel, 60 * kTwipsPerPixel);
        auto placeShape = [&](SObject* parent, int32_t depth, int32_t tx, int32_t ty) {
            SCharacter* c = t.character(kCharShape);
            c->bounds = { 0, side(random), 0, side(random) };
            c->edgeBounds = c->bounds;
            PlaceRecord r = TreeFixture::record(c, depth);
            r.matrix.tx = tx;
            r.matrix.ty = ty;
            DisplayList::placeObject(t.player, parent, r);
        };
        for (int i = 0; i < kStageShapes; ++i)
            placeShape(t.root(), i + 1, x(random), y(random));
        for (int i = 0; i < kSprites; ++i) {
            PlaceRecord r = TreeFixture::record(t.character(kCharSprite), kStageShapes + i + 1);
            r.matrix.tx = x(random);
            r.matrix.ty = y(random);
            SObject* sprite = DisplayList::placeObject(t.player, t.root(), r);
            placeShape(sprite, 1, 0, 0);
            sprites.push_back(sprite);
        }
        // The first frame draws everything; the measured ones draw what moved.
        frame();
        walk();
    }
    ~Scene()
    {
        store.unlock(false);
        tree.list->setRenderTarget(nullptr);
        tree.player->displayTree().drawer = nullptr;
    }

    // Moves every sprite by a few pixels and runs the update pass.
    void frame()
    {
        ++frames;
        for (size_t i = 0; i < sprites.size(); ++i) {
            render::MATRIX& m = sprites[i]->matrix();
            const int32_t step = int32_t((frames + i) % 7) * kTwipsPerPixel;
            m.tx = (m.tx + step) % ((kWidth - 60) * kTwipsPerPixel);
            m.ty = (m.ty + 2 * step) % ((kHeight - 60) * kTwipsPerPixel);
            sprites[i]->modify(SObject::kChanged);
        }
        tree.list->calcRender();
    }
    // Renders the dirty rectangles (pixels) into the raster context's
    // buckets as the render pass does, without its background and paint,
    // then empties the surface's dirty region.
    void walk()
    {
        DirtyRects& dirty = tree.list->surface().dirty();
        optimizeDirtyRects(dirty.count, dirty.rects, dirty.areas);
        render::SRECT rects[DirtyRects::kSlots];
        int32_t n = 0;
        for (int32_t i = 0; i < dirty.count; ++i) {
            render::SRECT r = dirty.rects[i];
            render::SRECT::divideBySubsamples(r, kAntialias);
            if (!r.isEmpty())
                rects[n++] = r;
        }
        render::SRECT bounds;
        for (int32_t i = 0; i < n; ++i)
            render::SRECT::unionRect(bounds, bounds, rects[i]);
        painter.attach(store, bounds, rects, n, kAntialias);
        renderTree();
        painter.detach();
        dirtyRects += n;
        tree.list->surface().clearDirty();
    }

    // The walk alone (one function for the instruction counts).
    [[gnu::noinline]] void renderTree()
    {
        RenderPass pass(painter, tree.list.get(), &drawer);
        pass.regions = regions;
        tree.root()->renderNode(pass, tree.list->rootState(), nullptr);
    }

    TreeFixture tree;
    base::SpinLock storeLock;
    SoftwareDisplayContext display;
    render::CpuPixelStore store;
    render::RasterContext raster;
    RasterContextPainter painter;
    HashedRectangleDrawer drawer;
    DisplayRegions* regions = nullptr;
    std::vector<SObject*> sprites;
    int64_t frames = 0;
    int64_t dirtyRects = 0;
};

void reportAgainstBudget(benchmark::State& state, double seconds)
{
    const double ms = seconds * 1000.0 / double(state.iterations());
    state.counters["ms_per_frame"] = ms;
    state.counters["budget_ms"] = kFrameBudgetMs;
    state.counters["budget_share"] = ms / kFrameBudgetMs;
}

void CalcRenderPerFrame(benchmark::State& state)
{
    Scene scene;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        MEASURED(scene.frame());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        scene.walk();
        state.ResumeTiming();
    }
    reportAgainstBudget(state, seconds);
}
BENCHMARK(CalcRenderPerFrame);

// The walk after the sprites moved, or over a fully dirty stage where every
// node is transformed, tested and bucketed.
void measureWalk(benchmark::State& state, bool wholeStage, DisplayRegions* regions = nullptr)
{
    Scene scene;
    scene.regions = regions;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.frame();
        if (wholeStage) {
            scene.tree.list->invalidateAll();
            scene.tree.list->calcRender();
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        MEASURED(scene.walk());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    reportAgainstBudget(state, seconds);
    state.counters["dirty_rects"] = benchmark::Counter(double(scene.dirtyRects), benchmark::Counter::kAvgIterations);
}

void RenderWalkPerFrame(benchmark::State& state) { measureWalk(state, false); }
BENCHMARK(RenderWalkPerFrame);

void FullStageWalkPerFrame(benchmark::State& state) { measureWalk(state, true); }
BENCHMARK(FullStageWalkPerFrame);

void FullStageWalkReportingRegions(benchmark::State& state)
{
    CountingRegions regions;
    measureWalk(state, true, &regions);
    state.counters["regions"] = benchmark::Counter(double(regions.nodes), benchmark::Counter::kAvgIterations);
    benchmark::DoNotOptimize(regions.sum);
}
BENCHMARK(FullStageWalkReportingRegions);

} // namespace
