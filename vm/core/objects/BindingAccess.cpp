/*
 * Reads, writes, calls, tests and deletes properties by resolving a name to a binding in the
 * receiver's traits and then switching on the binding's kind. The index packed in the binding is a
 * slot number for variables and constants, and a dispatch id for methods and accessors, so the
 * vtable passed along must belong to the type the binding was found in. Names with no binding fall
 * through to the object's own multiname access, or to the class prototype when the receiver is a
 * primitive. The entry points taking an object do the lookup themselves, and the public-name
 * helpers at the end build a name first and then use those.
 */
#include "vm/core/objects/BindingAccess.h"

#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/Coercion.h"
#include "vm/core/objects/ObjectErrors.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/CoreHooks.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/BuiltinType.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"

namespace qorex {

namespace {

// Kind 4 has nothing to read or write.
constexpr BindingKind kNothingKind = BindingKind(4);

// A primitive atom carries no object to ask, so its core comes from the traits behind the vtable.
OxmCore* coreOf(Atom receiver, const DispatchTable* vtable)
{
    if (isObjectAtom(receiver))
        return atomPointer<OxmObject>(receiver)->core();
    return vtable->traits()->core();
}

// Null for an id at or past methodCount(), so the table is not read beyond its end; the result
// goes to the core's hooks as it is.
MethodEnv* envAt(const DispatchTable* vtable, uint32_t dispatchId)
{
    return dispatchId < vtable->methodCount() ? vtable->methodEnv(dispatchId) : nullptr;
}

// argv[0] is the receiver and argc leaves it out, so argv holds argc + 1 atoms: a getter passes 0
// with one atom, a setter 1 with two.
Atom invoke(OxmCore* core, const DispatchTable* vtable, uint32_t dispatchId, int32_t argc, Atom* argv)
{
    return core->hooks().invokeMethodEnv(envAt(vtable, dispatchId), argc, argv);
}

// Does not return, so the switch cases below that end in it need no break. The type in the message
// comes from the vtable, which works for primitives too.
[[noreturn]] void bindingError(OxmCore* core, int32_t id, const Multiname& name, const DispatchTable* vtable)
{
    core->errors().throwErrorV(BuiltinClassId::ReferenceError, id, multinameText(core, name), typeText(core, vtable->traits()));
}

// Slots belong to objects; a primitive's type declares none it could hold.
Atom slotOf(OxmCore* core, Atom receiver, const Multiname& name, const DispatchTable* vtable, Binding b)
{
    if (!isObjectAtom(receiver))
        bindingError(core, kPropertyNotFound, name, vtable);
    return atomPointer<OxmObject>(receiver)->getSlotAtom(bindingIndex(b));
}

// Needs argv to have argc + 1 entries, since entry 0 is overwritten with the receiver. A primitive
// f throws before argv is touched; an object f decides in its own call() what calling it means.
Atom callValue(OxmCore* core, Atom receiver, Atom f, int32_t argc, Atom* argv)
{
    if (!isObjectAtom(f))
        throwNotAFunction(core);
    argv[0] = receiver;
    return atomPointer<OxmObject>(f)->call(argc, argv);
}

// A primitive's property along its class prototype's chain; 1069 at the end.
Atom getPrimitiveProperty(OxmCore* core, Atom receiver, const Multiname& name, const DispatchTable* vtable)
{
    if (OxmObject::isPublicSimpleName(name)) {
        // The key is normalized once, ahead of the walk, because the same key is used on each
        // link.
        Atom key = OxmObject::normalizeKey(Atom(name.name()) | AtomTag::kString);
        Atom value = kUndefinedAtom;
        for (OxmObject* link = vtable->toplevel()->toPrototype(receiver); link; link = link->delegate()) {
            // Links that are not dynamic are passed over, and the walk goes on to their delegate.
            if (link->isDynamic() && link->getOwnDynamicProperty(key, &value))
                return value;
        }
    }
    bindingError(core, kPropertyNotFound, name, vtable);
}

} // namespace

// The message names "value" whatever property was being called, as no name is passed in.
void throwNotAFunction(OxmCore* core)
{
    Multiname value(core->namespaces().getPublicNamespace(0), core->strings().internConstantString("value"));
    core->errors().throwErrorV(BuiltinClassId::TypeError, kNotAFunction, multinameText(core, value));
}

// On XML and XMLList a plain public name refers to the object's own content before a declared
// method. Reads and writes ask this first, while callPropertyWithBinding does not: calling such a
// name still runs the method.
bool xmlShadowsMethod(Atom receiver, const Multiname& name)
{
    constexpr uint32_t kXmlTypes = typeBit(BuiltinType::XML) | typeBit(BuiltinType::XMLList);
    return OxmCore::isObjectOfBuiltinTypes(receiver, kXmlTypes) && OxmObject::isPublicSimpleName(name);
}

Binding findBinding(OxmCore* core, Traits* type, const Multiname& name, Traits** declarer)
{
    // Cleared before the early returns, so a caller never sees a stale declarer when nothing is
    // found.
    if (declarer)
        *declarer = nullptr;
    // Traits are searched only with a complete compile-time name. Attributes, names with a part
    // still to be supplied at run time, and names without a string count as unbound, which sends
    // callers to their dynamic path.
    if (!type || name.isAttribute() || name.isRuntimeName() || name.isRuntimeNamespace() || !name.name())
        return kNoBinding;
    if (name.hasNamespaceSet() ? !name.namespaceSet() : !name.singleNamespace())
        return kNoBinding;
    TraitsBindings* bindings = type->getTraitsBindings();
    Binding b;
    if (declarer)
        b = bindings->findBindingAndDeclarer(name, declarer);
    else if (name.hasNamespaceSet())
        b = bindings->findBinding(name.name(), name.namespaceSet());
    else
        b = bindings->findBinding(name.name(), name.singleNamespace());
    // Ambiguity throws here, so callers have only kNoBinding and real bindings to handle.
    if (b == kAmbiguousBinding)
        core->errors().throwErrorV(BuiltinClassId::TypeError, kAmbiguousName, multinameText(core, name));
    return b;
}

Binding findObjectBinding(OxmObject* object, const Multiname& name)
{
    return findBinding(object->core(), object->traits(), name);
}

Atom getBoundProperty(Atom receiver, const Multiname& name, DispatchTable* vtable, Binding b)
{
    OxmCore* core = coreOf(receiver, vtable);
    switch (bindingKind(b)) {
    case BindingKind::None:
        if (isObjectAtom(receiver))
            return atomPointer<OxmObject>(receiver)->getMultinameProperty(name);
        return getPrimitiveProperty(core, receiver, name, vtable);
    case BindingKind::Method:
        // Must come before the closure is made, or a method would hide XML content of the same
        // name.
        if (xmlShadowsMethod(receiver, name))
            return atomPointer<OxmObject>(receiver)->getMultinameProperty(name);
        // The closure is created with the receiver, so a method read as a value keeps the object
        // it was read from.
        return core->hooks().newMethodClosure(envAt(vtable, bindingIndex(b)), receiver);
    case BindingKind::Var:
    case BindingKind::Const:
        return slotOf(core, receiver, name, vtable, b);
    case BindingKind::Get:
    case BindingKind::GetSet: {
        Atom argv[1] = {receiver};
        return invoke(core, vtable, bindingIndex(b), 0, argv);
    }
    case BindingKind::Set:
        bindingError(core, kWriteOnlyProperty, name, vtable);
    default:   // kind 4 and none: nothing to read or write
        break;
    }
    return kUndefinedAtom;
}

void setBoundProperty(Atom receiver, const Multiname& name, Atom value, DispatchTable* vtable, Binding b)
{
    OxmCore* core = coreOf(receiver, vtable);
    switch (bindingKind(b)) {
    case BindingKind::None:
        if (!isObjectAtom(receiver))
            bindingError(core, kCannotCreateProperty, name, vtable);
        return atomPointer<OxmObject>(receiver)->setMultinameProperty(name, value);
    case BindingKind::Method:
        if (xmlShadowsMethod(receiver, name))
            return atomPointer<OxmObject>(receiver)->setMultinameProperty(name, value);
        bindingError(core, kCannotAssignToMethod, name, vtable);
    case BindingKind::Var:
        if (!isObjectAtom(receiver))
            bindingError(core, kCannotCreateProperty, name, vtable);
        return atomPointer<OxmObject>(receiver)->setSlotAtom(bindingIndex(b), value);
    case BindingKind::Const:
    case BindingKind::Get:
        // A constant slot and a property with only a getter are both refused, so this path never
        // stores to a Const slot.
        bindingError(core, kReadOnlyProperty, name, vtable);
    case BindingKind::Set:
    case BindingKind::GetSet: {
        Atom argv[2] = {receiver, value};
        // The setter's dispatch id is one past the binding's index, even when there is no getter:
        // index 6 means getter 6 and setter 7. The setter's result is discarded.
        invoke(core, vtable, bindingIndex(b) + 1, 1, argv);
        return;
    }
    default:   // kind 4 and none: nothing to read or write
        return;
    }
}

bool hasPropertyWithBinding(Atom receiver, const Multiname& name, DispatchTable* vtable, Binding b)
{
    // A declared name answers from its kind alone, so a write-only property also counts as
    // present. The prototype chain is consulted only for unbound names.
    if (b != kNoBinding)
        return bindingKind(b) != kNothingKind;
    return OxmObject::isPublicSimpleName(name) && chainHasProperty(vtable->toplevel(), receiver, name);
}

bool chainHasProperty(Toplevel* toplevel, Atom receiver, const Multiname& name)
{
    // An object is itself the first link; a primitive starts at its class prototype.
    OxmObject* first = isObjectAtom(receiver) ? atomPointer<OxmObject>(receiver) : toplevel->toPrototype(receiver);
    for (OxmObject* link = first; link; link = link->delegate()) {
        if (link->hasMultinameProperty(name))
            return true;
    }
    return false;
}

Atom callPropertyWithBinding(Atom receiver, const Multiname& name, int32_t argc, Atom* argv, DispatchTable* vtable,
                             Binding b)
{
    OxmCore* core = coreOf(receiver, vtable);
    switch (bindingKind(b)) {
    case BindingKind::None:
        if (isObjectAtom(receiver))
            return atomPointer<OxmObject>(receiver)->callProperty(name, argc, argv);
        // The function is found on the prototype but called with the primitive itself as receiver.
        return callValue(core, receiver, vtable->toplevel()->toPrototype(receiver)->getMultinameProperty(name), argc,
                         argv);
    case BindingKind::Method:
        argv[0] = receiver;
        return invoke(core, vtable, bindingIndex(b), argc, argv);
    case BindingKind::Var:
    case BindingKind::Const:
        return callValue(core, receiver, slotOf(core, receiver, name, vtable, b), argc, argv);
    case BindingKind::Get:
    case BindingKind::GetSet: {
        // The getter gets its own one-entry array, leaving the caller's argv intact for the call
        // to the value it returns.
        Atom self[1] = {receiver};
        return callValue(core, receiver, invoke(core, vtable, bindingIndex(b), 0, self), argc, argv);
    }
    case BindingKind::Set:
        bindingError(core, kWriteOnlyProperty, name, vtable);
    default:   // kind 4 and none: nothing to read or write
        break;
    }
    // Reached only through the default case, as the other kinds return or throw.
    throwNotAFunction(core);
}

// Atom, vtable and binding all come from the same object, which keeps the binding's index valid
// for that vtable.
Atom getPropertyByBinding(OxmObject* object, const Multiname& name)
{
    return getPropertyWithBinding(object->atom(), name, object->vtable(), findObjectBinding(object, name));
}

void setPropertyByBinding(OxmObject* object, const Multiname& name, Atom value)
{
    setPropertyWithBinding(object->atom(), name, value, object->vtable(), findObjectBinding(object, name));
}

// Anything declared in the traits is permanent, whatever its kind; only unbound names reach the
// object's own delete.
bool deletePropertyByBinding(OxmObject* object, const Multiname& name)
{
    if (findObjectBinding(object, name) != kNoBinding)
        return false;
    return object->deleteMultinameProperty(name);
}

bool hasPropertyByBinding(OxmObject* object, const Multiname& name)
{
    return hasPropertyWithBinding(object->atom(), name, object->vtable(), findObjectBinding(object, name));
}

Atom callPropertyByBinding(OxmObject* object, const Multiname& name, int32_t argc, Atom* argv)
{
    return callPropertyWithBinding(object->atom(), name, argc, argv, object->vtable(), findObjectBinding(object, name));
}

namespace {

// In the newest public namespace, which sees the public members of every
// API version (the library blocks' classes bind theirs above version 0).
Multiname publicName(OxmObject* object, const char* name)
{
    OxmCore* c = object->core();
    return Multiname(c->namespaces().getPublicNamespace(kApiVersionCount - 1), c->strings().internConstantString(name));
}

} // namespace

Atom getPublicProperty(OxmObject* object, const char* name) { return getPropertyByBinding(object, publicName(object, name)); }

void setPublicProperty(OxmObject* object, const char* name, Atom value)
{
    setPropertyByBinding(object, publicName(object, name), value);
}

// argv[0] is left for the receiver, so arguments start at argv[1] and argc does not count entry 0.
Atom callPublicProperty(OxmObject* object, const char* name, int32_t argc, Atom* argv)
{
    return callPropertyByBinding(object, publicName(object, name), argc, argv);
}

} // namespace qorex
