// FontFace::glyphForChar per second on Noto Sans CJK JP (face 0 of
// fonts-noto-cjk's collection) for printable ASCII (the 96-entry cache),
// Latin-1 (the window of the first segments) and the CJK ideographs (the
// full search), each against the anchor FT_Get_Char_Index on the same face.
// Items per second is the figure to compare.

#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/tables/FontTableSource.h"

#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Times character-to-glyph lookup in the engine and in FreeType over the same inclusive code point
// ranges. A shared fixture reads the collection once and opens its face 0 in both libraries. Each
// benchmark walks its range once per iteration and adds up the glyph indices, so the lookups have
// a result that is used.
constexpr const char* kFont = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

struct Faces {
    Faces()
    {
        std::ifstream file(kFont, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        uint32_t error = 0;
        auto* context = fontengine::systemHeapContext();
        source = fontengine::FontTableSource::createFromMemory(context, &error, bytes.data(), uint32_t(bytes.size()),
                                                               0, nullptr);
        if (!error)
            face = fontengine::FontFace::open(context, &error, source, 0);
        FT_Init_FreeType(&library);
        // The face index must match the one given to FontFace::open, or the two sides would search
        // different character maps. FreeType selects a Unicode map by default when it opens a
        // face, so code points can be passed to it directly.
        FT_New_Memory_Face(library, bytes.data(), FT_Long(bytes.size()), 0, &ftFace);
    }
    // Must outlive ftFace, which reads from this memory instead of a copy.
    std::vector<uint8_t> bytes;
    fontengine::FontTableSource* source = nullptr;
    fontengine::FontFace* face = nullptr;
    FT_Library library = nullptr;
    FT_Face ftFace = nullptr;
};

Faces& faces()
{
    static Faces f;
    return f;
}

// Both ends are included, hence the <= in the loops and the + 1 in the item counts.
struct Range {
    uint32_t first, last;
};
constexpr Range kAscii{0x20, 0x7F};
constexpr Range kLatin1{0xA0, 0xFF};
// 0x9FFF - 0x4E00 + 1 gives 20,992 lookups per iteration, against 96 for each of the other two
// ranges.
constexpr Range kCjk{0x4E00, 0x9FFF};

void engine(benchmark::State& state, Range range)
{
    // Fetched before timing, so the first call's font loading isn't measured.
    fontengine::FontFace* face = faces().face;
    if (!face) {
        state.SkipWithError("Noto Sans CJK is missing (fonts-noto-cjk)");
        return;
    }
    uint32_t error = 0;
    uint64_t sum = 0;
    for (auto _ : state) {
        for (uint32_t c = range.first; c <= range.last; ++c)
            sum += face->glyphForChar(&error, c);
    }
    // Makes the sum observable; without it the compiler could drop lookups whose result is never
    // read.
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * (range.last - range.first + 1));
}

void freetype(benchmark::State& state, Range range)
{
    FT_Face face = faces().ftFace;
    // Each side tests only its own face, so one can run while the other skips.
    if (!face) {
        state.SkipWithError("Noto Sans CJK is missing (fonts-noto-cjk)");
        return;
    }
    uint64_t sum = 0;
    for (auto _ : state) {
        for (uint32_t c = range.first; c <= range.last; ++c)
            sum += FT_Get_Char_Index(face, c);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * (range.last - range.first + 1));
}

BENCHMARK_CAPTURE(engine, ascii, kAscii);
BENCHMARK_CAPTURE(freetype, ascii_anchor, kAscii);
BENCHMARK_CAPTURE(engine, latin1, kLatin1);
BENCHMARK_CAPTURE(freetype, latin1_anchor, kLatin1);
BENCHMARK_CAPTURE(engine, cjk, kCjk);
BENCHMARK_CAPTURE(freetype, cjk_anchor, kCjk);

} // namespace
