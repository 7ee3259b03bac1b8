// The render-state part of a 3D draw on Mesa's software rasteriser:
// blending, culling, depth, both stencil faces, colour mask and scissor
// sent through the caches, for a state that stays the same from draw to
// draw and for one that changes every field each draw. Anchor: the same
// fully changing state after a cache reset each draw, which sends every
// call (what a draw after someone else used the context costs).

#include "platform/eagl/EaglContext.h"
#include "platform/eagl/GlFunctions.h"
#include "render/3d/gl/GLRenderStateCache.h"
#include "tests/render/gpu/support/SurfacelessGl.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

using namespace render;

struct StatePair {
    Context3DState states[2];
    GLDrawTarget target;

    StatePair()
    {
        for (int i = 0; i < 2; ++i) {
            Context3DState& s = states[i];
            s.currentTarget = {256, 256, 1, 0, 1.0f, 1.0f};
            s.blendSource = i ? 3 : 2;
            s.blendDestination = i ? 4 : 6;
            s.culling = i ? 1 : 2;
            s.depthCompare = i ? 3 : 6;
            s.writeMask = i ? 0x1F : 0x07;
            s.stencilReference = i ? 1 : 2;
            s.stencilReadMask = i ? 0xFF : 0x0F;
            s.stencilWriteMask = i ? 0xF0 : 0xFF;
            s.backStencil = {i ? 2 : 4, 1, 2, 7};
            s.frontStencil = {i ? 6 : 5, 3, 4, 5};
            s.scissorX = i ? 4 : 8;
            s.scissorY = 4;
            s.scissorWidth = i ? 100 : 120;
            s.scissorHeight = 100;
        }
        target.width = target.height = 256;
        target.hasDepthAndStencil = true;
        target.flipped = true;
    }
};

std::unique_ptr<eagl::EaglContext> makeContext()
{
    std::string error;
    std::unique_ptr<eagl::EaglContext> context = testing::makeCurrentSoftwareContext(error);
    if (!context)
        std::abort();
    return context;
}

void BM_RenderStateUnchanged(benchmark::State& state)
{
    const auto context = makeContext();
    StatePair pair;
    GLRenderStateCache cache;
    for (auto _ : state)
        cache.applyDrawState(pair.states[0], pair.target);
    eagl::gl().glFinish();
}
BENCHMARK(BM_RenderStateUnchanged)->Unit(benchmark::kMicrosecond);

void BM_RenderStateFullyChanging(benchmark::State& state)
{
    const auto context = makeContext();
    StatePair pair;
    GLRenderStateCache cache;
    int i = 0;
    for (auto _ : state)
        cache.applyDrawState(pair.states[i ^= 1], pair.target);
    eagl::gl().glFinish();
}
BENCHMARK(BM_RenderStateFullyChanging)->Unit(benchmark::kMicrosecond);

void BM_AnchorRenderStateAfterReset(benchmark::State& state)
{
    const auto context = makeContext();
    StatePair pair;
    GLRenderStateCache cache;
    int i = 0;
    for (auto _ : state) {
        cache.reset();
        cache.applyDrawState(pair.states[i ^= 1], pair.target);
    }
    eagl::gl().glFinish();
}
BENCHMARK(BM_AnchorRenderStateAfterReset)->Unit(benchmark::kMicrosecond);

} // namespace
