#pragma once
// A dense, typed, optionally fixed-length vector, one template over its
// element store: unboxed numbers (Vector.<int>, Vector.<uint>,
// Vector.<Number>) in a guarded DataList, or atoms (Vector.<*> and every
// applied Vector.<T>) in a traced atom list whose stores go through the
// atom write barrier. Every list access compares its length with the
// cookie twin, and a mismatch stops the process. No length exceeds
// ListLimits::kMaxLength.
//
// Index rules: a read needs index < length; a write needs index < length,
// or index == length when not fixed (the write appends). Anything else is
// RangeError 1125 and leaves the vector unchanged. New slots are zero (or
// null). Atom vectors coerce values to their class's element type.
//
// The member functions named as the script's natives (get_length, push,
// _spliceHelper, ...) take and return the natives' exact types.

#include "vm/builtins/vector/VectorCallback.h"
#include "vm/builtins/vector/VectorElementStores.h"
#include "vm/builtins/vector/VectorErrors.h"
#include "vm/core/objects/OxmObject.h"

#include <cstdint>

namespace qorex {

class ArrayObject;
class FunctionObject;
template<class Store>
class TypedVectorClass;

template<class Store>
class TypedVectorObject final : public OxmObject {
public:
    using Element = typename Store::Element;
    using List = typename Store::List;
    using Class = TypedVectorClass<Store>;

    // A new vector of 'ivtable's type delegating to 'prototype'; RangeError
    // 1005 when 'length' is beyond the vector limit.
    static TypedVectorObject* create(KKgc::GC* gc, DispatchTable* ivtable, OxmObject* prototype, uint32_t length = 0,
                                     bool fixed = false);
    TypedVectorObject(DispatchTable* ivtable, OxmObject* prototype);
    ~TypedVectorObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;
    // 0 until constructed; then the object and its element block.
    uint64_t bytesUsed() const override;
    // Hands the element list to the collector's memory visitor, then visits
    // the dynamic properties; before construction ends it only notes the
    // visit, which construction then makes.
    void visitDynamicProperties(void (*visitor)(AtomHashtable* table, void* context), void* context) override;

    // The class object that made the vector (counted); null for vectors made directly.
    Class* vectorClass() const { return m_vectorClass; }
    void setVectorClass(Class* cls);
    // Atom vectors: the class's element type (null: any value).
    Traits* elementType() const;

    // ---- Typed element entries of compiled code: one guard check each. ----
    Element getAt(uint32_t index) const
    {
        Element e;
        if (!m_elements.readInRange(index, &e))
            throwVectorIndexError(core(), index, m_elements.length());
        return e;
    }
    void setAt(uint32_t index, Element value)
    {
        if (!m_elements.writeInRange(index, value))
            appendAt(index, value);
    }
    Element getAtSignedIndex(int32_t index) const
    {
        Element e;
        if (!m_elements.readInRange(uint32_t(index), &e))
            throwVectorSignedIndexError(core(), index, m_elements.length());
        return e;
    }
    void setAtSignedIndex(int32_t index, Element value);

    // ---- Length and the fixed flag. ----
    uint32_t length() const { return m_elements.length(); }
    // RangeError 1126 when fixed, even for the same length.
    void setLength(uint32_t length);
    bool isFixed() const { return m_fixed; }
    void setFixed(bool fixed) { m_fixed = fixed; }

    // ---- Natives of the script class. ----
    uint32_t get_length() { return length(); }
    void set_length(uint32_t value) { setLength(value); }
    bool get_fixed() { return m_fixed; }
    void set_fixed(bool f) { m_fixed = f; }
    // A new empty vector of the same class (through its construction).
    TypedVectorObject* newThisType();
    // RangeError 1126 when fixed; the values of 'args' in order; the new length.
    uint32_t push(ArrayObject* args);
    uint32_t unshift(ArrayObject* args);
    // RangeError 1126 when fixed; on an empty vector the store's empty value.
    Element pop();
    Element shift();
    // A negative index counts from the end (at least 0); at or past the end appends.
    void insertAt(int32_t index, Element element);
    // A negative index counts from the end (at least 0); RangeError 1125 when then not below the length.
    Element removeAt(typename Store::RemoveIndex index);
    void _reverse() { m_elements.reverse(); }
    // Replaces 'deleteCount' elements at 'insertPoint' by 'insertCount' taken
    // from 'args' at 'offset': copied from a vector of this type, read and
    // converted from any other object; a non-object only deletes. The
    // caller has clamped the positions; the fixed flag is not consulted.
    void _spliceHelper(uint32_t insertPoint, uint32_t insertCount, uint32_t deleteCount, Atom args, uint32_t offset);
    // map and filter with a script function (or null: no calls) called
    // with 'thisObject' as this; the thunk has coerced 'callback' to Function.
    Atom _map(FunctionObject* callback, Atom thisObject);
    Atom _filter(FunctionObject* callback, Atom thisObject);

    // ---- The same operations for C++ callers. ----
    uint32_t pushValues(int32_t argc, const Atom* argv);
    uint32_t unshiftValues(int32_t argc, const Atom* argv);
    // The inserted values given as atoms; the fixed flag is not consulted.
    void spliceValues(uint32_t insertPoint, uint32_t deleteCount, int32_t argc, const Atom* argv);
    // A new vector of this type holding callback(element i) for each i; no calls for a null callback.
    TypedVectorObject* map(const VectorCallback* callback, Atom thisObject);
    // A new vector of this type holding the elements for which callback answers exactly true.
    TypedVectorObject* filter(const VectorCallback* callback, Atom thisObject);
    // The vector of this store an atom holds, else null.
    static TypedVectorObject* fromAtom(Atom value);
    // Whether 'value' is of the type of 'ivtable' (subtypes included); a
    // table without a type accepts only its own instances.
    static bool isOfType(Atom value, const DispatchTable* ivtable);
    // The element converted (numbers) or coerced to the element type (atoms).
    Element toElement(Atom value) const;

    // ---- Property operations. ----
    Atom getAtomProperty(Atom name) override;
    void setAtomProperty(Atom name, Atom value) override;
    bool hasAtomProperty(Atom name) override;
    Atom getUintProperty(uint32_t index) override { return Store::toAtom(core(), getAt(index)); }
    // The value is converted before the write check.
    void setUintProperty(uint32_t index, Atom value) override { setAt(index, toElement(value)); }
    bool hasUintProperty(uint32_t index) override { return index < length(); }
    Atom nextName(int32_t index) override;
    Atom nextValue(int32_t index) override;
    int32_t nextNameIndex(int32_t index) override;
    uint32_t getLengthProperty() override { return length(); }
    void setLengthProperty(uint32_t length) override { setLength(length); }

    // The guarded list, for checks of its state.
    const List& elements() const { return m_elements; }

private:
    void refuseWhenFixed() const;
    // The write check's slow part: append at the length, else RangeError 1125.
    void appendAt(uint32_t index, Element value);
    // One splice removes 'deleteCount' and opens 'count' zero slots at
    // 'point'; then each value read by 'read' is converted and stored. A
    // failing conversion leaves the values before it stored, the rest zero.
    template<class Reader>
    void insertValues(uint32_t point, uint32_t count, uint32_t deleteCount, Reader read);

    Class* m_vectorClass = nullptr;   // counted
    bool m_fixed = false;
    bool m_isConstructed = false;
    bool m_visitDeferred = false;
    List m_elements;
};

using IntVectorObject = TypedVectorObject<IntVectorStore>;
using UIntVectorObject = TypedVectorObject<UIntVectorStore>;
using DoubleVectorObject = TypedVectorObject<DoubleVectorStore>;
using ObjectVectorObject = TypedVectorObject<ObjectVectorStore>;

extern template class TypedVectorObject<IntVectorStore>;
extern template class TypedVectorObject<UIntVectorStore>;
extern template class TypedVectorObject<DoubleVectorStore>;
extern template class TypedVectorObject<ObjectVectorStore>;

} // namespace qorex
