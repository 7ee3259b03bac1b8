// The cost of one `call` of an extension function (the probe's "first":
// a call frame, the name lookup, ZRENewInt32 and the result check) against
// the anchor, a plain native method of the same object called the same way
// (EventDispatcher.hasEventListener, one String argument). Prints ns per
// call for each and the ratio call_vs_native.

#include "tests/services/extensions/ExtensionWorld.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace services::test {
namespace {

using coreplayer::test::DisplayWorld;

double g_nativeNs = 0;

// Runs 'callOnce' state.iterations() times on a probe context; ns per call.
template <typename Call>
double timeCalls(benchmark::State& state, Call callOnce)
{
    double ns = 0;
    DisplayWorld::run([&](DisplayWorld& w) {
        ExtensionWorld x(w);
        qorex::Atom context = x.create(kProbeId);
        qorex::Atom argv[2] = {context, w.str("first")};
        auto* object = qorex::atomPointer<qorex::OxmObject>(context);
        int64_t calls = 0;
        const auto began = std::chrono::steady_clock::now();
        for (auto _ : state) {
            benchmark::DoNotOptimize(callOnce(w, object, argv));
            ++calls;
        }
        const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - began;
        ns = calls ? spent.count() / double(calls) : 0;
    });
    return ns;
}

void NativeMethodCall(benchmark::State& state)
{
    g_nativeNs = timeCalls(state, [](DisplayWorld& w, qorex::OxmObject* object, qorex::Atom* argv) {
        return qorex::callPropertyByBinding(object, w.name("hasEventListener"), 1, argv);
    });
    state.counters["ns_per_call"] = g_nativeNs;
}

void ExtensionFunctionCall(benchmark::State& state)
{
    const double ns = timeCalls(state, [](DisplayWorld& w, qorex::OxmObject* object, qorex::Atom* argv) {
        qorex::Atom result = qorex::callPropertyByBinding(object, w.name("call"), 1, argv);
        if (result != qorex::makeIntegerAtom(1))
            std::abort();
        return result;
    });
    state.counters["ns_per_call"] = ns;
    if (g_nativeNs > 0)
        state.counters["call_vs_native"] = ns / g_nativeNs;
}

BENCHMARK(NativeMethodCall)->Iterations(200000);
BENCHMARK(ExtensionFunctionCall)->Iterations(200000);

} // namespace
} // namespace services::test
