// Lines made per second from a 2000-character paragraph at 300 px, and the
// time to lay the paragraph out again after one character is replaced,
// against the anchor: Pango laying out the same text in the same face at
// the same size and width, kerning on (Pango has no incremental layout, so
// its edit case lays the whole paragraph out again too).
//
// Figures of one run (release build, the machine busy with a build): 42
// lines a pass, 4.5 ms (9.2 thousand lines a second) against Pango's 1.7 ms
// (24.6 thousand); after an edit 4.3 ms against Pango's 1.7 ms. The edit
// drops the paragraph, so every line is made again.

#include "bench/text/support/PangoLines.h"
#include "tests/text/script/EngineRun.h"
#include "scriptblocks/player/ids/ElementFormatIds.h"
#include "scriptblocks/player/ids/FontDescriptionIds.h"
#include "scriptblocks/player/ids/TextBlockIds.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace coreplayer::test;
using qorex::Atom;

std::string paragraph()
{
    const char* words[] = {"layout", "of", "text", "lines", "breaks", "each", "paragraph", "into", "glyph", "runs"};
    std::string text;
    for (size_t k = 0; text.size() < 2000; ++k)
        text += std::string(words[k % 10]) + (k % 7 == 6 ? ". " : " ");
    return text.substr(0, 2000);
}

struct Lines {
    EngineRun run;
    Atom block = kNullObjectAtom;
    Atom element = kNullObjectAtom;

    Lines()
    {
        run.bound.enter([&] {
            Atom description = run.make(classes::FontDescription::id, run.text("DejaVuSans"));
            Atom format = run.make(classes::ElementFormat::id, description);
            element = run.textElement(paragraph().c_str());
            run.put(element, "elementFormat", format);
            block = run.make(classes::TextBlock::id, element);
        });
    }
    // All lines at 300 px from the first; their count.
    int64_t layOut()
    {
        int64_t count = 0;
        run.bound.enter([&] {
            for (Atom previous = kNullObjectAtom;;) {
                Atom line = run.result(block, "createTextLine", {previous, run.number(300)});
                if (line == kNullObjectAtom)
                    break;
                ++count;
                previous = line;
            }
        });
        return count;
    }
};

void linesPerSecond(benchmark::State& state)
{
    Lines lines;
    int64_t made = 0;
    for (auto _ : state) {
        // Dropping the paragraph makes each pass build and shape it again.
        lines.run.bound.enter([&] { lines.run.invoke(lines.block, "releaseLineCreationData"); });
        made += lines.layOut();
    }
    state.counters["lines/s"] = benchmark::Counter(double(made), benchmark::Counter::kIsRate);
}
BENCHMARK(linesPerSecond)->Unit(benchmark::kMillisecond);

void layOutAfterOneCharacterEdit(benchmark::State& state)
{
    Lines lines;
    lines.layOut();
    int flip = 0;
    for (auto _ : state) {
        lines.run.bound.enter([&] {
            lines.run.invoke(lines.element, "replaceText",
                             {lines.run.integer(1000), lines.run.integer(1001), lines.run.text(flip++ % 2 ? "a" : "e")});
        });
        benchmark::DoNotOptimize(lines.layOut());
    }
}
BENCHMARK(layOutAfterOneCharacterEdit)->Unit(benchmark::kMillisecond);

void pangoAnchorLinesPerSecond(benchmark::State& state)
{
    coreplayer::bench::PangoLines pango(300, 12, true);
    const std::string text = paragraph();
    int64_t made = 0;
    for (auto _ : state)
        made += pango.lines(text);
    state.counters["lines/s"] = benchmark::Counter(double(made), benchmark::Counter::kIsRate);
}
BENCHMARK(pangoAnchorLinesPerSecond)->Unit(benchmark::kMillisecond);

void pangoAnchorLayOutAfterOneCharacterEdit(benchmark::State& state)
{
    coreplayer::bench::PangoLines pango(300, 12, true);
    std::string text = paragraph();
    int flip = 0;
    for (auto _ : state) {
        text[1000] = flip++ % 2 ? 'a' : 'e';
        benchmark::DoNotOptimize(pango.lines(text));
    }
}
BENCHMARK(pangoAnchorLayOutAfterOneCharacterEdit)->Unit(benchmark::kMillisecond);

} // namespace
