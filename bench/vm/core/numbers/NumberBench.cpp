// Number formatting and parsing throughput against glibc's snprintf("%.17g",
// "%.5e" for the precision form) and strtod, over the same random values.

#include "vm/core/numbers/NumberFormatting.h"
#include "vm/core/numbers/NumberParsing.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace qorex;

namespace {

// Runs number formatting and parsing over fixed pools of doubles, next to the C library functions
// doing comparable work. Two pools supply the input, one of random bit patterns and one of short
// decimals, each built once on first use and then shared. Small wrappers join a timing loop to a
// pool, so both sides of a comparison see the same values. All but the integer benchmark count one
// item per pool value.
constexpr size_t kPoolSize = 1024;

// Random finite doubles of every magnitude (random bit patterns).
const std::vector<double>& randomDoubles()
{
    // The fixed seed and the standard's exact definition of this generator give the same pool in
    // every run, so results can be compared between runs.
    static const std::vector<double> values = [] {
        std::mt19937_64 random(42);
        std::vector<double> out;
        // Loops on the size reached and not on the number of draws, because a pattern with all
        // exponent bits set is an infinity or NaN and is dropped.
        while (out.size() < kPoolSize) {
            uint64_t bits = random();
            double value;
            // Copies the bits as they are; a conversion would give the integer's numeric value and
            // lose the spread of magnitudes.
            std::memcpy(&value, &bits, sizeof value);
            if (std::isfinite(value))
                out.push_back(value);
        }
        return out;
    }();
    return values;
}

// Prices and measurements: up to 8 digits with two decimals.
const std::vector<double>& shortDecimals()
{
    // Draws 0 to 99,999,999 and divides by 100, so values run from 0 to 999,999.99: 12345678
    // becomes 123456.78.
    static const std::vector<double> values = [] {
        std::mt19937_64 random(43);
        std::vector<double> out;
        for (size_t i = 0; i < kPoolSize; ++i)
            out.push_back(static_cast<double>(random() % 100000000) / 100);
        return out;
    }();
    return values;
}

// Writes each value in its shortest form for the parsers. The formatter's result is a temporary,
// so its characters are copied into an owning string, which also gives strtod the terminator it
// needs.
std::vector<std::string> textsOf(const std::vector<double>& values)
{
    std::vector<std::string> texts;
    for (double value : values)
        texts.emplace_back(MathUtils::convertDoubleToString(value, DoubleToStringMode::Shortest, 15).view());
    return texts;
}

void formatShortest(benchmark::State& state, const std::vector<double>& values)
{
    // The summed lengths are handed to the benchmark library after the loop, so the compiler has
    // to compute them.
    size_t bytes = 0;
    for (auto _ : state) {
        for (double value : values) {
            auto text = MathUtils::convertDoubleToString(value, DoubleToStringMode::Shortest, 15);
            bytes += text.length();
            benchmark::DoNotOptimize(text);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations() * values.size()));
    benchmark::DoNotOptimize(bytes);
}

void formatSnprintf(benchmark::State& state, const std::vector<double>& values)
{
    // Large enough for the longest "%.17g" result of a finite double: 24 characters such as
    // -1.7976931348623157e+308, and the terminator.
    char buffer[32];
    for (auto _ : state) {
        for (double value : values) {
            int length = std::snprintf(buffer, sizeof buffer, "%.17g", value);
            benchmark::DoNotOptimize(length);
            benchmark::DoNotOptimize(buffer);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations() * values.size()));
}

void parseOurs(benchmark::State& state, const std::vector<double>& values)
{
    // The texts are made before the loop, so formatting is not part of the parsing time.
    auto texts = textsOf(values);
    for (auto _ : state) {
        for (const auto& text : texts) {
            // Takes the bytes with their length, so the parser gets the end of the text without
            // looking for a terminator.
            double value = MathUtils::convertStringToNumber({ reinterpret_cast<const uint8_t*>(text.data()), text.size() });
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations() * texts.size()));
}

void parseStrtod(benchmark::State& state, const std::vector<double>& values)
{
    auto texts = textsOf(values);
    for (auto _ : state) {
        for (const auto& text : texts) {
            double value = std::strtod(text.c_str(), nullptr);
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations() * texts.size()));
}

// The pool is an argument and is therefore built before the timed loop begins, even on the first
// call.
void FormatShortestRandom(benchmark::State& state) { formatShortest(state, randomDoubles()); }
void FormatSnprintf17gRandom(benchmark::State& state) { formatSnprintf(state, randomDoubles()); }
void FormatShortestDecimals(benchmark::State& state) { formatShortest(state, shortDecimals()); }
void FormatSnprintf17gDecimals(benchmark::State& state) { formatSnprintf(state, shortDecimals()); }
void ParseRandom(benchmark::State& state) { parseOurs(state, randomDoubles()); }
void StrtodRandom(benchmark::State& state) { parseStrtod(state, randomDoubles()); }
void ParseDecimals(benchmark::State& state) { parseOurs(state, shortDecimals()); }
void StrtodDecimals(benchmark::State& state) { parseStrtod(state, shortDecimals()); }

void FormatFixed2Decimals(benchmark::State& state)
{
    const auto& values = shortDecimals();
    for (auto _ : state) {
        for (double value : values) {
            // Two digits after the point match the pool's own decimals, so 123456.78 keeps all its
            // digits.
            auto text = MathUtils::convertDoubleToString(value, DoubleToStringMode::Fixed, 2);
            benchmark::DoNotOptimize(text);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations() * values.size()));
}

// toPrecision(6) of random doubles, against snprintf("%.5e"): the same six
// significant digits, always in the exponent form.
void FormatPrecision6Random(benchmark::State& state)
{
    const auto& values = randomDoubles();
    for (auto _ : state) {
        for (double value : values) {
            auto text = MathUtils::convertDoubleToString(value, DoubleToStringMode::Precision, 6);
            benchmark::DoNotOptimize(text);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations() * values.size()));
}

// "%.5e" prints one digit before the point and five after it, six significant digits in all, to
// match the precision of 6 asked for above.
void FormatSnprintf5eRandom(benchmark::State& state)
{
    const auto& values = randomDoubles();
    char buffer[40];
    for (auto _ : state) {
        for (double value : values) {
            std::snprintf(buffer, sizeof buffer, "%.5e", value);
            benchmark::DoNotOptimize(buffer);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations() * values.size()));
}

void FormatInteger(benchmark::State& state)
{
    int32_t value = 0;
    for (auto _ : state) {
        // Twelve bytes fit the longest decimal int32_t, the 11 characters of -2147483648, plus a
        // terminator.
        char buffer[12];
        int32_t length = sizeof buffer;
        // The text's start is the returned pointer, which need not be the beginning of the buffer.
        char* start = MathUtils::convertIntegerToString(value, buffer, length, 10, false);
        benchmark::DoNotOptimize(start);
        value = value * 1103515245 + 12345;
    }
    // One integer is formatted per iteration, so no pool size enters the count.
    state.SetItemsProcessed(int64_t(state.iterations()));
}

} // namespace

BENCHMARK(FormatShortestRandom);
BENCHMARK(FormatSnprintf17gRandom);
BENCHMARK(FormatShortestDecimals);
BENCHMARK(FormatSnprintf17gDecimals);
BENCHMARK(FormatFixed2Decimals);
BENCHMARK(FormatPrecision6Random);
BENCHMARK(FormatSnprintf5eRandom);
BENCHMARK(FormatInteger);
BENCHMARK(ParseRandom);
BENCHMARK(StrtodRandom);
BENCHMARK(ParseDecimals);
BENCHMARK(StrtodDecimals);
