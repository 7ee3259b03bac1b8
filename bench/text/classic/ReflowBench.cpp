// A text field's line breaking against the anchor, Pango laying out the
// same text at the same width with the same face (DejaVu Sans at 12 px; the
// field's font is made from that file):
//   - reflow of 100 KB of paragraphs at 300 px from the first line, every
//     line's metrics dropped first (what a width change costs);
//   - one character typed at the end of a 1000-line field (insertion and the
//     reflow it starts), against Pango laying out the text with the
//     character added (Pango has no incremental layout);
//   - the same key through the field's key handling (typing, reflow and
//     scrolling to the caret) with the visible lines then drawn into a
//     300 x 400 pixel raster, against the 16.7 ms of a 60 Hz frame.
// Both sides measure with kerning off; the field's figures include its font
// device passes.
//
// On the shared development machine (load about 30, CPU time): reflow of
// 100 KB 26 ms (2348 lines) against Pango's 162 ms (2354 lines); a typed
// character at the end of 1000 lines 13 us against Pango's 45 ms for the
// whole text again. A key typed at the end of 1000 lines, with the last 28
// lines drawn into a fresh 300 x 400 raster: 10.3 ms of the 16.7 ms frame
// (measured while the test suite ran beside it).

#include "bench/text/support/PangoLines.h"
#include "tests/text/classic/FieldTestSupport.h"

#include "player/core/input/ZolvoKey.h"
#include "player/display/nodedraw/SoftwareNodeDrawer.h"
#include "render/raster/edges/EdgeBuilder.h"
#include "tests/render/raster/context/RasterTestSupport.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

using namespace coreplayer;
using namespace coreplayer::test;

namespace {

constexpr int32_t kWidthPixels = 300;
constexpr size_t kLargeText = 100 * 1024;

// Words of the font's letters in paragraphs of about 60 words; the same
// text on every run.
std::string paragraphs(size_t bytes)
{
    static const char* const words[] = { "the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "and", "then",
        "naps", "in", "warm", "sun", "while", "birds", "sing", "above", "hedges", "of", "green", "fields", "beyond",
        "village", "church", "bells", "ring", "every", "hour", "calling", "people", "home", "Meanwhile", "rivers" };
    std::mt19937 random(7);
    std::string out;
    int inParagraph = 0;
    while (out.size() < bytes) {
        out += words[random() % (sizeof words / sizeof *words)];
        if (++inParagraph == 60) {
            out += ".\r";
            inParagraph = 0;
        } else {
            out += ' ';
        }
    }
    return out;
}

std::u16string widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::string fieldLines(int32_t height)
{
    return "DefineEditText id=3 bounds=0," + std::to_string(kWidthPixels * 20) + ",0," + std::to_string(height)
        + " font=1 height=240 flags=0x160\nPlaceObject depth=1 id=3\n";
}

// The field of 'movie' holding 'bytes' of paragraphs; null (the state
// marked) when it cannot be made.
text::RichEdit* filledField(FieldMovie& movie, size_t bytes, benchmark::State& state)
{
    text::RichEdit* f = movie.field();
    const std::u16string text = widen(paragraphs(bytes));
    if (!f || !f->insertText(text.data(), int32_t(text.size()), false, true)) {
        state.SkipWithError("no field");
        return nullptr;
    }
    return f;
}

void BM_FieldReflow100KB(benchmark::State& state)
{
    FieldMovie movie(10, fieldLines(20000));
    text::RichEdit* f = filledField(movie, kLargeText, state);
    if (!f)
        return;
    for (auto _ : state) {
        f->invalidateAllMetrics();
        f->reflow(0, 0);
        benchmark::DoNotOptimize(f->lineCount());
    }
    state.counters["lines"] = f->lineCount();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f->length()));
}
BENCHMARK(BM_FieldReflow100KB)->Unit(benchmark::kMillisecond);

// Kerning off, as the field's embedded font has none.
struct PangoLayout : coreplayer::bench::PangoLines {
    PangoLayout() : PangoLines(kWidthPixels, 12, false) { }
};

// Pango reads paragraph breaks as line feeds.
std::string forPango(std::string text)
{
    for (char& c : text)
        if (c == '\r')
            c = '\n';
    return text;
}

void BM_PangoLayout100KB(benchmark::State& state)
{
    PangoLayout pango;
    const std::string text = forPango(paragraphs(kLargeText));
    int lines = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(lines = pango.lines(text));
    state.counters["lines"] = lines;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_PangoLayout100KB)->Unit(benchmark::kMillisecond);

// About 1000 lines at 300 px.
constexpr size_t kThousandLines = 43500;

void BM_FieldTypeAtEnd1000Lines(benchmark::State& state)
{
    FieldMovie movie(10, fieldLines(20000));
    text::RichEdit* f = filledField(movie, kThousandLines, state);
    if (!f)
        return;
    for (auto _ : state) {
        f->setSelection(f->length(), f->length(), true, false);
        f->insertText(u"x", 1, true, true);
        state.PauseTiming();
        f->deleteRange(f->length() - 1, f->length());
        state.ResumeTiming();
    }
    state.counters["lines"] = f->lineCount();
}
BENCHMARK(BM_FieldTypeAtEnd1000Lines)->Unit(benchmark::kMicrosecond);

// The frame a key costs: the key typed at the end, then the visible lines
// drawn and rasterised.
void BM_FieldKeyTypedAndDrawn1000Lines(benchmark::State& state)
{
    constexpr int32_t kHeightPixels = 400, kAntialias = 4;
    FieldMovie movie(10, fieldLines(kHeightPixels * 20));
    text::RichEdit* f = filledField(movie, kThousandLines, state);
    if (!f)
        return;
    const ZolvoKey key('x', false);
    for (auto _ : state) {
        f->setSelection(f->length(), f->length(), true, false);
        f->handleKey(key);
        coreplayer::testing::Target target(kWidthPixels, kHeightPixels, render::kStoreArgb, kAntialias);
        NodeEdges edges;
        edges.context = &target.context;
        render::EdgeDisplayState display;
        display.antialias = kAntialias;
        text::GlyphCanvas canvas;
        canvas.node = canvas.field = &edges;
        canvas.host = &target.host;
        canvas.display = &display;
        render::MATRIX::setScaleFloat(float(kAntialias) / 20.0f, float(kAntialias) / 20.0f, canvas.layoutToDevice);
        f->draw(&canvas, nullptr, nullptr);
        if (edges.edges) {
            target.context.addShape(edges.edges, edges.colors, 0, nullptr);
            target.context.flush();
        }
        state.PauseTiming();
        f->deleteRange(f->length() - 1, f->length());
        state.ResumeTiming();
    }
    state.counters["lines"] = f->lineCount();
    state.counters["scrollV"] = f->scrollV;
    state.counters["frame_budget_ms"] = 16.7;
}
BENCHMARK(BM_FieldKeyTypedAndDrawn1000Lines)->Unit(benchmark::kMicrosecond);

void BM_PangoAppendAtEnd1000Lines(benchmark::State& state)
{
    PangoLayout pango;
    const std::string text = forPango(paragraphs(kThousandLines)) + "x";
    int lines = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(lines = pango.lines(text));
    state.counters["lines"] = lines;
}
BENCHMARK(BM_PangoAppendAtEnd1000Lines)->Unit(benchmark::kMicrosecond);

} // namespace
