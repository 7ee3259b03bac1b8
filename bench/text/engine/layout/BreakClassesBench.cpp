// Break preparation on paragraphs of 10,000 characters: Latin prose with
// the space justifier and Japanese with the East Asian justifier. The
// buffer is made and itemized outside the timing; each iteration clears
// the break kinds (also untimed) and runs assignBreakClasses over the whole
// paragraph. Items per second are characters.

#include "bench/text/engine/layout/BenchText.h"
#include "text/engine/fonts/unicode/UnicodeProps.h"
#include "text/engine/layout/buffer/GlyphBuffer.h"
#include "text/engine/layout/justify/LineJustifier.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace textlayout;

using textlayout::bench::repeated;

void run(benchmark::State& state, const std::u16string& units, bool eastAsian)
{
    LayoutHost* host = fontengine::systemHeapContext();
    uint32_t error = 0;
    GlyphBuffer* b = GlyphBuffer::create(host, &error, 0);
    b->appendText(units.data(), 0, int32_t(units.size()), fontengine::UnicodeProps::decodeUtf16, 0);
    b->itemize(0, b->count());
    LineJustifier* j = eastAsian ? LineJustifier::createEastAsian(host, &error)
                                 : LineJustifier::createSpace(host, &error, "en", 2);
    for (auto _ : state) {
        state.PauseTiming();
        for (int32_t p = 0; p <= b->count(); ++p)
            b->setPositionFlag(p, PositionFlag::BreakKind, 0);
        state.ResumeTiming();
        b->assignBreakClasses(0, b->count(), j);
        benchmark::DoNotOptimize(b->positionFlag(b->count() / 2, PositionFlag::BreakKind));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(units.size()));
    LineJustifier::destroy(j);
    GlyphBuffer::destroy(b);
}

void BM_AssignBreakClassesLatin(benchmark::State& state)
{
    run(state, repeated(u"The quick brown fox jumps over the well-known lazy dog; then, at 12:30, it rests. "), false);
}
BENCHMARK(BM_AssignBreakClassesLatin);

void BM_AssignBreakClassesCjk(benchmark::State& state)
{
    run(state,
        repeated(u"\u65E5\u672C\u8A9E\u306E\u6587\u7AE0\u3001\u300C\u3061\u3087\u3063\u3068\u300D\u6F22\u5B57"
                 u"\u3068\u30AB\u30BF\u30AB\u30CA\u3002"),
        true);
}
BENCHMARK(BM_AssignBreakClassesCjk);

} // namespace
