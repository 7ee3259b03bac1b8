// Distance-field glyph images of an embedded font (the DejaVu-made
// fixture) per second at 12, 24 and 48 px, as a field's glyphs get them:
// each glyph positioned and measured by the render state, then its image
// got from the glyph raster context as a band worker asks for it.
//   Cold: a new context each round, so every glyph builds its distance
//   field and renders its image.
//   Warm: one context, so every glyph is a hit of both caches.
// The anchor is FreeType rendering the same characters of DejaVu Sans at
// the same pixel sizes (FT_Load_Char unhinted, FT_Render_Glyph in the
// normal mode). Items per second is glyph images per second.
//
// On the shared development machine (loaded): cold 123k images a second at
// 12 px, 70k at 24, 30k at 48; warm 1.3M at every size; FreeType 774k, 519k
// and 280k.

#include "tests/text/classic/FieldTestSupport.h"

#include "base/SpinLock.h"
#include "gc/util/locks/PlatformCriticalSection.h"
#include "player/display/draw/SoftwareNodeDrawer.h"
#include "render/raster/color/RColor.h"
#include "render/raster/glyphs/GlyphImageRun.h"
#include "text/classic/fonts/EmbeddedFont.h"
#include "text/classic/fonts/FontHash.h"
#include "text/classic/fonts/SSaffronRenderer.h"
#include "text/classic/fonts/Saffron.h"
#include "text/classic/format/GlyphSettings.h"

#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <mutex>

using namespace coreplayer;
using namespace coreplayer::test;

namespace {

constexpr const char* kText = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int32_t kGlyphs = 62;

struct Setup {
    Setup()
        : movie(10, "DefineEditText id=3 bounds=0,8000,0,2000 font=1 height=240 flags=0x100\n"
                    "CSMTextSettings id=3 renderer=1 gridFit=1\nPlaceObject depth=1 id=3\n")
    {
        field = movie.field();
        ok = field && field->device().findEmbeddedFont(field->charFormat, font);
        bool corrupt = false;
        hash = ok ? text::fontHash(font, corrupt) : 0;
        table = text::findCSMTableForFont(nullptr, false, "DejaVu Sans", false, false, 0);
        ok = ok && hash && table;
    }
    FieldMovie movie;
    text::RichEdit* field = nullptr;
    text::EmbeddedFont font;
    uint32_t hash = 0;
    const text::CSMTable* table = nullptr;
    bool ok = false;
};

Setup& setup()
{
    static Setup s;
    return s;
}

// Records and renders the 62 glyphs at 'px' through 'saffron'; false when
// an image is missing.
bool drawGlyphs(text::Saffron& saffron, base::SpinLock& spin, int32_t px)
{
    Setup& s = setup();
    MATRIX m;
    text::SSaffronRenderer renderer(&saffron, s.field, m);
    const float scale = float(renderer.aaFactor()) / 20.0f;
    MATRIX::setScaleFloat(scale, scale, m);
    renderer.setUp(&saffron, s.field, m);
    NodeEdges node;
    RColor* source = renderer.prepareGlyphRun(node, false);
    auto* run = static_cast<GlyphImageRun*>(source->kindData);
    bool all = true;
    double x = 100;
    for (int32_t i = 0; i < kGlyphs; ++i) {
        bool corrupt = false;
        renderer.renderGlyph(s.font, s.hash, s.table, source, uint16_t(kText[i]), 0xff000000u, px * 20, x, 2000, false, corrupt);
        x += px * 20;
    }
    {
        std::lock_guard<base::SpinLock> hold(spin);
        for (int32_t i = 0; i < run->count; ++i) {
            saffron.getGlyphImage(*run, run->records[i]);
            all = all && run->records[i].image;
        }
    }
    return all && run->count == kGlyphs;
}

void BM_GlyphImagesCold(benchmark::State& state)
{
    if (!setup().ok) {
        state.SkipWithError("no font");
        return;
    }
    KKgc::PlatformCriticalSection section;
    base::SpinLock spin;
    for (auto _ : state) {
        text::Saffron saffron(section, spin, 10, 10);
        if (!drawGlyphs(saffron, spin, int32_t(state.range(0))))
            state.SkipWithError("a glyph had no image");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kGlyphs);
}

void BM_GlyphImagesWarm(benchmark::State& state)
{
    if (!setup().ok) {
        state.SkipWithError("no font");
        return;
    }
    KKgc::PlatformCriticalSection section;
    base::SpinLock spin;
    text::Saffron saffron(section, spin, 10, 10);
    drawGlyphs(saffron, spin, int32_t(state.range(0)));
    for (auto _ : state)
        if (!drawGlyphs(saffron, spin, int32_t(state.range(0))))
            state.SkipWithError("a glyph had no image");
    state.SetItemsProcessed(int64_t(state.iterations()) * kGlyphs);
    state.counters["imageHits"] = double(saffron.imageCounts().hits);
}

void BM_FreeTypeRenderGlyph(benchmark::State& state)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, QX_DEJAVU_TTF, 0, &face)) {
        state.SkipWithError("no FreeType face");
        return;
    }
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(state.range(0)));
    for (auto _ : state)
        for (int32_t i = 0; i < kGlyphs; ++i) {
            FT_Load_Char(face, FT_ULong(kText[i]), FT_LOAD_NO_HINTING);
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
            benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * kGlyphs);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

} // namespace

BENCHMARK(BM_GlyphImagesCold)->Arg(12)->Arg(24)->Arg(48);
BENCHMARK(BM_GlyphImagesWarm)->Arg(12)->Arg(24)->Arg(48);
BENCHMARK(BM_FreeTypeRenderGlyph)->Arg(12)->Arg(24)->Arg(48);
