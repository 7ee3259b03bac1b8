#pragma once
// A collected holder of an AtomHashtable, for tables reached through a
// pointer (dictionaries, the method-closure table). The weak variants
// override the lookups; enumeration goes through next/keyAt/valueAt.

#include "gc/collector/GCObject.h"
#include "vm/core/atomtable/AtomHashtable.h"

namespace KKgc { class GC; }

namespace qorex {

class HeapHashtable : public KKgc::GCTraceableObject {
public:
    static HeapHashtable* create(KKgc::GC* gc, uint32_t capacityWords = 2);
    ~HeapHashtable() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    virtual int32_t next(int32_t index);   // 0 starts; 0 at the end
    virtual void add(Atom key, Atom value);
    virtual Atom get(Atom key);            // undefined when absent
    virtual Atom remove(Atom key);         // the old value, or undefined
    virtual bool contains(Atom key);
    virtual bool hasWeakKeys() const { return false; }
    virtual bool hasWeakValues() const { return false; }
    virtual size_t bytesUsed() const;

    // The key and value of an enumeration index, weak ones as their referents.
    Atom keyAt(int32_t index);     // kNullStringAtom when out of range
    Atom valueAt(int32_t index);   // undefined when out of range or dead

    AtomHashtable& table() { return m_table; }
    const AtomHashtable& table() const { return m_table; }

protected:
    static constexpr uint32_t kAllocFlags = 0x01 | 0x02 | 0x04 | 0x10;   // zeroed, traced exactly, finalized
    HeapHashtable() = default;

    AtomHashtable m_table;
};

} // namespace qorex
