// The cost of presenting one 640x1136 frame as qrishell's window does: a
// software display context whose screen store is the shell's (an
// IOSTextureStore from the view client's store maker), drawn, presented,
// and shown through the window's streaming texture by SDL's software
// renderer into a surface of the same size. Per frame:
//   WholeFrame/64        64 rows drawn, the whole frame uploaded at the
//                        present (how the window showed every frame before
//                        the store uploaded its own rows)
//   DirtyRows/64         64 rows drawn, those rows uploaded as the drawing
//                        unlocks, the present only draws the texture
//   DirtyRows/1136       every row drawn and uploaded so
// Anchors: a bare copy of the frame's bytes, and the demo's window run
// (18.3 ms a frame under Xvfb, docs/tools.md), printed as
// demo_window_ms beside each figure; rows_a_frame is what was uploaded.

#include "shell/view/IOSPixelStores.h"
#include "shell/view/SdlScreenTexture.h"
#include "shell/view/ViewDisplayContext.h"

#include "base/SpinLock.h"
#include "player/display/context/SoftwareDisplayContext.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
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

// 'rows' rows of the screen drawn each frame (from row 500, or all); with
// 'dirtyRows' they reach the texture as the drawing unlocks, else the
// presenter uploads the whole locked frame.
void presentFrames(benchmark::State& state, bool dirtyRows)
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
    {
        shell::SdlScreenTexture texture(renderer, kWidth, kHeight);
        auto uploads = std::make_shared<shell::IOSTextureStore::Upload>();
        if (dirtyRows)
            *uploads = [&](const render::LockablePixelStore& screen, const uint8_t* first, int32_t y0, int32_t y1) {
                texture.upload(first, screen.getRowBytes(), y0, y1);
            };
        coreplayer::SoftwareDisplayContext context(nullptr, lock, kWidth, kHeight, shell::screenStoreMaker(uploads));
        render::LockablePixelStore* screen = context.getScreenSurface();
        if (!screen || !screen->isValid() || !texture.ok()) {
            state.SkipWithError("no store or texture");
        } else {
            context.setPresenter([&](const render::LockablePixelStore& shown, const uint8_t* pixels) {
                if (!dirtyRows)
                    texture.upload(pixels, shown.getRowBytes(), 0, shown.height());
                texture.present();
            });
            const int32_t y0 = rows >= kHeight ? 0 : 500;
            const render::PixelRect drawn { 0, kWidth, y0, std::min(y0 + rows, kHeight) };
            uint8_t shade = 0;
            for (auto _ : state) {
                if (screen->lock(&drawn, 0)) {
                    std::memset(screen->getPixels() + int64_t(y0) * screen->getRowBytes(), ++shade,
                                size_t(screen->getRowBytes()) * size_t(drawn.y1 - drawn.y0));
                    screen->unlock(false);
                }
                context.present();
            }
            state.counters["demo_window_ms"] = kDemoWindowMs;
            state.counters["rows_a_frame"] = double(texture.rowsUploaded()) / double(state.iterations());
        }
        *uploads = nullptr;
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(window);
}

void WholeFrame(benchmark::State& state) { presentFrames(state, false); }
void DirtyRows(benchmark::State& state) { presentFrames(state, true); }
BENCHMARK(WholeFrame)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(DirtyRows)->Arg(64)->Arg(kHeight)->Unit(benchmark::kMillisecond);

} // namespace
