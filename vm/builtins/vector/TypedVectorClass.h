#pragma once
// The class object of a constructible vector type: Vector.<int>,
// Vector.<uint>, Vector.<Number>, Vector.<*> and every applied Vector.<T>
// (ObjectVectorClass, one object per element type). It constructs vectors
// from (length, fixed), converts an array-like value by a call and makes
// vectors for other subsystems. Applying a type to it is TypeError 1127,
// as for any non-generic class.

#include "vm/builtins/vector/TypedVectorObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"

#include <type_traits>

namespace qorex {

class ArrayObject;
class Traits;

template<class Store>
class TypedVectorClass final : public ClassClosure {
public:
    using Vector = TypedVectorObject<Store>;

    // The class factory of the builtin class: a plain prototype, the
    // element type from the builtin class of int, uint, Number or Object,
    // and the class registered under its builtin class id when that has none.
    static TypedVectorClass* create(DispatchTable* cvtable);
    // 'prototype' is every vector's delegate; 'elementType' null accepts any value.
    static TypedVectorClass* create(KKgc::GC* gc, DispatchTable* cvtable, OxmObject* prototype,
                                    Traits* elementType = nullptr);
    explicit TypedVectorClass(DispatchTable* cvtable);
    // The generated class factory's form (a builtin class): the element
    // type from the builtin class of int, uint, Number or Object.
    TypedVectorClass(DispatchTable* cvtable, CreateInstanceProc createInstance);
    ~TypedVectorClass() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // The builtin class of this kind of vector (11 to 14).
    static constexpr BuiltinClassId kBuiltinId = Store::kHoldsAtoms ? BuiltinClassId::VectorObject
        : std::is_same_v<Store, IntVectorStore>                    ? BuiltinClassId::VectorInt
        : std::is_same_v<Store, UIntVectorStore>                   ? BuiltinClassId::VectorUint
                                                                   : BuiltinClassId::VectorDouble;

    // The instance type values are coerced to (atom vectors).
    Traits* elementType() const { return m_elementType; }
    void setElementType(Traits* type);

    // A new vector of this class: RangeError 1005 for a length beyond the vector limit.
    Vector* newVector(uint32_t length = 0, bool fixed = false);
    // (length = 0, fixed = false): the length by ToInt32 taken unsigned; ArgumentError 1063 for more arguments.
    Atom construct(int32_t argc, Atom* argv) override;
    // One value: a vector of this class's type unchanged, another object
    // copied element by element from its length and indexes, anything else
    // TypeError 1034; ArgumentError 1112 for another argument count.
    Atom call(int32_t argc, Atom* argv) override;
    // A new vector of 'count' elements read from 'source' by index and
    // converted; RangeError 1005 for a count beyond the vector limit.
    Vector* createFromArrayLike(OxmObject* source, uint32_t count);

    // ---- Static natives: Array's callback and sort natives on a vector. ----
    // 'callback' is a function object (the thunk has coerced it) or null.
    bool _every(Atom o, FunctionObject* callback, Atom thisObject);
    void _forEach(Atom o, FunctionObject* callback, Atom thisObject);
    bool _some(Atom o, FunctionObject* callback, Atom thisObject);
    // Array's sort arguments: a compare function, the option bits, or
    // anything else TypeError 1034.
    Atom _sort(Atom o, ArrayObject* args);

private:
    Traits* m_elementType = nullptr;
};

using IntVectorClass = TypedVectorClass<IntVectorStore>;
using UIntVectorClass = TypedVectorClass<UIntVectorStore>;
using DoubleVectorClass = TypedVectorClass<DoubleVectorStore>;
using ObjectVectorClass = TypedVectorClass<ObjectVectorStore>;

extern template class TypedVectorClass<IntVectorStore>;
extern template class TypedVectorClass<UIntVectorStore>;
extern template class TypedVectorClass<DoubleVectorStore>;
extern template class TypedVectorClass<ObjectVectorStore>;

} // namespace qorex
