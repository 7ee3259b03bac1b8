// A whole 3D draw of the GL back end's context on Mesa's software
// rasteriser (two triangles into a 16 x 16 off-screen back buffer): the
// same draw again and again, and draws that change every state the draw
// sends (blending, culling, depth, stencil, colour mask, scissor, program,
// vertex stream, constants) each time. Anchor: the fully changing draw
// after someone else used the GL context each time, which resends every
// cached state. Then two partial vertex uploads and a draw, written
// through at once and, on a driver with the buffer-shadow quirk, into the
// CPU copy that the draw sends in one call (anchor: the written-through
// pair).

#include "platform/eagl/EaglContext.h"
#include "platform/eagl/GlFunctions.h"
#include "tests/render/3d/gl/Quad3D.h"
#include "tests/render/3d/gl/TestStage3DHost.h"
#include "tests/render/gpu/support/SurfacelessGl.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

using namespace render;

constexpr const char* kVertex = "attribute vec4 va0; uniform vec4 vc0; void main() { gl_Position = va0 + vc0 * 0.0; }";

struct DrawRig {
    std::unique_ptr<eagl::EaglContext> gl;
    test::TestStage3DHost host;
    std::unique_ptr<GLRenderContext3D> context;
    test::KeptResources3D kept;
    test::Quad3D quads[2];

    // 'shadowed': detection as on a driver that keeps CPU copies of small buffers.
    explicit DrawRig(bool shadowed = false)
    {
        std::string error;
        gl = testing::makeCurrentSoftwareContext(error);
        if (!gl)
            std::abort();
        context = std::make_unique<GLRenderContext3D>(host, -1);
        FloatTriple unit;
        unit.set(1, 1);
        if (!context->initialize())
            std::abort();
        if (shadowed) {
            GlInfo info = readCurrentGlInfo(3);
            info.vendor = "Imagination Technologies";
            info.renderer = "PowerVR SGX 543MP2";
            if (!context->initializeFrom(info) || !context->capabilities().quirks.bufferShadow)
                std::abort();
        }
        if (!context->configureBackBuffer(32, 32, 0, true, unit)
            || !context->clear(0, 0, 0, 1, 0, 1, 7, false))
            std::abort();
        for (test::Quad3D& quad : quads)
            if (!quad.make(*context, kept, kVertex, test::kQuadFragmentGlsl))
                std::abort();
        set(0);
    }
    ~DrawRig()
    {
        eagl::gl().glFinish();
        context.reset();
    }
    // Every state the draw sends, in one of two forms.
    void set(int i)
    {
        quads[i].use(*context);
        context->setBlendFactors(i ? 3 : 2, i ? 4 : 6);
        context->setCulling(i ? 1 : 2);
        context->setDepthTest(i != 0, i ? 3 : 6);
        context->setColorMask(true, i != 0, true, true);
        context->setStencilReference(i ? 1 : 2, i ? 0xFF : 0x0F, i ? 0xF0 : 0xFF);
        context->setStencilActions(3, i ? 4 : 6, 1, 2, i ? 7 : 5);
        context->setScissor(i ? 2 : 4, 2, i ? 20 : 24, 20);
        const float constant[] = {float(i), 0.5f, 0.25f, 1};
        context->setConstantsFromFloats(0, constant, 0, 1, nullptr);
        context->setConstantsFromFloats(1, constant, 0, 1, nullptr);
    }
    void draw(benchmark::State& state)
    {
        context->resetDrawCalls();
        if (!context->drawTriangles(quads[0].indices, 2, 0, false, 0, false))
            state.SkipWithError("the draw was refused");
    }
};

void BM_DrawUnchanged(benchmark::State& state)
{
    DrawRig rig;
    for (auto _ : state)
        rig.draw(state);
}
BENCHMARK(BM_DrawUnchanged)->Unit(benchmark::kMicrosecond);

void BM_DrawFullyChanging(benchmark::State& state)
{
    DrawRig rig;
    int i = 0;
    for (auto _ : state) {
        rig.set(i ^= 1);
        rig.draw(state);
    }
}
BENCHMARK(BM_DrawFullyChanging)->Unit(benchmark::kMicrosecond);

void BM_AnchorDrawAfterAnotherUser(benchmark::State& state)
{
    DrawRig rig;
    int i = 0;
    for (auto _ : state) {
        rig.set(i ^= 1);
        rig.host.takeOver();
        rig.draw(state);
    }
}
BENCHMARK(BM_AnchorDrawAfterAnotherUser)->Unit(benchmark::kMicrosecond);

// Vertices 1 and 2 uploaded one at a time, then the draw.
void uploadTwiceAndDraw(benchmark::State& state, bool shadowed)
{
    DrawRig rig(shadowed);
    const float corners[] = {1, -1, 0, 1, -1, 1, 0, 1};
    for (auto _ : state) {
        if (!rig.quads[0].vertices->upload(corners, 1, 1) || !rig.quads[0].vertices->upload(corners + 4, 2, 1))
            state.SkipWithError("the upload was refused");
        rig.draw(state);
    }
}

void BM_AnchorTwoUploadsWrittenThroughAndDraw(benchmark::State& state) { uploadTwiceAndDraw(state, false); }
BENCHMARK(BM_AnchorTwoUploadsWrittenThroughAndDraw)->Unit(benchmark::kMicrosecond);

void BM_TwoShadowedUploadsAndDraw(benchmark::State& state) { uploadTwiceAndDraw(state, true); }
BENCHMARK(BM_TwoShadowedUploadsAndDraw)->Unit(benchmark::kMicrosecond);

} // namespace
