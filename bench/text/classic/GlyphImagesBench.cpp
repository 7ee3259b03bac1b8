// Distance-field glyph images of an embedded font (the DejaVu-made
// fixture) per second at 12, 24 and 48 px, as a field's glyphs get them:
// each glyph positioned and measured by the render state, then its image
// got from the glyph raster context as a band worker asks for it.
//   Cold: a new context each round, so every glyph builds its distance
//   field and renders its image.
//   Warm: one context, so every glyph is a hit of both caches.
// Bitmaps: the same characters as a DefineFont4 font (the DejaVu outlines
// as compact outlines), drawn as a text-engine line's glyphs: each glyph's
// coverage bitmap rendered by the font engine at a quarter-pixel phase
// (cold: a new context each round) or found in the image cache (warm).
// The anchor is FreeType rendering the same characters of DejaVu Sans at
// the same pixel sizes (FT_Load_Char unhinted, FT_Render_Glyph in the
// normal mode). Items per second is glyph images per second.
//
// On the shared development machine (loaded): cold 123k images a second at
// 12 px, 70k at 24, 30k at 48; warm 1.3M at every size; FreeType 774k, 519k
// and 280k. Bitmaps (another loaded run, FreeType then 702k, 486k, 305k):
// cold 59k, 36k and 20k (each round also makes the context and its two
// caches; the face hints every glyph); warm 3.6M to 5.1M.

#include "tests/text/classic/FieldTestSupport.h"

#include "base/SpinLock.h"
#include "gc/util/locks/PlatformCriticalSection.h"
#include "player/display/nodedraw/SoftwareNodeDrawer.h"
#include "player/display/runner/CharacterDictionary.h"
#include "render/raster/color/RColor.h"
#include "render/raster/glyphs/GlyphImageRun.h"
#include "text/classic/engine/SSaffronRenderer.h"
#include "text/classic/fonts/EmbeddedFont.h"
#include "text/classic/fonts/FontHash.h"
#include "text/classic/fonts/GlyphSettings.h"
#include "text/classic/fonts/Saffron.h"
#include "text/compact/CompactFontFace.h"

#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

using namespace coreplayer;
using namespace coreplayer::test;

namespace {

constexpr const char* kText = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int32_t kGlyphs = 62;

std::string compactFontLines()
{
    std::ifstream in(QX_COMPACT_FONT_LINE);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Setup {
    Setup()
        : movie(10, compactFontLines() + "DefineEditText id=3 bounds=0,8000,0,2000 font=1 height=240 flags=0x100\n"
                    "CSMTextSettings id=3 renderer=1 gridFit=1\nPlaceObject depth=1 id=3\n")
    {
        auto* letters = movie.fixture.movies.empty()
            ? nullptr : dynamic_cast<MovieCharacter*>(movie.fixture.movies.front()->dictionary().find(9));
        compact = letters ? text::CompactFontFace::of(*letters) : nullptr;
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
    text::CompactFontFace* compact = nullptr;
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
    render::MATRIX m;
    text::SSaffronRenderer renderer(&saffron, s.field, m);
    const float scale = float(renderer.aaFactor()) / 20.0f;
    render::MATRIX::setScaleFloat(scale, scale, m);
    renderer.setUp(&saffron, s.field, m);
    NodeEdges node;
    render::RColor* source = renderer.prepareGlyphRun(node, false);
    auto* run = static_cast<render::GlyphImageRun*>(source->kindData);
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

// Draws the 62 glyphs of the DefineFont4 font at 'px' as a line's bitmaps
// through 'saffron'; false when one is missing.
bool drawBitmaps(text::Saffron& saffron, base::SpinLock&, int32_t px)
{
    Setup& s = setup();
    std::vector<text::BitmapGlyph> glyphs;
    for (int32_t i = 0; i < kGlyphs; ++i)
        glyphs.push_back({ 10.3 + i * (px + 0.25), 40, s.compact->glyphForCode(uint32_t(kText[i])) });
    NodeEdges node;
    const int owner = 0;
    render::RColor* line = saffron.prepareNodeGlyphRun(node, &owner, render::SRECT { 0, 65536, 0, 4096 }, 1);
    text::BitmapGlyphRequest q;
    q.face = s.compact;
    q.glyphs = glyphs.data();
    q.count = kGlyphs;
    q.placement[0] = px << 16;
    q.placement[3] = -(px << 16);
    q.colour = 0xff000000u;
    q.wholePixel = true;
    return line && saffron.drawBitmapGlyphs(*line, q) == kGlyphs;
}

using DrawRound = bool (*)(text::Saffron&, base::SpinLock&, int32_t);

// Every round through a new context: each glyph is made from nothing.
void coldRounds(benchmark::State& state, bool ready, DrawRound draw)
{
    if (!ready) {
        state.SkipWithError("no font");
        return;
    }
    KKgc::PlatformCriticalSection section;
    base::SpinLock spin;
    for (auto _ : state) {
        text::Saffron saffron(section, spin, 10, 10);
        if (!draw(saffron, spin, int32_t(state.range(0))))
            state.SkipWithError("a glyph had no image");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kGlyphs);
}

// One context drawn once before: each glyph is a hit.
void warmRounds(benchmark::State& state, bool ready, DrawRound draw)
{
    if (!ready) {
        state.SkipWithError("no font");
        return;
    }
    KKgc::PlatformCriticalSection section;
    base::SpinLock spin;
    text::Saffron saffron(section, spin, 10, 10);
    draw(saffron, spin, int32_t(state.range(0)));
    for (auto _ : state)
        if (!draw(saffron, spin, int32_t(state.range(0))))
            state.SkipWithError("a glyph had no image");
    state.SetItemsProcessed(int64_t(state.iterations()) * kGlyphs);
    state.counters["imageHits"] = double(saffron.imageCounts().hits);
}

void BM_GlyphImagesCold(benchmark::State& state) { coldRounds(state, setup().ok, drawGlyphs); }
void BM_GlyphImagesWarm(benchmark::State& state) { warmRounds(state, setup().ok, drawGlyphs); }
void BM_BitmapGlyphsCold(benchmark::State& state) { coldRounds(state, setup().compact != nullptr, drawBitmaps); }
void BM_BitmapGlyphsWarm(benchmark::State& state) { warmRounds(state, setup().compact != nullptr, drawBitmaps); }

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
BENCHMARK(BM_BitmapGlyphsCold)->Arg(12)->Arg(24)->Arg(48);
BENCHMARK(BM_BitmapGlyphsWarm)->Arg(12)->Arg(24)->Arg(48);
BENCHMARK(BM_FreeTypeRenderGlyph)->Arg(12)->Arg(24)->Arg(48);
