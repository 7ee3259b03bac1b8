#include "vm/core/objects/BindingAccess.h"

#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/ObjectErrors.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/CoreHooks.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"

namespace qorex {

namespace {

MethodEnv* methodEnvAt(OxmObject* object, uint32_t dispatchId)
{
    DispatchTable* table = object->vtable();
    return dispatchId < table->methodCount() ? table->methodEnv(dispatchId) : nullptr;
}

Atom invoke(OxmObject* object, uint32_t dispatchId, int32_t argc, Atom* argv)
{
    return object->core()->hooks().invokeMethodEnv(methodEnvAt(object, dispatchId), argc, argv);
}

[[noreturn]] void bindingError(OxmObject* object, int32_t id, const Multiname& name)
{
    OxmCore* c = object->core();
    c->throwErrorV(BuiltinClassId::ReferenceError, id, multinameText(c, name), typeNameOf(object));
}

Atom callValue(OxmObject* object, Atom f, int32_t argc, Atom* argv)
{
    if (!isObjectAtom(f)) {
        OxmCore* c = object->core();
        Multiname value(c->getPublicNamespace(0), c->internConstantString("value"));
        c->throwErrorV(BuiltinClassId::TypeError, object_error::kNotAFunction, multinameText(c, value));
    }
    argv[0] = object->atom();
    return atomPointer<OxmObject>(f)->call(argc, argv);
}

} // namespace

Binding findObjectBinding(OxmObject* object, const Multiname& name)
{
    Traits* t = object->traits();
    if (!t || name.isAttribute() || name.isRuntimeName() || name.isRuntimeNamespace() || !name.name())
        return kNoBinding;
    TraitsBindings* bindings = t->getTraitsBindings();
    Binding b = kNoBinding;
    if (name.hasNamespaceSet()) {
        if (name.namespaceSet())
            b = bindings->findBinding(name.name(), name.namespaceSet());
    } else if (name.singleNamespace()) {
        b = bindings->findBinding(name.name(), name.singleNamespace());
    }
    if (b == kAmbiguousBinding) {
        OxmCore* c = object->core();
        c->throwErrorV(BuiltinClassId::TypeError, object_error::kAmbiguousBinding, multinameText(c, name));
    }
    return b;
}

Atom getPropertyByBinding(OxmObject* object, const Multiname& name)
{
    Binding b = findObjectBinding(object, name);
    switch (bindingKind(b)) {
    case BindingKind::None:
        return object->getMultinameProperty(name);
    case BindingKind::Method:
        return object->core()->hooks().newMethodClosure(methodEnvAt(object, bindingIndex(b)), object->atom());
    case BindingKind::Var:
    case BindingKind::Const:
        return object->getSlotAtom(bindingIndex(b));
    case BindingKind::Get:
    case BindingKind::GetSet: {
        Atom argv[1] = {object->atom()};
        return invoke(object, bindingIndex(b), 0, argv);
    }
    case BindingKind::Set:
        bindingError(object, object_error::kWriteOnlyProperty, name);
    }
    return kUndefinedAtom;
}

void setPropertyByBinding(OxmObject* object, const Multiname& name, Atom value)
{
    Binding b = findObjectBinding(object, name);
    switch (bindingKind(b)) {
    case BindingKind::None:
        return object->setMultinameProperty(name, value);
    case BindingKind::Method:
        bindingError(object, object_error::kCannotAssignToMethod, name);
    case BindingKind::Var:
        return object->setSlotAtom(bindingIndex(b), value);
    case BindingKind::Const:
    case BindingKind::Get:
        bindingError(object, object_error::kReadOnlyProperty, name);
    case BindingKind::Set:
    case BindingKind::GetSet: {
        Atom argv[2] = {object->atom(), value};
        invoke(object, bindingIndex(b) + 1, 1, argv);
        return;
    }
    }
}

bool deletePropertyByBinding(OxmObject* object, const Multiname& name)
{
    if (findObjectBinding(object, name) != kNoBinding)
        return false;
    return object->deleteMultinameProperty(name);
}

bool hasPropertyByBinding(OxmObject* object, const Multiname& name)
{
    Binding b = findObjectBinding(object, name);
    if (b != kNoBinding)
        return bindingKind(b) != BindingKind(4);
    if (!OxmObject::isPublicSimpleName(name))
        return false;
    for (OxmObject* link = object; link; link = link->delegate()) {
        if (link->hasMultinameProperty(name))
            return true;
    }
    return false;
}

Atom callPropertyByBinding(OxmObject* object, const Multiname& name, int32_t argc, Atom* argv)
{
    Binding b = findObjectBinding(object, name);
    switch (bindingKind(b)) {
    case BindingKind::None:
        return object->callProperty(name, argc, argv);
    case BindingKind::Method:
        argv[0] = object->atom();
        return invoke(object, bindingIndex(b), argc, argv);
    case BindingKind::Var:
    case BindingKind::Const:
        return callValue(object, object->getSlotAtom(bindingIndex(b)), argc, argv);
    case BindingKind::Get:
    case BindingKind::GetSet: {
        Atom self[1] = {object->atom()};
        return callValue(object, invoke(object, bindingIndex(b), 0, self), argc, argv);
    }
    case BindingKind::Set:
        bindingError(object, object_error::kWriteOnlyProperty, name);
    }
    return kUndefinedAtom;
}

namespace {

Multiname publicName(OxmObject* object, const char* name)
{
    OxmCore* c = object->core();
    return Multiname(c->getPublicNamespace(0), c->internConstantString(name));
}

} // namespace

Atom getPublicProperty(OxmObject* object, const char* name) { return getPropertyByBinding(object, publicName(object, name)); }

void setPublicProperty(OxmObject* object, const char* name, Atom value)
{
    setPropertyByBinding(object, publicName(object, name), value);
}

Atom callPublicProperty(OxmObject* object, const char* name, int32_t argc, Atom* argv)
{
    return callPropertyByBinding(object, publicName(object, name), argc, argv);
}

} // namespace qorex
