/*
 * Turns the arguments of a QName call or construction into a QNameObject; argv[1] is the first
 * argument, as argc leaves out the slot argv[0]. Both paths return a lone QName argument as the
 * same object, and the remaining cases differ in how the namespace is chosen.
 */
#include "vm/builtins/xml/XMLClassObjects.h"
#include "vm/builtins/xml/QNameClass.h"

#include "vm/builtins/xml/QNameObject.h"
#include "vm/builtins/xml/XMLNames.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/toplevel/Toplevel.h"

namespace qorex {

QNameClass::QNameClass(DispatchTable* cvtable) : ClassClosure(cvtable, &ClassClosure::corruptCreateInstance) { }

QNameClass::QNameClass(DispatchTable* cvtable, CreateInstanceProc createInstance) : ClassClosure(cvtable, createInstance) { }

QNameClass* QNameClass::create(DispatchTable* cvtable, ClassClosure* objectClass)
{
    return makeXMLClassObject<QNameClass>(cvtable, objectClass);
}

QNameClass* QNameClass::of(Toplevel* toplevel)
{
    return static_cast<QNameClass*>(toplevel->getBuiltinClass(BuiltinClassId::QName));
}

QNameObject* QNameClass::newQName(const Multiname& name) { return QNameObject::create(this, name); }

Atom QNameClass::call(int32_t argc, Atom* argv)
{
    if (argc == 1 && QNameObject::fromAtom(argv[1]))
        return argv[1];
    return construct(argc, argv);
}

Atom QNameClass::construct(int32_t argc, Atom* argv)
{
    if (argc == 0)
        return QNameObject::createFromValue(this, kUndefinedAtom, false)->atom();
    if (argc == 1) {
        if (QNameObject::fromAtom(argv[1]))
            return argv[1];
        return QNameObject::createFromValue(this, argv[1], false)->atom();
    }
    Atom nsValue = argv[1];
    // An undefined namespace acts as if only the name had been given, so the default XML namespace
    // applies; a null one means any namespace. (null, "a") gives "*::a", while (undefined, "a")
    // gives "a" in the default namespace.
    if (nsValue == kUndefinedAtom)
        return QNameObject::createFromValue(this, argv[2], false)->atom();
    Namespace* ns = isNullAtom(nsValue) ? nullptr : CoreNamespaces::of(core()).newNamespaceFromAtom(nsValue, NamespaceKind::Public);
    return QNameObject::createInNamespace(this, ns, argv[2], false)->atom();
}

} // namespace qorex
