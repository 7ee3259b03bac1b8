// DateTimeFormatter.format of a Date and NumberFormatter.formatNumber
// through the bound classes, 10 000 calls each: the date formatter makes a
// new platform formatter for every call, the number formatter keeps its
// own. The anchors are ICU with one cached formatter (udat_format,
// unum_formatDouble) over the same values; each figure is printed in ns
// per call with its ratio to the anchor.

#include "tests/player/display/script/objects/DisplayWorld.h"
#include "vm/core/builtins/BuiltinClassId.h"

#include <benchmark/benchmark.h>
#include <unicode/udat.h>
#include <unicode/unum.h>

#include <chrono>
#include <vector>

namespace {

using coreplayer::test::DisplayWorld;

// The number of values in each list and of calls in each iteration; nsPerCall relies on both being
// the same.
constexpr size_t kCalls = 10000;

// Times from 2000 on, an irregular step apart; numbers of varied size.
std::vector<double> times()
{
    std::vector<double> out;
    // The start is 2000-01-01 00:00 UTC in milliseconds. The step is 7919 minutes, or 5 days, 11
    // hours and 59 minutes, so date and time of day both change with each value; the last falls in
    // 2150.
    for (size_t i = 0; i < kCalls; ++i)
        out.push_back(946684800000.0 + double(i) * 7919.0 * 60000.0);
    return out;
}

std::vector<double> numbers()
{
    std::vector<double> out;
    // Runs from about -71.4 million at i = 0 to about 78.2 million at the end, turning positive at
    // i = 4775. Dividing by 7 gives most values a fraction to round.
    for (size_t i = 0; i < kCalls; ++i)
        out.push_back((double(i) * 104729.0 - 5e8) / 7.0);
    return out;
}

// Both anchor figures stay 0 until their benchmark has run, and the bound benchmarks print a ratio
// only when theirs is above 0.
double g_dateAnchorNs = 0;
double g_numberAnchorNs = 0;

template <typename Body>
double nsPerCall(benchmark::State& state, Body body)
{
    // The body must make exactly kCalls calls, since that number is added per iteration without
    // counting. Three iterations give 30 000 calls to divide the time by.
    int64_t calls = 0;
    const auto began = std::chrono::steady_clock::now();
    for (auto _ : state) {
        body();
        calls += kCalls;
    }
    const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - began;
    return calls ? spent.count() / double(calls) : 0;
}

void UdatFormatAnchor(benchmark::State& state)
{
    const std::vector<double> t = times();
    UErrorCode error = U_ZERO_ERROR;
    // The zone is UTC to match formatUTC on the bound side, and -1 says that its name ends at the
    // null character. Opening the formatter here keeps its cost out of the timed loop.
    UDateFormat* f = udat_open(UDAT_LONG, UDAT_LONG, "en_US", u"UTC", -1, nullptr, 0, &error);
    char16_t buffer[128];
    g_dateAnchorNs = nsPerCall(state, [&] {
        for (double when : t) {
            // ICU functions return at once when handed a code that already holds a failure, so
            // each call starts from a fresh one. Otherwise one failure would turn the later calls
            // into no-ops and lower the figure.
            UErrorCode e = U_ZERO_ERROR;
            benchmark::DoNotOptimize(udat_format(f, when, buffer, 128, nullptr, &e));
        }
    });
    udat_close(f);
    state.counters["ns_per_format"] = g_dateAnchorNs;
}

void UnumFormatAnchor(benchmark::State& state)
{
    const std::vector<double> n = numbers();
    UErrorCode error = U_ZERO_ERROR;
    UNumberFormat* f = unum_open(UNUM_DECIMAL, nullptr, 0, "en_US", nullptr, &error);
    char16_t buffer[128];
    g_numberAnchorNs = nsPerCall(state, [&] {
        for (double value : n) {
            UErrorCode e = U_ZERO_ERROR;
            benchmark::DoNotOptimize(unum_formatDouble(f, value, buffer, 128, nullptr, &e));
        }
    });
    unum_close(f);
    state.counters["ns_per_format"] = g_numberAnchorNs;
}

// One bound method over atoms made from 'values' by 'make'.
template <typename MakeArgument>
double boundCalls(benchmark::State& state, const char* className, const char* method, const std::vector<double>& values,
                  MakeArgument makeArgument)
{
    double ns = 0;
    DisplayWorld::run([&](DisplayWorld& world) {
        // One formatter object serves all the calls, and its creation is not timed.
        qorex::Atom formatter = world.make(className, {world.str("en-US")});
        KKgc::GCRoot holdFormatter(world.player->gc(), &formatter, sizeof formatter);
        // Rooted before the arguments are made: a collection may run meanwhile.
        std::vector<qorex::Atom> arguments(values.size(), qorex::kUndefinedAtom);
        // The root points at the vector's storage, so the vector is sized beforehand and must not
        // grow while the root lives.
        KKgc::GCRoot hold(world.player->gc(), arguments.data(), arguments.size() * sizeof(qorex::Atom));
        for (size_t i = 0; i < values.size(); ++i)
            arguments[i] = makeArgument(world, values[i]);
        auto* object = qorex::atomPointer<qorex::OxmObject>(formatter);
        const qorex::Multiname name = world.name(method);
        // The values list must hold kCalls entries, as times() and numbers() do, because nsPerCall
        // assumes that many calls per pass.
        ns = nsPerCall(state, [&] {
            for (qorex::Atom argument : arguments) {
                qorex::Atom argv[2] = {formatter, argument};
                benchmark::DoNotOptimize(qorex::callPropertyByBinding(object, name, 1, argv));
            }
        });
    });
    return ns;
}

void DateTimeFormatterFormat(benchmark::State& state)
{
    const double ns = boundCalls(state, "zolvo.globalization.DateTimeFormatter", "formatUTC", times(),
                                 [](DisplayWorld& world, double when) {
                                     qorex::ClassClosure* date = world.top->getBuiltinClass(qorex::BuiltinClassId::Date);
                                     // Slot 0 is the class itself and slot 1 the time in
                                     // milliseconds, so the argument count is 1. The dates are
                                     // built while the arguments are filled in, before the clock
                                     // starts.
                                     qorex::Atom argv[2] = {date->atom(), world.num(when)};
                                     return date->construct(1, argv);
                                 });
    state.counters["ns_per_format"] = ns;
    if (g_dateAnchorNs > 0)
        state.counters["format_vs_cached_udat"] = ns / g_dateAnchorNs;
}

void NumberFormatterFormatNumber(benchmark::State& state)
{
    const double ns = boundCalls(state, "zolvo.globalization.NumberFormatter", "formatNumber", numbers(),
                                 [](DisplayWorld& world, double value) { return world.num(value); });
    state.counters["ns_per_format"] = ns;
    if (g_numberAnchorNs > 0)
        state.counters["format_vs_cached_unum"] = ns / g_numberAnchorNs;
}

// Each anchor comes ahead of the benchmark that divides by its figure.
BENCHMARK(UdatFormatAnchor)->Iterations(3);
BENCHMARK(DateTimeFormatterFormat)->Iterations(3);
BENCHMARK(UnumFormatAnchor)->Iterations(3);
BENCHMARK(NumberFormatterFormatNumber)->Iterations(3);

} // namespace
