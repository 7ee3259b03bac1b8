#pragma once
// The class factories of the builtin library's native class objects share
// one construction: the object allocated on its class table (room for the
// class type's slots included), constructed, and given a new plain Object
// as prototype.

#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/toplevel/Toplevel.h"

#include <new>

namespace qorex {

// 'T' is a ClassClosure constructed from (cvtable, args...).
template<class T, class... Args>
T* newClassObject(DispatchTable* cvtable, Args... args)
{
    Toplevel* toplevel = cvtable->toplevel();
    auto* cls = new (T::allocate(toplevel->gc(), cvtable, sizeof(T))) T(cvtable, args...);
    cls->createVanillaPrototype(toplevel->getBuiltinClass(BuiltinClassId::Object));
    return cls;
}

} // namespace qorex
