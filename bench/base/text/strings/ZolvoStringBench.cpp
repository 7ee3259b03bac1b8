// Byte-by-byte building, formatting and URL encoding of player strings.
#include "base/text/charsets/UrlEncoding.h"
#include "base/text/strings/ZolvoString.h"

#include "base/vmpi/VMPIAlloc.h"

#include <benchmark/benchmark.h>

#include <string>

using base::ZolvoString;

static void AppendCharBuild(benchmark::State& state)
{
    const auto bytes = state.range(0);
    for (auto _ : state) {
        ZolvoString s;
        for (int64_t i = 0; i < bytes; ++i)
            s.appendChar(static_cast<char>('a' + i % 26));
        benchmark::DoNotOptimize(s.c_str());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(AppendCharBuild)->Arg(64)->Arg(4096)->Arg(1 << 20);

static void FormatTimestamp(benchmark::State& state)
{
    ZolvoString s;
    for (auto _ : state) {
        s.format("%3 %2:%2:%2 %d [%s] %x", "Wednesday", 7, 45, 3, 2026, "frame", 0xBEEF);
        benchmark::DoNotOptimize(s.c_str());
    }
}
BENCHMARK(FormatTimestamp);

static void URLEncode(benchmark::State& state)
{
    std::string text;
    while (text.size() < 4096)
        text += "key=some value&name=caf\xC3\xA9/\xE2\x82\xAC ";
    for (auto _ : state) {
        ZolvoString s;
        base::appendURLEncoded(s, text.c_str(), 10, true, false);
        benchmark::DoNotOptimize(s.c_str());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(URLEncode);

static void URLEncodedCopy(benchmark::State& state)
{
    std::string text;
    while (text.size() < 4096)
        text += "some value/caf\xC3\xA9-\xE2\x82\xAC.";
    ZolvoString source(text.c_str());
    for (auto _ : state) {
        char* encoded = source.urlEncodedCopy(1);
        benchmark::DoNotOptimize(encoded);
        VMPI_free(encoded);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(URLEncodedCopy);
