// Milliseconds per frame of the direct-mode screen on Mesa's software
// rasteriser: a 640 x 1136 screen texture written through 64 x 64 locks
// (each unlock uploads its rectangle), the whole screen or 16 scattered
// rectangles a frame, against the anchor of one glTexSubImage2D of the
// whole frame from a CPU buffer. Every frame writes its pixels and ends
// with glFinish, so the figures count the driver's copies too. Run with
// the tests' Mesa variables (they are set here when missing).

#include "platform/eagl/GlFunctions.h"
#include "render/gpu/textures/GLTexture.h"
#include "tests/render/gpu/textures/TextureFixture.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace render;
using eagl::gl;

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 1136;
constexpr int32_t kTile = 64;

void writeRect(LockablePixelStore& store, const PixelRect& rect, uint32_t word)
{
    for (int32_t y = rect.y0; y < rect.y1; ++y) {
        uint32_t* row = testing::rowOf(store, y);
        for (int32_t x = rect.x0; x < rect.x1; ++x)
            row[x] = word;
    }
}

// 0: the whole screen in 64 x 64 locks; 1: 16 locks a frame; 2: one
// whole-frame glTexSubImage2D.
void screenUploads(benchmark::State& state)
{
    const int64_t mode = state.range(0);
    testing::TextureStage stage(false, nullptr, kWidth, kHeight);
    if (!stage.host) {
        state.SkipWithError("no GL ES context on the surfaceless display");
        return;
    }
    GLScreenTexture screen(*stage.host, kWidth, kHeight, kTextureScreen);
    if (!screen.allocate()) {
        state.SkipWithError("the screen texture cannot be allocated");
        return;
    }
    std::vector<PixelRect> rects;
    for (int32_t y = 0; y < kHeight; y += kTile)
        for (int32_t x = 0; x < kWidth; x += kTile)
            rects.push_back({x, std::min(x + kTile, kWidth), y, std::min(y + kTile, kHeight)});
    if (mode == 1) {
        std::vector<PixelRect> some;
        for (size_t i = 0; i < rects.size() && some.size() < 16; i += 11)
            some.push_back(rects[i]);
        rects = some;
    }
    std::vector<uint32_t> frame(size_t(kWidth) * kHeight);
    const eagl::GlFunctions& g = gl();
    uint32_t word = 0xff000000u;
    int64_t pixels = 0;
    for (auto _ : state) {
        ++word;
        if (mode == 2) {
            std::fill(frame.begin(), frame.end(), word);
            g.glBindTexture(GL_TEXTURE_2D, screen.textureName());
            g.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            g.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
            pixels += int64_t(kWidth) * kHeight;
        } else {
            for (const PixelRect& rect : rects) {
                if (!screen.lock(&rect, 0))
                    continue;
                writeRect(screen, rect, word);
                screen.unlock(false);
                pixels += int64_t(rect.x1 - rect.x0) * (rect.y1 - rect.y0);
            }
        }
        g.glFinish();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["Mpixels/s"] = benchmark::Counter(double(pixels) / 1e6, benchmark::Counter::kIsRate);
    static const char* const kNames[] = {"64x64 locks, whole screen", "64x64 locks, 16 a frame",
        "anchor: one whole-frame glTexSubImage2D"};
    state.SetLabel(std::string(kNames[mode]) + ", " + testing::glDriverLine());
}

} // namespace

BENCHMARK(screenUploads)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
