#pragma once
// The scaler benchmarks' timed loops: every glyph of a face per iteration,
// through the engine's scaler or through FreeType as the anchor, as an
// outline or as a gray bitmap, counted as items.

#include "text/engine/fonts/glyphs/FontScaler.h"

#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdlib>

namespace fontengine::bench {

// Runs 'scaler' over its glyphs at 'matrix', then destroys it.
inline void scaleAllGlyphs(benchmark::State& state, FontScaler* scaler, const ScalerMatrix& matrix, bool bitmap)
{
    uint32_t error = 0;
    GlyphOutline outline;
    GlyphBitmap pixels;
    const uint32_t count = scaler->glyphCount();
    uint64_t sum = 0;
    for (auto _ : state) {
        for (uint32_t glyph = 0; glyph < count; ++glyph) {
            if (bitmap) {
                scaler->getGlyphBitmap(&error, glyph, matrix, pixels);
                sum += uint32_t(pixels.width);
            } else {
                scaler->getGlyphOutline(&error, glyph, matrix, outline);
                sum += outline.wordCount;
            }
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
    std::free(outline.words);
    std::free(pixels.pixels);
    FontScaler::destroy(scaler);
}

// Loads every glyph of 'face' with 'flags' (and renders it for a bitmap).
inline void loadAllGlyphs(benchmark::State& state, FT_Face face, FT_Int32 flags, bool bitmap)
{
    uint64_t sum = 0;
    for (auto _ : state) {
        for (FT_Long glyph = 0; glyph < face->num_glyphs; ++glyph) {
            if (FT_Load_Glyph(face, FT_UInt(glyph), flags) != 0)
                continue;
            if (bitmap && FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0)
                sum += face->glyph->bitmap.width;
            else
                sum += face->glyph->outline.n_points;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * face->num_glyphs);
}

} // namespace fontengine::bench
