// Blend layers per second on Mesa's software rasteriser at 256 x 256: a
// beginLayer, one prepared solid quad over the whole layer and an
// endLayer compositing it in "multiply", against the anchor of the same
// quad drawn straight onto the screen in that mode. Each iteration ends
// with glFinish, so both count the driver's drawing, not only the
// commands. Run with the tests' Mesa variables (they are set here when
// missing).

#include "platform/eagl/GlFunctions.h"
#include "player/display/renderpass/TransformState.h"
#include "render/gpu/renderer/GpuDisplayRenderer.h"
#include "render/gpu/renderer/GpuFillStyles.h"
#include "render/gpu/renderer/ScreenRenderTarget.h"
#include "tests/render/gpu/support/SurfacelessGl.h"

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
    testing::GlStage stage(kSize, kSize);
    if (!stage.platformContext || !stage.context->initialize()) {
        state.SkipWithError("no GL ES context on the surfaceless display");
        return;
    }
    gpu::ScreenRenderTarget screen(*stage.context);
    gpu::GpuDisplayRenderer renderer(*stage.context);
    if (!renderer.init() || !renderer.beginFrame(screen, SRECT {0, kSize, 0, kSize}, false)) {
        state.SkipWithError("no frame");
        return;
    }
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
