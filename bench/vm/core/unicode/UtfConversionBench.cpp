/*
 * Times conversion between UTF-8 and UTF-16 on about 1 MiB of repeated text. One benchmark
 * converts to UTF-16 for ASCII or mixed text, strictly or leniently; the other prepares UTF-16
 * once and then measures the way back, a sizing call followed by a writing call. Both report
 * throughput in UTF-8 bytes, so their figures can be compared.
 */
#include "vm/core/unicode/UtfConversion.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

// About 1 MiB of UTF-8: ASCII only, or a mix of 1- to 4-byte sequences.
std::string makeText(bool mixed)
{
    static const char* const kAscii = "The quick brown fox jumps over the lazy dog. ";
    // The literal is split before the 5 because a hex escape takes in every hex digit that
    // follows, and the 5 would become part of it.
    static const char* const kMixed = "Caf\xC3\xA9 \xE2\x82\xAC" "5 \xE6\xB0\xB4 \xF0\x9F\x98\x80 text ";
    std::string text;
    // Adds whole phrases only, so no multibyte sequence is cut at the end. The size may pass 1 MiB
    // slightly: the 45-byte ASCII phrase ends at 1048590 bytes.
    while (text.size() < (1 << 20))
        text += mixed ? kMixed : kAscii;
    return text;
}

void convert(benchmark::State& state, bool mixed, bool strict)
{
    std::string text = makeText(mixed);
    int32_t size = static_cast<int32_t>(text.size());
    // One unit per input byte is enough: sequences of 1 to 3 bytes give one unit and those of 4
    // bytes give two.
    std::vector<char16_t> out(text.size());
    for (auto _ : state) {
        int32_t units = qorex::convertUtf8ToUtf16(text.data(), size, out.data(), size, strict);
        benchmark::DoNotOptimize(units);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}

void roundTrip(benchmark::State& state)
{
    std::string text = makeText(true);
    int32_t size = static_cast<int32_t>(text.size());
    std::vector<char16_t> units(text.size());
    int32_t unitCount = qorex::convertUtf8ToUtf16(text.data(), size, units.data(), size, true);
    std::string back(text.size(), '\0');
    for (auto _ : state) {
        // With a null buffer and capacity 0 the call only reports the bytes needed. That count is
        // then the capacity for the real write, and it fits in back because valid text returns to
        // its original size.
        int32_t needed = qorex::convertUtf16ToUtf8(units.data(), unitCount, nullptr, 0);
        int32_t written = qorex::convertUtf16ToUtf8(units.data(), unitCount, back.data(), needed);
        benchmark::DoNotOptimize(written);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}

} // namespace

BENCHMARK_CAPTURE(convert, Utf8ToUtf16AsciiStrict, false, true);
BENCHMARK_CAPTURE(convert, Utf8ToUtf16MixedStrict, true, true);
BENCHMARK_CAPTURE(convert, Utf8ToUtf16MixedLenient, true, false);
BENCHMARK(roundTrip)->Name("Utf16ToUtf8MeasureAndWrite");
