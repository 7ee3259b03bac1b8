// The vessel's frame at 640 × 1136 on labprobe's scene session with 60
// solid pieces of iron in 100 g of water: every piece runs its frame
// handler (the position on its body, the contact with the liquid, the heat
// exchange, the submerged look through its mask and its shadow), after the
// physics world's step with the liquid's buoyancy, then the liquid's
// redraw and the software rasterizer's paint of the stage, render workers
// off. The figure is the wall-clock ms of one frame (the scene's steps, the
// world's step and the player's tick), against the anchor of the 16.7 ms
// budget of a 60 Hz frame.

#include "bench/lab/SceneBench.h"
#include "scriptblocks/lab/classes/Mass.h"
#include "scriptblocks/lab/classes/main.h"

#include "lab/model/support/LabScript.h"
#include "lab/model/pieces/PieceRegistry.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

namespace ids = qorex::scriptblocks::lab;

constexpr int kFrames = 120;
constexpr int kPieces = 60;

std::string sceneText()
{
    std::string text = "0 pour H2O 100\n";
    for (int i = 0; i < kPieces; ++i)
        text += "0 piece Fe 5 " + std::to_string(40 + (i % 12) * 50) + " " + std::to_string(600 + (i / 12) * 80) + "\n";
    return text;
}

// The living pieces, and those of them in the liquid with their mask on.
void countPieces(qorex::script::Env env, int& living, int& masked)
{
    living = masked = 0;
    lab::pieces::forEachPiece(env, lab::script::blockClass(env, ids::classes::main::names::self), [&](qorex::Atom p) {
        qorex::OxmObject* m = qorex::atomPointer<qorex::OxmObject>(p);
        if (!ids::MassSlots::get_Life(m))
            return true;
        ++living;
        qorex::Atom picture = qorex::atomOrNull(ids::MassSlots::get_que1(m));
        if (ids::MassSlots::get_isUnderWater(m) && qorex::isObjectAtom(lab::script::getNamed(env, picture, "mask")))
            ++masked;
        return true;
    });
}

void BM_SixtyPiecesInLiquid(benchmark::State& state)
{
    lab::bench::SceneBench scene(sceneText());
    int frame = 0;
    // The pieces settle in the water first.
    for (; frame < 60; ++frame)
        scene.play(frame);
    int living = 0, masked = 0;
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i, ++frame)
            scene.play(frame);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count() / kFrames;
        scene.play(frame++, [&](qorex::script::Env env) { countPieces(env, living, masked); });
        if (living != kPieces)
            std::abort();
        lab::bench::reportFrame(state, ms);
        state.counters["pieces"] = living;
        state.counters["in_liquid_masked"] = masked;
    }
}

BENCHMARK(BM_SixtyPiecesInLiquid)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
