#pragma once
// The element list of atom vectors: the guarded, exactly traced atom list
// of Arrays (every store through the atom write barrier, the block traced
// in slices) with the operations and rules of the numeric vector lists:
// new slots hold null, dropped slots are released.

#include "vm/core/arrays/DenseAtomList.h"

#include <cstdint>

namespace KKgc { class GC; }

namespace qorex {

class AtomVectorList {
public:
    // 'owner' is the collected object that embeds the list.
    AtomVectorList(KKgc::GC* gc, const void* owner) { m_list.initialize(gc, owner, 0); }
    ~AtomVectorList() { destroy(); }
    AtomVectorList(const AtomVectorList&) = delete;
    AtomVectorList& operator=(const AtomVectorList&) = delete;

    void destroy() { m_list.destroy(); }
    void gcTrace(KKgc::GC* gc) const { m_list.gcTrace(gc); }

    uint32_t length() const { return m_list.length(); }
    uint32_t capacity() const { return m_list.capacity(); }
    uint32_t blockSize() const { return capacity() * uint32_t(sizeof(Atom)); }
    Atom get(uint32_t index) const { return m_list.get(index); }
    bool readInRange(uint32_t index, Atom* out) const;
    bool writeInRange(uint32_t index, Atom value);
    // 'index' <= length(): a store at the length appends.
    void set(uint32_t index, Atom value);
    void add(Atom value) { m_list.append(value); }
    // At the length when 'index' is beyond it.
    void insert(uint32_t index, Atom value);
    Atom removeAt(uint32_t index);
    Atom removeLast() { return m_list.removeLast(); }
    void reverse() { m_list.reverse(); }
    // Removes 'deleteCount' slots at 'index' and opens 'insertCount' null slots there.
    void splice(uint32_t index, uint32_t insertCount, uint32_t deleteCount, const Atom* values);
    // The same, filled from 'source' (this list included) at 'offset'.
    void spliceList(uint32_t index, uint32_t insertCount, uint32_t deleteCount, const AtomVectorList& source,
                    uint32_t offset);
    void setCapacity(uint32_t capacity) { m_list.ensureCapacity(capacity); }
    // New slots null, dropped ones released.
    void setLength(uint32_t length);

private:
    DenseAtomList m_list;
};

} // namespace qorex
