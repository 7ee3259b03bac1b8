// MB/s of uploading a 1024 x 1024 32-bit bitmap (the premultiplied B, G, R,
// A bytes of format 11) into a GPU texture on Mesa's software rasteriser:
// the renderer's direct upload (BGRA storage), its conversion to dithered
// 4444 texels, and a bare glTexSubImage2D of the same bytes. Each upload
// ends with glFinish. Run with the tests' Mesa variables (they are set
// here when missing).

#include "platform/eagl/GlFunctions.h"
#include "render/gpu/renderer/GpuDisplayRenderer.h"
#include "render/gpu/renderer/GpuTexture.h"
#include "tests/render/gpu/support/SurfacelessGl.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace render;
using eagl::gl;

constexpr int32_t kSide = 1024;

std::vector<uint8_t> bitmapBytes()
{
    std::vector<uint8_t> bytes(size_t(kSide) * kSide * 4);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 2654435761u >> 24);
    return bytes;
}

// 0: the renderer's upload into format 11; 1: into format 4 (dithered
// 4444); 2: a bare glTexSubImage2D of BGRA bytes.
void uploadBitmap(benchmark::State& state)
{
    const int64_t mode = state.range(0);
    testing::GlStage stage(64, 64);
    if (!stage.platformContext || !stage.context->initialize()) {
        state.SkipWithError("no GL ES context on the surfaceless display");
        return;
    }
    gpu::GpuDisplayRenderer renderer(*stage.context);
    renderer.init();
    const std::vector<uint8_t> pixels = bitmapBytes();
    gpu::GpuTexture texture(nullptr);
    if (!texture.allocate(&renderer, kSide, kSide, mode == 1 ? 4 : 11)) {
        state.SkipWithError("the texture cannot be allocated");
        return;
    }
    const eagl::GlFunctions& g = gl();
    for (auto _ : state) {
        bool ok = true;
        if (mode == 2) {
            g.glBindTexture(GL_TEXTURE_2D, texture.name());
            g.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            g.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kSide, kSide, GL_BGRA_EXT, GL_UNSIGNED_BYTE, pixels.data());
        } else {
            ok = texture.upload(&renderer, 0, 0, kSide, kSide, pixels.data(), kSide * 4, 11, nullptr);
        }
        g.glFinish();
        if (!ok) {
            state.SkipWithError("the upload failed");
            return;
        }
    }
    texture.release(&renderer, false);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
    static const char* const kNames[] = {"direct", "dithered 4444", "bare glTexSubImage2D"};
    state.SetLabel(std::string(kNames[mode]) + ", " + testing::glDriverLine());
}

} // namespace

BENCHMARK(uploadBitmap)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
