// The shaping driver on 10,000-character paragraphs over the installed
// fonts: Latin in Arial (Liberation Sans) and Japanese in Arial with locale
// ja, whose ideographs and kana come from Noto Sans CJK JP through the
// fallback lists. Each iteration builds the buffer, itemizes it, assigns
// break classes and shapes it; items per second are characters. HarfBuzz's
// hb_shape of the same texts in the font files the driver ends up with
// (Liberation Sans; Noto Sans CJK JP for the whole Japanese text, since it
// has no fallback) is the anchor only.
//
// Devanagari in Noto Sans Devanagari and Arabic in Noto Naskh Arabic go
// through their script shapers (syllable analysis and reordering, joining
// forms); their items per second are syllables, counted once from the text:
// a Devanagari syllable starts at each letter not joined to the one before
// by a virama, an Arabic one at each letter (with its marks). hb_shape of
// the same paragraphs in the same files is the anchor, counted the same way.

#include "bench/text/engine/layout/BenchText.h"
#include "text/engine/systemfonts/FontManager.h"
#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/unicode/LocaleTable.h"
#include "text/engine/fonts/unicode/UnicodeProps.h"
#include "text/engine/layout/buffer/GlyphBuffer.h"
#include "text/engine/layout/fallback/FallbackFonts.h"
#include "text/engine/layout/justify/LineJustifier.h"

#include <benchmark/benchmark.h>
#include <hb.h>

#include <string>

namespace {

using namespace textlayout;

using textlayout::bench::japaneseParagraph;
using textlayout::bench::latinParagraph;
using textlayout::bench::repeated;

// Devanagari words with conjuncts, reph, two-part and pre-base signs.
std::u16string devanagari()
{
    return repeated(u"\u0928\u092E\u0938\u094D\u0924\u0947 \u0938\u0902\u0938\u094D\u0915\u0943\u0924 "
                     u"\u0915\u0930\u094D\u092E \u0927\u0930\u094D\u092E \u0915\u094D\u0937\u093F\u0924\u093F "
                     u"\u0936\u094D\u0930\u0940 \u0939\u093F\u0928\u094D\u0926\u0940 "
                     u"\u092A\u094D\u0930\u0947\u092E \u0930\u093E\u0937\u094D\u091F\u094D\u0930\u0964 ");
}

// Arabic words with lam-alef, marks, tatweel and non-joining letters.
std::u16string arabic()
{
    return repeated(u"\u0627\u0644\u0633\u0644\u0627\u0645 \u0639\u0644\u064E\u064A\u0652\u0643\u064F\u0645 "
                     u"\u0643\u062A\u0627\u0628 \u0645\u0640\u062F\u0631\u0633\u0629 "
                     u"\u0628\u064E\u064A\u0652\u062A\u064C \u0648\u0631\u062F\u0629 "
                     u"\u0627\u0644\u0644\u063A\u0629 \u0627\u0644\u0639\u0631\u0628\u064A\u0629. ");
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

// The driver on the text in the installed font (family or PostScript name)
// at 12 pixels; items per second are characters, or syllables with
// 'bySyllable'.
void shapeParagraph(benchmark::State& state, const std::u16string& text, const char* locale,
                    const std::u16string& family = u"Arial", int32_t paragraphLevel = 0, bool bySyllable = false)
{
    fontengine::FontEngineContext* host = fontengine::systemHeapContext();
    uint32_t error = 0;
    platformfonts::FontManager* manager = platformfonts::FontManager::create(host, &error, nullptr);
    FallbackClient client;
    client.open = platformfonts::FontManager::openFallbackFamily;
    client.user = manager;
    FallbackFontRegistry* registry = FallbackFontRegistry::create(host, &error, client);
    registry->registerDefaults(&error);
    fontengine::FaceStyle style{family.data(), uint32_t(family.size()), false, false};
    fontengine::FontFace* face = manager->openFace(&error, style);
    if (!face) {
        state.SkipWithError("the family is not installed");
        return;
    }
    const int64_t perRun = bySyllable ? syllablesOf(text) : int64_t(text.size());
    const fontengine::LocaleEntry* entry = fontengine::LocaleTable::fromString(locale, std::char_traits<char>::length(locale));
    LineJustifier* justifier = LineJustifier::createSpace(host, &error, locale, std::char_traits<char>::length(locale));
    int64_t items = 0;
    for (auto _ : state) {
        GlyphBuffer* buffer = GlyphBuffer::create(host, &error, paragraphLevel);
        bench::shapeUniformly(buffer, text, face, entry, justifier, registry);
        if (buffer->error())
            state.SkipWithError("shaping failed");
        benchmark::DoNotOptimize(buffer->advance(0));
        GlyphBuffer::destroy(buffer);
        items += perRun;
    }
    state.SetItemsProcessed(items);
    LineJustifier::destroy(justifier);
    FallbackFontRegistry::destroy(registry);
    platformfonts::FontManager::destroy(manager);
}

void ShapeLatin(benchmark::State& state) { shapeParagraph(state, latinParagraph(), "en"); }
BENCHMARK(ShapeLatin);

void ShapeJapaneseWithFallback(benchmark::State& state) { shapeParagraph(state, japaneseParagraph(), "ja"); }
BENCHMARK(ShapeJapaneseWithFallback);

void ShapeDevanagariSyllables(benchmark::State& state)
{
    shapeParagraph(state, devanagari(), "hi", u"NotoSansDevanagari-Regular", 0, true);
}
BENCHMARK(ShapeDevanagariSyllables);

void ShapeArabicSyllables(benchmark::State& state)
{
    shapeParagraph(state, arabic(), "ar", u"NotoNaskhArabic-Regular", 1, true);
}
BENCHMARK(ShapeArabicSyllables);

void harfBuzz(benchmark::State& state, const std::u16string& text, const char* path, unsigned index, hb_script_t script,
              hb_direction_t direction = HB_DIRECTION_LTR, bool bySyllable = false)
{
    const int64_t perRun = bySyllable ? syllablesOf(text) : int64_t(text.size());
    hb_blob_t* blob = hb_blob_create_from_file(path);
    hb_face_t* face = hb_face_create(blob, index);
    hb_font_t* font = hb_font_create(face);
    int64_t items = 0;
    for (auto _ : state) {
        hb_buffer_t* buffer = hb_buffer_create();
        hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text.data()), int(text.size()), 0,
                            int(text.size()));
        hb_buffer_set_direction(buffer, direction);
        hb_buffer_set_script(buffer, script);
        hb_shape(font, buffer, nullptr, 0);
        benchmark::DoNotOptimize(hb_buffer_get_length(buffer));
        hb_buffer_destroy(buffer);
        items += perRun;
    }
    state.SetItemsProcessed(items);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
}

void HarfBuzzLatinAnchor(benchmark::State& state)
{
    harfBuzz(state, latinParagraph(), "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 0,
             HB_SCRIPT_LATIN);
}
BENCHMARK(HarfBuzzLatinAnchor);

void HarfBuzzJapaneseAnchor(benchmark::State& state)
{
    harfBuzz(state, japaneseParagraph(), "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 0, HB_SCRIPT_HAN);
}
BENCHMARK(HarfBuzzJapaneseAnchor);

void AnchorDevanagariSyllables(benchmark::State& state)
{
    harfBuzz(state, devanagari(), "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf", 0,
             HB_SCRIPT_DEVANAGARI, HB_DIRECTION_LTR, true);
}
BENCHMARK(AnchorDevanagariSyllables);

void AnchorArabicSyllables(benchmark::State& state)
{
    harfBuzz(state, arabic(), "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf", 0, HB_SCRIPT_ARABIC,
             HB_DIRECTION_RTL, true);
}
BENCHMARK(AnchorArabicSyllables);

} // namespace
