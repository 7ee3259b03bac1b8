// The reaction detectors on the typed layer. Each looks at one kind of
// encounter and runs the same steps:
//   1. the encounter's key and the catalogue's reaction for it (none: stop);
//   2. the reaction's condition (failed: stop);
//   3. the reaction's heat, where the encounter gives it;
//   4. the equation panel, then the encounter's per-frame extras;
//   5. the roll: a dice value w from the reaction's speed and the factors
//      of the moment, against one draw of Math.random;
//   6. each product, in order, placed by its state;
//   7. the reactants consumed, and the effect on what is left of a piece.
// The number that decides the roll is also the amount that reacts, so a
// reaction proceeds a little in each frame in which it fires.

#include "lab/model/support/LabScript.h"
#include "scriptblocks/lab/classes/Collector.h"
#include "scriptblocks/lab/classes/ConPasser.h"
#include "scriptblocks/lab/classes/Database.h"
#include "scriptblocks/lab/classes/Reacter.h"
#include "scriptblocks/lab/classes/Reaction.h"
#include "scriptblocks/lab/classes/main.h"

#include "base/fixedmath/NumericFunctions.h"
#include "lab/model/reactions/ReactionScript.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

#include <cmath>

namespace qorex::scriptblocks::lab {

namespace {

using script::Env;
using script::Literal;
using ::lab::script::blockClass;
using ::lab::script::notNull;
namespace r = ::lab::reactions;

using namespace ::lab::script::display;
constinit Literal kStage {"stage"};
constinit Literal kMouseX {"mouseX"};
constinit Literal kMouseY {"mouseY"};
constinit Literal kState {"State"};

constexpr double kPiece = 1, kLiquid = 2, kGas = 3;
constexpr double kWaterShare = 0.2;         // of a water product, what is added
constexpr double kPrecipitateBonusFrom = 5; // w from which a precipitate grows by up to 100 %

Atom number(Env env, double v) { return script::toAtom(env, v); }
double random(Env env) { return ::lab::liquid::random(env); }
ClassClosure* conPasser(Env env) { return blockClass(env, classes::ConPasser::names::self); }
ClassClosure* reacter(Env env) { return blockClass(env, classes::Reacter::names::self); }

double speedOf(OxmObject* reaction) { return ReactionSlots::get_reactionSpeed(reaction); }

// piece.Split(count, fraction, true): the piece that stands for it now.
Atom split(Env env, Atom piece, int32_t count, double fraction)
{
    return script::callProperty(env, piece, r::kSplit, {script::toAtom(env, count), number(env, fraction), kTrueAtom});
}

// The piece's fraction left after 'amount' of it reacts.
double remaining(Env env, Atom piece, double amount) { return 1 - amount / r::massOf(env, piece); }

void effect(Env env, Atom piece, OxmObject* reaction) { ReacterBodies::static_DoEffect(env, reacter(env), piece, reaction); }

void bubbles(Env env, double x, double y, double count)
{
    script::callProperty(env, r::liquid(env), r::kAddBubble, {number(env, x), number(env, y), number(env, count), kFalseAtom});
}

void solution(Env env, double x, double y, Atom piece, double spread)
{
    script::callProperty(env, r::liquid(env), r::kAddSolution, {number(env, x), number(env, y), piece, number(env, spread), kFalseAtom});
}

// A solid product of a piece: bubbles and the piece's solution where it is,
// and a new piece of the product close by.
void precipitate(Env env, double x, double y, Atom piece, double spread, OxmObject* p, double amount)
{
    bubbles(env, x, y, 2);
    solution(env, x, y, piece, spread);
    const double px = x + 20 - 40 * random(env);
    const double py = y + 20 - 5 * random(env);
    r::producePiece(env, p, px, py, amount);
}

void heatLiquid(Env env, double heat) { script::callProperty(env, r::liquid(env), r::kAddThermal, {number(env, heat)}); }

// The walk over a component list that the detectors of pairs share: for
// each component lm1 in order, the components lm2 before it, up to the
// first one of the same chemical. A chemical held twice (undissolved and
// dissolved) stops the walk of its later component at the earlier one.
template<class Visit> void walkPairs(Env env, Atom list, Visit visit)
{
    for (uint32_t i = 0; i < ::lab::script::arrayLength(env, list); ++i) {
        for (uint32_t j = 0;; ++j) {
            Atom lm1 = ::lab::script::getIndexed(env, list, i);
            Atom lm2 = ::lab::script::getIndexed(env, list, j);
            if (isNullOrUndefinedAtom(lm1) || isNullOrUndefinedAtom(lm2))
                break;
            const std::string n1 = r::codeOf(env, lm1), n2 = r::codeOf(env, lm2);
            if (n1 == n2)
                break;
            // 'first': lm1 stands for the key's first chemical.
            const bool first = n1 < n2;
            visit(lm1, lm2, first ? r::joinKey(n1, n2) : r::joinKey(n2, n1), first);
        }
    }
}

} // namespace

void ReacterBodies::static_init(Env, ClassClosure* self, OxmObject* world) { ReacterStaticSlots::set_World(self, world); }

void ReacterBodies::static_update(Env env, ClassClosure* self) { static_DetectLiquidLiquidReaction(env, self); }

void ReacterBodies::static_DetectMassReaction(Env env, ClassClosure* self, Atom m1, Atom m2)
{
    String* key = DatabaseBodies::static_GetMassKey(env, blockClass(env, classes::Database::names::self), m1, m2);
    OxmObject* reaction = DatabaseBodies::static_GetMassReaction(env, blockClass(env, classes::Database::names::self), key);
    if (!reaction)
        return;
    const double w = speedOf(reaction) * r::shaking(env) * r::blending(env);
    ::lab::script::trace(env, self, "k2 " + ::lab::script::utf8(key) + " " + std::to_string(script::toInt32(env, number(env, w))));
    if (!ConPasserBodies::static_TestMassMass(env, conPasser(env), m1, m2, reaction))
        return;
    r::show(env, reaction);
    if (!(w > random(env)))
        return;
    const uint32_t n = r::countOf(env, ReactionSlots::get_Product(reaction));
    for (uint32_t i = 0; i < n; ++i) {
        OxmObject* p = r::product(env, reaction, i);
        const double amount = w * r::productCoefficient(env, reaction, i);
        ::lab::script::trace(env, self, "a " + ::lab::script::utf8(script::toString(env, number(env, amount))));
        const double state = r::stateOf(env, p);
        if (state == kLiquid)
            r::addLiquid(env, amount, p);
        else if (state == kGas)
            r::addGas(env, p, amount);
        // A solid product of two pieces is not made.
    }
    // The piece whose code sorts first is the first reactant.
    const bool swapped = script::lessThan(env, script::getProperty(env, r::chemOf(env, m2), r::kCName),
                                          script::getProperty(env, r::chemOf(env, m1), r::kCName));
    const double c0 = r::reactantCoefficient(env, reaction, 0), c1 = r::reactantCoefficient(env, reaction, 1);
    Atom p1 = split(env, m1, 1, remaining(env, m1, w * (swapped ? c1 : c0)));
    effect(env, p1, reaction);
    Atom p2 = split(env, m2, 1, remaining(env, m2, w * (swapped ? c0 : c1)));
    effect(env, p2, reaction);
}

void ReacterBodies::static_DetectSingleMassReaction(Env env, ClassClosure*, Atom m)
{
    OxmObject* reaction = r::reactionFor(env, r::codeOf(env, m));
    if (!reaction || !ConPasserBodies::static_TestMass(env, conPasser(env), m, reaction))
        return;
    r::show(env, reaction);
    const double w = speedOf(reaction) / 10 * r::shaking(env) * r::blending(env);
    if (!(w > random(env)))
        return;
    const uint32_t n = r::countOf(env, ReactionSlots::get_Product(reaction));
    for (uint32_t i = 0; i < n; ++i) {
        OxmObject* p = r::product(env, reaction, i);
        double amount = w * r::productCoefficient(env, reaction, i);
        if (r::dissolving(env, p)) {
            r::addSolute(env, amount, p);
            continue;
        }
        const double state = r::stateOf(env, p);
        if (state == kPiece) {
            r::producePiece(env, p, r::numberField(env, m, kX), r::numberField(env, m, kY), amount);
        } else if (state == kLiquid) {
            if (r::isWater(env, p))
                amount *= kWaterShare;
            r::addLiquid(env, amount, p);
        } else if (state == kGas) {
            r::addGas(env, p, amount);
        }
    }
    // Three pieces, each with half of the piece's amount.
    effect(env, split(env, m, 3, 1.5), reaction);
}

void ReacterBodies::static_DetectMassLiquidReaction(Env env, ClassClosure*, Atom m)
{
    Atom list = script::getProperty(env, r::liquid(env), r::kChemList);
    for (uint32_t i = 0; i < ::lab::script::arrayLength(env, list); ++i) {
        Atom lm = ::lab::script::getIndexed(env, list, i);
        OxmObject* reaction = r::reactionFor(env, r::joinKey(r::codeOf(env, m), r::codeOf(env, lm)));
        if (!reaction || !ConPasserBodies::static_TestMassLiquid(env, conPasser(env), m, lm, reaction, false))
            continue;
        const double speed = speedOf(reaction);
        if (ReactionSlots::get_Rek(reaction) != 0)
            heatLiquid(env, ReactionSlots::get_Rek(reaction) * speed / 10);
        r::show(env, reaction);
        r::discover(env, reaction);
        effect(env, m, reaction);
        ReacterBodies::static_DoLiquidEffect(env, reacter(env), reaction);
        const uint32_t n = r::countOf(env, ReactionSlots::get_Product(reaction));
        for (uint32_t k = 0; k < n; ++k) {
            if (r::stateOf(env, r::product(env, reaction, k)) == kGas) {
                bubbles(env, r::numberField(env, m, kX), r::numberField(env, m, kY), 3);
                break;
            }
        }
        const double w = speed / 10 * r::shaking(env) * r::deviceFactor(env) * r::blending(env);
        if (!(random(env) < 2 * w))
            continue;
        const double x = r::numberField(env, m, kX), y = r::numberField(env, m, kY);
        for (uint32_t k = 0; k < n; ++k) {
            OxmObject* p = r::product(env, reaction, k);
            double amount = w * r::productCoefficient(env, reaction, k);
            if (r::dissolving(env, p)) {
                bubbles(env, x, y, 2);
                solution(env, x, y, m, 1);
                r::addSolute(env, amount, p);
                continue;
            }
            const double state = r::stateOf(env, p);
            if (state == kPiece) {
                precipitate(env, x, y, m, 1, p, amount);
            } else if (state == kLiquid) {
                if (r::isWater(env, p))
                    amount *= kWaterShare;
                r::addLiquid(env, amount, p);
            } else if (state == kGas) {
                r::addGas(env, p, amount);
            }
        }
        // The piece that stands for it from now on meets the components after this one.
        m = split(env, m, 1, remaining(env, m, w * r::reactantCoefficient(env, reaction, 0)));
        effect(env, m, reaction);
        script::callProperty(env, lm, r::kAddMass, {number(env, -(w * r::reactantCoefficient(env, reaction, 1)))});
    }
}

void ReacterBodies::static_DetectMassGasReaction(Env env, ClassClosure*, Atom m)
{
    Atom list = script::getProperty(env, r::gas(env), r::kChemList);
    for (uint32_t i = 0; i < ::lab::script::arrayLength(env, list); ++i) {
        Atom g = ::lab::script::getIndexed(env, list, i);
        OxmObject* reaction = r::reactionFor(env, r::joinKey(r::codeOf(env, m), r::codeOf(env, g)));
        if (!reaction || !ConPasserBodies::static_TestMassGas(env, conPasser(env), m, g, reaction, false))
            continue;
        const double speed = speedOf(reaction);
        if (ReactionSlots::get_Rek(reaction) != 0)
            script::callProperty(env, m, r::kAddThermal, {number(env, ReactionSlots::get_Rek(reaction) * speed / 5)});
        r::show(env, reaction);
        r::discover(env, reaction);
        const double w = speed / 15 * r::shaking(env) * r::deviceFactor(env) * r::blending(env);
        if (!(random(env) < w)) {
            effect(env, m, reaction);
            continue;
        }
        const double x = r::numberField(env, m, kX), y = r::numberField(env, m, kY);
        const uint32_t n = r::countOf(env, ReactionSlots::get_Product(reaction));
        for (uint32_t k = 0; k < n; ++k) {
            OxmObject* p = r::product(env, reaction, k);
            const double amount = w * r::productCoefficient(env, reaction, k);
            if (r::dissolving(env, p)) {
                bubbles(env, x, y, 2);
                solution(env, x, y, m, ::base::roundHalfUp(r::massOf(env, m)));
                r::addSolute(env, amount, p);
                continue;
            }
            const double state = r::stateOf(env, p);
            if (state == kPiece) {
                precipitate(env, x, y, m, ::base::roundHalfUp(2 * r::massOf(env, m)), p, amount);
            } else if (state == kLiquid) {
                r::addLiquid(env, amount, p);
                bubbles(env, x, y, 2);
            }
            // A gas product of a piece in the gas is not made.
        }
        m = split(env, m, 1, remaining(env, m, w * r::reactantCoefficient(env, reaction, 0)));
        effect(env, m, reaction);
    }
}

void ReacterBodies::static_DetectLiquidLiquidReaction(Env env, ClassClosure* self)
{
    Atom liquid = r::liquid(env);
    walkPairs(env, script::getProperty(env, liquid, r::kChemList), [&](Atom lm1, Atom lm2, const std::string& key, bool first) {
        OxmObject* reaction = r::reactionFor(env, key);
        // The condition's order flag is "reversed": false when lm1 stands for the first reactant.
        if (!reaction || !ConPasserBodies::static_TestLiquidLiquid(env, conPasser(env), lm1, lm2, reaction, !first))
            return;
        if (ReactionSlots::get_Rek(reaction) != 0)
            heatLiquid(env, ReactionSlots::get_Rek(reaction));
        r::show(env, reaction);
        r::discover(env, reaction);
        static_DoLiquidEffect(env, self, reaction);
        const double w = speedOf(reaction) * 0.5 * r::shaking(env) * r::deviceFactor(env) * r::blending(env);
        if (!(w > random(env)))
            return;
        const uint32_t n = r::countOf(env, ReactionSlots::get_Product(reaction));
        for (uint32_t k = 0; k < n; ++k) {
            OxmObject* p = r::product(env, reaction, k);
            // Every product by the same amount, whatever its coefficient.
            double amount = 2 * w;
            if (r::dissolving(env, p)) {
                r::addSolute(env, amount, p);
                continue;
            }
            const double state = r::stateOf(env, p);
            if (state == kLiquid) {
                if (r::isWater(env, p))
                    amount *= kWaterShare;
                r::addLiquid(env, amount, p);
            } else if (state == kGas) {
                r::addGas(env, p, amount);
            } else if (state == kPiece) {
                if (w >= kPrecipitateBonusFrom)
                    amount *= 1 + random(env);
                const double ly = script::toNumber(env, script::callProperty(env, liquid, r::kGetLiquidY));
                const double x = random(env) * ::lab::liquid::screenWidth(env, 100);
                const double y = ::lab::liquid::screenY(env, ly) + ly * random(env) * 0.5;
                r::producePiece(env, p, x, y, amount);
            }
        }
        const double c0 = r::reactantCoefficient(env, reaction, 0), c1 = r::reactantCoefficient(env, reaction, 1);
        script::callProperty(env, lm1, r::kAddMass, {number(env, -(w * (first ? c0 : c1)))});
        script::callProperty(env, lm2, r::kAddMass, {number(env, -(w * (first ? c1 : c0)))});
    });
}

void ReacterBodies::static_DetectGasGasReaction(Env env, ClassClosure* self)
{
    Atom gas = r::gas(env);
    walkPairs(env, script::getProperty(env, gas, r::kChemList), [&](Atom g1, Atom g2, const std::string& key, bool) {
        OxmObject* reaction = r::reactionFor(env, key);
        if (!reaction)
            return;
        // Both required states are gas, compared loosely (the text "3" matches).
        Atom con = atomOrNull(notNull(env, ReactionSlots::get_con(reaction)));
        Atom required = script::getProperty(env, con, kState);
        Atom three = script::toAtom(env, int32_t(kGas));
        if (!script::equals(env, ::lab::script::getIndexed(env, required, 0u), three)
            || !script::equals(env, ::lab::script::getIndexed(env, required, 1u), three))
            return;
        if (ReactionSlots::get_Rek(reaction) != 0)
            heatLiquid(env, ReactionSlots::get_Rek(reaction));
        r::show(env, reaction);
        r::discover(env, reaction);
        const double w = speedOf(reaction) * 0.5 * r::shaking(env) * r::blending(env);
        if (!(random(env) < w))
            return;
        const uint32_t n = r::countOf(env, ReactionSlots::get_Product(reaction));
        for (uint32_t k = 0; k < n; ++k) {
            OxmObject* p = r::product(env, reaction, k);
            const double amount = w * r::productCoefficient(env, reaction, k);
            if (r::dissolving(env, p)) {
                r::addSolute(env, amount, p);
                continue;
            }
            r::addGas(env, p, amount);
            // Smoke where the finger last touched.
            Atom stage = script::getProperty(env, r::liquid(env), kStage);
            const double x = script::toNumber(env, script::getProperty(env, stage, kMouseX));
            const double y = script::toNumber(env, script::getProperty(env, stage, kMouseY));
            static_makeSmoke(env, self, x, y, reaction);
        }
        script::callProperty(env, g1, r::kSetMass, {number(env, 0.0)});
        script::callProperty(env, g2, r::kSetMass, {number(env, 0.0)});
        static_DoGasEffect(env, self, reaction);
    });
}

// The discovery hook records nothing.
void CollectorBodies::static_Test(Env, ClassClosure*, OxmObject*) { }

void mainBodies::static_light(Env env, ClassClosure*) { ReacterBodies::static_DetectGasGasReaction(env, reacter(env)); }

} // namespace qorex::scriptblocks::lab
