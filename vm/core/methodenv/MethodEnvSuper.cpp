// Access to the members of the base class: the binding is looked up in the
// base of the table of the environment's scope, and runs the base's
// environments.

#include "vm/core/methodenv/MethodEnv.h"

#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/BindingAccess.h"
#include "vm/core/objects/ObjectErrors.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"

namespace qorex {

// Looks 'name' up in the base table and stores the binding in 'b'. Without a base it stores
// kNoBinding and returns the environment's own table, so the result is never a missing base and
// callers can still name a type in their error. Test 'b' before using the table for access.
DispatchTable* MethodEnv::superTable(const Multiname& name, Binding* b)
{
    DispatchTable* base = vtable()->base();
    *b = base ? toplevel()->getBindingChecked(base->traits(), name) : kNoBinding;
    return base ? base : vtable();
}

// argv[0] is the receiver. The binding comes from the base table whatever the receiver's own class
// is, so an override in a derived class is not the one called.
Atom MethodEnv::callsuper(const Multiname& name, int32_t argc, Atom* argv)
{
    Binding b;
    DispatchTable* base = superTable(name, &b);
    if (b == kNoBinding)
        toplevel()->throwReferenceError(kMethodNotFound, name, base->traits());
    return callPropertyWithBinding(argv[0], name, argc, argv, base, b);
}

// The receiver supplies the value's storage, while the base table decides which member is read.
Atom MethodEnv::getsuper(Atom receiver, const Multiname& name)
{
    Binding b;
    DispatchTable* base = superTable(name, &b);
    if (b == kNoBinding)
        toplevel()->throwReferenceError(kPropertyNotFound, name, base->traits());
    return getPropertyWithBinding(receiver, name, base, b);
}

// A name the base does not bind raises an error; no dynamic property is added to the receiver
// instead.
void MethodEnv::setsuper(Atom receiver, const Multiname& name, Atom value)
{
    Binding b;
    DispatchTable* base = superTable(name, &b);
    if (b == kNoBinding)
        toplevel()->throwReferenceError(kCannotCreateProperty, name, base->traits());
    setPropertyWithBinding(receiver, name, value, base, b);
}

} // namespace qorex
