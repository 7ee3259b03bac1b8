// The for-in and for-each steps over objects, primitives (through their
// class prototype) and namespaces ("uri", "prefix").

#include "vm/core/methodenv/MethodEnv.h"

#include "vm/core/classes/ClassClosure.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/toplevel/Toplevel.h"

namespace qorex {

namespace {

// What enumerates a value: the object itself or a primitive's prototype;
// null for a namespace (enumerated by Namespace) or a primitive without one.
OxmObject* enumerated(Toplevel* toplevel, Atom value)
{
    if (isObjectAtom(value))
        return atomPointer<OxmObject>(value);
    return isNamespaceAtom(value) ? nullptr : toplevel->toPrototype(value);
}

} // namespace

int32_t MethodEnv::nextnameindex(Atom object, int32_t index)
{
    if (isNullOrUndefinedAtom(object) || index < 0)
        return 0;
    if (isNamespaceAtom(object))
        return Namespace::nextNameIndex(index);
    OxmObject* o = enumerated(toplevel(), object);
    return o ? o->nextNameIndex(index) : 0;
}

// The name or value at 'index' (from 1): 'empty' below it.
template<class OfNamespace, class OfObject>
Atom MethodEnv::enumerationAt(Atom object, int32_t index, Atom empty, OfNamespace ofNamespace, OfObject ofObject)
{
    if (index < 1)
        return empty;
    if (isNullOrUndefinedAtom(object))
        toplevel()->throwNullOrUndefined(object);
    if (isNamespaceAtom(object))
        return ofNamespace(atomPointer<Namespace>(object));
    OxmObject* o = enumerated(toplevel(), object);
    return o ? ofObject(o) : empty;
}

Atom MethodEnv::nextname(Atom object, int32_t index)
{
    return enumerationAt(
        object, index, kNullStringAtom, [&](Namespace* ns) { return ns->nameAt(core(), index); },
        [&](OxmObject* o) { return o->nextName(index); });
}

Atom MethodEnv::nextvalue(Atom object, int32_t index)
{
    return enumerationAt(
        object, index, kUndefinedAtom, [&](Namespace* ns) { return ns->valueAt(index); },
        [&](OxmObject* o) { return o->nextValue(index); });
}

bool MethodEnv::hasnext2(Atom& object, int32_t& index)
{
    // A negative index or no object ends the walk.
    if (index < 0)
        return false;
    if (isNullOrUndefinedAtom(object)) {
        index = 0;
        object = kNullObjectAtom;
        return false;
    }
    // The next index, and where the chain goes on.
    OxmObject* next;
    if (isNamespaceAtom(object)) {
        index = Namespace::nextNameIndex(index);
        next = toplevel()->getBuiltinClass(BuiltinClassId::Namespace)->prototype();
    } else if (isObjectAtom(object)) {
        auto* o = atomPointer<OxmObject>(object);
        index = o->nextNameIndex(index);
        next = o->delegate();
    } else {
        OxmObject* prototype = toplevel()->toPrototype(object);
        index = prototype ? prototype->nextNameIndex(index) : 0;
        next = prototype ? prototype->delegate() : nullptr;
        if (index)
            object = prototype->atom();
    }
    // Along the chain from index 0.
    while (index == 0 && next) {
        object = next->atom();
        index = next->nextNameIndex(0);
        next = next->delegate();
    }
    // The end of the chain ends the walk.
    if (index == 0) {
        object = kNullObjectAtom;
        return false;
    }
    return true;
}

} // namespace qorex
