// x and y of a Sprite set and read back through the bindings, as script
// code's property accesses do, per second. The anchor: the same through the
// public Number slots x and y of a Point (a sealed class), so the ratio
// (x_point_slots, below 1: slower) is the cost of the native geometry path.

#include "tests/player/display/script/objects/DisplayWorld.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace coreplayer::test {
namespace {

double g_slotRate = 0;

// Pairs of (set x, set y, get x, get y) per second on 'object'.
double measure(benchmark::State& state, DisplayWorld& w, qorex::Atom object)
{
    const qorex::Multiname x = w.name("x"), y = w.name("y");
    auto* target = qorex::atomPointer<qorex::OxmObject>(object);
    int64_t rounds = 0;
    double sink = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            qorex::setPropertyByBinding(target, x, w.num(double(i)));
            qorex::setPropertyByBinding(target, y, w.num(double(i) * 0.5));
            sink += w.core.atomToNumber(qorex::getPropertyByBinding(target, x));
            sink += w.core.atomToNumber(qorex::getPropertyByBinding(target, y));
        }
        rounds += 1000;
    }
    benchmark::DoNotOptimize(sink);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double rate = double(rounds) / seconds;
    state.counters["set_get_xy_per_s"] = rate;
    return rate;
}

void PointSlots(benchmark::State& state)
{
    DisplayWorld::run([&](DisplayWorld& w) { g_slotRate = measure(state, w, w.make("zolvo.geom.Point")); });
}

void SpriteGeometry(benchmark::State& state)
{
    DisplayWorld::run([&](DisplayWorld& w) {
        const double rate = measure(state, w, w.make("Sprite"));
        if (g_slotRate > 0)
            state.counters["x_point_slots"] = rate / g_slotRate;
    });
}

BENCHMARK(PointSlots)->Unit(benchmark::kMillisecond);
BENCHMARK(SpriteGeometry)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace coreplayer::test
