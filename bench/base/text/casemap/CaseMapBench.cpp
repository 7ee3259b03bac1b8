#include "base/text/casemap/CaseMap.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

// 1 Mi units of Latin-1 text, or of text from several scripts.
std::vector<char16_t> makeText(bool latin1)
{
    static const char16_t kLatin1[] = u"Der \x00FC" u"ber Stra\x00DF" "e fahrende Wagen, caf\x00E9 na\x00EFve. ";
    static const char16_t kMixed[] = u"\x0391\x03B2\x03B3 \x0414\x0436\x0437 \x0531\x0562 \x1F00\x1F80 \x24D0 \xFF41 \x01C5\x0253 \x4E2D ";
    const char16_t* pattern = latin1 ? kLatin1 : kMixed;
    std::vector<char16_t> text;
    while (text.size() < (1 << 20)) {
        for (const char16_t* p = pattern; *p; ++p)
            text.push_back(*p);
    }
    return text;
}

void mapCase(benchmark::State& state, bool latin1, char16_t (*map)(char16_t))
{
    std::vector<char16_t> text = makeText(latin1);
    std::vector<char16_t> out(text.size());
    for (auto _ : state) {
        for (size_t i = 0; i < text.size(); ++i)
            out[i] = map(text[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

} // namespace

BENCHMARK_CAPTURE(mapCase, UpperLatin1, true, base::toUpperCaseUnit);
BENCHMARK_CAPTURE(mapCase, LowerLatin1, true, base::toLowerCaseUnit);
BENCHMARK_CAPTURE(mapCase, UpperMixedScripts, false, base::toUpperCaseUnit);
BENCHMARK_CAPTURE(mapCase, LowerMixedScripts, false, base::toLowerCaseUnit);
