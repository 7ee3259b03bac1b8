// Date arithmetic (fields of a time value, time values from components, in
// UTC and in local time), the string forms and the parser.

#include "vm/builtins/date/Date.h"
#include "vm/builtins/date/DateParser.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

using namespace qorex;

// Local time is read in a zone with daylight saving.
void useBerlin()
{
    // The 1 replaces a TZ that is already set, and tzset makes the C library read it again. The
    // change holds for the whole process, so it also stays in force for benchmarks that run later.
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
}

// Times spread over 1900-2100.
std::vector<double> spreadTimes()
{
    std::vector<double> times;
    // The start is 1900-01-01 UTC and the step is about 71.4 days, so the last entry falls in
    // November 2099. The step alone would give only milliseconds that are multiples of 200; adding
    // i varies them, for example 201 for i = 1.
    for (int i = 0; i < 1024; ++i)
        times.push_back(-2208988800000.0 + double(i) * 6165106200.0 + double(i % 86400000));
    return times;
}

void UTCFields(benchmark::State& state)
{
    std::vector<double> times = spreadTimes();
    size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the index around the 1024 entries of spreadTimes, so the two numbers have
        // to change together and stay a power of two.
        Date date(times[i++ & 1023]);
        for (int32_t field = 0; field <= int32_t(DateProperty::UTCMilliseconds); ++field)
            benchmark::DoNotOptimize(date.getDateProperty(field));
    }
    // The 8 is the number of fields counted per date. It is not derived from the loop bounds, so
    // it has to follow them when the range of fields changes.
    state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(UTCFields);

void LocalFields(benchmark::State& state)
{
    // Has to come before the loop, since the local fields depend on the zone of the process.
    useBerlin();
    std::vector<double> times = spreadTimes();
    size_t i = 0;
    for (auto _ : state) {
        Date date(times[i++ & 1023]);
        for (int32_t field = int32_t(DateProperty::FullYear); field <= int32_t(DateProperty::Milliseconds); ++field)
            benchmark::DoNotOptimize(date.getDateProperty(field));
    }
    state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(LocalFields);

void FromComponents(benchmark::State& state)
{
    // The argument picks the path: 1 takes the components as UTC, 0 as local time, and only the
    // latter needs the zone.
    bool utc = state.range(0) != 0;
    if (!utc)
        useBerlin();
    int i = 0;
    for (auto _ : state) {
        // Days stay within 1 to 28, so they exist in each month. For i = 30 the components are
        // year 1930, month index 6, day 3 and hour 6.
        Date date(1900 + (i % 200), i % 12, 1 + i % 28, i % 24, 33, 50, 0, utc);
        benchmark::DoNotOptimize(date.getTime());
        ++i;
    }
}
BENCHMARK(FromComponents)->Arg(1)->Arg(0)->ArgName("utc");

void FormatString(benchmark::State& state)
{
    useBerlin();
    std::vector<double> times = spreadTimes();
    char16_t buffer[Date::kFormatCapacity];
    int32_t length = 0;
    size_t i = 0;
    for (auto _ : state) {
        // The Date is built inside the round, so its construction is timed along with the
        // formatting.
        Date(times[i++ & 1023]).format(buffer, Date::kFormatCapacity, int32_t(DateForm::String), length);
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(FormatString);

void Parse(benchmark::State& state)
{
    useBerlin();
    // The argument is an index into this array. The first text carries an offset and the third
    // names UTC, while the second has no zone, so its result depends on the one set above.
    const std::string texts[] = { "Mon Dec 14 20:33:50 GMT+0100 2026", "12/14/2026 08:33:50 PM", "Dec 14 2026 UTC" };
    const std::string& text = texts[state.range(0)];
    for (auto _ : state)
        benchmark::DoNotOptimize(
            DateParser::parse(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size())));
    state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(Parse)->Arg(0)->Arg(1)->Arg(2)->ArgName("form");

} // namespace
