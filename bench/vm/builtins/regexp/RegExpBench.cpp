// exec from lastIndex over a subject (ASCII and not), a global replace by
// text with "$" tokens and by a callback, a split, and the construction of
// a RegExp through the compile cache against compiling each time.

#include "bench/vm/core/BenchCore.h"
#include "vm/builtins/regexp/RegExpCompileCache.h"
#include "vm/builtins/regexp/RegExpMatch.h"
#include "vm/builtins/regexp/RegExpPattern.h"
#include "vm/builtins/regexp/RegExpSubject.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace qorex;

using Fixture = bench::BenchCore;

// words(200, "word") gives "word0 word1 ... word199 ", with a space after the last word as well.
std::string words(int count, const char* word)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += std::string(word) + std::to_string(i) + " ";
    return out;
}

// The length passed is in UTF-8 bytes, which exceeds the number of characters for the non-ASCII
// subject.
String* text(Fixture& f, const std::string& utf8) { return CoreStrings::of(f.core()).newStringUTF8(utf8.c_str(), int32_t(utf8.size())); }

// Each round walks all matches of the subject. The g flag makes exec go on from lastIndex, and the
// exec that finds nothing sets lastIndex back to 0, so the next round starts at the beginning
// without a reset here.
void execGlobalWalk(benchmark::State& state, const char* word)
{
    Fixture f;
    String* subject = text(f, words(200, word));
    // The lazy first group stops before the digits: "word12" gives "word" and "12". In the
    // non-ASCII subject the accented letter is not matched by \w, so the match starts after it
    // with "rd" and "12". Both subjects have one match per word.
    RegExpPattern* p = RegExpPattern::create(f.core(), text(f, "(\\w+?)(\\d+)"), text(f, "g"));
    int64_t matches = 0;
    for (auto _ : state) {
        // Created inside the round, so preparing the subject is timed with the matching.
        RegExpSubject s(f.core(), subject);
        RegExpMatch match;
        while (p->exec(s, match)) {
            benchmark::DoNotOptimize(match.index());
            ++matches;
        }
    }
    state.SetItemsProcessed(matches);
}

void ExecGlobalAscii(benchmark::State& state) { execGlobalWalk(state, "word"); }
void ExecGlobalNonAscii(benchmark::State& state) { execGlobalWalk(state, "w\xC3\xA9rd"); }

void ReplaceWithTokens(benchmark::State& state)
{
    Fixture f;
    String* subject = text(f, words(200, "item"));
    RegExpPattern* p = RegExpPattern::create(f.core(), text(f, "([a-z]+)(\\d+)"), text(f, "g"));
    // Swaps the two groups, so "item12" becomes "12:item".
    String* replacement = text(f, "$2:$1");
    for (auto _ : state) {
        RegExpSubject s(f.core(), subject);
        benchmark::DoNotOptimize(p->replaceWithString(s, replacement));
    }
    // Each of the 200 words holds one match, so a round makes 200 replacements.
    state.SetItemsProcessed(state.iterations() * 200);
}

void ReplaceWithCallback(benchmark::State& state)
{
    Fixture f;
    String* subject = text(f, words(200, "item"));
    RegExpPattern* p = RegExpPattern::create(f.core(), text(f, "\\d+"), text(f, "g"));
    for (auto _ : state) {
        RegExpSubject s(f.core(), subject);
        // The callback returns the whole match, so the text comes out unchanged and the cost is
        // that of finding the matches, calling back and building the result.
        benchmark::DoNotOptimize(p->replaceWithFunction(s, [](const RegExpMatch& m) { return m.groupText(0); }));
    }
    state.SetItemsProcessed(state.iterations() * 200);
}

void SplitByPattern(benchmark::State& state)
{
    // Counts the pieces without keeping them, so no result array is part of the measured time.
    struct CountingSink final : SplitSink {
        void add(uint32_t, String*) override { ++count; }
        int64_t count = 0;
    } sink;
    Fixture f;
    String* subject = text(f, words(200, "field"));
    RegExpPattern* p = RegExpPattern::create(f.core(), text(f, "\\s+"), nullptr);
    for (auto _ : state) {
        RegExpSubject s(f.core(), subject);
        // The largest uint32_t as limit, so the split is not cut short.
        p->split(s, 0xFFFFFFFF, sink);
    }
    // The count already runs over all rounds, so it is not multiplied by the iterations.
    state.SetItemsProcessed(sink.count);
}

// Both variants create the pattern from the same interned source and flags; they differ only in
// whether the cache is passed. With it, rounds after the first can reuse the compiled form, while
// nullptr compiles in each round.
void constructRegExp(benchmark::State& state, bool cached)
{
    Fixture f;
    // Declared after the fixture because it uses the fixture's collector and has to be destroyed
    // before it.
    RegExpCompileCache cache(f.gc());
    String* source = CoreStrings::of(f.core()).internStringLatin1("^([a-z]+)://([^/]+)(/.*)?$");
    String* flags = CoreStrings::of(f.core()).internStringLatin1("i");
    for (auto _ : state)
        benchmark::DoNotOptimize(RegExpPattern::create(f.core(), source, flags, cached ? &cache : nullptr));
}

void ConstructCached(benchmark::State& state) { constructRegExp(state, true); }
void ConstructCompiling(benchmark::State& state) { constructRegExp(state, false); }

BENCHMARK(ExecGlobalAscii);
BENCHMARK(ExecGlobalNonAscii);
BENCHMARK(ReplaceWithTokens);
BENCHMARK(ReplaceWithCallback);
BENCHMARK(SplitByPattern);
BENCHMARK(ConstructCached);
BENCHMARK(ConstructCompiling);

} // namespace
