// Prepared fills plus quads per second on Mesa's software rasteriser: the
// renderer's prepareFill of a solid fill (its program cached, the colour
// changing every draw) and drawQuad of an 8 x 8 quad, against the anchor
// of a bare glUseProgram and glDrawArrays loop over the same program and
// quad, and that loop setting the colour uniform each draw (what the
// driver costs when a uniform changes between draws). All end with one
// glFinish. Run with the tests' Mesa variables
// (they are set here when missing).

#include "bench/render/gpu/renderer/BenchFrame.h"
#include "platform/eagl/GlFunctions.h"
#include "player/display/renderpass/TransformState.h"
#include "render/gpu/renderer/GpuFillStyles.h"
#include "render/gpu/renderer/GpuLinkedProgram.h"

#include <benchmark/benchmark.h>

namespace {

using namespace render;
using eagl::gl;

constexpr int32_t kSize = 64;

// 0: prepareFill + drawQuad; 1: the bare loop; 2: the bare loop with a
// colour uniform.
void fillAndDraw(benchmark::State& state)
{
    const int64_t mode = state.range(0);
    gpu::bench::BenchFrame frame(kSize, true);
    if (frame.error) {
        state.SkipWithError(frame.error);
        return;
    }
    gpu::GpuDisplayRenderer& renderer = *frame.renderer;
    const coreplayer::TransformState identity = coreplayer::TransformState::identity(false);
    gpu::SolidColorFill fill(0xff336699u);
    if (!renderer.prepareFill(identity, nullptr, 0, fill, nullptr, 0, nullptr)) {
        state.SkipWithError("the fill cannot be prepared");
        return;
    }
    const eagl::GlFunctions& g = gl();
    const GLuint program = static_cast<const gpu::GpuLinkedProgram*>(renderer.currentProgram())->glsl().program();
    static const float kQuad[8] = {8, 8, 16, 8, 8, 16, 16, 16};
    const GLint colorLocation = g.glGetUniformLocation(program, "u_solidColor");
    uint32_t color = 0xff000000u;
    for (auto _ : state) {
        if (mode == 0) {
            fill.setColor(color++ | 0xff000000u);
            renderer.prepareFill(identity, nullptr, 0, fill, nullptr, 0, nullptr);
            renderer.drawQuad(8, 8, 16, 16);
        } else {
            g.glUseProgram(program);
            g.glEnableVertexAttribArray(0);
            g.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kQuad);
            if (mode == 2) {
                const float rgba[4] = {float(color++ & 0xff) / 255.0f, 0.5f, 0.25f, 1.0f};
                g.glUniform4fv(colorLocation, 1, rgba);
            }
            g.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
    }
    g.glFinish();
    renderer.endFrame();
    state.SetItemsProcessed(int64_t(state.iterations()));
    static const char* const kNames[] = {"prepareFill + drawQuad", "bare glUseProgram + glDrawArrays",
        "bare loop + glUniform4fv"};
    state.SetLabel(std::string(kNames[mode]) + ", " + testing::glDriverLine());
}

} // namespace

BENCHMARK(fillAndDraw)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();
