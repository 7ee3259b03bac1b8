// BitmapData through the bindings, as script code calls it. Transfers of a
// 1024 x 1024 transparent bitmap (getPixels, setPixels, getVector) in MB/s
// of pixel data, against the anchor memcpy of the same 4 MiB (ratio below
// 1: slower than a plain copy; the transfers unpremultiply or premultiply
// every pixel and swap its bytes). Draw of a 2048 x 1536 stage (a sprite
// holding a Bitmap of that size, scaled 0.999 so the rasteriser runs) into
// an opaque BitmapData, in ms, against the anchor of the display list
// rendering the same stage into its screen.

#include "bench/player/bitmaps/SecondsPer.h"
#include "tests/player/display/script/objects/DisplayWorld.h"

#include "player/display/context/SoftwareDisplayContext.h"
#include "player/display/nodedraw/SoftwareListDrawing.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace coreplayer::test {
namespace {

using qorex::Atom;

constexpr int kSide = 1024;
constexpr double kBytes = 4.0 * kSide * kSide;

double g_memcpyMBs = 0;
double g_stageRenderMs = 0;

Atom rectangle(DisplayWorld& w, double x, double y, double width, double height)
{
    return w.make("zolvo.geom.Rectangle", { w.num(x), w.num(y), w.num(width), w.num(height) });
}

void report(benchmark::State& state, double seconds)
{
    const double mbs = kBytes / seconds / 1e6;
    state.counters["MB_per_s"] = mbs;
    if (g_memcpyMBs > 0)
        state.counters["ratio_to_memcpy"] = mbs / g_memcpyMBs;
}

void MemcpyAnchor(benchmark::State& state)
{
    std::vector<uint8_t> a(static_cast<size_t>(kBytes), 1), b(static_cast<size_t>(kBytes));
    const double s = secondsPer(state, [&] {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
    });
    g_memcpyMBs = kBytes / s / 1e6;
    state.counters["MB_per_s"] = g_memcpyMBs;
}

Atom filledBitmap(DisplayWorld& w)
{
    return w.make("BitmapData", { w.num(kSide), w.num(kSide), qorex::kTrueAtom, w.num(0x80ff4020) });
}

void GetPixels(benchmark::State& state)
{
    DisplayWorld::run([&](DisplayWorld& w) {
        Atom bd = filledBitmap(w);
        Atom r = rectangle(w, 0, 0, kSide, kSide);
        report(state, secondsPer(state, [&] { benchmark::DoNotOptimize(w.call(bd, "getPixels", { r })); }));
    });
}

void SetPixels(benchmark::State& state)
{
    DisplayWorld::run([&](DisplayWorld& w) {
        Atom bd = filledBitmap(w);
        Atom r = rectangle(w, 0, 0, kSide, kSide);
        Atom bytes = w.call(bd, "getPixels", { r });
        report(state, secondsPer(state, [&] {
            w.set(bytes, "position", w.num(0));
            w.call(bd, "setPixels", { r, bytes });
        }));
    });
}

void GetVector(benchmark::State& state)
{
    DisplayWorld::run([&](DisplayWorld& w) {
        Atom bd = filledBitmap(w);
        Atom r = rectangle(w, 0, 0, kSide, kSide);
        report(state, secondsPer(state, [&] { benchmark::DoNotOptimize(w.call(bd, "getVector", { r })); }));
    });
}

// The stage: a Bitmap of the stage's size under a sprite on the root.
struct Stage {
    static constexpr int kW = 2048, kH = 1536;
    explicit Stage(DisplayWorld& w)
        : context(nullptr, w.player->globals().pixelStoreLock(), kW, kH), drawing(w.list, *w.player)
    {
        w.list.setRenderTarget(&context);
        Atom pixels = w.make("BitmapData", { w.num(kW), w.num(kH), qorex::kTrueAtom, w.num(0x80ff4020) });
        sprite = w.make("Sprite");
        Atom shown = w.make("Bitmap", { pixels });
        w.set(shown, "scaleX", w.num(0.999));
        w.call(sprite, "addChild", { shown });
        w.call(w.stage, "addChild", { sprite });
    }
    SoftwareDisplayContext context;
    SoftwareListDrawing drawing;
    Atom sprite = qorex::kNullObjectAtom;
};

void StageRenderAnchor(benchmark::State& state)
{
    DisplayWorld::run([&](DisplayWorld& w) {
        Stage stage(w);
        const double s = secondsPer(state, [&] {
            w.list.invalidateAll();
            w.list.render();
        });
        g_stageRenderMs = s * 1e3;
        state.counters["ms"] = g_stageRenderMs;
        w.list.setRenderTarget(nullptr);
    });
}

void DrawStage(benchmark::State& state)
{
    DisplayWorld::run([&](DisplayWorld& w) {
        Stage stage(w);
        Atom target = w.make("BitmapData", { w.num(Stage::kW), w.num(Stage::kH), qorex::kFalseAtom, w.num(0xffffffff) });
        const double ms = secondsPer(state, [&] { w.call(target, "draw", { stage.sprite }); }) * 1e3;
        state.counters["ms"] = ms;
        if (g_stageRenderMs > 0)
            state.counters["ratio_to_stage_render"] = ms / g_stageRenderMs;
        w.list.setRenderTarget(nullptr);
    });
}

BENCHMARK(MemcpyAnchor)->Name("bitmapdata/memcpy_4MiB_anchor")->Unit(benchmark::kMillisecond);
BENCHMARK(GetPixels)->Name("bitmapdata/getPixels_1024x1024")->Unit(benchmark::kMillisecond);
BENCHMARK(SetPixels)->Name("bitmapdata/setPixels_1024x1024")->Unit(benchmark::kMillisecond);
BENCHMARK(GetVector)->Name("bitmapdata/getVector_1024x1024")->Unit(benchmark::kMillisecond);
BENCHMARK(StageRenderAnchor)->Name("bitmapdata/stage_render_2048x1536_anchor")->Unit(benchmark::kMillisecond);
BENCHMARK(DrawStage)->Name("bitmapdata/draw_stage_2048x1536")->Unit(benchmark::kMillisecond);

} // namespace
} // namespace coreplayer::test

