// The dissolver on the typed layer. The liquid keeps a soluble chemical in
// up to two components, an undissolved and a dissolved one; every frame
// each of them has the two rebalanced so that the dissolved one holds as
// much as the water can take, L = water's mass × Solubility / 100. A piece
// of a soluble chemical dissolves into the dissolved part and fades once
// all of it fits; gold and platinum dissolve only in aqua regia. Each pass
// works on one set of values: the component or piece dissolved (a), the
// water (w), the dissolved part (solo), the undissolved part (nosolo),
// the chemical's total (total) and its limit. Dissolving gives off the
// chemical's heat of solution (Solk, kJ/mol) for the grams that went into
// solution, and takes it back for what comes out again.

#include "lab/model/support/LabScript.h"
#include "scriptblocks/lab/classes/Soluter.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/model/reactions/ReactionScript.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

namespace qorex::scriptblocks::lab {

namespace {

using ::lab::script::notNull;
using script::Env;
using script::Literal;
namespace r = ::lab::reactions;

using namespace ::lab::script::display;

Atom number(Env env, double v) { return script::toAtom(env, v); }
double random(Env env) { return ::lab::liquid::random(env); }

struct Pass {
    Env env;
    Atom liquid;
    Atom a;
    Atom chem;
    Atom w;
    Atom solo = kNullObjectAtom;
    Atom nosolo = kNullObjectAtom;
    double total = 0;
    double limit = 0;

    double chemNumber(const Literal& name) const { return script::toNumber(env, script::getProperty(env, chem, name)); }
    OxmObject* chemObject() const { return atomPointer<OxmObject>(chem); }
    static double massOrZero(Env env, Atom holder) { return isNullOrUndefinedAtom(holder) ? 0 : r::massOf(env, holder); }
    // The heat of 'grams' going into solution (out of it when negative).
    void dissolved(double grams) const
    {
        const double solk = chemNumber(called::Solk), mm = chemNumber(called::Mm);
        if (solk != 0 && grams != 0 && mm > 0)
            script::callProperty(env, liquid, r::kAddThermal, {number(env, solk * grams / mm)});
    }
    // The dissolved part set to 'mass', with the heat of the change.
    void setSolo(double mass) const
    {
        const double before = r::massOf(env, solo);
        setMass(solo, mass);
        dissolved(mass - before);
    }
    void setMass(Atom holder, double mass) const { script::callProperty(env, holder, r::kSetMass, {number(env, mass)}); }
    Atom part(const Literal& query) const { return script::callProperty(env, liquid, query, {chem}); }
};

// The values every pass starts from; false when the liquid holds no water.
bool begin(Pass& p)
{
    p.liquid = r::liquid(p.env);
    p.w = script::callProperty(p.env, p.liquid, r::kGetWater);
    if (!script::toBoolean(p.env, p.w))
        return false;
    p.chem = r::chemOf(p.env, p.a);
    p.limit = r::massOf(p.env, p.w) * p.chemNumber(called::Solubility) / 100;
    return true;
}

// SoluteLiquid's Create: the dissolved part, or the undissolved part by
// the chemical's state.
void createFromLiquid(Pass& p, int flag, double amount)
{
    if (flag != 0) {
        r::addSolute(p.env, amount, p.chemObject());
        if (amount > 0)
            p.dissolved(amount);
        return;
    }
    const ::lab::chemistry::Phase state = r::stateOf(p.env, p.chemObject());
    if (state == ::lab::chemistry::Phase::Liquid) {
        r::addLiquid(p.env, amount, p.chemObject());
    } else if (state == ::lab::chemistry::Phase::Solid) {
        // A new piece somewhere across the vessel, near its bottom.
        const double x = random(p.env) * ::lab::liquid::screenWidth(p.env, 100);
        r::producePiece(p.env, p.chemObject(), x, ::lab::liquid::screenHeight(p.env, 95), amount);
    } else {
        r::addGas(p.env, p.chemObject(), amount);
    }
}

// The dissolved part of a piece: 'amount' grams of it, or the volume
// that 'grams' of gold or platinum take in aqua regia.
void createFromPiece(Pass& p, double amount, double grams)
{
    r::addSolute(p.env, amount, p.chemObject());
    p.dissolved(grams);
}

// Saturated with an undissolved part: the surplus moves into it, with the
// volume it takes.
void moveSurplus(Pass& p)
{
    const double surplus = p.total - p.limit;
    script::callProperty(p.env, p.liquid, r::kAddVolume, {number(p.env, surplus - r::massOf(p.env, p.nosolo)), kNullObjectAtom, number(p.env, 25)});
    p.setMass(p.nosolo, surplus);
}

} // namespace

void SoluterBodies::static_update(Env env, ClassClosure* self)
{
    Atom list = script::getProperty(env, r::liquid(env), r::kChemList);
    static_DetectSolutable(env, self, atomPointer<OxmObject>(notNull(env, list)));
}

void SoluterBodies::static_DetectSolutable(Env env, ClassClosure* self, OxmObject* list)
{
    Atom array = atomOrNull(notNull(env, list));
    for (uint32_t i = 0; i < ::lab::script::arrayLength(env, array); ++i) {
        Atom a = ::lab::script::getIndexed(env, array, i);
        if (!isObjectAtom(a) || !script::toBoolean(env, script::getProperty(env, a, called::Life)))
            continue;
        if (script::toNumber(env, script::getProperty(env, r::chemOf(env, a), called::Solubility)) > 0)
            static_SoluteLiquid(env, self, a);
    }
}

void SoluterBodies::static_SoluteLiquid(Env env, ClassClosure*, Atom a)
{
    Pass p {env, kNullObjectAtom, a, kNullObjectAtom, kNullObjectAtom};
    if (!begin(p))
        return;
    p.nosolo = p.part(called::getNoSolo);
    p.solo = p.part(called::getSolo);
    p.total = Pass::massOrZero(env, p.nosolo) + Pass::massOrZero(env, p.solo);
    if (p.total <= p.limit) {
        if (isObjectAtom(p.solo))
            p.setSolo(p.total);
        else
            createFromLiquid(p, 4, p.total);
        if (isObjectAtom(p.nosolo))
            p.setMass(p.nosolo, 0);
        return;
    }
    if (isObjectAtom(p.solo))
        p.setSolo(p.limit);
    else
        createFromLiquid(p, 4, p.limit);
    if (isObjectAtom(p.nosolo))
        moveSurplus(p);
    else
        createFromLiquid(p, 0, p.total - p.limit);
}

void SoluterBodies::static_SoluteSolid(Env env, ClassClosure*, Atom a)
{
    Pass p {env, kNullObjectAtom, a, kNullObjectAtom, kNullObjectAtom};
    if (!begin(p))
        return;
    p.solo = p.part(called::getSolo);
    p.total = r::massOf(env, a) + Pass::massOrZero(env, p.solo);
    if (p.total <= p.limit) {
        if (isObjectAtom(p.solo))
            p.setSolo(p.total);
        else
            createFromPiece(p, p.total, p.total);
        script::callProperty(env, a, r::kSlowRemove);
        return;
    }
    // Saturated: the piece keeps its size, and now and then shows its solution.
    if (isObjectAtom(p.solo))
        p.setSolo(p.limit);
    else
        createFromPiece(p, p.limit, p.limit);
    if (random(env) < 0.01) {
        Atom x = script::getProperty(env, a, kX), y = script::getProperty(env, a, kY);
        script::callProperty(env, p.liquid, r::kAddBubble, {x, y, number(env, 1), kFalseAtom});
        script::callProperty(env, p.liquid, r::kAddSolution, {x, y, a, number(env, 1), kFalseAtom});
    }
}

void SoluterBodies::static_SoluteAquaRegia(Env env, ClassClosure*, Atom m)
{
    Atom liquid = r::liquid(env);
    if (!script::toBoolean(env, script::callProperty(env, liquid, called::isAquaRegia)))
        return;
    Pass p {env, liquid, m, r::chemOf(env, m), kNullObjectAtom};
    // The dissolved part takes the piece's volume as a liquid.
    const double grams = r::massOf(env, m);
    createFromPiece(p, grams / p.chemNumber(called::Density2), grams);
    script::callProperty(env, m, r::kSlowRemove);
}

} // namespace qorex::scriptblocks::lab
