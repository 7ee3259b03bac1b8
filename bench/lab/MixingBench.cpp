// The liquid's pH and its mixed colour and opacity over 20 dissolved
// components, per call, on labprobe's player: the lab's getPh, CalcColor and
// CalcAlpha against the anchor, the same arithmetic in plain C++ over the
// same numbers (what the script layer's reads and calls add on top). The
// figures are ours over the anchor's time and the nanoseconds of one call.

#include "bench/vm/core/PairedRatio.h"

#include "scriptblocks/lab/classes/AverageColor.h"
#include "scriptblocks/lab/classes/Chem.h"
#include "scriptblocks/lab/classes/Liquid.h"
#include "scriptblocks/lab/classes/LiquidMass.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/classes/pHer.h"

#include "lab/model/support/LabScript.h"
#include "tools/labprobe/LabProber.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace {

namespace ids = qorex::scriptblocks::lab;
using qorex::script::Env;

constexpr int kComponents = 20;
constexpr int kPairs = 15;
// Calls in one timed run; timed divides by this number, so changing it alters the smoothing and
// not the unit of the figures.
constexpr int kRounds = 200;

// The numbers of one component as the anchor reads them. A zero in pmh or pkh means the component
// has no such value.
struct Plain {
    double mass, mm, pmh, pkh, colour, alpha;
};

// The kinds repeat by i % 3: pmh alone, pkh alone, neither, so 7, 7 and 6 of the 20 components.
// The product is taken before the mask, which matters from i = 15 on: 0x102030 * 16 is 0x1020300
// and is cut to 0x020300.
Plain plainOf(int i) { return {1.0 + i, 10.0 + i, i % 3 == 0 ? 1.0 : 0, i % 3 == 1 ? 1e-5 : 0, double(0x102030 * (i + 1) & 0xFFFFFF), 0.2 + 0.03 * i}; }

// The pH's arithmetic alone.
double plainPh(const Plain* c)
{
    double sum = 0;
    bool found = false;
    for (int i = 0; i < kComponents; ++i) {
        const double n = c[i].mass / c[i].mm;
        // pkh is tested first, so a component with both values would count once, through pkh.
        if (c[i].pkh != 0) {
            // Natural logarithm. For i = 1, n is 2 / 11 and the term is -ln(sqrt(0.1818 * 1e-5)),
            // about 6.61.
            sum -= std::log(std::sqrt(n * c[i].pkh));
            found = true;
        } else if (c[i].pmh != 0) {
            sum -= std::log(n * c[i].pmh);
            found = true;
        }
    }
    // With neither value on any component the sum means nothing, and the neutral 7 is the answer.
    return found ? sum : 7;
}

// The colour's and opacity's weighted means alone.
double plainMix(const Plain* c)
{
    double r = 0, g = 0, b = 0, a = 0, w = 0;
    for (int i = 0; i < kComponents; ++i) {
        // The colour is held as a double; below 2^24 it converts back exactly.
        const uint32_t v = uint32_t(c[i].colour);
        r += ((v >> 16) & 255) * c[i].mass;
        g += ((v >> 8) & 255) * c[i].mass;
        b += (v & 255) * c[i].mass;
        a += c[i].alpha * c[i].mass;
        w += c[i].mass;
    }
    // Both results go into one number so that neither can be optimized away. Each channel's mean
    // is truncated before it is shifted into place, or its fraction would spill into the next
    // channel. Component 0 alone gives 16, 32, 48 and 0.2, so 1056816.2.
    return int(r / w) * 65536 + int(g / w) * 256 + int(b / w) + a / w;
}

enum class What { Ph, Mix };

// Builds the same components twice, as script objects in a liquid and as Plain records, then times
// the two sides in alternating pairs. Everything stays inside the callback, because the Env and
// the atoms belong to that run.
void measure(benchmark::State& state, What what)
{
    lab::probe::LabProber prober({});
    prober.run([&](Env env) {
        auto n = [&](double v) { return lab::script::toAtom(env, v); };
        auto t = [&](const std::string& s) { return lab::script::textAtom(env, s); };
        qorex::Atom liquid = lab::script::construct(env, lab::script::blockClass(env, ids::classes::Liquid::names::self)->atom());
        qorex::ClassClosure* main = lab::script::blockClass(env, ids::classes::main::names::self);
        ids::mainStaticSlots::set_MainLiquid(main, liquid);
        ids::mainStaticSlots::set_MainBlender(main, lab::script::newObject(env, {t("isOpen"), qorex::kFalseAtom}));
        qorex::Atom list = qorex::atomOrNull(ids::LiquidSlots::get_chemList(qorex::atomPointer<qorex::OxmObject>(liquid)));
        Plain plain[kComponents];
        for (int i = 0; i < kComponents; ++i) {
            plain[i] = plainOf(i);
            const Plain& p = plain[i];
            const std::string code = "S" + std::to_string(i);
            // Mass, mm, colour and alpha come from the same record as the anchor's. The last two
            // arguments are texts written out by hand, empty for an absent value, and must be
            // changed together with the 1.0 and 1e-5 in plainOf.
            qorex::Atom chem = lab::script::construct(
                env, lab::script::blockClass(env, ids::classes::Chem::names::self)->atom(),
                {t("Liquid"), n(4), n(1), t(code), t(code), t(code), n(1), n(1), n(0.001), n(p.mm), n(50), n(0), n(100), n(1), n(0), n(1),
                 n(0), n(1), n(0), n(1), n(p.colour), n(p.alpha), n(0.5), n(0.15), t(""), t(""), t(""), t(""), n(0), t(""), t(""),
                 t(p.pmh ? "1" : ""), t(p.pkh ? "1e-5" : "")});
            lab::script::push(env, list, lab::script::construct(env, lab::script::blockClass(env, ids::classes::LiquidMass::names::self)->atom(),
                                                                {chem, n(p.mass), n(25), qorex::kTrueAtom}));
        }
        qorex::ClassClosure* ph = lab::script::blockClass(env, ids::classes::pHer::names::self);
        qorex::ClassClosure* average = lab::script::blockClass(env, ids::classes::AverageColor::names::self);
        qorex::OxmObject* components = qorex::atomPointer<qorex::OxmObject>(list);
        auto timed = [&](auto&& call) {
            const double start = qorex::bench::processCpuNanos();
            for (int r = 0; r < kRounds; ++r)
                benchmark::DoNotOptimize(call());
            return (qorex::bench::processCpuNanos() - start) / kRounds;
        };
        // The kind is chosen outside timed, so the choice adds nothing to the measured calls. For
        // Mix, one call is CalcColor and CalcAlpha together, matching plainMix, which works out
        // both in one loop.
        auto ours = [&] {
            return what == What::Ph ? timed([&] { return ids::pHerBodies::static_getPh(env, ph); })
                                    : timed([&] {
                                          return ids::AverageColorBodies::static_CalcColor(env, average, components)
                                              + ids::AverageColorBodies::static_CalcAlpha(env, average, components);
                                      });
        };
        auto anchor = [&] { return what == What::Ph ? timed([&] { return plainPh(plain); }) : timed([&] { return plainMix(plain); }); };
        for (auto _ : state) {
            qorex::bench::PairedFigures f = qorex::bench::alternatePairs(kPairs, ours, anchor);
            qorex::bench::reportPairs(state, what == What::Ph ? "getPh over 20 components" : "CalcColor + CalcAlpha over 20 components",
                                      "plain C++ arithmetic", f);
            state.counters["ns_per_call"] = f.oursMedianNs;
            state.counters["anchor_ns_per_call"] = f.anchorMedianNs;
        }
    });
}

void BM_GetPh(benchmark::State& state) { measure(state, What::Ph); }
void BM_CalcColorAndAlpha(benchmark::State& state) { measure(state, What::Mix); }

// One iteration is enough, since the pairs and rounds inside measure repeats. The benchmark's own
// time covers the whole series; the counters hold the time of a call.
BENCHMARK(BM_GetPh)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalcColorAndAlpha)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
