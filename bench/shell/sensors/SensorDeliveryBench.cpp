// The delivery of one accelerometer sample to every listening object in a
// frame: each object's timer step (the newness check, the move to script
// time, a new AccelerometerEvent dispatched to its one "update" listener),
// over the stand-in device's source, for 1, 10 and 100 objects. The
// anchor: a plain Event of the same type dispatched natively to the same
// listeners. Prints ns per object per frame for each, the ratio
// delivery_vs_event, and the µs per frame for all the objects.

#include "tests/player/display/script/objects/DisplayWorld.h"

#include "player/core/globals/VirtualGlobals.h"
#include "player/core/globals/SensorEventSource.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/events/types/EventTypeIndex.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "services/sensors/SensorObject.h"
#include "shell/sensors/StandInSensors.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

namespace {

using coreplayer::test::DisplayWorld;

// The anchor's figure per object count.
double g_eventNs[101] = {};

// Runs 'frame' (given the frame's number, the objects and the source) once
// per iteration over 'count' listening accelerometers; ns per object per
// frame. Every listener must have heard every frame.
template <typename Frame>
double timeFrames(benchmark::State& state, Frame frame)
{
    const auto count = size_t(state.range(0));
    double ns = 0;
    // The process's device, installed once for every run.
    static shell::StandInSensors device;
    DisplayWorld::run([&](DisplayWorld& w) {
        int64_t heard = 0;
        const qorex::Atom listener = w.keep(w.listener([&](coreplayer::EventObject*) { ++heard; }));
        std::vector<coreplayer::AccelerometerObject*> objects;
        for (size_t i = 0; i < count; ++i) {
            // Kept by the world (at most 256 values: the listener is added
            // without keeping its answer).
            const qorex::Atom made = w.make("zolvo.sensors.Accelerometer");
            qorex::Atom argv[3] = {made, w.str("update"), listener};
            qorex::callPropertyByBinding(qorex::atomPointer<qorex::OxmObject>(made), w.name("addEventListener"), 2, argv);
            objects.push_back(static_cast<coreplayer::AccelerometerObject*>(qorex::atomPointer<qorex::OxmObject>(made)));
        }
        coreplayer::VirtualGlobals* services = w.player->globals().virtualGlobals();
        auto* source = static_cast<coreplayer::AccelerometerEventSource*>(services ? services->accelerometerSource() : nullptr);
        if (!source || source->count() != count)
            std::abort();
        int64_t frames = 0;
        const auto began = std::chrono::steady_clock::now();
        for (auto _ : state)
            frame(++frames, objects, *source);
        const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - began;
        if (heard != frames * int64_t(count))
            std::abort();
        ns = frames ? spent.count() / double(frames) / double(count) : 0;
    });
    state.counters["ns_per_object"] = ns;
    state.counters["us_per_frame"] = ns * double(count) / 1000;
    return ns;
}

void PlainEventDispatch(benchmark::State& state)
{
    g_eventNs[state.range(0)] = timeFrames(state, [](int64_t, std::vector<coreplayer::AccelerometerObject*>& objects,
                                                      coreplayer::AccelerometerEventSource&) {
        for (coreplayer::AccelerometerObject* object : objects)
            coreplayer::dispatchSimpleEvent(object, object->playerCore()->constantString(coreplayer::eventtype::kUpdate), false, false);
    });
}

void SampleDelivery(benchmark::State& state)
{
    const double ns = timeFrames(state, [](int64_t frame, std::vector<coreplayer::AccelerometerObject*>& objects,
                                            coreplayer::AccelerometerEventSource& source) {
        // One new sample a frame (16 ms apart), then each object's timer step.
        coreplayer::AccelerometerEventInfo sample;
        sample.timestamp = 1000 + 16.0 * double(frame);
        sample.x = 0.01 * double(frame % 7);
        sample.y = -1;
        sample.z = 0.02;
        source.storeSample(sample);
        for (coreplayer::AccelerometerObject* object : objects)
            object->deliver();
    });
    if (g_eventNs[state.range(0)] > 0)
        state.counters["delivery_vs_event"] = ns / g_eventNs[state.range(0)];
}

BENCHMARK(PlainEventDispatch)->Arg(1)->Arg(10)->Arg(100)->Iterations(20000);
BENCHMARK(SampleDelivery)->Arg(1)->Arg(10)->Arg(100)->Iterations(20000);

} // namespace
