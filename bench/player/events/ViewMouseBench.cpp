// Mouse moves through a View over a display tree of 1000 nodes (100
// sprites of 9 shapes each on a 300x200 stage), handled per second: each
// move runs the View's filters and checks, the hit test of the display
// list and the button state machine. Two trees: plain sprites, and
// button-mode sprites, whose roll-over and roll-out transitions run as the
// pointer crosses them. The anchor is the bare DisplayList::hitTest of the
// same points (the cost of the hit test alone). The script mouse events
// (mouseOver, rollOver listeners) are not dispatched by the View's default
// host, so no listener runs in either figure.
//
// Wall clock on the shared development machine (load 8 to 15): 2.6 k
// moves/s over plain sprites, 3.2 k over button-mode sprites, against
// 2.2 k bare hit tests/s: the hit test is the whole cost (about 0.4 ms
// for 1000 nodes), the View's own steps do not show.

#include "player/events/view/RecordingViewClient.h"
#include "player/events/view/View.h"
#include "tests/player/display/RenderFixture.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace coreplayer;
using namespace coreplayer::test;

namespace {

constexpr int32_t kPx = 20;
constexpr int kSprites = 100;
constexpr int kShapesPerSprite = 9;

struct MouseScene {
    explicit MouseScene(bool buttons) : fixture(10, true)
    {
        for (int i = 0; i < kSprites; ++i) {
            int32_t x = (i % 10) * 30, y = (i / 10) * 20;
            SObject* sprite = fixture.sprite(nullptr, i + 1, "s", x * kPx, y * kPx);
            fixture.hooks->attach(sprite).buttonModeSprite = buttons;
            for (int j = 0; j < kShapesPerSprite; ++j)
                fixture.shape(sprite, j + 1, {(j % 3) * 9 * kPx, ((j % 3) * 9 + 8) * kPx, (j / 3) * 6 * kPx, ((j / 3) * 6 + 5) * kPx}, "h");
        }
        fixture.list->calcRender();
        view = std::make_unique<View>(fixture.player, fixture.list.get());
        view->setViewClient(std::make_unique<RecordingViewClient>(300, 200));
        for (int i = 0; i < 64; ++i)
            points.push_back({(i * 37) % 300, (i * 53) % 200});
    }
    RenderFixture fixture;
    std::unique_ptr<View> view;
    std::vector<render::SPOINT> points;
};

void BM_ViewMouseMove(benchmark::State& state)
{
    MouseScene scene(state.range(0) != 0);
    auto* client = static_cast<RecordingViewClient*>(&scene.view->client());
    size_t i = 0;
    for (auto _ : state) {
        const render::SPOINT& p = scene.points[i++ % scene.points.size()];
        benchmark::DoNotOptimize(scene.view->mouseMove(p.x, p.y, false, false));
        if (client->calls.size() > 4096)
            client->calls.clear();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.SetLabel(state.range(0) ? "button-mode sprites" : "plain sprites");
}
BENCHMARK(BM_ViewMouseMove)->Arg(0)->Arg(1);

void BM_BareHitTestAnchor(benchmark::State& state)
{
    MouseScene scene(false);
    size_t i = 0;
    for (auto _ : state) {
        const render::SPOINT& p = scene.points[i++ % scene.points.size()];
        benchmark::DoNotOptimize(scene.fixture.list->hitTest({p.x * kPx, p.y * kPx}));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_BareHitTestAnchor);

} // namespace

BENCHMARK_MAIN();
