// State on the typed layer, over the chemistry model's states: a chemical's
// state at room temperature, and the metals and non-metals by their codes.

#include "scriptblocks/lab/classes/Chem.h"
#include "scriptblocks/lab/classes/State.h"

#include "lab/model/chemistry/Phase.h"
#include "lab/model/support/LabScript.h"

namespace qorex::scriptblocks::lab {

namespace {

namespace chemistry = ::lab::chemistry;
using script::Env;

std::string codeOf(Env env, OxmObject* chem) { return ::lab::script::utf8(ChemSlots::get_CName(::lab::script::notNull(env, chem))); }

} // namespace

double StateBodies::static_GetState(Env env, ClassClosure*, OxmObject* chem)
{
    ::lab::script::notNull(env, chem);
    return chemistry::code(chemistry::roomPhase(ChemSlots::get_MP(chem), ChemSlots::get_BP(chem)));
}

bool StateBodies::static_IsMetal(Env env, ClassClosure*, OxmObject* chem) { return chemistry::isMetal(codeOf(env, chem)); }

bool StateBodies::static_IsNonMetal(Env env, ClassClosure*, OxmObject* chem) { return chemistry::isNonMetal(codeOf(env, chem)); }

} // namespace qorex::scriptblocks::lab
