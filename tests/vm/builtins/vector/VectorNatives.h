/*
 * Gives a test runtime the Vector classes in two parts: addVectorNatives appends the native
 * entries with their object sizes to the runtime's class list, and makeVectorClass creates the
 * class object for one of those ids from its class table. Both must cover the same ids, since an
 * id that is listed but not handled in makeVectorClass yields null.
 */
#pragma once
// The Vector classes of a test runtime: their native entries and class objects.

#include "tests/vm/support/MiniRuntime.h"
#include "vm/builtins/vector/TypedVectorClass.h"
#include "vm/builtins/vector/VectorClass.h"

#include <vector>

namespace qorex::test {

inline void addVectorNatives(std::vector<NativeClassEntry>& classes)
{
    // Each entry gives the size of the class object and then that of its instances. The generic
    // Vector has no vector storage of its own, so its instance size is that of a plain object.
    classes.push_back(nativeClassEntry(BuiltinClassId::Vector, sizeof(VectorClass), sizeof(OxmObject)));
    classes.push_back(nativeClassEntry(BuiltinClassId::VectorObject, sizeof(ObjectVectorClass), sizeof(ObjectVectorObject)));
    classes.push_back(nativeClassEntry(BuiltinClassId::VectorInt, sizeof(IntVectorClass), sizeof(IntVectorObject)));
    classes.push_back(nativeClassEntry(BuiltinClassId::VectorUint, sizeof(UIntVectorClass), sizeof(UIntVectorObject)));
    classes.push_back(nativeClassEntry(BuiltinClassId::VectorDouble, sizeof(DoubleVectorClass), sizeof(DoubleVectorObject)));
}

// Null for a class that is not a Vector class.
inline ClassClosure* makeVectorClass(BuiltinClassId id, DispatchTable* cvtable)
{
    switch (id) {
    case BuiltinClassId::Vector: return VectorClass::create(cvtable);
    case BuiltinClassId::VectorObject: return ObjectVectorClass::create(cvtable);
    case BuiltinClassId::VectorInt: return IntVectorClass::create(cvtable);
    case BuiltinClassId::VectorUint: return UIntVectorClass::create(cvtable);
    case BuiltinClassId::VectorDouble: return DoubleVectorClass::create(cvtable);
    default: return nullptr;
    }
}

} // namespace qorex::test
