// The reaction detectors on the typed layer, over the chemistry model.
// Each looks at one kind of encounter and runs the same steps:
//   1. the encounter's key and the catalogue's reaction for it (none: stop);
//   2. the reaction's condition (failed: stop);
//   3. the equation panel, then the encounter's per-frame extras;
//   4. the roll: the dice value w against one draw of Math.random, w cut
//      down to what the reactants hold;
//   5. the reaction's heat for what reacted, where the encounter gives it;
//   6. each product, in order, placed where the model says;
//   7. the reactants consumed, and the effect on what is left of a piece.
// The model decides (conditions, dice, placement, amounts, consumption);
// this file reads the participants and does what it decided.

#include "lab/model/support/LabScript.h"
#include "scriptblocks/lab/classes/Collector.h"
#include "scriptblocks/lab/classes/ConPasser.h"
#include "scriptblocks/lab/classes/Reacter.h"
#include "scriptblocks/lab/classes/Reaction.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/model/chemistry/Encounter.h"
#include "lab/model/reactions/ReactionScript.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "base/fixedmath/NumericFunctions.h"
#include "vm/core/objects/OxmObject.h"

#include <cmath>

namespace qorex::scriptblocks::lab {

namespace {

using ::lab::script::blockClass;
using script::Env;
using script::Literal;
namespace r = ::lab::reactions;
namespace chem = ::lab::chemistry;
using chem::Encounter;
using chem::Placement;

using namespace ::lab::script::display;

Atom number(Env env, double v) { return script::toAtom(env, v); }
// Each call takes the next number of the random sequence, so adding, dropping or reordering a call
// shifts every result drawn after it.
double random(Env env) { return ::lab::liquid::random(env); }
ClassClosure* conPasser(Env env) { return blockClass(env, classes::ConPasser::names::self); }
ClassClosure* reacter(Env env) { return blockClass(env, classes::Reacter::names::self); }

// piece.Split(count, fraction, true): the piece that stands for it now.
Atom split(Env env, Atom piece, int32_t count, double fraction)
{
    // The count is the number of pieces that share what is left: consume passes 1, the
    // single-piece detector 3. The answer may be another object than the one called, so callers go
    // on with the result.
    return script::callProperty(env, piece, r::kSplit, {script::toAtom(env, count), number(env, fraction), kTrueAtom});
}

// The piece that stands for 'piece' once 'reacted' of it is gone.
Atom consume(Env env, Atom piece, double reacted)
{
    // The mass is read at the moment of the call, so whatever depends on the old mass, such as
    // cutting w or spreading the solution, has to come before this.
    return split(env, piece, 1, chem::splitRatio(chem::remainingShare(r::massOf(env, piece), reacted), 1));
}

// DoEffect returns at once for a null piece, so the answer of split can be handed over as it is.
// For a living piece it also stores the reaction in Reacting, which getStartFrame reads later.
void effect(Env env, Atom piece, OxmObject* reaction) { ReacterBodies::static_DoEffect(env, reacter(env), piece, reaction); }

// The closing false is the flag the effects code calls 'above'; bubbles made through this helper
// never set it.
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
    // With draws in [0, 1), px falls in (x - 20, x + 20] and py in (y + 15, y + 20]. For a piece
    // at (100, 200) and draws of 0.25 and 0.5 the product appears at (110, 217.5). The x draw
    // comes first.
    const double px = x + 20 - 40 * random(env);
    const double py = y + 20 - 5 * random(env);
    r::producePiece(env, p, px, py, amount);
}

void heatLiquid(Env env, double heat) { script::callProperty(env, r::liquid(env), r::kAddThermal, {number(env, heat)}); }

// One product of a fired reaction: the chemical, where it goes and how much of it.
struct Made {
    OxmObject* chem;
    Placement where;
    double amount;
};

// Decides where product i goes and how much of it there is, but places nothing; the detectors do
// that in their own switch. The amount follows w, so w must already be cut down to what the
// reactants hold, or more would be made than they can supply.
Made made(Env env, Encounter encounter, OxmObject* reaction, const chem::Reaction& record, uint32_t i, double w)
{
    OxmObject* p = r::product(env, reaction, i);
    // The encounter is tested first, so the product's solubility is looked up only where it can
    // change the placement.
    const bool dissolves = chem::testsDissolving(encounter) && r::dissolving(env, p);
    const Placement where = chem::placement(encounter, r::stateOf(env, p), dissolves);
    return {p, where, chem::productAmount(record, i, w)};
}

// w cut down to what the holders of the first and the second reactant hold.
double heldBy(const chem::Reaction& record, double w, Atom first, Atom second, Env env)
{
    // The cut for reactant 0 feeds the cut for reactant 1, so the result fits both. The holders
    // must come in the reaction's order, not in the order they were met; swapped, each mass would
    // be measured against the other reactant's share.
    return record.heldDice(1, record.heldDice(0, w, r::massOf(env, first)), r::massOf(env, second));
}

// The walk over a component list that the detectors of pairs share: for
// each component lm1 in order, the components lm2 before it, up to the
// first one of the same chemical. A chemical held twice (undissolved and
// dissolved) stops the walk of its later component at the earlier one.
template<class Visit>
void walkPairs(Env env, Atom list, Visit visit)
{
    // For components A, B, C the visits are (B, A), (C, A) and (C, B): each pair once, later
    // component first. The inner loop has no bound of its own; it ends when j reaches the
    // component itself, whose code is equal, or at a null entry. In A, B, A the third entry stops
    // at j = 0 and never meets B.
    for (uint32_t i = 0; i < ::lab::script::arrayLength(env, list); ++i) {
        for (uint32_t j = 0;; ++j) {
            // Both entries are fetched again on every step, and the length on every outer turn,
            // because a visit adds products and changes masses while the walk is under way.
            Atom lm1 = ::lab::script::getIndexed(env, list, i);
            Atom lm2 = ::lab::script::getIndexed(env, list, j);
            if (isNullOrUndefinedAtom(lm1) || isNullOrUndefinedAtom(lm2))
                break;
            const std::string n1 = r::codeOf(env, lm1), n2 = r::codeOf(env, lm2);
            if (n1 == n2)
                break;
            visit(lm1, lm2, chem::pairKey(n1, n2));
        }
    }
}

} // namespace

void ReacterBodies::static_init(Env, ClassClosure* self, OxmObject* world) { ReacterStaticSlots::set_World(self, world); }

// Only pairs within the liquid are tested from here. Gas pairs are started by main's light, and
// the detectors that take a piece need their caller to supply it.
void ReacterBodies::static_update(Env env, ClassClosure* self) { static_DetectLiquidLiquidReaction(env, self); }

void ReacterBodies::static_DetectMassReaction(Env env, ClassClosure* self, Atom m1, Atom m2)
{
    const Encounter encounter = Encounter::PiecePair;
    // The same two codes give the same key whichever piece is passed first; key.first tells
    // whether m1 is the reaction's first reactant.
    const chem::PairKey key = chem::pairKey(r::codeOf(env, m1), r::codeOf(env, m2));
    OxmObject* reaction = r::reactionFor(env, key.key);
    if (!reaction)
        return;
    const chem::Reaction record = r::recordOf(env, reaction);
    const double w = chem::diceValue(encounter, record.speed, r::rollFactors(env, encounter));
    ::lab::script::trace(env, self, "k2 " + key.key + " " + std::to_string(script::toInt32(env, number(env, w))));
    if (!ConPasserBodies::static_TestMassMass(env, conPasser(env), m1, m2, reaction))
        return;
    r::show(env, reaction);
    // The draw is taken only once the condition holds. Unlike the encounters with the liquid or a
    // gas, a failed roll here leaves the pieces without any effect, because DoEffect is called
    // only after consumption.
    if (!chem::fires(encounter, w, random(env)))
        return;
    // heldBy wants the reaction's order, so the pieces are swapped when m2 is the first reactant.
    const double held = heldBy(record, w, key.first ? m1 : m2, key.first ? m2 : m1, env);
    const uint32_t n = r::productCount(env, reaction);
    for (uint32_t i = 0; i < n; ++i) {
        const Made p = made(env, encounter, reaction, record, i, held);
        ::lab::script::trace(env, self, "a " + ::lab::script::utf8(script::toString(env, number(env, p.amount))));
        // Two touching pieces make only liquid and gas products; any other placement is traced
        // above and then passed over.
        if (p.where == Placement::Liquid)
            r::addLiquidGrams(env, p.amount, p.chem);
        else if (p.where == Placement::Gas)
            r::addGas(env, p.chem, p.amount);
    }
    // The piece whose code sorts first is the first reactant.
    const chem::Consumed lost = chem::consumed(record, held, key.first);
    // consumed was told the order through key.first, so its first part is already the loss of m1
    // and its second that of m2; swapping again here would charge the wrong piece.
    effect(env, consume(env, m1, lost.first), reaction);
    effect(env, consume(env, m2, lost.second), reaction);
}

void ReacterBodies::static_DetectSingleMassReaction(Env env, ClassClosure*, Atom m)
{
    const Encounter encounter = Encounter::Piece;
    OxmObject* reaction = r::reactionFor(env, r::codeOf(env, m));
    // A lone piece is looked up under its bare code, not a joined key. The lookup comes first
    // because the condition test needs a reaction to read.
    if (!reaction || !ConPasserBodies::static_TestMass(env, conPasser(env), m, reaction))
        return;
    r::show(env, reaction);
    const chem::Reaction record = r::recordOf(env, reaction);
    const double w = chem::diceValue(encounter, record.speed, r::rollFactors(env, encounter));
    if (!chem::fires(encounter, w, random(env)))
        return;
    const double held = record.heldDice(0, w, r::massOf(env, m));
    const uint32_t n = r::productCount(env, reaction);
    for (uint32_t i = 0; i < n; ++i) {
        const Made p = made(env, encounter, reaction, record, i, held);
        switch (p.where) {
        case Placement::Dissolved: r::addSoluteGrams(env, p.amount, p.chem); break;
        // The product appears exactly where the piece is, without the scatter that precipitate
        // adds.
        case Placement::Piece: r::producePiece(env, p.chem, r::numberField(env, m, kX), r::numberField(env, m, kY), p.amount); break;
        case Placement::Liquid: r::addLiquidGrams(env, p.amount, p.chem); break;
        case Placement::Gas: r::addGas(env, p.chem, p.amount); break;
        case Placement::Dropped: break;
        }
    }
    // Three pieces sharing what is left of it.
    const double left = chem::remainingShare(r::massOf(env, m), chem::consumed(record, held, true).first);
    // The split comes last because it replaces m, whose position and mass the steps above read.
    // DoEffect is called only for the piece that Split answers.
    effect(env, split(env, m, 3, chem::splitRatio(left, 3)), reaction);
}

void ReacterBodies::static_DetectMassLiquidReaction(Env env, ClassClosure*, Atom m)
{
    const Encounter encounter = Encounter::PieceInLiquid;
    Atom list = script::getProperty(env, r::liquid(env), r::kChemList);
    // The length is read on every turn, so a component appended by an earlier reaction of this
    // same call is met as well.
    for (uint32_t i = 0; i < ::lab::script::arrayLength(env, list); ++i) {
        Atom lm = ::lab::script::getIndexed(env, list, i);
        // joinKey keeps the order given, piece before component, where pairKey sorts. The piece is
        // therefore always the first reactant and the component the second, which is why heldBy
        // and consumed below need no swap.
        OxmObject* reaction = r::reactionFor(env, chem::joinKey(r::codeOf(env, m), r::codeOf(env, lm)));
        if (!reaction || !ConPasserBodies::static_TestMassLiquid(env, conPasser(env), m, lm, reaction, false))
            continue;
        const chem::Reaction record = r::recordOf(env, reaction);
        r::show(env, reaction);
        r::discover(env, reaction);
        // Played before the roll, so the piece and the liquid show the reaction in every call in
        // which the condition holds, even when nothing is used up.
        effect(env, m, reaction);
        ReacterBodies::static_DoLiquidEffect(env, reacter(env), reaction);
        const uint32_t n = r::productCount(env, reaction);
        for (uint32_t k = 0; k < n; ++k) {
            if (r::stateOf(env, r::product(env, reaction, k)) == chem::Phase::Gas) {
                bubbles(env, r::numberField(env, m, kX), r::numberField(env, m, kY), 3);
                // One gas product is enough: the three bubbles are made once, however many gases
                // the reaction gives.
                break;
            }
        }
        const double rolled = chem::diceValue(encounter, record.speed, r::rollFactors(env, encounter));
        // A failed roll ends this component only; the next one gets its own condition and its own
        // draw.
        if (!chem::fires(encounter, rolled, random(env)))
            continue;
        const double w = heldBy(record, rolled, m, lm, env);
        if (record.heat != 0)
            heatLiquid(env, chem::heatGiven(encounter, record, w));
        // Position is taken once, before consume puts another piece in the place of m, so all
        // products of this reaction start from the same point.
        const double x = r::numberField(env, m, kX), y = r::numberField(env, m, kY);
        for (uint32_t k = 0; k < n; ++k) {
            const Made p = made(env, encounter, reaction, record, k, w);
            switch (p.where) {
            case Placement::Dissolved:
                bubbles(env, x, y, 2);
                solution(env, x, y, m, 1);
                r::addSoluteGrams(env, p.amount, p.chem);
                break;
            case Placement::Piece: precipitate(env, x, y, m, 1, p.chem, p.amount); break;
            case Placement::Liquid: r::addLiquidGrams(env, p.amount, p.chem); break;
            case Placement::Gas: r::addGas(env, p.chem, p.amount); break;
            case Placement::Dropped: break;
            }
        }
        // The piece that stands for it from now on meets the components after this one.
        const chem::Consumed lost = chem::consumed(record, w, true);
        // Assigning to m matters: the next turn reads the code, mass and position of the piece
        // that now exists. Keeping the old one would let mass already used react again.
        m = consume(env, m, lost.first);
        effect(env, m, reaction);
        // There is no call for removing mass here, so the loss is added as a negative amount.
        script::callProperty(env, lm, r::kAddMass, {number(env, -lost.second)});
    }
}

void ReacterBodies::static_DetectMassGasReaction(Env env, ClassClosure*, Atom m)
{
    const Encounter encounter = Encounter::PieceInGas;
    Atom list = script::getProperty(env, r::gas(env), r::kChemList);
    for (uint32_t i = 0; i < ::lab::script::arrayLength(env, list); ++i) {
        Atom g = ::lab::script::getIndexed(env, list, i);
        OxmObject* reaction = r::reactionFor(env, chem::joinKey(r::codeOf(env, m), r::codeOf(env, g)));
        if (!reaction || !ConPasserBodies::static_TestMassGas(env, conPasser(env), m, g, reaction, false))
            continue;
        const chem::Reaction record = r::recordOf(env, reaction);
        r::show(env, reaction);
        r::discover(env, reaction);
        const double rolled = chem::diceValue(encounter, record.speed, r::rollFactors(env, encounter));
        if (!chem::fires(encounter, rolled, random(env))) {
            // The effect is played once per reaction either way: here on the unchanged piece, or
            // at the end on the piece that is left after consumption.
            effect(env, m, reaction);
            continue;
        }
        // The gas is not used up; the piece is.
        const double w = record.heldDice(0, rolled, r::massOf(env, m));
        // The heat goes into the piece itself, not the liquid, and is given before consume
        // replaces m.
        if (record.heat != 0)
            script::callProperty(env, m, r::kAddThermal, {number(env, chem::heatGiven(encounter, record, w))});
        const double x = r::numberField(env, m, kX), y = r::numberField(env, m, kY);
        const uint32_t n = r::productCount(env, reaction);
        for (uint32_t k = 0; k < n; ++k) {
            const Made p = made(env, encounter, reaction, record, k, w);
            switch (p.where) {
            case Placement::Dissolved:
                bubbles(env, x, y, 2);
                // The spread grows with the piece, using its mass before consumption: a mass of
                // 2.6 gives 3 here, and 5 in the solid case below, where twice the mass is
                // rounded. In the liquid encounter it is always 1.
                solution(env, x, y, m, ::base::roundHalfUp(r::massOf(env, m)));
                r::addSoluteGrams(env, p.amount, p.chem);
                break;
            case Placement::Piece: precipitate(env, x, y, m, ::base::roundHalfUp(2 * r::massOf(env, m)), p.chem, p.amount); break;
            case Placement::Liquid:
                r::addLiquidGrams(env, p.amount, p.chem);
                bubbles(env, x, y, 2);
                break;
            case Placement::Gas:
            case Placement::Dropped: break;
            }
        }
        m = consume(env, m, chem::consumed(record, w, true).first);
        effect(env, m, reaction);
    }
}

void ReacterBodies::static_DetectLiquidLiquidReaction(Env env, ClassClosure* self)
{
    const Encounter encounter = Encounter::LiquidPair;
    Atom liquid = r::liquid(env);
    walkPairs(env, script::getProperty(env, liquid, r::kChemList), [&](Atom lm1, Atom lm2, const chem::PairKey& key) {
        // A return inside this visit ends the current pair only; walkPairs then goes on to the
        // next one.
        OxmObject* reaction = r::reactionFor(env, key.key);
        // The condition's order flag is "reversed": false when lm1 stands for the first reactant.
        if (!reaction || !ConPasserBodies::static_TestLiquidLiquid(env, conPasser(env), lm1, lm2, reaction, !key.first))
            return;
        const chem::Reaction record = r::recordOf(env, reaction);
        r::show(env, reaction);
        r::discover(env, reaction);
        // As with a piece in the liquid, the bubbling comes before the roll and so does not depend
        // on its outcome.
        static_DoLiquidEffect(env, self, reaction);
        const double rolled = chem::diceValue(encounter, record.speed, r::rollFactors(env, encounter));
        if (!chem::fires(encounter, rolled, random(env)))
            return;
        // The roll is cut in the reaction's order, so the components are swapped when lm2 is the
        // first reactant; the losses further down come back in the order lm1, lm2.
        const double w = heldBy(record, rolled, key.first ? lm1 : lm2, key.first ? lm2 : lm1, env);
        if (record.heat != 0)
            heatLiquid(env, chem::heatGiven(encounter, record, w));
        const uint32_t n = r::productCount(env, reaction);
        for (uint32_t k = 0; k < n; ++k) {
            const Made p = made(env, encounter, reaction, record, k, w);
            switch (p.where) {
            case Placement::Dissolved: r::addSoluteGrams(env, p.amount, p.chem); break;
            case Placement::Liquid: r::addLiquidGrams(env, p.amount, p.chem); break;
            case Placement::Gas: r::addGas(env, p.chem, p.amount); break;
            case Placement::Piece: {
                // There is no parent piece to start from, so a solid appears at a random spot: x
                // from 0 up to screenWidth(env, 100), and y from the liquid's top to less than
                // half of ly past it. With ly at 200 and a draw of 0.5, y is the top plus 50.
                const double ly = script::toNumber(env, script::callProperty(env, liquid, r::kGetLiquidY));
                const double x = random(env) * ::lab::liquid::screenWidth(env, 100);
                const double y = ::lab::liquid::screenY(env, ly) + ly * random(env) * 0.5;
                r::producePiece(env, p.chem, x, y, p.amount);
                break;
            }
            case Placement::Dropped: break;
            }
        }
        const chem::Consumed lost = chem::consumed(record, w, key.first);
        // Both masses are lowered before the walk moves on, so a component that meets another
        // partner in the same call is cut to what it still holds.
        script::callProperty(env, lm1, r::kAddMass, {number(env, -lost.first)});
        script::callProperty(env, lm2, r::kAddMass, {number(env, -lost.second)});
    });
}

void ReacterBodies::static_DetectGasGasReaction(Env env, ClassClosure* self)
{
    const Encounter encounter = Encounter::GasPair;
    Atom gas = r::gas(env);
    walkPairs(env, script::getProperty(env, gas, r::kChemList), [&](Atom g1, Atom g2, const chem::PairKey& key) {
        OxmObject* reaction = r::reactionFor(env, key.key);
        // Gas pairs are judged on the reaction's condition alone, with neither the two gases nor
        // their order passed in.
        if (!reaction || !chem::passesGasPair(r::conditionOf(env, reaction)))
            return;
        const chem::Reaction record = r::recordOf(env, reaction);
        r::show(env, reaction);
        r::discover(env, reaction);
        const double rolled = chem::diceValue(encounter, record.speed, r::rollFactors(env, encounter));
        if (!chem::fires(encounter, rolled, random(env)))
            return;
        const double w = heldBy(record, rolled, key.first ? g1 : g2, key.first ? g2 : g1, env);
        // A gas reaction heats the liquid, since AddThermal is called on the liquid here too.
        if (record.heat != 0)
            heatLiquid(env, chem::heatGiven(encounter, record, w));
        const uint32_t n = r::productCount(env, reaction);
        for (uint32_t k = 0; k < n; ++k) {
            const Made p = made(env, encounter, reaction, record, k, w);
            // Every product not marked as dissolved goes into the gas layer, whatever its
            // placement says, and each one also asks for a puff of smoke. makeSmoke itself
            // declines once 80 are alive.
            if (p.where == Placement::Dissolved) {
                r::addSoluteGrams(env, p.amount, p.chem);
                continue;
            }
            r::addGas(env, p.chem, p.amount);
            // Smoke where the finger last touched.
            Atom stage = script::getProperty(env, r::liquid(env), called::stage);
            const double x = script::toNumber(env, script::getProperty(env, stage, called::mouseX));
            const double y = script::toNumber(env, script::getProperty(env, stage, called::mouseY));
            static_makeSmoke(env, self, x, y, reaction);
        }
        // Both gases are emptied whatever the roll was, so consumed is not asked. Products still
        // follow w: if the scarcer gas limits it, the surplus of the other disappears without
        // adding to them.
        script::callProperty(env, g1, r::kSetMass, {number(env, 0.0)});
        script::callProperty(env, g2, r::kSetMass, {number(env, 0.0)});
        // Called only after a roll that fired. It acts only for the code EXPLODE3, and only while
        // the gas clip rests on frame 1, so an explosion already playing is not restarted.
        static_DoGasEffect(env, self, reaction);
    });
}

// The discovery hook records nothing.
void CollectorBodies::static_Test(Env, ClassClosure*, OxmObject*) { }

// Starts the check of gas pairs, which static_update leaves out; gases that could react stay as
// they are until something calls this.
void mainBodies::static_light(Env env, ClassClosure*) { ReacterBodies::static_DetectGasGasReaction(env, reacter(env)); }

} // namespace qorex::scriptblocks::lab
