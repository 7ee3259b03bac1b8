// The reactions' share of a frame on labprobe's scene session (640 × 1136,
// render workers off), against the 16.7 ms budget of a 60 Hz frame:
// - the liquid's pair walk (Reacter.update) over 5, 10 and 20 components of
//   chemicals that react with one another, every pair looked up and its
//   condition tested, the blender set so that no roll fires and the
//   contents stay the same from call to call;
// - a whole frame with 30 sodium pieces in the water: the world's step,
//   the dissolver, the pair walk, each piece's detector in the liquid (its
//   effect included), then the player's tick that plays and paints it.
// The equation panel is an array whose showReaction is its own push,
// emptied before each frame.

#include "bench/lab/SceneBench.h"
#include "scriptblocks/lab/classes/Database.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/classes/Mass.h"
#include "scriptblocks/lab/classes/Reacter.h"
#include "scriptblocks/lab/classes/Soluter.h"
#include "scriptblocks/lab/ids/SolidIds.h"
#include "scriptblocks/player/ids/SpriteIds.h"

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
using qorex::Atom;
using qorex::OxmObject;
using qorex::script::Env;

constexpr int kCalls = 200;
constinit qorex::script::Literal kLength {"length"};
constinit qorex::script::Literal kX {"x"};
constinit qorex::script::Literal kY {"y"};
constexpr int kFrames = 120;
constexpr int kPieces = 30;

// Soluble chemicals of the catalogue's liquid pairs, after the water.
const char* const kSolutes[] = {"HCl", "NaOH", "H2SO4", "KOH", "AgNO3", "NaCl", "BaCl2", "CuSO4", "FeCl3", "MgCl2",
                                "Na2CO3", "KI", "Pb(NO3)2", "CaCl2", "Na2SO4", "ZnSO4", "HNO3", "NaHCO3", "AlCl3"};

qorex::ClassClosure* cls(Env env, uint32_t name) { return lab::script::blockClass(env, name); }
qorex::ClassClosure* mainClass(Env env) { return cls(env, ids::classes::main::names::self); }
Atom call(Env env, Atom object, const char* name, qorex::script::Args args = {})
{
    return qorex::script::callFunction(env, lab::script::getNamed(env, object, name), object, args);
}
OxmObject* chem(Env env, const char* code)
{
    OxmObject* c = ids::DatabaseBodies::static_GetChem(env, cls(env, ids::classes::Database::names::self), lab::script::newText(env, code));
    if (!c)
        std::abort();
    return c;
}

// The panel that records, the blender at 'blending', and a physics world.
void prepare(Env env, double blending)
{
    qorex::ClassClosure* main = mainClass(env);
    Atom panel = qorex::script::newArray(env);
    lab::script::setNamed(env, panel, lab::script::newText(env, "showReaction"), lab::script::getNamed(env, panel, "push"));
    ids::mainStaticSlots::set_MainInfoBox(main, panel);
    ids::mainStaticSlots::set_MainBlender(main, qorex::script::newObject(env, {lab::script::textAtom(env, "isOpen"), qorex::kFalseAtom,
                                                                              lab::script::textAtom(env, "blending"), qorex::script::toAtom(env, blending)}));
    ids::mainStaticSlots::set_MainSolid(main, qorex::script::construct(env, cls(env, ids::classes::Solid::names::self)->atom()));
}

// Child 'i' of the piece layer.
Atom child(Env env, int i)
{
    Atom layer = qorex::atomOrNull(ids::mainStaticSlots::get_MassPlace(mainClass(env)));
    return call(env, layer, "getChildAt", {qorex::script::toAtom(env, i)});
}

void roomTemperature(Env env)
{
    Atom list = lab::script::getNamed(env, ids::mainStaticSlots::get_MainLiquid(mainClass(env)), "chemList");
    for (uint32_t i = 0; i < lab::script::arrayLength(env, list); ++i)
        call(env, lab::script::getIndexed(env, list, i), "setTemp", {qorex::script::toAtom(env, 25)});
}

void emptyPanel(Env env) { qorex::script::setProperty(env, ids::mainStaticSlots::get_MainInfoBox(mainClass(env)), kLength, qorex::script::toAtom(env, 0)); }

// One scene for the process (see SceneSession), played on from benchmark to benchmark.
lab::bench::SceneBench& scene()
{
    static lab::bench::SceneBench* shared = new lab::bench::SceneBench("");
    return *shared;
}
int frame = 0;

void BM_LiquidPairWalk(benchmark::State& state)
{
    const int components = int(state.range(0));
    scene().play(frame++, [&](Env env) {
        prepare(env, 0);
        Atom liquid = ids::mainStaticSlots::get_MainLiquid(mainClass(env));
        call(env, liquid, "removeAllChem");
        call(env, liquid, "addVolume", {qorex::script::toAtom(env, 100.0), chem(env, "H2O")->atom(), qorex::script::toAtom(env, 25)});
        for (int i = 0; i + 1 < components; ++i)
            call(env, liquid, "addSoloVolume", {qorex::script::toAtom(env, 5.0), chem(env, kSolutes[i])->atom(), qorex::script::toAtom(env, 25)});
    });
    uint32_t shown = 0;
    for (auto _ : state) {
        double ms = 0;
        scene().play(frame++, [&](Env env) {
            qorex::ClassClosure* reacter = cls(env, ids::classes::Reacter::names::self);
            for (int i = 0; i < kCalls; ++i) {
                // The reactions' heat is added before their rolls: back to
                // 25 °C between calls, so that every condition holds again.
                emptyPanel(env);
                roomTemperature(env);
                const auto began = std::chrono::steady_clock::now();
                ids::ReacterBodies::static_update(env, reacter);
                ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count() / kCalls;
            }
            shown = lab::script::arrayLength(env, ids::mainStaticSlots::get_MainInfoBox(mainClass(env)));
        });
        state.SetIterationTime(ms / 1000);
        state.counters["ms_per_call"] = ms;
        state.counters["budget_ms"] = lab::bench::kFrameBudgetMs;
        state.counters["share_of_budget"] = ms / lab::bench::kFrameBudgetMs;
        state.counters["reactions_shown"] = shown;
    }
}

void BM_FrameWithReactingPieces(benchmark::State& state)
{
    scene().play(frame++, [&](Env env) {
        prepare(env, 1);
        Atom liquid = ids::mainStaticSlots::get_MainLiquid(mainClass(env));
        call(env, liquid, "removeAllChem");
        call(env, liquid, "addVolume", {qorex::script::toAtom(env, 100.0), chem(env, "H2O")->atom(), qorex::script::toAtom(env, 25)});
        // The piece layer, where the document puts what it makes and breaks off.
        Atom layer = lab::script::playerInstance(env, qorex::scriptblocks::player::classes::Sprite::id);
        call(env, qorex::atomOrNull(ids::mainStaticSlots::get_EffectPlace(mainClass(env))), "addChild", {layer});
        ids::mainStaticSlots::set_MassPlace(mainClass(env), qorex::atomPointer<OxmObject>(layer));
        ids::mainStaticSlots::set_TempMassPlace(mainClass(env), qorex::atomPointer<OxmObject>(layer));
        for (int i = 0; i < kPieces; ++i) {
            Atom m = qorex::script::construct(env, cls(env, ids::classes::Mass::names::self)->atom());
            call(env, layer, "addChild", {m});
        }
    });
    // The pictures show their first frame; then the pieces take their form in the water.
    scene().play(frame++, [&](Env env) {
        for (int i = 0; i < kPieces; ++i) {
            Atom m = child(env, i);
            qorex::script::setProperty(env, m, kX, qorex::script::toAtom(env, 60.0 + 17 * i));
            qorex::script::setProperty(env, m, kY, qorex::script::toAtom(env, 1000.0 + 3 * (i % 7)));
            call(env, m, "initForm", {qorex::script::toAtom(env, 2.0), chem(env, "Na")->atom()});
        }
    });
    uint32_t shown = 0;
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f) {
            scene().play(frame++, [&](Env env) {
                emptyPanel(env);
                qorex::ClassClosure* reacter = cls(env, ids::classes::Reacter::names::self);
                call(env, ids::mainStaticSlots::get_MainSolid(mainClass(env)), "Update");
                ids::SoluterBodies::static_update(env, cls(env, ids::classes::Soluter::names::self));
                ids::ReacterBodies::static_update(env, reacter);
                // The pieces of the layer now: a reaction replaces a piece by what Split leaves of it.
                Atom layer = qorex::atomOrNull(ids::mainStaticSlots::get_MassPlace(mainClass(env)));
                const int count = qorex::script::toInt32(env, lab::script::getNamed(env, layer, "numChildren"));
                for (int i = 0; i < count && i < qorex::script::toInt32(env, lab::script::getNamed(env, layer, "numChildren")); ++i) {
                    Atom m = child(env, i);
                    if (qorex::script::toBoolean(env, lab::script::getNamed(env, m, "Life")))
                        ids::ReacterBodies::static_DetectMassLiquidReaction(env, reacter, m);
                }
                shown = lab::script::arrayLength(env, ids::mainStaticSlots::get_MainInfoBox(mainClass(env)));
            });
        }
        lab::bench::reportFrame(state, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count() / kFrames);
        state.counters["reactions_shown_last_frame"] = shown;
    }
}

BENCHMARK(BM_LiquidPairWalk)->Arg(5)->Arg(10)->Arg(20)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameWithReactingPieces)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
