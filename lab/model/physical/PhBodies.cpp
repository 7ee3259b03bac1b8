// pHer on the typed layer: the liquid's dissolved components, whose pH the
// chemistry model computes.

#include "scriptblocks/lab/classes/Chem.h"
#include "scriptblocks/lab/classes/LiquidMass.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/classes/pHer.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/model/chemistry/Ph.h"
#include "lab/model/support/LabScript.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/oxmcore/OxmCore.h"

#include <vector>

namespace qorex::scriptblocks::lab {

namespace {

using ::lab::script::blockClass;
using script::Env;
using script::Literal;

} // namespace

double pHerBodies::static_getPh(Env env, ClassClosure*)
{
    Atom liquid = mainStaticSlots::get_MainLiquid(blockClass(env, classes::main::names::self));
    Atom list = script::getProperty(env, liquid, called::chemList);
    Traits* liquidMass = blockClass(env, classes::LiquidMass::names::self)->ivtable()->traits();
    std::vector<::lab::chemistry::DissolvedComponent> dissolved;
    // Each entry is read again by its index: a component may leave the list.
    for (uint32_t i = 0; i < ::lab::script::arrayLength(env, list); ++i) {
        Atom entry = ::lab::script::getIndexed(env, list, i);
        if (!script::toBoolean(env, entry) || !env.core()->isType(entry, liquidMass))
            continue;
        OxmObject* component = atomPointer<OxmObject>(entry);
        if (!LiquidMassSlots::get_Life(component) || !LiquidMassBodies::isSolute(env, component))
            continue;
        OxmObject* chem = ::lab::script::notNull(env, LiquidMassSlots::get_chem(component));
        dissolved.push_back({LiquidMassBodies::getMol(env, component), ChemSlots::get_PKOH(chem), ChemSlots::get_PKH(chem),
            ChemSlots::get_PMOH(chem), ChemSlots::get_PMH(chem)});
    }
    return ::lab::chemistry::phOf(dissolved);
}

} // namespace qorex::scriptblocks::lab
