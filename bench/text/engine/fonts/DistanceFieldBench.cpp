// Distance-field renders per second (placement and rendering of prepared
// outlines, grey, cutoffs ±0.5) of the letters and digits of DejaVu Sans
// at 12, 24 and 48 px, with alignment off and with outline hinting
// (alignment mode 3), against FreeType's smooth rendering of the same
// unhinted outlines (FT_Load_Glyph with FT_LOAD_NO_HINTING, then
// FT_Render_Glyph in the normal mode) and of the same outlines through its
// autohinter (FT_LOAD_FORCE_AUTOHINT); the anchors only. Items per second
// is glyphs per second.

#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/distance/DistanceFieldRasterizer.h"
#include "text/engine/fonts/distance/GlyphImage.h"
#include "text/engine/fonts/distance/ScalerGlyphOutlines.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/tables/FontTableSource.h"

#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <fstream>
#include <iterator>
#include <vector>

namespace {

using namespace fontengine;
using namespace fontengine::distance;

// Times two ways of turning the same 62 characters into grey images: the engine's distance-field
// rasterizer and FreeType. One shared fixture opens the font bytes in both libraries and prepares
// the outlines before any timed loop starts. The engine loops then place and render those prepared
// outlines, while the FreeType loops load and render each glyph by index. The benchmark argument
// is the pixel size on both sides, so rows with equal arguments compare.
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kText = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

struct Glyphs {
    Glyphs()
    {
        // A font file that can't be opened gives an empty vector here rather than an exception,
        // and the benchmarks later report that as a skip.
        std::ifstream file(kFont, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        FontEngineContext* heap = systemHeapContext();
        uint32_t error = 0;
        source = FontTableSource::createFromMemory(heap, &error, bytes.data(), uint32_t(bytes.size()), 0, nullptr);
        if (!error)
            face = FontFace::open(heap, &error, source, 0);
        rasterizer = DistanceFieldRasterizer::create(heap, nullptr);
        if (face)
            outlines = ScalerGlyphOutlines::create(heap, &error, face);
        FT_Init_FreeType(&library);
        FT_New_Memory_Face(library, bytes.data(), FT_Long(bytes.size()), 0, &ftFace);
        // Both lists grow together, one entry per character, so entry i of each stands for the
        // same glyph. The loop runs only when the engine's outlines and FreeType's face both
        // exist; otherwise both lists stay empty, which is the condition the benchmarks test.
        for (const char* c = kText; *c && outlines && ftFace; ++c) {
            const uint32_t glyph = FT_Get_Char_Index(ftFace, FT_ULong(*c));
            glyphs.push_back(glyph);
            GlyphOutline* o = outlines->outlineOfGlyph(&error, glyph, *c);
            prepared.push_back(rasterizer->prepareOutline(o));
            // The source outline is released as soon as it is prepared; rendering later uses only
            // the prepared form.
            outlines->freeOutline(o);
        }
    }
    // FreeType reads a memory face straight from this buffer without copying it, so the vector
    // must stay unchanged for as long as ftFace is used.
    std::vector<uint8_t> bytes;
    FontTableSource* source = nullptr;
    FontFace* face = nullptr;
    ScalerGlyphOutlines* outlines = nullptr;
    DistanceFieldRasterizer* rasterizer = nullptr;
    std::vector<PreparedGlyphOutline*> prepared;
    std::vector<uint32_t> glyphs;
    FT_Library library = nullptr;
    FT_Face ftFace = nullptr;
};

Glyphs& glyphs()
{
    // Built on the first call and shared by all sizes and modes. Callers fetch it ahead of their
    // timed loop, which keeps file reading and outline preparation out of the figures.
    static Glyphs g;
    return g;
}

void renderAll(benchmark::State& state, int32_t alignment)
{
    Glyphs& g = glyphs();
    if (g.prepared.empty()) {
        state.SkipWithError("DejaVu Sans is missing (fonts-dejavu-core)");
        return;
    }
    FontEngineContext* heap = systemHeapContext();
    PlacementRequest q;
    q.fontSize = double(state.range(0));
    q.yScale = -1;
    q.alignmentMode = alignment;
    for (auto _ : state)
        for (PreparedGlyphOutline* p : g.prepared) {
            RenderParameters params;
            ImagePlacement at;
            ScalesAndShifts scales;
            // Placement has to come first: it fills the render parameters and the width and height
            // with which the image is then created.
            g.rasterizer->placeGlyph(p, q, params, at, scales, nullptr, false);
            // A new image is created and destroyed for each glyph inside the loop, so its
            // allocation is part of the measured time.
            GlyphImage* image = GlyphImage::create(heap, 0, at.width, at.height, kPlacementRecordWords);
            g.rasterizer->render(p, params, image);
            benchmark::DoNotOptimize(image->pixels[0]);
            GlyphImage::destroy(heap, image);
        }
    // One iteration covers the whole list, so 1,000 iterations count as 62,000 glyphs.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(g.prepared.size()));
}

void distanceField(benchmark::State& state) { renderAll(state, 0); }
void distanceFieldHinted(benchmark::State& state) { renderAll(state, kAlignHinting); }

void freetypeRender(benchmark::State& state, FT_Int32 loadFlags)
{
    Glyphs& g = glyphs();
    if (g.glyphs.empty()) {
        state.SkipWithError("DejaVu Sans is missing (fonts-dejavu-core)");
        return;
    }
    // The size is state of the shared face, so each run sets its own before timing. A width of 0
    // means the same as the height.
    FT_Set_Pixel_Sizes(g.ftFace, 0, FT_UInt(state.range(0)));
    for (auto _ : state)
        for (uint32_t glyph : g.glyphs) {
            // With embedded bitmaps excluded, the slot receives an outline, which leaves the
            // rasterizing to the render call below.
            FT_Load_Glyph(g.ftFace, glyph, loadFlags | FT_LOAD_NO_BITMAP);
            // The bitmap belongs to the face's glyph slot and is replaced by the next load, so
            // nothing is freed here.
            FT_Render_Glyph(g.ftFace->glyph, FT_RENDER_MODE_NORMAL);
            benchmark::DoNotOptimize(g.ftFace->glyph->bitmap.buffer);
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(g.glyphs.size()));
}

void freetypeSmooth(benchmark::State& state) { freetypeRender(state, FT_LOAD_NO_HINTING); }
void freetypeAutohinted(benchmark::State& state) { freetypeRender(state, FT_LOAD_FORCE_AUTOHINT); }

BENCHMARK(distanceField)->Name("distance_field/grey")->Arg(12)->Arg(24)->Arg(48)->Unit(benchmark::kMicrosecond);
BENCHMARK(distanceFieldHinted)->Name("distance_field/hinted")->Arg(12)->Arg(24)->Arg(48)->Unit(benchmark::kMicrosecond);
BENCHMARK(freetypeSmooth)->Name("freetype/smooth_anchor")->Arg(12)->Arg(24)->Arg(48)->Unit(benchmark::kMicrosecond);
BENCHMARK(freetypeAutohinted)->Name("freetype/autohinted_anchor")->Arg(12)->Arg(24)->Arg(48)->Unit(benchmark::kMicrosecond);

} // namespace
