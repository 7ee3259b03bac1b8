#pragma once
// The instance of the script class Array. Integer-indexed properties live
// in a dense list while they are dense enough, else in the object's dynamic
// property table under the index's key (an integer atom below 2^28, else
// the interned decimal string).
//
// Invariants: when denseStart >= 0 every index property is in the dense
// list, which ends at the length (denseStart + dense length == length,
// except inside one operation), and the table holds no index property.
// denseStart -1: every index property is in the table; -2: the type cannot
// hold index properties at all. A hole in the dense list is atom 0.

#include "vm/core/arrays/DenseAtomList.h"
#include "vm/core/objects/OxmObject.h"

#include <cstdint>

namespace qorex {

class ArrayObject : public OxmObject {
public:
    static constexpr int32_t kNoDense = -1;
    static constexpr int32_t kNoIndexes = -2;

    // An array of 'vtable's type with room for 'capacity' dense elements.
    static ArrayObject* create(KKgc::GC* gc, DispatchTable* vtable, OxmObject* delegate, uint32_t capacity = 0);
    // An array holding 'count' atoms copied from 'values'.
    static ArrayObject* createFromAtoms(KKgc::GC* gc, DispatchTable* vtable, OxmObject* delegate, const Atom* values,
                                        uint32_t count);

    ArrayObject(DispatchTable* vtable, OxmObject* delegate, uint32_t capacity = 0);
    ~ArrayObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // ---- Virtual operations of OxmObject. ----
    uint64_t bytesUsed() const override;
    Atom getAtomProperty(Atom name) override;
    void setAtomProperty(Atom name, Atom value) override;
    bool deleteAtomProperty(Atom name) override;
    bool hasAtomProperty(Atom name) override;
    bool getAtomPropertyIsEnumerable(Atom name) override;
    Atom getUintProperty(uint32_t index) override;
    void setUintProperty(uint32_t index, Atom value) override;
    bool delUintProperty(uint32_t index) override;
    bool hasUintProperty(uint32_t index) override;
    Atom nextName(int32_t index) override;
    Atom nextValue(int32_t index) override;
    int32_t nextNameIndex(int32_t index) override;
    OxmObject* asArrayObject() override { return this; }
    uint32_t getLengthProperty() override { return getLength(); }
    void setLengthProperty(uint32_t length) override { setLength(length); }
    bool getOwnDynamicProperty(Atom key, Atom* value) override;

    uint32_t getLength() const { return m_length; }
    void setLength(uint32_t length);

    // ---- Instance natives. ----
    uint32_t get_length() { return m_length; }
    void set_length(uint32_t length) { setLength(length); }
    Atom pop();
    uint32_t push(const Atom* values, uint32_t count);
    // The rest Array's elements, read through it.
    uint32_t push(ArrayObject* args);
    uint32_t unshift(const Atom* values, uint32_t count);
    uint32_t unshift(ArrayObject* args);
    void insertAt(int32_t index, Atom value);
    Atom removeAt(int32_t index);

    // ---- Dense fast paths for the generic natives. ----
    // True when every element is in the dense list from index 0.
    bool isSimpleDense() const { return m_denseStart == 0 && denseLength() == m_length; }
    uint32_t denseLength() const { return m_denseStart >= 0 ? m_dense.length() : 0; }
    // Slot 'i' < denseLength(); 0 is a hole.
    Atom denseAt(uint32_t i) const { return m_dense.get(i); }
    // Replaces 'deleteCount' elements at 'start' with 'insertCount' atoms of
    // 'values' when the array is simple dense and stays dense; false otherwise.
    bool trySpliceDense(uint32_t start, uint32_t deleteCount, const Atom* values, uint32_t insertCount);
    // Reverses a simple dense array in place; false otherwise.
    bool tryReverseDense();
    // Room for 'count' more elements after the end of a simple dense array,
    // so that appending them moves the list at most once; nothing else
    // changes, and other arrays are left as they are.
    void reserveDense(uint32_t count);

    int32_t denseStart() const { return m_denseStart; }
    uint32_t denseUsed() const { return m_denseUsed; }
    bool isHoleFree() const { return m_holeFree; }
    uint32_t holeFreeLength() const { return m_holeFreeLength; }

    // Density rules: a span of n slots of which 'used' hold values.
    static bool passesStoreTest(uint64_t n, uint64_t used) { return n < 33 || 4 * used + 8 >= n; }
    static bool passesBulkTest(uint64_t n, uint64_t used) { return n <= 32 || 4 * used + 4 >= n; }

private:
    // Index names: an integer atom >= 0 or a String that parses as an index.
    static bool indexOfName(Atom name, uint32_t* index);
    bool isLengthName(Atom name) const;
    void convertToHash();
    uint32_t denseEnd() const { return uint32_t(m_denseStart) + m_dense.length(); }
    void setDense(uint32_t i, Atom value);
    void resetIfEmpty();
    void removeIndexesFrom(uint32_t from);
    Atom tableKey(uint32_t index) const;

    uint8_t m_constructed = 0;
    uint8_t m_visitPending = 0;
    DenseAtomList m_dense;
    int32_t m_denseStart = 0;
    uint32_t m_denseUsed = 0;
    uint32_t m_length = 0;
    uint32_t m_holeFreeLength = 0;
    bool m_holeFree = true;
};

} // namespace qorex
