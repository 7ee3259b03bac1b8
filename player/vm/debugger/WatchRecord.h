#pragma once
// One watched slot: the object the tool named, the member's name, the
// object that holds the slot and its index, and the value it had when last
// looked at. Collected; every atom is stored through the atom barrier.

#include "gc/collector/GCObject.h"
#include "vm/core/atoms/Atom.h"

#include <cstdint>

namespace KKgc { class GC; }

namespace qorex { class String; }

namespace coreplayer {

class WatchRecord final : public KKgc::GCTraceableObject {
public:
    static WatchRecord* create(KKgc::GC* gc);
    ~WatchRecord() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    uint16_t watchId() const { return m_watchId; }
    qorex::Atom object() const { return m_object; }
    qorex::String* name() const;
    qorex::Atom holder() const { return m_holder; }
    uint32_t slotIndex() const { return m_slotIndex; }
    qorex::Atom lastValue() const { return m_lastValue; }

    // 'name' interned.
    void set(uint16_t watchId, qorex::Atom object, qorex::String* name, qorex::Atom holder, uint32_t slotIndex,
             qorex::Atom value);
    void setLastValue(qorex::Atom value);
    // The slot's value now.
    qorex::Atom currentValue() const;

private:
    explicit WatchRecord(KKgc::GC* gc) : m_gc(gc) { }
    void store(qorex::Atom* slot, qorex::Atom value);

    KKgc::GC* m_gc;
    qorex::Atom m_object = qorex::kUndefinedAtom;
    qorex::Atom m_name = qorex::kUndefinedAtom;
    qorex::Atom m_holder = qorex::kUndefinedAtom;
    qorex::Atom m_lastValue = qorex::kUndefinedAtom;
    uint32_t m_slotIndex = 0;
    uint16_t m_watchId = 0;
};

} // namespace coreplayer
