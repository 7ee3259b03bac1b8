// Break positions per second on a 10,000-character Japanese paragraph
// (kanji, kana, ideographic punctuation and brackets, some Latin and
// digits): the engine's line-break iterator over the pair table and its
// word-boundary machine, against the anchor ICU's line and word break
// iterators (ubrk) on the same text. The engine's iterators take classes
// from the caller; here they are read once from the engine's own tables
// and held in an array, as the layout engine holds them. Items per second
// is break positions per second.
//
// Then lookups per second of each table, over ASCII (argument 0) and over
// random code points of 0-0x10FFFF (argument 1); items per second is
// lookups per second.

#include "text/engine/fonts/unicode/UnicodeProps.h"

#include <benchmark/benchmark.h>

#include <unicode/ubrk.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace fontengine;

std::u16string paragraph()
{
    const std::u16string sentence = u"\u300c\u65e5\u672c\u8a9e\u306e\u6587\u7ae0\u300d\u306f\u3001"
                                    u"\u6f22\u5b57\u3068\u304b\u306a\u3092\u4f7f\u3063\u3066\u66f8"
                                    u"\u304b\u308c\u307e\u3059\u3002\u30c6\u30ad\u30b9\u30c8 ABC 123"
                                    u"\u3067\u3059\u3002";
    std::u16string text;
    while (text.size() < 10000)
        text += sentence;
    text.resize(10000);
    return text;
}

int classAt(const void* context, int32_t index) { return (*static_cast<const std::vector<int>*>(context))[index]; }

struct Text {
    Text() : units(paragraph())
    {
        for (char16_t u : units) {
            lineClasses.push_back(UnicodeProps::lineBreakClass(u));
            wordClasses.push_back(UnicodeProps::wordBreakClass(u));
        }
    }
    std::u16string units;
    std::vector<int> lineClasses, wordClasses;
};

const Text& text()
{
    static Text t;
    return t;
}

void engineLineBreaks(benchmark::State& state)
{
    const Text& t = text();
    ClassSource source {classAt, &t.lineClasses};
    int32_t n = int32_t(t.units.size());
    int64_t breaks = 0;
    for (auto _ : state) {
        for (int32_t pos = 0; pos < n;) {
            int status;
            pos = UnicodeProps::lineBreakIterator(pos, n, source, &status);
            ++breaks;
        }
    }
    state.SetItemsProcessed(breaks);
}
BENCHMARK(engineLineBreaks);

void engineWordBoundaries(benchmark::State& state)
{
    const Text& t = text();
    ClassSource source {classAt, &t.wordClasses};
    int32_t n = int32_t(t.units.size());
    int64_t breaks = 0;
    for (auto _ : state) {
        for (int32_t pos = 0; pos < n;) {
            pos = UnicodeProps::wordBreakIterator(pos, n, source);
            ++breaks;
        }
    }
    state.SetItemsProcessed(breaks);
}
BENCHMARK(engineWordBoundaries);

void anchorIcu(benchmark::State& state, UBreakIteratorType type)
{
    const Text& t = text();
    UErrorCode error = U_ZERO_ERROR;
    UBreakIterator* it = ubrk_open(type, "ja", reinterpret_cast<const UChar*>(t.units.data()),
        int32_t(t.units.size()), &error);
    if (U_FAILURE(error)) {
        state.SkipWithError("ubrk_open failed");
        return;
    }
    int64_t breaks = 0;
    for (auto _ : state) {
        ubrk_first(it);
        while (ubrk_next(it) != UBRK_DONE)
            ++breaks;
    }
    ubrk_close(it);
    state.SetItemsProcessed(breaks);
}
BENCHMARK_CAPTURE(anchorIcu, lineBreaks, UBRK_LINE);
BENCHMARK_CAPTURE(anchorIcu, wordBoundaries, UBRK_WORD);

// 4096 code points: ASCII, or random over the whole range (fixed seed).
std::vector<int32_t> codePoints(bool random)
{
    std::vector<int32_t> out(4096);
    std::mt19937 generator(106);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = random ? int32_t(generator() % 0x110000) : int32_t(i % 128);
    return out;
}

template <int (*Lookup)(int32_t)>
void lookups(benchmark::State& state)
{
    const std::vector<int32_t> points = codePoints(state.range(0) != 0);
    int64_t done = 0;
    for (auto _ : state) {
        int sum = 0;
        for (int32_t c : points)
            sum += Lookup(c);
        benchmark::DoNotOptimize(sum);
        done += int64_t(points.size());
    }
    state.SetItemsProcessed(done);
}

int caseLookup(int32_t c)
{
    int32_t out[3];
    return UnicodeProps::toUpper(c, 0, out) + out[0];
}

int mirrorLookup(int32_t c) { return UnicodeProps::mirror(c); }

BENCHMARK_TEMPLATE(lookups, UnicodeProps::generalCategory)->Name("tableA_generalCategory")->Arg(0)->Arg(1);
BENCHMARK_TEMPLATE(lookups, UnicodeProps::script)->Name("tableB_script")->Arg(0)->Arg(1);
BENCHMARK_TEMPLATE(lookups, UnicodeProps::lineBreakClass)->Name("tableC_lineBreakClass")->Arg(0)->Arg(1);
BENCHMARK_TEMPLATE(lookups, UnicodeProps::bidiClass)->Name("tableD_bidiClass")->Arg(0)->Arg(1);
BENCHMARK_TEMPLATE(lookups, UnicodeProps::eastAsianWidth)->Name("tableE_eastAsianWidth")->Arg(0)->Arg(1);
BENCHMARK_TEMPLATE(lookups, UnicodeProps::joiningType)->Name("tableF_joiningType")->Arg(0)->Arg(1);
BENCHMARK_TEMPLATE(lookups, UnicodeProps::isWhiteSpace)->Name("tableG_isWhiteSpace")->Arg(0)->Arg(1);
BENCHMARK_TEMPLATE(lookups, UnicodeProps::isDefaultIgnorable)->Name("tableH_isDefaultIgnorable")->Arg(0)->Arg(1);
BENCHMARK_TEMPLATE(lookups, caseLookup)->Name("tableCase_toUpper")->Arg(0)->Arg(1);
BENCHMARK_TEMPLATE(lookups, mirrorLookup)->Name("mirror")->Arg(0)->Arg(1);

} // namespace
