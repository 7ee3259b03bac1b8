#pragma once
// The one construction of a class object, shared by the default factory of
// script classes, the generated factories of native classes and the
// builtin library's own: allocated on its class table (room for the class
// type's slots included), constructed from (cvtable, args...), and given a
// new plain Object of 'objectClass' as prototype unless its constructor made
// one or there is no Object class yet.

#include "gc/collector/GCPageHeader.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/toplevel/Toplevel.h"

#include <new>

namespace qorex {

template<class XClass, class... Args>
XClass* newClassObjectOf(ClassClosure* objectClass, DispatchTable* cvtable, Args... args)
{
    void* memory = OxmObject::allocate(KKgc::pageHeaderOf(cvtable)->gc, cvtable, sizeof(XClass));
    auto* cls = new (memory) XClass(cvtable, args...);
    if (objectClass && !cls->prototype())
        cls->createVanillaPrototype(objectClass);
    return cls;
}

// A native class object of a generated factory: the prototype comes from
// its toplevel's Object class once there is one.
template<class XClass, class... Args>
XClass* newClassObject(DispatchTable* cvtable, Args... args)
{
    return newClassObjectOf<XClass>(cvtable->toplevel()->objectClass(), cvtable, args...);
}

// A builtin class object made by hand (the test and fuzz toplevels'): the
// prototype comes from the builtin Object class, made on demand.
template<class XClass, class... Args>
XClass* newBuiltinClassObject(DispatchTable* cvtable, Args... args)
{
    return newClassObjectOf<XClass>(cvtable->toplevel()->getBuiltinClass(BuiltinClassId::Object), cvtable, args...);
}

} // namespace qorex
