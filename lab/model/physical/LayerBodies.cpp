// The liquid's and the gas's component lists, the removal of a spent
// component, and the liquid's water and aqua-regia queries, on the typed layer.

#include "scriptblocks/lab/classes/Chem.h"
#include "scriptblocks/lab/classes/Gas.h"
#include "scriptblocks/lab/classes/Liquid.h"
#include "scriptblocks/lab/classes/LiquidMass.h"

#include "lab/model/support/LabScript.h"
#include "player/events/bodies/EventBodySupport.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

namespace qorex::scriptblocks::lab {

namespace {

using script::Env;
using script::Literal;

constinit Literal kSplice {"splice"};

// Every index holding that very component loses it; the walk goes on at the
// next index, as the layers' walk does (so of two neighbouring copies the
// second stays).
void removeFrom(Env env, OxmObject* list, Atom component)
{
    Atom array = atomOrNull(list);
    for (uint32_t i = 0; i < ::lab::script::arrayLength(env, array); ++i)
        if (script::strictEquals(env, ::lab::script::getIndexed(env, array, i), component))
            script::callProperty(env, array, kSplice, {script::toAtom(env, i), script::toAtom(env, int32_t(1))});
}

} // namespace

void LiquidBodies::instanceInit(Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    LiquidSlots::set_chemList(self, atomPointer<OxmObject>(script::newArray(env)));
}

void LiquidBodies::removeChem(Env env, OxmObject* self, Atom component) { removeFrom(env, LiquidSlots::get_chemList(self), component); }

// The first component, living or not, whose code is 'code'.
OxmObject* LiquidBodies::getWater(Env env, OxmObject* self)
{
    Atom list = atomOrNull(LiquidSlots::get_chemList(self));
    for (uint32_t i = 0; i < ::lab::script::arrayLength(env, list); ++i) {
        OxmObject* component = ::lab::script::notNull(env, atomPointer<OxmObject>(::lab::script::getIndexed(env, list, i)));
        if (::lab::script::utf8(ChemSlots::get_CName(::lab::script::notNull(env, LiquidMassSlots::get_chem(component)))) == "H2O")
            return component;
    }
    return nullptr;
}

// Aqua regia: exactly two components, living or not, of nitric or hydrochloric acid.
bool LiquidBodies::isAquaRegia(Env env, OxmObject* self)
{
    Atom list = atomOrNull(LiquidSlots::get_chemList(self));
    int acids = 0;
    for (uint32_t i = 0; i < ::lab::script::arrayLength(env, list); ++i) {
        OxmObject* component = ::lab::script::notNull(env, atomPointer<OxmObject>(::lab::script::getIndexed(env, list, i)));
        const std::string code = ::lab::script::utf8(ChemSlots::get_CName(::lab::script::notNull(env, LiquidMassSlots::get_chem(component))));
        if (code == "HNO3" || code == "HCl")
            ++acids;
    }
    return acids == 2;
}

void GasBodies::instanceInit(Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    GasSlots::set_chemList(self, atomPointer<OxmObject>(script::newArray(env)));
}

void GasBodies::removeChem(Env env, OxmObject* self, Atom component) { removeFrom(env, GasSlots::get_chemList(self), component); }

} // namespace qorex::scriptblocks::lab
