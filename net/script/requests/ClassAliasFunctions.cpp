// registerClassAlias and getClassByAlias: the calling toplevel's alias
// registry, which object encoding reads (aliases of written objects, classes
// of read ones). Objects of the builtin classes (a ByteArray among them)
// belong to the builtin toplevel and serialise through its registry, so a
// registration is made there too (each registry keeps it for the running
// code's domain).

#include "net/script/requests/NetPackageFunctions.h"

#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/toplevel/Toplevel.h"

namespace coreplayer {

using namespace qorex;

void ZolvoNetScript::registerClassAlias(OxmObject* global, String* aliasName, ClassClosure* classObject)
{
    Toplevel* caller = global->toplevel();
    caller->registerClassAlias(aliasName, classObject);
    Toplevel* builtins = caller->getBuiltinClass(BuiltinClassId::Object)->toplevel();
    if (builtins != caller)
        builtins->registerClassAlias(aliasName, classObject);
}

ClassClosure* ZolvoNetScript::getClassByAlias(OxmObject* global, String* aliasName)
{
    return global->toplevel()->getClassByAlias(aliasName);
}

} // namespace coreplayer
