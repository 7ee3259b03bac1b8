// The glyph scaler at 16 pixels per em over every glyph of Noto Sans CJK JP
// (face 0 of fonts-noto-cjk's collection): outlines (native curves) and
// gray bitmaps, unhinted and hinted, each against the anchor FreeType on
// the same face and size (FT_Load_Glyph unhinted, and FT_Render_Glyph
// after it: the work ftbench's "Load" and "Render" tests time, e.g.
// `ftbench -s 16 -b ab -p FONT`). Items per second is glyphs per second.

#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/glyphs/FontScaler.h"
#include "text/engine/fonts/tables/FontTableSource.h"

#include "bench/text/engine/fonts/AllGlyphsLoop.h"

#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using namespace fontengine;

constexpr const char* kFont = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
constexpr int32_t kPpem = 16;

struct Faces {
    Faces()
    {
        std::ifstream file(kFont, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        uint32_t error = 0;
        FontEngineContext* context = systemHeapContext();
        source = FontTableSource::createFromMemory(context, &error, bytes.data(), uint32_t(bytes.size()), 0, nullptr);
        if (!error)
            face = FontFace::open(context, &error, source, 0);
        FT_Init_FreeType(&library);
        if (FT_New_Memory_Face(library, bytes.data(), FT_Long(bytes.size()), 0, &ftFace) == 0)
            FT_Set_Pixel_Sizes(ftFace, 0, kPpem);
    }
    std::vector<uint8_t> bytes;
    FontTableSource* source = nullptr;
    FontFace* face = nullptr;
    FT_Library library = nullptr;
    FT_Face ftFace = nullptr;
};

Faces& faces()
{
    static Faces f;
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
        state.SkipWithError("Noto Sans CJK is missing (fonts-noto-cjk)");
        return;
    }
    const ScalerMatrix m{kPpem << 16, 0, 0, -(kPpem << 16), 0, 0};
    bench::scaleAllGlyphs(state, scaler, m, bitmap);
}

void freetype(benchmark::State& state, bool bitmap, bool hinted)
{
    FT_Face face = faces().ftFace;
    if (!face) {
        state.SkipWithError("Noto Sans CJK is missing (fonts-noto-cjk)");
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
