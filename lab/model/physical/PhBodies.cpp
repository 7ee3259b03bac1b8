// pHer on the typed layer: the liquid's pH from its dissolved components,
// each acid and base adding its own term (natural logarithms of moles).

#include "scriptblocks/lab/classes/Chem.h"
#include "scriptblocks/lab/classes/LiquidMass.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/classes/pHer.h"

#include "lab/model/support/LabScript.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/oxmcore/OxmCore.h"

#include <cmath>

namespace qorex::scriptblocks::lab {

namespace {

using script::Env;
using script::Literal;
using ::lab::script::blockClass;

constinit Literal kChemList {"chemList"};

constexpr double kNeutral = 7;
constexpr double kBaseOffset = 14;

} // namespace

double pHerBodies::static_getPh(Env env, ClassClosure*)
{
    Atom liquid = mainStaticSlots::get_MainLiquid(blockClass(env, classes::main::names::self));
    Atom list = script::getProperty(env, liquid, kChemList);
    Traits* liquidMass = blockClass(env, classes::LiquidMass::names::self)->ivtable()->traits();
    double sum = 0;
    bool found = false;
    // Each entry is read again by its index: a component may leave the list.
    for (uint32_t i = 0; i < ::lab::script::arrayLength(env, list); ++i) {
        Atom entry = ::lab::script::getIndexed(env, list, i);
        if (!script::toBoolean(env, entry) || !env.core()->isType(entry, liquidMass))
            continue;
        OxmObject* component = atomPointer<OxmObject>(entry);
        if (!LiquidMassSlots::get_Life(component) || !LiquidMassBodies::isSolute(env, component))
            continue;
        OxmObject* chem = ::lab::script::notNull(env, LiquidMassSlots::get_chem(component));
        const double n = LiquidMassBodies::getMol(env, component);
        // The first constant that is set decides; NaN counts as set.
        if (ChemSlots::get_PKOH(chem) != 0)
            sum += std::log(std::sqrt(n * ChemSlots::get_PKOH(chem))) + kBaseOffset;
        else if (ChemSlots::get_PKH(chem) != 0)
            sum -= std::log(std::sqrt(n * ChemSlots::get_PKH(chem)));
        else if (ChemSlots::get_PMOH(chem) != 0)
            sum += std::log(n * ChemSlots::get_PMOH(chem)) + kBaseOffset;
        else if (ChemSlots::get_PMH(chem) != 0)
            sum -= std::log(n * ChemSlots::get_PMH(chem));
        else
            continue;
        found = true;
    }
    return found ? sum : kNeutral;
}

} // namespace qorex::scriptblocks::lab
