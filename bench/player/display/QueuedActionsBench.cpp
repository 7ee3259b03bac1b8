// The queued-actions phase for 1000 nodes a timeline placed (each gets its
// Shape object, in tree order), per phase; and the cost of a generated
// one-field accessor (MouseEvent.localX read through the bindings, as a
// compiled body's property read does) against the anchor, a direct C++ read
// of the same field (ratio accessor_x_direct: how many times slower).

#include "tests/player/display/script/objects/DisplayWorld.h"

#include "player/display/character/SCharacter.h"
#include "player/display/script/objects/QueuedActions.h"
#include "player/events/input/InputEventObjects.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace coreplayer::test {
namespace {

// Each benchmark runs inside a DisplayWorld. The first rebuilds its children with the timer
// stopped, queues them, then times the phase together with one walk that counts the objects made.
// The other two build the same event and read its localX in batches of 1000. The direct reader
// leaves its rate in g_directRate and the accessor reader divides that by its own, so the direct
// one has to run first.
constexpr int kNodes = 1000;

void QueuedActionsPhase(benchmark::State& state)
{
    DisplayWorld::run([&](DisplayWorld& w) {
        qorex::ClassClosure* shape = w.playerClass("zolvo.display.Shape");
        // The lookup answers Shape for whatever node it is asked about. Its class pointer comes
        // from this world, so it is cleared again before the run ends.
        w.core.setNodeClassLookup([shape](const SObject*) { return shape; });
        QueuedActions phase(w.core, *w.player);
        SObject* parent = w.stageObject()->node();
        int64_t constructed = 0;
        for (auto _ : state) {
            state.PauseTiming();
            // The previous iteration's nodes already have their objects; fresh ones give the phase
            // work to do.
            parent->deleteChildren(nullptr, false);
            for (int i = 0; i < kNodes; ++i) {
                SObject* node = SObject::create(w.player->gc(), w.player);
                // Ids run from 1 to 1000, which fits the 16-bit cast; with kNodes above 65535 they
                // would wrap.
                node->setCharacter(new SCharacter(nullptr, uint16_t(1 + i), kCharShape, SCharacter::kRuntimeTagCode), true);
                parent->insertChild(node, i);
            }
            // Queued last child first: the phase puts them in tree order.
            std::vector<SObject*> nodes;
            for (SObject* c = parent->firstChild(); c; c = c->nextSibling())
                nodes.push_back(c);
            for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
                phase.queueForConstruction(*it);
            state.ResumeTiming();
            phase.executeQueuedActions();
            for (SObject* c = parent->firstChild(); c; c = c->nextSibling())
                constructed += c->displayObject() != nullptr;
        }
        // The count adds up over all iterations: 20 of them must give 20,000. A smaller total
        // means some nodes got no object, and the timing would stand for less work than reported.
        if (constructed != int64_t(state.iterations()) * kNodes)
            state.SkipWithError("not every node got its object");
        state.counters["nodes_per_phase"] = kNodes;
        parent->deleteChildren(nullptr, false);
        w.core.setNodeClassLookup(nullptr);
    });
}

// Zero until DirectFieldRead has run, for instance when a filter leaves it out; the ratio is then
// not reported.
double g_directRate = 0;

void DirectFieldRead(benchmark::State& state)
{
    DisplayWorld::run([&](DisplayWorld& w) {
        qorex::Atom event = w.make("zolvo.events.MouseEvent", {w.str("m"), qorex::kTrueAtom, qorex::kFalseAtom, w.num(3)});
        auto* mouse = static_cast<PointerEventObject*>(qorex::atomPointer<qorex::OxmObject>(event));
        double sink = 0;
        int64_t reads = 0;
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state) {
            for (int i = 0; i < 1000; ++i) {
                // Makes the compiler assume the pointer may have changed, so the field is loaded
                // again on each pass instead of once before the loop.
                benchmark::DoNotOptimize(mouse);
                sink += mouse->localX();
            }
            reads += 1000;
        }
        benchmark::DoNotOptimize(sink);
        g_directRate = double(reads) / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["reads_per_s"] = g_directRate;
    });
}

void GeneratedAccessorRead(benchmark::State& state)
{
    DisplayWorld::run([&](DisplayWorld& w) {
        qorex::Atom event = w.make("zolvo.events.MouseEvent", {w.str("m"), qorex::kTrueAtom, qorex::kFalseAtom, w.num(3)});
        auto* target = qorex::atomPointer<qorex::OxmObject>(event);
        const qorex::Multiname localX = w.name("localX");
        double sink = 0;
        int64_t reads = 0;
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state) {
            for (int i = 0; i < 1000; ++i)
                sink += w.core.atomToNumber(qorex::getPropertyByBinding(target, localX));
            reads += 1000;
        }
        benchmark::DoNotOptimize(sink);
        const double rate = double(reads) / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["reads_per_s"] = rate;
        // A direct rate of 600 million and an accessor rate of 20 million give 30.
        if (rate > 0 && g_directRate > 0)
            state.counters["accessor_x_direct"] = g_directRate / rate;
    });
}

BENCHMARK(QueuedActionsPhase)->Unit(benchmark::kMillisecond);
BENCHMARK(DirectFieldRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(GeneratedAccessorRead)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace coreplayer::test
