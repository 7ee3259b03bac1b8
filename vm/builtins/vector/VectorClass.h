#pragma once
// The generic class Vector: never constructed, only applied to an element
// type. Vector.<int>, Vector.<uint> and Vector.<Number> are the builtin
// numeric classes, Vector.<*> (and null) the builtin atom class; every
// other element class T gets its own ObjectVectorClass named
// "Vector.<T>", whose types derive from Vector.<*>'s, made on first use and
// cached weakly by the element type's domain.

#include "vm/core/classes/ClassClosure.h"

#include <cstdint>

namespace qorex {

class String;
class Traits;

class VectorClass final : public ClassClosure {
public:
    // The class factory: a plain prototype.
    static VectorClass* create(DispatchTable* cvtable);
    explicit VectorClass(DispatchTable* cvtable);
    // The generated class factory's form; the class has no instances.
    VectorClass(DispatchTable* cvtable, CreateInstanceProc) : VectorClass(cvtable) { }

    // TypeError 1007: the generic class is not a constructor.
    Atom construct(int32_t argc, Atom* argv) override;
    // One type argument, a class (null and undefined mean *); TypeError
    // 1128 for another count, VerifyError 1107 for a value that is no class.
    Atom applyTypeArgs(int32_t argc, Atom* argv) override;

    // The vector class of 'elementClass' (null: Vector.<*>).
    ClassClosure* getTypedVectorClass(ClassClosure* elementClass);
    // A new, not fixed vector of 'length' elements of 'elementClass' (null: *).
    OxmObject* newVector(ClassClosure* elementClass, uint32_t length);

    // "Vector.<" the element type's qualified name ">" (a private namespace
    // adds "_PrivateNS_" and its index in the type's pool), interned.
    static String* typeName(OxmCore* core, Traits* elementType);

private:
    ClassClosure* makeAppliedClass(ClassClosure* elementClass, Traits* elementType);
};

} // namespace qorex
