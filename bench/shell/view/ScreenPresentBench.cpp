// The cost of showing one 640x1136 frame through the stage's screen store
// and its streaming texture, drawn by SDL's software renderer into a
// surface of the same size: a whole frame uploaded, and 64 changed rows.
// Anchors: a bare copy of the frame's bytes, and the demo's window run
// (18.3 ms a frame under Xvfb, docs/architecture.md), printed as
// demo_window_ms beside each figure.

#include "shell/view/IOSPixelStores.h"
#include "shell/view/SdlScreenTexture.h"

#include "base/SpinLock.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t kWidth = 640, kHeight = 1136;
constexpr double kDemoWindowMs = 18.3;

void AnchorCopyOfOneFrame(benchmark::State& state)
{
    std::vector<uint8_t> from(size_t(kWidth) * kHeight * 4, 0x5a), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
    }
    state.counters["demo_window_ms"] = kDemoWindowMs;
}
BENCHMARK(AnchorCopyOfOneFrame)->Unit(benchmark::kMillisecond);

// Rows 'rows' of the store change each frame (all of them for a whole frame).
void PresentFrame(benchmark::State& state)
{
    const int32_t rows = int32_t(state.range(0));
    SDL_Surface* window = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = window ? SDL_CreateSoftwareRenderer(window) : nullptr;
    if (!renderer) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    SDL_RenderSetLogicalSize(renderer, kWidth, kHeight);
    base::SpinLock lock;
    shell::IOSTextureStore screen(lock, kWidth, kHeight, 1, shell::IOSTextureStore::kScreenFlags);
    shell::SdlScreenTexture texture(renderer, kWidth, kHeight);
    if (!screen.initialise() || !texture.ok()) {
        state.SkipWithError("no store or texture");
        return;
    }
    screen.setUpload([&](const uint8_t* first, int32_t rowBytes, int32_t y0, int32_t y1) {
        texture.upload(first, rowBytes, y0, y1);
    });
    uint8_t shade = 0;
    for (auto _ : state) {
        const coreplayer::PixelRect changed { 0, kWidth, 500, 500 + rows };
        screen.lock(rows >= kHeight ? nullptr : &changed, 0);
        uint8_t* pixels = screen.getPixels();
        const int32_t y0 = rows >= kHeight ? 0 : 500;
        std::memset(pixels + int64_t(y0) * screen.getRowBytes(), ++shade, size_t(screen.getRowBytes()) * std::min(rows, kHeight));
        screen.unlock(false);
        texture.present();
    }
    state.counters["demo_window_ms"] = kDemoWindowMs;
    state.counters["rows_a_frame"] = double(texture.rowsUploaded()) / double(state.iterations());
    screen.setUpload(nullptr);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(window);
}
BENCHMARK(PresentFrame)->Arg(kHeight)->Arg(64)->Unit(benchmark::kMillisecond);

} // namespace
