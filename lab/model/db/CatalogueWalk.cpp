/*
 * Visits the catalogue's chemicals by list position and prepares names for comparison. Each key
 * from ChemList is looked up in ChemPool, so the list sets the order and the pool supplies the
 * object.
 */
#include "lab/model/db/CatalogueWalk.h"

#include "scriptblocks/lab/classes/Chem.h"
#include "scriptblocks/lab/classes/Database.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"

namespace lab {

namespace called = qorex::scriptblocks::lab::called;

using namespace qorex;
namespace ids = qorex::scriptblocks::lab;

namespace {
}

void forEachChem(script::Env env, ClassClosure* database, const std::function<bool(uint32_t, Atom)>& visit)
{
    Atom list = atomOrNull(ids::DatabaseStaticSlots::get_ChemList(database));
    Atom pool = atomOrNull(ids::DatabaseStaticSlots::get_ChemPool(database));
    const uint32_t length = script::arrayLength(env, list);
    for (uint32_t p = 0; p < length; ++p) {
        Atom chem = script::getIndexed(env, pool, script::getIndexed(env, list, p));
        // A key without an object in the pool is skipped and the walk goes on, but its position
        // still counts, so positions remain valid indexes into ChemList.
        if (isObjectAtom(chem) && !visit(p, chem))
            return;
    }
}

Atom upperCased(script::Env env, Atom value)
{
    return script::callProperty(env, script::toAtom(env, script::toString(env, value)), called::toUpperCase);
}

Atom shownNameText(script::Env env, OxmObject* chem)
{
    return script::toAtom(env, script::toString(env, script::toAtom(env, ids::ChemSlots::get_RName(chem))));
}

} // namespace lab
