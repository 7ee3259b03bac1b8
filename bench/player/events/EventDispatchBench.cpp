// Event dispatch per second: "enterFrame" to one dispatcher with 1000
// listeners through the player's broadcast helper, the enter-frame
// broadcast of a display list to 1000 registered display objects with one
// listener each (the frame driver's pass), and an event bubbling
// through a 50-deep path of display objects with a listener on each. The
// anchor: node's EventTarget.dispatchEvent to 1000 listeners
// (event_dispatch.js, node and node --jitless; skipped when node is absent).
//
// Each benchmark prints dispatches_per_s and listener_calls_per_s; ours
// also the ratio of their listener calls per second to each node run's
// (x_node, x_node_jitless: above 1, ours is faster; for enterFrame the same
// as the ratio of dispatches), which needs the node runs earlier in the
// same run.

#include "bench/vm/core/ReferenceRun.h"
#include "player/display/list/DisplayList.h"
#include "player/events/broadcast/ScriptBroadcasts.h"
#include "player/events/helpers/EventHelpers.h"
#include "tests/player/events/EventWorld.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>

namespace coreplayer::test {
namespace {

constexpr int kListeners = 1000;
constexpr int kDepth = 50;

// Listener calls per second of the benchmarks run so far, by name.
std::map<std::string, double>& callsPerSecond()
{
    static std::map<std::string, double> byName;
    return byName;
}

void report(benchmark::State& state, const char* name, double seconds, int64_t dispatches, int64_t calls)
{
    double rate = double(calls) / seconds;
    callsPerSecond()[name] = rate;
    state.counters["dispatches_per_s"] = double(dispatches) / seconds;
    state.counters["listener_calls_per_s"] = rate;
    for (const char* reference : {"node", "node_jitless"}) {
        auto found = callsPerSecond().find(reference);
        if (found != callsPerSecond().end() && found->second > 0 && name != found->first)
            state.counters[std::string("x_") + reference] = rate / found->second;
    }
}

void nodeRun(benchmark::State& state, const char* name, const char* flags)
{
    constexpr int kDispatches = 20000;
    std::string command = std::string("node ") + flags + " " QX_BENCH_DIR "/event_dispatch.js " + std::to_string(kListeners)
        + " " + std::to_string(kDispatches);
    double nanos = qorex::bench::reportReferenceRun(state, "node", command, kDispatches);
    if (nanos > 0)
        report(state, name, nanos * 1e-9 * kDispatches, kDispatches, int64_t(kDispatches) * kListeners);
}

void nodeEventTarget(benchmark::State& state) { nodeRun(state, "node", ""); }
void nodeEventTargetJitless(benchmark::State& state) { nodeRun(state, "node_jitless", "--jitless"); }

// Times 'dispatch' over the benchmark's iterations; every listener must
// have run once per dispatch.
template<class Dispatch>
void timeDispatches(benchmark::State& state, const char* name, const int64_t& calls, int listeners, Dispatch&& dispatch)
{
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        dispatch();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (calls != int64_t(state.iterations()) * listeners) {
        state.SkipWithError("not every listener heard every event");
        return;
    }
    report(state, name, seconds, int64_t(state.iterations()), calls);
}

void enterFrameTo1000Listeners(benchmark::State& state)
{
    EventWorld world;
    TestDispatcherObject* d = world.newDispatcher();
    int64_t calls = 0;
    for (int i = 0; i < kListeners; ++i)
        world.add(d, "enterFrame", world.handleOf(world.newRecorder([&calls](EventObject*) { ++calls; })));
    timeDispatches(state, "enterFrame", calls, kListeners, [&] { dispatchEnterFrame(d); });
}

void enterFrameBroadcastTo1000Objects(benchmark::State& state)
{
    EventWorld world;
    int64_t calls = 0;
    {
        DisplayList list(nullptr, &world.h.gc);
        std::vector<TestDispatcherObject*> objects;
        for (int i = 0; i < kListeners; ++i) {
            TestDispatcherObject* object = world.newDisplayObject();
            object->m_list = &list;
            world.add(object, "enterFrame", world.handleOf(world.newRecorder([&calls](EventObject*) { ++calls; })));
            objects.push_back(object);
        }
        timeDispatches(state, "broadcast", calls, kListeners, [&] { broadcastEnterFrame(&world.h.core, list); });
        for (TestDispatcherObject* object : objects)
            object->m_list = nullptr;
    }
}

void bubbleThrough50Nodes(benchmark::State& state)
{
    EventWorld world;
    int64_t calls = 0;
    TestDispatcherObject* node = nullptr;
    for (int i = 0; i < kDepth; ++i) {
        node = world.newDisplayObject(node);
        world.add(node, "change", world.handleOf(world.newRecorder([&calls](EventObject*) { ++calls; })));
    }
    qorex::String* type = world.str("change");
    timeDispatches(state, "path", calls, kDepth, [&] { dispatchSimpleEvent(node, type, true, false); });
}

BENCHMARK(nodeEventTarget)->Iterations(1)->UseManualTime();
BENCHMARK(nodeEventTargetJitless)->Iterations(1)->UseManualTime();
BENCHMARK(enterFrameTo1000Listeners)->Iterations(2000);
BENCHMARK(enterFrameBroadcastTo1000Objects)->Iterations(2000);
BENCHMARK(bubbleThrough50Nodes)->Iterations(20000);

} // namespace
} // namespace coreplayer::test
