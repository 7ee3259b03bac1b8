// The shaping driver on 10,000-unit paragraphs under the project's
// fontconfig file (DejaVu and Noto CJK): English in DejaVu Sans;
// simplified Chinese, traditional Chinese, Japanese and Korean asked in
// DejaVu Sans with their locale, whose ideographs, kana and hangul come from
// the Noto Sans CJK face of the locale through the fallback lists; Arabic
// in DejaVu Sans through the Arabic shaper. The configuration has no
// Devanagari face, so Devanagari in Noto Sans Devanagari is opened from its
// Debian file (fonts-noto-core) and goes through the Indic shaper. The
// sentences are those of tests/text/engine/layout/fixtures/shaping-texts.txt,
// which the hb-shape comparison test shapes too.
//
// Each iteration builds the buffer, itemizes it, assigns break classes and
// shapes it; items per second are characters (UTF-16 units), and for
// Arabic and Devanagari syllables as well, counted once from the text: a
// Devanagari syllable starts at each letter not joined to the one before by
// a virama, an Arabic one at each letter (with its marks). HarfBuzz's
// hb_shape of the same paragraphs in the font file the driver ends up with
// (the locale's Noto Sans CJK face for the whole text of the CJK cases,
// since hb_shape has no fallback) is the anchor only, counted the same way.

#include "bench/text/engine/layout/BenchText.h"
#include "bench/text/engine/layout/ShapingTexts.h"
#include "text/engine/systemfonts/FontManager.h"
#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/tables/FontTableSource.h"
#include "text/engine/fonts/unicode/LocaleTable.h"
#include "text/engine/fonts/unicode/UnicodeProps.h"
#include "text/engine/layout/buffer/GlyphBuffer.h"
#include "text/engine/layout/fallback/FallbackFonts.h"
#include "text/engine/layout/justify/LineJustifier.h"

#include <benchmark/benchmark.h>
#include <hb.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace textlayout;

const bool g_projectFonts = setenv("FONTCONFIG_FILE", QX_FONTCONFIG_FILE, 0) == 0;

constexpr const char* kDevanagariFile = "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf";
constexpr const char* kDejaVuFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kCjkFile = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

// The paragraph of a language: its sentence repeated to 10,000 units.
bench::ShapingText paragraph(const char* key)
{
    bench::ShapingText text = bench::shapingText(QX_SHAPING_TEXTS, key);
    if (!text.sentence.empty())
        text.sentence = bench::repeated(text.sentence);
    return text;
}

// The syllables of a Devanagari or Arabic text (see the head comment).
int64_t syllablesOf(const std::u16string& text)
{
    auto letter = [](char16_t c) {
        return (c >= 0x0904 && c <= 0x0939) || (c >= 0x0958 && c <= 0x0961) || (c >= 0x0972 && c <= 0x097F) ||
               (c >= 0x0620 && c <= 0x064A) || (c >= 0x0671 && c <= 0x06D3);
    };
    int64_t count = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (letter(text[i]) && !(i && text[i - 1] == 0x094D))
            ++count;
    return count;
}

// A face opened from a font file's bytes, for the one face the project's
// configuration lacks.
struct FileFace {
    std::vector<uint8_t> bytes;
    fontengine::FontTableSource* source = nullptr;
    fontengine::FontFace* face = nullptr;

    FileFace(fontengine::FontEngineContext* host, const char* path)
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        uint32_t error = 0, faces = 0;
        if (!bytes.empty())
            source = fontengine::FontTableSource::createFromMemory(host, &error, bytes.data(), uint32_t(bytes.size()), 0,
                                                                   &faces);
        if (source && !error)
            face = fontengine::FontFace::open(host, &error, source, 0);
    }
    ~FileFace()
    {
        fontengine::FontFace::close(face);
        if (source)
            source->destroy(source);
    }
};

// The driver on the language's paragraph at 12 pixels; items per second
// are characters, or syllables with 'bySyllable'.
void shapeParagraph(benchmark::State& state, const char* key, const char* facePath = nullptr, bool bySyllable = false)
{
    const bench::ShapingText text = paragraph(key);
    if (text.sentence.empty()) {
        state.SkipWithError("the benchmark's sentence is missing");
        return;
    }
    fontengine::FontEngineContext* host = fontengine::systemHeapContext();
    uint32_t error = 0;
    platformfonts::FontManager* manager = platformfonts::FontManager::create(host, &error, nullptr);
    FallbackClient client;
    client.open = platformfonts::FontManager::openFallbackFamily;
    client.user = manager;
    FallbackFontRegistry* registry = FallbackFontRegistry::create(host, &error, client);
    registry->registerDefaults(&error);
    FileFace fromFile(host, facePath ? facePath : "");
    fontengine::FaceStyle style{text.face.data(), uint32_t(text.face.size()), false, false};
    fontengine::FontFace* face = facePath ? fromFile.face : manager->openFace(&error, style);
    if (!face) {
        state.SkipWithError("the face is not installed");
        FallbackFontRegistry::destroy(registry);
        platformfonts::FontManager::destroy(manager);
        return;
    }
    const int64_t perRun = int64_t(text.sentence.size());
    const int64_t syllables = bySyllable ? syllablesOf(text.sentence) : 0;
    const char* locale = text.locale.c_str();
    const fontengine::LocaleEntry* entry = fontengine::LocaleTable::fromString(locale, text.locale.size());
    LineJustifier* justifier = LineJustifier::createSpace(host, &error, locale, text.locale.size());
    int64_t items = 0;
    for (auto _ : state) {
        GlyphBuffer* buffer = GlyphBuffer::create(host, &error, text.level);
        bench::shapeUniformly(buffer, text.sentence, face, entry, justifier, registry);
        if (buffer->error())
            state.SkipWithError("shaping failed");
        benchmark::DoNotOptimize(buffer->advance(0));
        GlyphBuffer::destroy(buffer);
        items += perRun;
    }
    state.SetItemsProcessed(items);
    if (bySyllable)
        state.counters["syllables"] = benchmark::Counter(double(syllables), benchmark::Counter::kIsIterationInvariantRate);
    LineJustifier::destroy(justifier);
    FallbackFontRegistry::destroy(registry);
    platformfonts::FontManager::destroy(manager);
}

void ShapeEnglish(benchmark::State& state) { shapeParagraph(state, "en"); }
BENCHMARK(ShapeEnglish);
void ShapeChineseSimplifiedWithFallback(benchmark::State& state) { shapeParagraph(state, "zh"); }
BENCHMARK(ShapeChineseSimplifiedWithFallback);
void ShapeChineseTraditionalWithFallback(benchmark::State& state) { shapeParagraph(state, "tw"); }
BENCHMARK(ShapeChineseTraditionalWithFallback);
void ShapeJapaneseWithFallback(benchmark::State& state) { shapeParagraph(state, "ja"); }
BENCHMARK(ShapeJapaneseWithFallback);
void ShapeKoreanWithFallback(benchmark::State& state) { shapeParagraph(state, "ko"); }
BENCHMARK(ShapeKoreanWithFallback);
void ShapeArabic(benchmark::State& state) { shapeParagraph(state, "ar", nullptr, true); }
BENCHMARK(ShapeArabic);
void ShapeDevanagari(benchmark::State& state) { shapeParagraph(state, "hi", kDevanagariFile, true); }
BENCHMARK(ShapeDevanagari);

void harfBuzz(benchmark::State& state, const char* key, const char* path, unsigned index, hb_script_t script,
              bool bySyllable = false)
{
    const bench::ShapingText text = paragraph(key);
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(path);
    if (text.sentence.empty() || !blob) {
        state.SkipWithError("the sentence or the font file is missing");
        return;
    }
    const int64_t perRun = int64_t(text.sentence.size());
    const int64_t syllables = bySyllable ? syllablesOf(text.sentence) : 0;
    hb_face_t* face = hb_face_create(blob, index);
    hb_font_t* font = hb_font_create(face);
    hb_language_t language = hb_language_from_string(text.locale.c_str(), -1);
    int64_t items = 0;
    for (auto _ : state) {
        hb_buffer_t* buffer = hb_buffer_create();
        hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text.sentence.data()), int(text.sentence.size()),
                            0, int(text.sentence.size()));
        hb_buffer_set_direction(buffer, text.level ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_set_script(buffer, script);
        hb_buffer_set_language(buffer, language);
        hb_shape(font, buffer, nullptr, 0);
        benchmark::DoNotOptimize(hb_buffer_get_length(buffer));
        hb_buffer_destroy(buffer);
        items += perRun;
    }
    state.SetItemsProcessed(items);
    if (bySyllable)
        state.counters["syllables"] = benchmark::Counter(double(syllables), benchmark::Counter::kIsIterationInvariantRate);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
}

void HarfBuzzEnglishAnchor(benchmark::State& state) { harfBuzz(state, "en", kDejaVuFile, 0, HB_SCRIPT_LATIN); }
BENCHMARK(HarfBuzzEnglishAnchor);
void HarfBuzzChineseSimplifiedAnchor(benchmark::State& state) { harfBuzz(state, "zh", kCjkFile, 2, HB_SCRIPT_HAN); }
BENCHMARK(HarfBuzzChineseSimplifiedAnchor);
void HarfBuzzChineseTraditionalAnchor(benchmark::State& state) { harfBuzz(state, "tw", kCjkFile, 3, HB_SCRIPT_HAN); }
BENCHMARK(HarfBuzzChineseTraditionalAnchor);
void HarfBuzzJapaneseAnchor(benchmark::State& state) { harfBuzz(state, "ja", kCjkFile, 0, HB_SCRIPT_HAN); }
BENCHMARK(HarfBuzzJapaneseAnchor);
void HarfBuzzKoreanAnchor(benchmark::State& state) { harfBuzz(state, "ko", kCjkFile, 1, HB_SCRIPT_HANGUL); }
BENCHMARK(HarfBuzzKoreanAnchor);
void HarfBuzzArabicAnchor(benchmark::State& state) { harfBuzz(state, "ar", kDejaVuFile, 0, HB_SCRIPT_ARABIC, true); }
BENCHMARK(HarfBuzzArabicAnchor);
void HarfBuzzDevanagariAnchor(benchmark::State& state)
{
    harfBuzz(state, "hi", kDevanagariFile, 0, HB_SCRIPT_DEVANAGARI, true);
}
BENCHMARK(HarfBuzzDevanagariAnchor);

} // namespace
