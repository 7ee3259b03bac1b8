// The vessel's frame at 640 × 1136 on labprobe's scene session with the
// effect clips at their caps: 100 g of water with 200 bubbles and 80 smokes
// alive, kept there by topping the two up before each frame as boiling
// does. Each frame runs every clip's enter-frame handler (their motion and
// smoke's tweens), the liquid's redraw and the software rasterizer's paint
// of the stage, render workers off. The figure is the wall-clock ms of one
// frame (the top-up, the scene's steps and the player's tick), against the
// anchor of the 16.7 ms budget of a 60 Hz frame.

#include "bench/lab/SceneBench.h"
#include "scriptblocks/lab/classes/Liquid.h"
#include "scriptblocks/lab/classes/main.h"

#include "lab/model/support/LabScript.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

namespace ids = qorex::scriptblocks::lab;

constexpr int kFrames = 240;
constexpr uint32_t kBubbles = 200;
constexpr uint32_t kSmokes = 80;

qorex::OxmObject* liquid(qorex::script::Env env)
{
    return qorex::atomPointer<qorex::OxmObject>(ids::mainStaticSlots::get_MainLiquid(lab::script::blockClass(env, ids::classes::main::names::self)));
}

// Bubbles and smokes up to their caps; a bubble pass on water makes one.
void topUp(qorex::script::Env env)
{
    qorex::OxmObject* l = liquid(env);
    for (int guard = 0; ids::LiquidSlots::get_bubbleTotal(l) < kBubbles && guard < 1000; ++guard)
        ids::LiquidBodies::createBubble(env, l, 0, 0, 1);
    for (int guard = 0; ids::LiquidSlots::get_smokeNumber(l) < kSmokes && guard < 1000; ++guard)
        ids::LiquidBodies::createSmoke(env, l, 100, 0, 0);
}

void BM_EffectsAtTheirCaps(benchmark::State& state)
{
    lab::bench::SceneBench scene("0 pour H2O 100\n");
    int frame = 0;
    // The water settles first.
    for (; frame < 10; ++frame)
        scene.play(frame);
    uint32_t bubbles = 0, smokes = 0;
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i, ++frame) {
            scene.play(frame, [&](qorex::script::Env env) {
                topUp(env);
                bubbles = ids::LiquidSlots::get_bubbleTotal(liquid(env));
                smokes = ids::LiquidSlots::get_smokeNumber(liquid(env));
            });
            if (bubbles != kBubbles || smokes != kSmokes)
                std::abort();
        }
        lab::bench::reportFrame(state, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count() / kFrames);
        state.counters["bubbles"] = bubbles;
        state.counters["smokes"] = smokes;
    }
}

BENCHMARK(BM_EffectsAtTheirCaps)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
