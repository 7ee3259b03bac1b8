// One player tick of a camera instance showing the synthetic bars at
// 640 x 480 in 1 and 4 Video nodes: the frame taken into the camera's
// buffer and drawn into every node's bitmap (the source draws its frames
// on its own thread, which the poll waits for). Reports us_per_tick beside
// budget_us, the 16.7 ms of a tick at 60 Hz. Wall time.

#include "gc/collector/GC.h"
#include "media/capture/CoreCamera.h"
#include "media/capture/devices/PlatformCamera.h"
#include "player/display/character/SCharacter.h"
#include "player/display/list/SObject.h"
#include "player/display/renderpass/Units.h"
#include "player/entry/PlayerEntryGuard.h"
#include "media/capture/script/camera/CameraInstance.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "tests/player/core/PlayerTestSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace coreplayer;

namespace {

constexpr double kBudgetUs = 1e6 / 60.0;

SObject* videoNode(CorePlayer& player)
{
    SObject* node = SObject::create(player.gc(), &player);
    auto* character = new SCharacter(nullptr, 0xfff3, kCharVideo, SCharacter::kRuntimeTagCode);
    character->flags |= SCharacter::kFlagRuntime;
    character->bounds = { 0, 640 * kTwipsPerPixel, 0, 480 * kTwipsPerPixel };
    node->setCharacter(character, true);
    node->setFlags(SObject::kDetached);
    return node;
}

void pollWithVideos(benchmark::State& state)
{
    test::PlayerFixture fixture;
    double now = 1000;
    fixture.setMs(now);
    TestPlayer* player = fixture.makePlayer();
    PlayerEntryGuard::enter(*player, [&] {
        CameraInstance* camera = CameraInstanceManager::of(*player).getCamera(nullptr, nullptr);
        camera->camera().setMode(640, 480, 30, true);
        for (int64_t i = 0; i < state.range(0); ++i)
            camera->attachDisplay(videoNode(*player));
        int64_t delivered = 0;
        for (auto _ : state) {
            now += 1000.0 / 30.0;
            fixture.setMs(now);
            delivered += camera->poll();
        }
        state.counters["frames_shown"] = double(delivered);
    });
    state.counters["us_per_tick"] = benchmark::Counter(double(state.iterations()) / 1e6,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["budget_us"] = kBudgetUs;
    delete player;
}

} // namespace

BENCHMARK(pollWithVideos)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond)->UseRealTime();
