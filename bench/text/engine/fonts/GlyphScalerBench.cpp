// The glyph scaler at 16 pixels per em over every glyph of Noto Sans CJK JP
// (the member of fonts-noto-cjk's collection the project's fonts.conf gives
// for its PostScript name): outlines (native curves) and
// gray bitmaps, unhinted and hinted, each against the anchor FreeType on
// the same face and size (FT_Load_Glyph unhinted, and FT_Render_Glyph
// after it: the work ftbench's "Load" and "Render" tests time, e.g.
// `ftbench -s 16 -b ab -p FONT`). Items per second is glyphs per second.

#include "text/engine/fonts/glyphs/FontScaler.h"

#include "bench/text/engine/fonts/AllGlyphsLoop.h"
#include "bench/text/engine/fonts/ProjectFontFaces.h"

#include <benchmark/benchmark.h>

namespace {

using namespace fontengine;

constexpr int32_t kPpem = 16;

bench::ProjectFontFaces& faces()
{
    static bench::ProjectFontFaces f("NotoSansCJKjp-Regular");
    if (f.ftFace)
        FT_Set_Pixel_Sizes(f.ftFace, 0, kPpem);
    return f;
}

void engine(benchmark::State& state, bool bitmap, bool hinted)
{
    FontFace* face = faces().face;
    uint32_t error = 0;
    FontScaler* scaler = face ? FontScaler::create(systemHeapContext(), &error, face, systemHeapContext(), 1,
                                                   hinted ? scaleroptions::kHinting : 0)
                              : nullptr;
    if (!scaler) {
        state.SkipWithError(faces().missing.c_str());
        return;
    }
    const ScalerMatrix m{kPpem << 16, 0, 0, -(kPpem << 16), 0, 0};
    bench::scaleAllGlyphs(state, scaler, m, bitmap);
}

void freetype(benchmark::State& state, bool bitmap, bool hinted)
{
    FT_Face face = faces().ftFace;
    if (!face) {
        state.SkipWithError(faces().missing.c_str());
        return;
    }
    const FT_Int32 flags = FT_LOAD_NO_BITMAP | (hinted ? 0 : FT_LOAD_NO_HINTING);
    bench::loadAllGlyphs(state, face, flags, bitmap);
}

BENCHMARK_CAPTURE(engine, outline_unhinted, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(freetype, outline_unhinted_anchor, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(engine, outline_hinted, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(freetype, outline_hinted_anchor, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(engine, gray_bitmap_unhinted, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(freetype, gray_bitmap_unhinted_anchor, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(engine, gray_bitmap_hinted, true, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(freetype, gray_bitmap_hinted_anchor, true, true)->Unit(benchmark::kMillisecond);

} // namespace
