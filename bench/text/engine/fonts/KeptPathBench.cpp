// Bitmaps of one glyph set made again from kept paths against the same
// bitmaps made from the font each time: every 16th glyph of Noto Sans CJK
// JP at 16 px, hinted, each at the four quarter-pixel phases in gray and
// in monochrome (eight bitmaps a glyph, as a line drawn at several
// positions and in two modes asks for), and every glyph of DejaVu Sans at
// 16 px, unhinted, in LCD with the default and the light filter (a
// TrueType path serves its own phase only). The kept rows make each
// glyph's path once per iteration, so they time the decode they save and
// the conversions. Items per second is bitmaps per second.

#include "text/engine/fonts/glyphs/FontScaler.h"

#include "bench/text/engine/fonts/ProjectFontFaces.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

using namespace fontengine;

constexpr int32_t kPpem = 16;

struct Request {
    uint32_t mode, options;
    int32_t phase;  // 16.16
};

struct Set {
    const char* name;
    uint32_t step;
    std::vector<Request> requests;
};

const Set& cjk()
{
    static const Set s = [] {
        Set set{"NotoSansCJKjp-Regular", 16, {}};
        for (uint32_t mode : {1u, 0u})
            for (int32_t q = 0; q < 4; ++q)
                set.requests.push_back({mode, scaleroptions::kHinting, q << 14});
        return set;
    }();
    return s;
}

const Set& dejavu()
{
    static const Set s{"DejaVuSans", 1, {{2, 0, 0}, {2, scaleroptions::kLightLcdFilter, 0}}};
    return s;
}

bench::ProjectFontFaces& facesOf(const Set& set)
{
    static bench::ProjectFontFaces noto(cjk().name), dv(dejavu().name);
    return &set == &cjk() ? noto : dv;
}

void run(benchmark::State& state, const Set& set, bool kept)
{
    FontFace* face = facesOf(set).face;
    uint32_t error = 0;
    FontScaler* scaler = face ? FontScaler::create(systemHeapContext(), &error, face, systemHeapContext(), 1, 0)
                              : nullptr;
    if (!scaler) {
        state.SkipWithError(facesOf(set).missing.c_str());
        return;
    }
    const uint32_t count = scaler->glyphCount();
    GlyphBitmap pixels;
    uint64_t sum = 0, bitmaps = 0;
    for (auto _ : state) {
        for (uint32_t glyph = 0; glyph < count; glyph += set.step) {
            GlyphPath* path = nullptr;
            for (const Request& r : set.requests) {
                scaler->setRenderMode(&error, r.mode);
                scaler->setOptions(&error, r.options);
                const ScalerMatrix m{kPpem << 16, 0, 0, -(kPpem << 16), r.phase, 0};
                if (!kept) {
                    scaler->getGlyphBitmap(&error, glyph, m, pixels);
                } else {
                    if (path && !scaler->pathServes(*path, m)) {
                        GlyphPath::destroy(systemHeapContext(), path);
                        path = nullptr;
                    }
                    if (!path)
                        path = scaler->makeGlyphPath(&error, glyph, m);
                    if (path)
                        scaler->getGlyphBitmapFromPath(&error, *path, m, pixels);
                }
                sum += uint32_t(pixels.width) + uint32_t(pixels.height);
                ++bitmaps;
            }
            GlyphPath::destroy(systemHeapContext(), path);
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(bitmaps));
    state.counters["decodes"] = double(scaler->glyphsDecoded()) / double(state.iterations());
    std::free(pixels.pixels);
    FontScaler::destroy(scaler);
}

BENCHMARK_CAPTURE(run, cjk_phases_and_modes_from_font, cjk(), false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run, cjk_phases_and_modes_kept_path, cjk(), true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run, dejavu_lcd_filters_from_font, dejavu(), false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run, dejavu_lcd_filters_kept_path, dejavu(), true)->Unit(benchmark::kMillisecond);

} // namespace
