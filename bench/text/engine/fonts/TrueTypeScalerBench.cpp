// The glyph scaler on a TrueType face: every glyph of DejaVu Sans (found by
// PostScript name under the project's fonts.conf),
// unhinted, as outlines (native quadratics) and as gray bitmaps at 12, 16
// and 24 pixels per em, each against the anchor FreeType on the same face
// and size with hinting off: FT_Load_Glyph(FT_LOAD_NO_HINTING), and
// FT_Render_Glyph after it, the work ftbench times as "Load" and "Render"
// in `ftbench -f 2 -s 16 -b ac -p /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf`.
// The hinted outlines (render mode 0, hinting on: the font, control value
// and glyph programs run) at 12 and 16 pixels per em go against FreeType's
// TrueType interpreter in its version 35 mode with hinting on, the work of
// `ftbench -f 0 -s 12 -b a -p /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf`
// (freetype2-demos) with TrueType hinting. Items per second is glyphs per
// second.

#include "text/engine/fonts/glyphs/FontScaler.h"

#include "bench/text/engine/fonts/AllGlyphsLoop.h"
#include "bench/text/engine/fonts/ProjectFontFaces.h"

#include <benchmark/benchmark.h>

namespace {

using namespace fontengine;

bench::ProjectFontFaces& faces()
{
    static bench::ProjectFontFaces f("DejaVuSans", 35);
    return f;
}

void engineWith(benchmark::State& state, bool bitmap, bool hinted)
{
    FontFace* face = faces().face;
    uint32_t error = 0;
    FontScaler* scaler = face ? FontScaler::create(systemHeapContext(), &error, face, systemHeapContext(),
                                                   hinted ? 0 : 1, hinted ? scaleroptions::kHinting : 0)
                              : nullptr;
    if (!scaler) {
        state.SkipWithError(faces().missing.c_str());
        return;
    }
    int32_t ppem = int32_t(state.range(0));
    const ScalerMatrix m{ppem << 16, 0, 0, -(ppem << 16), 0, 0};
    bench::scaleAllGlyphs(state, scaler, m, bitmap);
}

void engine(benchmark::State& state, bool bitmap) { engineWith(state, bitmap, false); }
void engineHinted(benchmark::State& state) { engineWith(state, false, true); }

void freetypeWith(benchmark::State& state, bool bitmap, bool hinted)
{
    FT_Face face = faces().ftFace;
    if (!face) {
        state.SkipWithError(faces().missing.c_str());
        return;
    }
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(state.range(0)));
    const FT_Int32 flags = hinted ? FT_LOAD_NO_BITMAP | FT_LOAD_NO_AUTOHINT : FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;
    bench::loadAllGlyphs(state, face, flags, bitmap);
}

void freetype(benchmark::State& state, bool bitmap) { freetypeWith(state, bitmap, false); }
void freetypeHinted(benchmark::State& state) { freetypeWith(state, false, true); }

BENCHMARK(engineHinted)->Name("engine/outline_hinted")->Arg(12)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(freetypeHinted)->Name("freetype/outline_hinted_v35_anchor")->Arg(12)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(engine, outline_unhinted, false)->Arg(12)->Arg(16)->Arg(24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(freetype, outline_unhinted_anchor, false)->Arg(12)->Arg(16)->Arg(24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(engine, gray_bitmap_unhinted, true)->Arg(12)->Arg(16)->Arg(24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(freetype, gray_bitmap_unhinted_anchor, true)->Arg(12)->Arg(16)->Arg(24)->Unit(benchmark::kMillisecond);

} // namespace
