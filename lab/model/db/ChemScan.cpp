/*
 * Finds a chemical by walking the whole catalogue and comparing each entry with the wanted name,
 * keeping no state between calls.
 */
#include "lab/model/db/ChemScan.h"

#include "scriptblocks/lab/classes/Chem.h"
#include "scriptblocks/lab/classes/Database.h"

#include "lab/model/db/CatalogueWalk.h"
#include "lab/model/support/LabScript.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"

namespace lab {

using namespace qorex;

Atom scanChem(script::Env env, String* name)
{
    namespace ids = scriptblocks::lab;
    ClassClosure* database = script::blockClass(env, ids::classes::Database::names::self);
    Atom wanted = upperCased(env, script::toAtom(env, name));
    // Undefined marks that nothing matched, since the walk only hands over objects.
    Atom found = kUndefinedAtom;
    forEachChem(env, database, [&](uint32_t, Atom chem) {
        OxmObject* c = atomPointer<OxmObject>(chem);
        // The shown name is compared without regard to case, the code exactly as given.
        if (qorex::script::strictEquals(env, upperCased(env, shownNameText(env, c)), wanted)
            || qorex::script::strictEquals(env, script::toAtom(env, ids::ChemSlots::get_CName(c)), script::toAtom(env, name))) {
            found = chem;
            // Ends the walk, so the lowest position wins when several chemicals match.
            return false;
        }
        return true;
    });
    if (found != kUndefinedAtom)
        return found;
    return script::getIndexed(env, atomOrNull(ids::DatabaseStaticSlots::get_ChemPool(database)), qorex::script::toAtom(env, int32_t(0)));
}

} // namespace lab
