// SObject::hitTestTree per pointer move over a tree of 500 nodes (50
// sprites with peers, 9 rectangle shapes each, on a 300x200 stage at
// anti-alias factor 4), the pointer moving over 64 points that mostly land
// on shapes: with the near-hit walk (DisplayList::hitTest as a touch or a
// mouse move runs it: a NearHitRecord, the nearest-edge probes and the
// candidate choice) and without it (hitTestTree with no record). The
// anchor is the floor of any tree search: the same walk transforming each
// node's bounds and testing the point against them, nothing more. The
// rectangle drawer of the display tests builds each shape's four edges.
//
// One run on the shared development machine under load 30 (CPU time per
// move): 91 us with the near walk, 144 us without, 77 us for the anchor.
// At that load the two walks' order is within the noise; both stay within
// twice the bare bounds walk.

#include "player/display/list/DisplayList.h"
#include "player/display/renderpass/TransformState.h"
#include "tests/player/display/RenderFixture.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace coreplayer;
using namespace coreplayer::test;

namespace {

constexpr int32_t kPx = kTwipsPerPixel;
constexpr int kSprites = 50;
constexpr int kShapesPerSprite = 9;

struct HitScene {
    HitScene() : fixture(10, true)
    {
        for (int i = 0; i < kSprites; ++i) {
            const int32_t x = (i % 10) * 30, y = (i / 10) * 40;
            SObject* sprite = fixture.sprite(nullptr, i + 1, "s", x * kPx, y * kPx);
            fixture.hooks->attach(sprite);
            for (int j = 0; j < kShapesPerSprite; ++j)
                fixture.shape(sprite, j + 1,
                    { (j % 3) * 9 * kPx, ((j % 3) * 9 + 8) * kPx, (j / 3) * 12 * kPx, ((j / 3) * 12 + 10) * kPx }, "h");
        }
        fixture.list->calcRender();
        for (int i = 0; i < 64; ++i)
            points.push_back({ ((i * 37) % 300) * kPx, ((i * 53) % 200) * kPx });
    }
    int32_t nodes()
    {
        int32_t n = 0;
        count(fixture.root(), n);
        return n - 1;
    }
    static void count(SObject* node, int32_t& n)
    {
        ++n;
        for (SObject* c = node->firstChild(); c; c = c->nextSibling())
            count(c, n);
    }
    RenderFixture fixture;
    std::vector<render::SPOINT> points;
};

void boundsWalk(SObject* node, const TransformState& parent, const render::SPOINT& point, int32_t& inside)
{
    const TransformState state = concatenated(parent, *node);
    const render::SRECT b = node->getBounds(state.matrix);
    if (!b.isEmpty() && point.x >= b.xmin && point.x <= b.xmax && point.y >= b.ymin && point.y <= b.ymax)
        ++inside;
    for (SObject* c = node->firstChild(); c; c = c->nextSibling())
        boundsWalk(c, state, point, inside);
}

void BM_HitTestTreeWithNearWalk(benchmark::State& state)
{
    HitScene scene;
    DisplayList& list = *scene.fixture.list;
    size_t i = 0;
    for (auto _ : state) {
        list.clearHitTestCache();
        benchmark::DoNotOptimize(list.hitTest(scene.points[i++ % scene.points.size()]));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.SetLabel(std::to_string(scene.nodes()) + " nodes, near walk");
}
BENCHMARK(BM_HitTestTreeWithNearWalk);

void BM_HitTestTreeWithoutNearWalk(benchmark::State& state)
{
    HitScene scene;
    DisplayList& list = *scene.fixture.list;
    const TransformState root = list.rootState();
    size_t i = 0;
    for (auto _ : state) {
        SObject* hit = nullptr;
        scene.fixture.root()->hitTestTree(hit, root, list.toSubsamples(scene.points[i++ % scene.points.size()]), nullptr, false);
        benchmark::DoNotOptimize(hit);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.SetLabel(std::to_string(scene.nodes()) + " nodes, no near walk");
}
BENCHMARK(BM_HitTestTreeWithoutNearWalk);

void BM_BoundsWalkAnchor(benchmark::State& state)
{
    HitScene scene;
    DisplayList& list = *scene.fixture.list;
    const TransformState root = list.rootState();
    size_t i = 0;
    for (auto _ : state) {
        int32_t inside = 0;
        boundsWalk(scene.fixture.root(), root, list.toSubsamples(scene.points[i++ % scene.points.size()]), inside);
        benchmark::DoNotOptimize(inside);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.SetLabel("anchor: bounds walk");
}
BENCHMARK(BM_BoundsWalkAnchor);

} // namespace
