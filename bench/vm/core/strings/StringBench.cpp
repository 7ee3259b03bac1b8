// Interning by UTF-8 and by UTF-16 (names already interned, the common
// case, and new names), and appending one unit at a time to the newest
// result.

#include "gc/collector/GC.h"
#include "bench/vm/core/BenchCore.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qorex;

using Fixture = bench::BenchCore;

// Gives distinct texts with a common prefix: names(3) is propertyName0, propertyName1 and
// propertyName2.
std::vector<std::string> names(int count)
{
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
        out.push_back("propertyName" + std::to_string(i));
    return out;
}

void InternUtf8Existing(benchmark::State& state)
{
    Fixture f;
    auto texts = names(256);
    // Root memory keeps the 256 strings reachable for the collector, so the timed lookups go on
    // meeting names that are already interned. It is not released automatically, hence the call
    // after the loop.
    auto** keep = static_cast<String**>(f.core()->gc()->allocRootMemory(256 * sizeof(String*)));
    for (int i = 0; i < 256; ++i)
        keep[i] = f.core()->strings().internStringUTF8(texts[i].c_str());
    // The mask 255 works as a modulo because 256 is a power of two: iteration 256 is back at entry
    // 0.
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(f.core()->strings().internStringUTF8(texts[i++ & 255].c_str()));
    f.core()->gc()->freeRootMemory(keep);
}
BENCHMARK(InternUtf8Existing);

void InternUtf16Existing(benchmark::State& state)
{
    Fixture f;
    auto texts = names(256);
    std::vector<std::u16string> units;
    for (auto& t : texts)
        units.emplace_back(t.begin(), t.end());
    auto** keep = static_cast<String**>(f.core()->gc()->allocRootMemory(256 * sizeof(String*)));
    for (int i = 0; i < 256; ++i)
        keep[i] = f.core()->strings().internStringUTF16(units[i].c_str(), int32_t(units[i].size()));
    size_t i = 0;
    for (auto _ : state) {
        const auto& u = units[i++ & 255];
        benchmark::DoNotOptimize(f.core()->strings().internStringUTF16(u.c_str(), int32_t(u.size())));
    }
    f.core()->gc()->freeRootMemory(keep);
}
BENCHMARK(InternUtf16Existing);

void InternUtf8New(benchmark::State& state)
{
    Fixture f;
    // Nothing is interned ahead of the loop and no result is kept in root memory. The mask 0xFFFF
    // has to stay one less than this count of 65536.
    auto texts = names(1 << 16);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(f.core()->strings().internStringUTF8(texts[i++ & 0xFFFF].c_str()));
}
BENCHMARK(InternUtf8New);

void StringAppend(benchmark::State& state)
{
    Fixture f;
    const int64_t length = state.range(0);
    for (auto _ : state) {
        // Starts from the empty string in each iteration and feeds every result into the next
        // append, so the string being extended is the one just returned. The units run from a to z
        // and repeat, k = 26 giving a again.
        String* s = f.core()->strings().emptyString();
        for (int64_t k = 0; k < length; ++k) {
            char c = char('a' + k % 26);
            s = String::appendChars(f.core(), s, nullptr, &c, 1, String::kWidth8);
        }
        benchmark::DoNotOptimize(s);
    }
    // Counts appended units, not whole strings, which makes the rates for 64 and 4096 comparable.
    state.SetItemsProcessed(state.iterations() * length);
}
BENCHMARK(StringAppend)->Arg(64)->Arg(4096);

} // namespace
