// The layout engine's buffer on paragraphs of 10,000 characters: itemize
// (bidi levels, clusters, words, scripts, kerning) on mixed Latin, Arabic
// and CJK text, against the anchor FriBidi resolving the levels of the same
// text (a part of what itemize does); splitGlyph in the middle of a
// 10,000-glyph buffer, which moves the tail (the merge that undoes each
// split is not timed, so the arrays keep their room after the first); and
// appending one character at a time, where the arrays grow to exactly the
// count asked for on every call: the growth pattern exact growth makes
// quadratic in copying (the C heap's realloc often extends in place). Items per second are characters (itemize, append) or
// splits.

#include "text/engine/fonts/unicode/UnicodeProps.h"
#include "text/engine/layout/buffer/GlyphBuffer.h"

#include <benchmark/benchmark.h>
#include <fribidi.h>

#include <string>
#include <vector>

namespace {

using namespace textlayout;

std::u32string mixedParagraph()
{
    const std::u32string sentence = U"The quick brown fox, 12.5 km \u0627\u0644\u0639\u0631\u0628\u064A\u0629 "
                                    U"\u0641\u064A \u0661\u0662\u0663 \u65E5\u672C\u8A9E\u306E\u6587\u7AE0\u3002 ";
    std::u32string text;
    while (text.size() < 10000)
        text += sentence;
    text.resize(10000);
    return text;
}

std::u16string utf16(const std::u32string& text)
{
    std::u16string out;
    for (char32_t c : text)
        out += char16_t(c);  // all in the BMP
    return out;
}

GlyphBuffer* bufferOf(const std::u16string& units)
{
    uint32_t error = 0;
    GlyphBuffer* b = GlyphBuffer::create(fontengine::systemHeapContext(), &error, -1);
    b->appendText(units.data(), 0, int32_t(units.size()), fontengine::UnicodeProps::decodeUtf16, 0);
    return b;
}

void BM_Itemize(benchmark::State& state)
{
    const std::u16string units = utf16(mixedParagraph());
    for (auto _ : state) {
        state.PauseTiming();
        GlyphBuffer* b = bufferOf(units);
        state.ResumeTiming();
        b->itemize(0, b->count());
        benchmark::DoNotOptimize(b->flag(b->count() - 1, GlyphFlag::ResolvedLevel));
        state.PauseTiming();
        GlyphBuffer::destroy(b);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(units.size()));
}
BENCHMARK(BM_Itemize);

void BM_FriBidiLevelsAnchor(benchmark::State& state)
{
    const std::u32string text = mixedParagraph();
    std::vector<FriBidiChar> chars(text.begin(), text.end());
    std::vector<FriBidiCharType> types(chars.size());
    std::vector<FriBidiLevel> levels(chars.size());
    for (auto _ : state) {
        fribidi_get_bidi_types(chars.data(), FriBidiStrIndex(chars.size()), types.data());
        FriBidiParType direction = FRIBIDI_PAR_ON;
        benchmark::DoNotOptimize(fribidi_get_par_embedding_levels_ex(types.data(), nullptr,
            FriBidiStrIndex(chars.size()), &direction, levels.data()));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(chars.size()));
}
BENCHMARK(BM_FriBidiLevelsAnchor);

void BM_SplitGlyph(benchmark::State& state)
{
    const std::u16string units = utf16(mixedParagraph());
    GlyphBuffer* b = bufferOf(units);
    const uint32_t codes[] = {0x66, 0x69};
    for (auto _ : state) {
        b->splitGlyph(b->count() / 2, codes, 2);
        state.PauseTiming();
        b->mergeRange(b->count() / 2, b->count() / 2 + 2, 0xFB01);
        state.ResumeTiming();
    }
    state.counters["glyphs"] = double(b->count());
    state.SetItemsProcessed(int64_t(state.iterations()));
    GlyphBuffer::destroy(b);
}
BENCHMARK(BM_SplitGlyph);

void BM_AppendOneAtATime(benchmark::State& state)
{
    const std::u16string units = utf16(mixedParagraph());
    for (auto _ : state) {
        uint32_t error = 0;
        GlyphBuffer* b = GlyphBuffer::create(fontengine::systemHeapContext(), &error, 0);
        for (int32_t i = 0; i < int32_t(units.size()); ++i)
            b->appendText(units.data(), i, i + 1, fontengine::UnicodeProps::decodeUtf16, i);
        benchmark::DoNotOptimize(b->count());
        GlyphBuffer::destroy(b);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(units.size()));
}
BENCHMARK(BM_AppendOneAtATime);

} // namespace
