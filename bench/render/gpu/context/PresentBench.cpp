// ms per present of a 640 x 1136 stage in render mode "gpu" at antialias
// level 2 (four samples on llvmpipe): the clear of the multisampled target,
// its resolve into the drawable, the present, and the read-back of the
// drawable into a CPU store. Run with the tests' Mesa variables (they are
// set here when missing).

#include "platform/eagl/GlFunctions.h"
#include "tests/render/gpu/support/SurfacelessGl.h"

#include <benchmark/benchmark.h>

namespace {

using namespace render;
using namespace render::testing;

void presentAndReadBack(benchmark::State& state)
{
    const int32_t antialias = int32_t(state.range(0));
    GlStage stage(640, 1136);
    if (!stage.platformContext) {
        state.SkipWithError("no GL ES context on the surfaceless display");
        return;
    }
    stage.displayHost.color = 0x336699;
    stage.displayHost.antialias = antialias;
    if (!stage.context->initialize()) {
        state.SkipWithError("the GL display context does not initialise");
        return;
    }
    for (auto _ : state) {
        if (!stage.context->bindScreen(false, nullptr, true)) {
            state.SkipWithError("the screen cannot be bound");
            return;
        }
        stage.context->clearToBackground();
        stage.context->present();
        auto frame = readFramebuffer(stage.globalsLock, stage.platform().windowFramebuffer(), 640, 1136);
        benchmark::DoNotOptimize(frame.get());
    }
    state.SetLabel(glDriverLine());
}

} // namespace

// Antialias size 4 is level 2 (four samples); 1 is the single-sample screen.
BENCHMARK(presentAndReadBack)->Arg(4)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
