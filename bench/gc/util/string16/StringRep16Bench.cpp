// Repeated appends to a legacy string (lazy concatenation) and the one
// flatten, the interned lower-case lookup, and name-table lookups of names
// already interned, on a collector.
#include "gc/util/string16/String16Context.h"
#include "gc/util/string16/StringRep16.h"
#include "tests/gc/collector/CollectorTestSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using namespace KKgc;

// A heap of 1024 pages, an entered collector and its string context for one benchmark.
class StringCollector {
public:
    StringCollector() : m_collector(GCConfig(), pagesHeap()), m_context(m_collector.get()) { }
    String16Context& context() { return m_context; }

private:
    static GCHeapConfig pagesHeap()
    {
        GCHeapConfig config = test::collectorHeapConfig();
        config.initialPages = 1024;
        return config;
    }
    test::TestCollector m_collector;
    String16Context m_context;
};

void ConcatThenFlatten(benchmark::State& state)
{
    const auto appends = state.range(0);
    StringCollector strings;
    String16Context& context = strings.context();
    StringRep16* piece = StringRep16::fromUTF8(context, "<item>text</item>", 10);
    for (auto _ : state) {
        StringRep16* s = context.empty();
        for (int64_t i = 0; i < appends; ++i)
            StringRep16::concat(s, piece);
        benchmark::DoNotOptimize(s->chars());
    }
    state.SetItemsProcessed(state.iterations() * appends);
}
BENCHMARK(ConcatThenFlatten)->Arg(100)->Arg(10000);

void InternedLowerCase(benchmark::State& state)
{
    StringCollector strings;
    StringRep16* names[64];
    for (int i = 0; i < 64; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "MovieClip_Name%d", i);
        names[i] = StringRep16::fromUTF8(strings.context(), text, 10);
        names[i]->internedLowerCase();
    }
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(names[i++ & 63]->internedLowerCase());
}
BENCHMARK(InternedLowerCase);

// Interning texts that are names already: a probe by hash and first-unit
// bits, one comparison on a hit. The names stay on the stack (held).
void InternExistingNames(benchmark::State& state)
{
    StringCollector strings;
    String16Context& context = strings.context();
    constexpr int kNames = 2048;
    static char texts[kNames][24];
    StringRep16* held[kNames];
    for (int i = 0; i < kNames; ++i) {
        std::snprintf(texts[i], sizeof texts[i], "member%d", i * 7919);
        held[i] = context.internUTF8(texts[i], 10);
    }
    benchmark::DoNotOptimize(held);
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(context.internUTF8(texts[i++ & (kNames - 1)], 10));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(InternExistingNames);

} // namespace
