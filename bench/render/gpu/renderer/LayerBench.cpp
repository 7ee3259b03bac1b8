// Blend layers per second on Mesa's software rasteriser at 256 x 256: a
// beginLayer, one prepared solid quad over the whole layer and an
// endLayer compositing it in "multiply", against the anchor of the same
// quad drawn straight onto the screen in that mode. Each iteration ends
// with glFinish, so both count the driver's drawing, not only the
// commands. Run with the tests' Mesa variables (they are set here when
// missing).

#include "bench/render/gpu/renderer/BenchFrame.h"
#include "platform/eagl/GlFunctions.h"
#include "player/display/renderpass/TransformState.h"
#include "render/gpu/renderer/GpuFillStyles.h"

#include <benchmark/benchmark.h>

namespace {

using namespace render;
using eagl::gl;

constexpr int32_t kSize = 256;
constexpr int32_t kMultiply = 3;

// 0: beginLayer + quad + endLayer; 1: the quad without a layer.
void layerPairs(benchmark::State& state)
{
    const int64_t mode = state.range(0);
    gpu::bench::BenchFrame frame(kSize, false);
    if (frame.error) {
        state.SkipWithError(frame.error);
        return;
    }
    gpu::GpuDisplayRenderer& renderer = *frame.renderer;
    const coreplayer::TransformState identity = coreplayer::TransformState::identity(false);
    gpu::SolidColorFill fill(0xc0336699u);
    const auto quad = [&](int32_t blend) {
        if (renderer.prepareFill(identity, nullptr, 0, fill, nullptr, blend, nullptr))
            renderer.drawQuad(0, 0, kSize, kSize);
    };
    for (auto _ : state) {
        if (mode == 0) {
            if (!renderer.beginLayer(nullptr)) {
                state.SkipWithError("no layer");
                break;
            }
            quad(0);
            renderer.endLayer(kMultiply);
        } else {
            quad(kMultiply);
        }
        gl().glFinish();
    }
    renderer.endFrame();
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.SetLabel(std::string(mode == 0 ? "beginLayer + quad + endLayer" : "the quad without a layer") + ", "
        + testing::glDriverLine());
}

} // namespace

BENCHMARK(layerPairs)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
