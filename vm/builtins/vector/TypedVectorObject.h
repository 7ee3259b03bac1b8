#pragma once
// A dense, typed, optionally fixed-length vector of unboxed numbers
// (Vector.<int>, Vector.<uint>, Vector.<Number>), one template over its
// element store. The elements live in a guarded DataList: every access
// compares its length with the cookie twin, and a mismatch stops the
// process. No length exceeds ListLimits::kMaxLength.
//
// Index rules: a read needs index < length; a write needs index < length,
// or index == length when not fixed (the write appends). Anything else is
// RangeError 1125 and leaves the vector unchanged. New slots are zero.

#include "vm/builtins/vector/VectorCallback.h"
#include "vm/builtins/vector/VectorElementStores.h"
#include "vm/builtins/vector/VectorErrors.h"
#include "vm/core/objects/OxmObject.h"

#include <cstdint>

namespace qorex {

template<class Store>
class TypedVectorObject final : public OxmObject {
public:
    using Element = typename Store::Element;

    // A new vector of 'ivtable's type delegating to 'prototype'; RangeError
    // 1005 when 'length' is beyond the vector limit.
    static TypedVectorObject* create(KKgc::GC* gc, DispatchTable* ivtable, OxmObject* prototype, uint32_t length = 0,
                                     bool fixed = false);
    TypedVectorObject(DispatchTable* ivtable, OxmObject* prototype);
    ~TypedVectorObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;
    uint64_t bytesUsed() const override;

    // The class object that made the vector (counted); null for vectors made directly.
    ClassClosure* vectorClass() const { return m_vectorClass; }
    void setVectorClass(ClassClosure* cls);
    // A new empty vector of the same type and class.
    TypedVectorObject* newThisType() const;

    // ---- Typed element entries of compiled code. ----
    Element getAt(uint32_t index) const
    {
        uint32_t n = m_elements.length();
        if (index >= n)
            throwVectorIndexError(core(), index, n);
        return m_elements.get(index);
    }
    void setAt(uint32_t index, Element value)
    {
        uint32_t n = m_elements.length();
        if (index < n)
            m_elements.set(index, value);
        else if (index == n && !m_fixed)
            m_elements.add(value);
        else
            throwVectorIndexError(core(), index, n);
    }
    Element getAtSignedIndex(int32_t index) const
    {
        uint32_t n = m_elements.length();
        if (uint32_t(index) >= n)
            throwVectorSignedIndexError(core(), index, n);
        return m_elements.get(uint32_t(index));
    }
    void setAtSignedIndex(int32_t index, Element value);

    // ---- Length and the fixed flag. ----
    uint32_t length() const { return m_elements.length(); }
    // RangeError 1126 when fixed, even for the same length.
    void setLength(uint32_t length);
    bool isFixed() const { return m_fixed; }
    void setFixed(bool fixed) { m_fixed = fixed; }

    // ---- Mutating natives; all but reverse and spliceHelper refuse a fixed vector. ----
    uint32_t push(int32_t argc, const Atom* argv);
    uint32_t unshift(int32_t argc, const Atom* argv);
    // On an empty vector: the zero element.
    Atom pop();
    Atom shift();
    // A negative index counts from the end (at least 0); at or past the end appends.
    void insertAt(int32_t index, Atom element);
    // A negative index counts from the end (at least 0); RangeError 1125 when then not below the length.
    Atom removeAt(int32_t index);
    void reverse() { m_elements.reverse(); }
    // Replaces 'deleteCount' elements at 'insertPoint' by 'insertCount' taken
    // from 'args' at 'offset': copied from a vector of this type, read and
    // converted from any other object; a non-object only deletes. The
    // caller has clamped the positions.
    void spliceHelper(uint32_t insertPoint, uint32_t insertCount, uint32_t deleteCount, Atom args, uint32_t offset);
    // The same with the inserted values given as atoms.
    void spliceValues(uint32_t insertPoint, uint32_t deleteCount, int32_t argc, const Atom* argv);
    // A new vector of this type holding callback(element i) for each i; no calls for a null callback.
    TypedVectorObject* map(const VectorCallback* callback, Atom thisObject);
    // A new vector of this type holding the elements for which callback answers exactly true.
    TypedVectorObject* filter(const VectorCallback* callback, Atom thisObject);
    // The vector of this store an atom holds, else null.
    static TypedVectorObject* fromAtom(Atom value);

    // ---- Property operations. ----
    Atom getAtomProperty(Atom name) override;
    void setAtomProperty(Atom name, Atom value) override;
    bool hasAtomProperty(Atom name) override;
    Atom getUintProperty(uint32_t index) override { return Store::toAtom(core(), getAt(index)); }
    void setUintProperty(uint32_t index, Atom value) override { setAt(index, Store::fromAtom(core(), value)); }
    bool hasUintProperty(uint32_t index) override { return index < length(); }
    Atom nextName(int32_t index) override;
    Atom nextValue(int32_t index) override;
    int32_t nextNameIndex(int32_t index) override;
    uint32_t getLengthProperty() override { return length(); }
    void setLengthProperty(uint32_t length) override { setLength(length); }

    // The guarded list, for checks of its state.
    const KKgc::DataList<Element>& elements() const { return m_elements; }

private:
    void refuseWhenFixed() const;
    // One splice removes 'deleteCount' and opens 'count' zero slots at
    // 'point'; then each value read by 'read' is converted and stored. A
    // failing conversion leaves the values before it stored, the rest zero.
    template<class Reader>
    void insertValues(uint32_t point, uint32_t count, uint32_t deleteCount, Reader read);

    ClassClosure* m_vectorClass = nullptr;   // counted
    bool m_fixed = false;
    KKgc::DataList<Element> m_elements;
};

using IntVectorObject = TypedVectorObject<IntVectorStore>;
using UIntVectorObject = TypedVectorObject<UIntVectorStore>;
using DoubleVectorObject = TypedVectorObject<DoubleVectorStore>;

extern template class TypedVectorObject<IntVectorStore>;
extern template class TypedVectorObject<UIntVectorStore>;
extern template class TypedVectorObject<DoubleVectorStore>;

} // namespace qorex
