// Line composition and line output on 10,000-character paragraphs shaped
// once over the installed fonts (Latin in Arial; Japanese in Arial with
// locale ja and the East Asian justifier, its ideographs and kana from the
// fallback lists). ComposeLatin and ComposeJapanese compose the whole
// paragraph at 300 px per iteration, justified all but the last line; items
// per second are lines. Replay builds every line's glyph command list once
// and replays them all per iteration into a sink that only draws; items per
// second are glyphs.

#include "bench/text/engine/layout/BenchText.h"
#include "text/engine/systemfonts/FontManager.h"
#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/unicode/LocaleTable.h"
#include "text/engine/fonts/unicode/UnicodeProps.h"
#include "text/engine/layout/buffer/GlyphBuffer.h"
#include "text/engine/layout/compose/LineComposition.h"
#include "text/engine/layout/fallback/FallbackFonts.h"
#include "text/engine/layout/justify/LineJustifier.h"
#include "text/engine/layout/output/GlyphCommandList.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace textlayout;


using textlayout::bench::japaneseParagraph;
using textlayout::bench::latinParagraph;

constexpr Fixed11 kWidth = 300 << 11;

// A shaped paragraph with its fonts and justifier.
struct Paragraph {
    fontengine::FontEngineContext* host = fontengine::systemHeapContext();
    uint32_t error = 0;
    platformfonts::FontManager* manager = nullptr;
    FallbackFontRegistry* registry = nullptr;
    LineJustifier* justifier = nullptr;
    GlyphBuffer* buffer = nullptr;

    Paragraph(const std::u16string& text, const char* locale, bool eastAsian)
    {
        manager = platformfonts::FontManager::create(host, &error, nullptr);
        FallbackClient client;
        client.open = platformfonts::FontManager::openFallbackFamily;
        client.user = manager;
        registry = FallbackFontRegistry::create(host, &error, client);
        registry->registerDefaults(&error);
        fontengine::FaceStyle arial{u"Arial", 5, false, false};
        fontengine::FontFace* face = manager->openFace(&error, arial);
        const size_t length = std::char_traits<char>::length(locale);
        const fontengine::LocaleEntry* entry = fontengine::LocaleTable::fromString(locale, length);
        justifier = eastAsian ? LineJustifier::createEastAsian(host, &error)
                              : LineJustifier::createSpace(host, &error, locale, length);
        justifier->lineJustification = LineJustification::AllButLast;
        buffer = GlyphBuffer::create(host, &error, 0);
        bench::shapeUniformly(buffer, text, face, entry, justifier, registry);
    }
    ~Paragraph()
    {
        GlyphBuffer::destroy(buffer);
        LineJustifier::destroy(justifier);
        FallbackFontRegistry::destroy(registry);
        platformfonts::FontManager::destroy(manager);
    }

    // Composes every line; their results in order.
    std::vector<std::pair<int32_t, LineResult>> composeAll()
    {
        std::vector<std::pair<int32_t, LineResult>> lines;
        for (int32_t start = 0; start < buffer->count() && !buffer->error();) {
            LineResult r;
            buffer->composeLine(start, buffer->count(), kWidth, true, justifier, nullptr, nullptr, nullptr, &r);
            if (r.lineEnd <= start)
                break;
            lines.push_back({start, r});
            start = r.lineEnd;
        }
        return lines;
    }
};

void composeParagraph(benchmark::State& state, const std::u16string& text, const char* locale, bool eastAsian)
{
    Paragraph p(text, locale, eastAsian);
    int64_t lines = 0;
    for (auto _ : state) {
        lines += int64_t(p.composeAll().size());
        if (p.buffer->error())
            state.SkipWithError("composition failed");
    }
    state.SetItemsProcessed(lines);
}

void ComposeLatin(benchmark::State& state) { composeParagraph(state, latinParagraph(), "en", false); }
void ComposeJapanese(benchmark::State& state) { composeParagraph(state, japaneseParagraph(), "ja", true); }

void Replay(benchmark::State& state)
{
    Paragraph p(latinParagraph(), "en", false);
    std::vector<GlyphCommandList*> lists;
    for (const auto& [start, r] : p.composeAll())
        lists.push_back(p.buffer->buildCommandList(start, r.contentEnd, r.lineEnd, nullptr));
    if (p.buffer->error())
        state.SkipWithError("recording failed");
    GlyphCommandSink sink;
    int64_t drawn = 0;
    sink.user = &drawn;
    sink.glyph = [](GlyphCommandSink* s, fontengine::FontFace*, uint32_t id, Fixed11, const uint8_t*, Fixed11 x,
                    Fixed11, int32_t) {
        ++*static_cast<int64_t*>(s->user);
        benchmark::DoNotOptimize(id + uint32_t(x));
    };
    for (auto _ : state)
        for (const GlyphCommandList* list : lists)
            GlyphCommandList::replay(list, &sink);
    state.SetItemsProcessed(drawn);
    for (GlyphCommandList* list : lists)
        GlyphCommandList::destroy(p.host, list);
}

BENCHMARK(ComposeLatin)->Unit(benchmark::kMillisecond);
BENCHMARK(ComposeJapanese)->Unit(benchmark::kMillisecond);
BENCHMARK(Replay)->Unit(benchmark::kMicrosecond);

} // namespace
