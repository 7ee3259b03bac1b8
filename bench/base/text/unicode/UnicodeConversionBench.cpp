#include "base/text/unicode/UnicodeConversion.h"

#include "base/vmpi/VMPIAlloc.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

// About 64 KiB of text made of one repeated sample.
std::string repeat(const char* sample)
{
    std::string text;
    while (text.size() < 64 * 1024)
        text += sample;
    return text;
}

const char* sampleFor(int kind)
{
    switch (kind) {
    case 0: return "The quick brown fox jumps over the lazy dog. ";
    case 1: return "D\xC3\xA9j\xC3\xA0 vu, na\xC3\xAFve caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e. ";
    case 2: return "\xE6\xB0\xB4\xE3\x81\xAF\xE5\x8C\x96\xE5\xAD\xA6\xE5\xBC\x8F H\xE2\x82\x82O \xE3\x81\xA7\xE3\x81\x99\xE3\x80\x82";
    default: return "\xF0\x9F\xA7\xAA\xF0\x9F\x94\xA5 mix \xF0\x9F\x92\xA7 ";
    }
}

const char* kKindNames[] = { "ascii", "latin", "cjk", "emoji" };

void UTF8ToUTF16Buffer(benchmark::State& state)
{
    std::string text = repeat(sampleFor(static_cast<int>(state.range(0))));
    std::vector<uint16_t> out(text.size() + 1);
    for (auto _ : state) {
        size_t n = base::utf8ToUTF16Buffer(text.data(), text.size(), out.data(), out.size());
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.SetLabel(kKindNames[state.range(0)]);
}
BENCHMARK(UTF8ToUTF16Buffer)->DenseRange(0, 3);

void UTF8ToUTF16Alloc(benchmark::State& state)
{
    std::string text = repeat(sampleFor(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        uint16_t* units = base::utf8ToUTF16Alloc(text.c_str());
        benchmark::DoNotOptimize(units);
        VMPI_free(units);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.SetLabel(kKindNames[state.range(0)]);
}
BENCHMARK(UTF8ToUTF16Alloc)->DenseRange(0, 3);

void UTF16ToUTF8Alloc(benchmark::State& state)
{
    std::string text = repeat(sampleFor(static_cast<int>(state.range(0))));
    uint16_t* units = base::utf8ToUTF16Alloc(text.c_str());
    for (auto _ : state) {
        char* utf8 = base::utf16ToUTF8Alloc(units, false);
        benchmark::DoNotOptimize(utf8);
        VMPI_free(utf8);
    }
    VMPI_free(units);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.SetLabel(kKindNames[state.range(0)]);
}
BENCHMARK(UTF16ToUTF8Alloc)->DenseRange(0, 3);

} // namespace
