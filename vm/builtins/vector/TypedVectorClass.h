#pragma once
// The class object of a numeric vector type (Vector.<int>, Vector.<uint>,
// Vector.<Number>): constructs vectors from (length, fixed), converts an
// array-like value by a call, and makes vectors for other subsystems.
// Applying a type to it is TypeError 1127, as for any non-generic class.

#include "vm/builtins/vector/TypedVectorObject.h"
#include "vm/core/classes/ClassClosure.h"

namespace qorex {

template<class Store>
class TypedVectorClass final : public ClassClosure {
public:
    using Vector = TypedVectorObject<Store>;

    // 'cvtable' names the instance table; 'prototype' is every vector's delegate.
    static TypedVectorClass* create(KKgc::GC* gc, DispatchTable* cvtable, OxmObject* prototype);
    explicit TypedVectorClass(DispatchTable* cvtable);

    // A new vector of this class: RangeError 1005 for a length beyond the vector limit.
    Vector* newVector(uint32_t length = 0, bool fixed = false);
    // (length = 0, fixed = false): the length by ToInt32 taken unsigned; ArgumentError 1063 for more arguments.
    Atom construct(int32_t argc, Atom* argv) override;
    // One value: a vector of this class unchanged, another object copied
    // element by element from its length and indexes, anything else
    // TypeError 1034; ArgumentError 1112 for another argument count.
    Atom call(int32_t argc, Atom* argv) override;
    // A new vector of 'count' elements read from 'source' by index and
    // converted; RangeError 1005 for a count beyond the vector limit.
    Vector* createFromArrayLike(OxmObject* source, uint32_t count);
};

using IntVectorClass = TypedVectorClass<IntVectorStore>;
using UIntVectorClass = TypedVectorClass<UIntVectorStore>;
using DoubleVectorClass = TypedVectorClass<DoubleVectorStore>;

extern template class TypedVectorClass<IntVectorStore>;
extern template class TypedVectorClass<UIntVectorStore>;
extern template class TypedVectorClass<DoubleVectorStore>;

} // namespace qorex
