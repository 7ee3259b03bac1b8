// Repeated appends to a legacy string (lazy concatenation) and the one flatten.
#include "gc/util/string16/String16Arena.h"
#include "gc/util/string16/StringRep16.h"

#include <benchmark/benchmark.h>

using KKgc::String16Arena;
using KKgc::StringRep16;

static void ConcatThenFlatten(benchmark::State& state)
{
    const auto appends = state.range(0);
    for (auto _ : state) {
        String16Arena arena;
        StringRep16* piece = StringRep16::fromUTF8(arena, "<item>text</item>", 10);
        StringRep16* s = arena.empty();
        for (int64_t i = 0; i < appends; ++i)
            StringRep16::concat(s, piece);
        benchmark::DoNotOptimize(s->chars());
    }
    state.SetItemsProcessed(state.iterations() * appends);
}
BENCHMARK(ConcatThenFlatten)->Arg(100)->Arg(10000);

static void InternedLowerCase(benchmark::State& state)
{
    String16Arena arena;
    StringRep16* names[64];
    for (int i = 0; i < 64; ++i) {
        char text[32];
        snprintf(text, sizeof text, "MovieClip_Name%d", i);
        names[i] = StringRep16::fromUTF8(arena, text, 10);
        names[i]->internedLowerCase();
    }
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(names[i++ & 63]->internedLowerCase());
}
BENCHMARK(InternedLowerCase);
