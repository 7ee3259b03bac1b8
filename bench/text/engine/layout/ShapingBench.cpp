// The shaping driver on 10,000-character paragraphs over the installed
// fonts: Latin in Arial (Liberation Sans) and Japanese in Arial with locale
// ja, whose ideographs and kana come from Noto Sans CJK JP through the
// fallback lists. Each iteration builds the buffer, itemizes it, assigns
// break classes and shapes it; items per second are characters. HarfBuzz's
// hb_shape of the same texts in the font files the driver ends up with
// (Liberation Sans; Noto Sans CJK JP for the whole Japanese text, since it
// has no fallback) is the anchor only.

#include "bench/text/engine/layout/BenchText.h"
#include "platform/fonts/FontManager.h"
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

void shapeParagraph(benchmark::State& state, const std::u16string& text, const char* locale)
{
    fontengine::FontEngineContext* host = fontengine::systemHeapContext();
    uint32_t error = 0;
    platformfonts::FontManager* manager = platformfonts::FontManager::create(host, &error, nullptr);
    FallbackClient client;
    client.open = platformfonts::FontManager::openFallbackFamily;
    client.user = manager;
    FallbackFontRegistry* registry = FallbackFontRegistry::create(host, &error, client);
    registry->registerDefaults(&error);
    fontengine::FaceStyle arial{u"Arial", 5, false, false};
    fontengine::FontFace* face = manager->openFace(&error, arial);
    const fontengine::LocaleEntry* entry = fontengine::LocaleTable::fromString(locale, std::char_traits<char>::length(locale));
    LineJustifier* justifier = LineJustifier::createSpace(host, &error, locale, std::char_traits<char>::length(locale));
    int64_t characters = 0;
    for (auto _ : state) {
        GlyphBuffer* buffer = GlyphBuffer::create(host, &error, 0);
        buffer->appendText(text.data(), 0, int32_t(text.size()), fontengine::UnicodeProps::decodeUtf16, 0);
        for (int32_t i = 0; i < buffer->count(); ++i) {
            buffer->setFace(i, face);
            buffer->setLocale(i, entry);
            buffer->setSize(i, 12 << 11);
        }
        buffer->itemize(0, buffer->count());
        buffer->assignBreakClasses(0, buffer->count(), justifier);
        buffer->shape(0, buffer->count(), registry, 0);
        if (buffer->error())
            state.SkipWithError("shaping failed");
        benchmark::DoNotOptimize(buffer->advance(0));
        GlyphBuffer::destroy(buffer);
        characters += int64_t(text.size());
    }
    state.SetItemsProcessed(characters);
    LineJustifier::destroy(justifier);
    FallbackFontRegistry::destroy(registry);
    platformfonts::FontManager::destroy(manager);
}

void ShapeLatin(benchmark::State& state) { shapeParagraph(state, latinParagraph(), "en"); }
BENCHMARK(ShapeLatin);

void ShapeJapaneseWithFallback(benchmark::State& state) { shapeParagraph(state, japaneseParagraph(), "ja"); }
BENCHMARK(ShapeJapaneseWithFallback);

void harfBuzz(benchmark::State& state, const std::u16string& text, const char* path, unsigned index, hb_script_t script)
{
    hb_blob_t* blob = hb_blob_create_from_file(path);
    hb_face_t* face = hb_face_create(blob, index);
    hb_font_t* font = hb_font_create(face);
    int64_t characters = 0;
    for (auto _ : state) {
        hb_buffer_t* buffer = hb_buffer_create();
        hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text.data()), int(text.size()), 0,
                            int(text.size()));
        hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
        hb_buffer_set_script(buffer, script);
        hb_shape(font, buffer, nullptr, 0);
        benchmark::DoNotOptimize(hb_buffer_get_length(buffer));
        hb_buffer_destroy(buffer);
        characters += int64_t(text.size());
    }
    state.SetItemsProcessed(characters);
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

} // namespace
