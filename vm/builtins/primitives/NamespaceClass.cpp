/*
 * Makes namespace values from script arguments and answers their prefix and URI. call() hands back
 * an existing namespace and otherwise shares construct()'s path, which chooses the factory by
 * argument count.
 */
#include "vm/builtins/primitives/NamespaceClass.h"

#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

namespace qorex {

// argv[0] is the receiver slot, which argc does not count, so arguments start at argv[1]. Those
// after the second are ignored.
Atom NamespaceClass::construct(int32_t argc, Atom* argv)
{
    OxmCore* c = core();
    Namespace* ns;
    if (argc == 0)
        ns = c->namespaces().newNamespaceFromAtom(c->strings().emptyString()->toAtom(), NamespaceKind::Public);
    else if (argc == 1)
        ns = c->namespaces().newNamespaceFromAtom(argv[1], NamespaceKind::Public);
    else {
        ns = c->namespaces().newNamespaceFromPrefixAndURI(argv[1], argv[2], NamespaceKind::Public);
        // Null is the factory's sign for a prefix that cannot go with the URI; it must become an
        // error before ns is dereferenced.
        if (!ns)
            c->errors().throwErrorV(BuiltinClassId::TypeError, kIllegalPrefixForNoNamespace, c->atomToString(argv[1]));
    }
    return ns->toAtom();
}

Atom NamespaceClass::call(int32_t argc, Atom* argv)
{
    if (argc == 1 && isNamespaceAtom(argv[1]))
        return argv[1];
    return construct(argc, argv);
}

Atom NamespaceValue::get_prefix(Namespace* self) { return self->prefix(); }
String* NamespaceValue::get_uri(Namespace* self) { return self->uri(); }

} // namespace qorex
