// The demo movie at 1024x768 as scripts/main plays it headless: 120 ticks
// of the player's own frame step on the manual clock (timelines, frame
// scripts, the Graphics drawings and the software paint of the dirty
// rectangles, all inside DoPlay), with render workers off, 1 and 4. Figure:
// ms_per_frame, qvxrun's own summary (wall clock of the ticks, start-up and
// file writing left out), against the frame budget at 60 frames per second,
// budget_ms = 16.7.
//
// Shared development machine (15 processors, load about 25 to 40), release
// build, the player's own frame step:
//   render workers off   3.8 ms per frame
//   1 render worker      4.6 ms per frame
//   4 render workers     5.0 ms per frame
// About a quarter of the budget. After the first frame only the dirty
// rectangles are painted (the spinner, the curve, the counter), so the
// workers gain little; a whole 1024x768 repaint costs far more.
//
// DemoRenderModes: the same run (render workers off) with --render cpu,
// direct and gpu, the GL screens on Mesa's llvmpipe (surfaceless EGL, 2
// threads, 128-bit vectors), against the cpu figure above. Same machine,
// load about 10 (DemoFrames with workers off gave 1.87 ms then):
//   cpu      1.87 ms per frame
//   direct   5.73 ms per frame
//   gpu     10.5 ms per frame
// The direct frame adds the dirty rows' upload and a full-stage textured
// draw on llvmpipe at each present; the gpu frame the same through the
// renderer's frame (a whole-stage clear first), and around the bitmap the
// renderer draws itself an upload and a copy of the layer and a read-back.
// The third mode is gpu with the shapes painted by the rasteriser
// (--cpu-shapes), the fourth gpu as it is by default, the shapes drawn by
// the GPU renderer; at load 12.5: cpu 1.8, direct 6.1, gpu 13.3, gpu with
// the shapes 24.7 ms per frame; at load 13.9: 1.63, 5.43, 9.87 and 15.1
// (a four-sample layer's clear, resolve and draw and a read-back per run
// of shapes). With the screen keeping the last frame, the layer drawn again
// only where the list painted, at load 47-49 with the runs alternated:
// gpu 85.7 ms before, 52.4 after; --cpu-shapes 43.3 and 11.6.
//
// GlyphTextRenderModes: 2,000 glyphs of distance-field text (20 edit texts
// of 100 characters moved by a pixel every frame, so that all of it is
// painted again) at 1024x768, 120 frames, workers off, cpu against gpu
// with the glyphs drawn from the quad atlas, llvmpipe as above. At load
// 12 to 13: cpu 1.5 ms per frame (the anchor), gpu 20 to 25 ms, with
// DemoRenderModes' gpu frame at 12.9 ms in the same run: the gpu frame's
// own clear, layer upload and draw, then one read-back of the text's
// area and the quads' draws.
//
// StaticTextRenderModes: the same 2,000 glyphs as twenty static texts of
// outline glyphs (10 pixels high, moved by a pixel every frame), cpu (the
// anchor), gpu with the glyphs drawn by the GPU renderer (from the
// rasteriser's edges of each text, kept while it moves by whole pixels; one
// cached tessellation a glyph before), and gpu with them left to the rasteriser
// (--cpu-shapes, as gpu mode drew them before), llvmpipe as above. At load
// 35: cpu 5.8 ms per frame, gpu 120 ms, gpu --cpu-shapes 37.7 ms
// (GlyphTextRenderModes 1.8 and 75 ms in the same run); at load 21, with
// the glyphs still drawn one call each: 5.2, 90 and 36 ms. Profiled, 79 %
// of the gpu run is llvmpipe's shader code and 1.5 % the player's own:
// the sixteen-sample layer over the text's area (its clear, the glyphs'
// samples, the resolve and the scaling down) and its read-back. With the
// texts drawn from their edges, at load 22: cpu 8.2 -> 9.0 ms, gpu 161 ->
// 211 ms, gpu --cpu-shapes 34 -> 46 ms (the whole run slower, the ratios
// kept); qvxrun's gpu runs of 40 frames back to back at load 42-54, before
// and after: 196 and 206, 233 and 226 ms a frame. 77 % of the profile is
// still llvmpipe's generated code, 2 % the player's own.
//
// FilterRenderModes: 24 filtered sprites (blur, drop shadow, glow, bevel,
// colour matrix, convolution and a chain of two, three rows of them)
// painted and filtered again every frame at 1024x768, 120 frames, cpu
// against gpu with the filters run by the GPU renderer, llvmpipe as above.
// At load 27: cpu 10.0 ms per frame (the anchor), gpu 62.9 ms, with
// DemoRenderModes at cpu 2.4 and gpu 15.2 ms in the same run. Nearly all
// of the gpu figure is llvmpipe's fragment work in the filter passes
// (halvings, taps, the shadow family's frames); each sprite's pixels are
// uploaded into a layer of their own and the sprites' area is read back
// once after a run of them.

#include "scriptblocks/demo/DemoBlockIds.h"
#include "bench/tools/demo/DemoSummary.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

constexpr double kBudgetMs = 1000.0 / 60;

double runOnce(int workers)
{
    coreplayer::MovieRunOptions options;
    options.renderWorkers = workers;
    return bench::demoMsPerFrame(options);
}

void DemoFrames(benchmark::State& state)
{
    qorex::ScopedCompiledBlock code(&qorex::scriptblocks::demo::descriptor);
    const int workers = int(state.range(0));
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const double ms = runOnce(workers);
        if (ms < 0) {
            state.SkipWithError("the demo did not run");
            return;
        }
        total += ms;
        ++runs;
    }
    state.counters["ms_per_frame"] = runs ? total / runs : 0;
    state.counters["budget_ms"] = kBudgetMs;
    state.SetLabel(workers ? std::to_string(workers) + " render workers" : "render workers off");
}

BENCHMARK(DemoFrames)->Arg(0)->Arg(1)->Arg(4)->Iterations(3)->Unit(benchmark::kMillisecond);

// Mesa's software rasteriser, as in the GL tests (unless set already).
void useMesaSoftware()
{
    setenv("EGL_PLATFORM", "surfaceless", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("GALLIUM_DRIVER", "llvmpipe", 0);
    setenv("LP_NUM_THREADS", "2", 0);
    setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
}

void DemoRenderModes(benchmark::State& state)
{
    useMesaSoftware();
    qorex::ScopedCompiledBlock code(&qorex::scriptblocks::demo::descriptor);
    struct Mode {
        const char* option;
        const char* screen;
        const char* label;
        bool cpuShapes;
    };
    static const Mode kModes[] = {{"cpu", "software", "render mode cpu (the anchor)", false},
        {"direct", "direct", "render mode direct", false}, {"gpu", "gpu", "render mode gpu, the shapes painted by the rasteriser", true},
        {"gpu", "gpu", "render mode gpu, the shapes on the GPU (the default)", false}};
    const Mode& mode = kModes[state.range(0)];
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        coreplayer::MovieRunOptions options;
        options.renderWorkers = 0;
        options.renderMode = mode.option;
        options.cpuShapes = mode.cpuShapes;
        std::string screen;
        const double ms = bench::demoMsPerFrame(options, &screen);
        if (ms < 0 || screen != mode.screen) {
            state.SkipWithError((std::string("the demo did not run on a ") + mode.screen + " screen (got '" + screen + "')").c_str());
            return;
        }
        total += ms;
        ++runs;
    }
    state.counters["ms_per_frame"] = runs ? total / runs : 0;
    state.counters["budget_ms"] = kBudgetMs;
    state.SetLabel(mode.label);
}
BENCHMARK(DemoRenderModes)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Iterations(3)->Unit(benchmark::kMillisecond);

// 'movie' headless in cpu (the anchor) or, with the state's argument, in
// gpu mode, whose label is 'gpuLabel' (argument 2: gpu with the shapes
// left to the rasteriser, --cpu-shapes); 'what' names the movie in errors.
void movieRenderModes(benchmark::State& state, const char* movie, const char* gpuLabel, const std::string& what)
{
    useMesaSoftware();
    const bool gpu = state.range(0) != 0;
    const bool cpuShapes = state.range(0) == 2;
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        coreplayer::MovieRunOptions options;
        options.renderWorkers = 0;
        options.renderMode = gpu ? "gpu" : "cpu";
        options.cpuShapes = cpuShapes;
        std::string screen;
        const double ms = bench::movieMsPerFrame(movie, options, &screen);
        if (ms < 0 || screen != (gpu ? "gpu" : "software")) {
            state.SkipWithError(("the " + what + " did not run on its screen (got '" + screen + "')").c_str());
            return;
        }
        total += ms;
        ++runs;
    }
    state.counters["ms_per_frame"] = runs ? total / runs : 0;
    state.counters["budget_ms"] = kBudgetMs;
    state.SetLabel(cpuShapes ? "render mode gpu, the shapes by the rasteriser (--cpu-shapes)"
                   : gpu     ? gpuLabel
                             : "render mode cpu (the anchor)");
}

void GlyphTextRenderModes(benchmark::State& state)
{
    movieRenderModes(state, QX_GLYPH_TEXT, "render mode gpu, the glyphs through the quad atlas", "text movie");
}
BENCHMARK(GlyphTextRenderModes)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

// 2,000 outline glyphs of static text repainted every frame: cpu (the
// anchor), gpu with the glyphs drawn by the GPU renderer from their cached
// shapes, and gpu with them left to the rasteriser.
void StaticTextRenderModes(benchmark::State& state)
{
    movieRenderModes(state, QX_STATIC_GLYPH_TEXT, "render mode gpu, the glyph outlines on the GPU", "static text movie");
}
BENCHMARK(StaticTextRenderModes)->Arg(0)->Arg(1)->Arg(2)->Iterations(3)->Unit(benchmark::kMillisecond);

// Twenty-four filtered sprites repainted every frame, their filters run by
// the software filters (cpu, the anchor) or by the GPU renderer (gpu).
void FilterRenderModes(benchmark::State& state)
{
    movieRenderModes(state, QX_FILTERED_SPRITES, "render mode gpu, the filters on the GPU", "filtered movie");
}
BENCHMARK(FilterRenderModes)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
