#include "player/vm/debugger/WatchRecord.h"

#include "gc/collector/GC.h"
#include "vm/core/methodenv/ScopeChain.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/OxmCore.h"

namespace coreplayer {

using namespace qorex;

WatchRecord* WatchRecord::create(KKgc::GC* gc)
{
    return new (gc, KKgc::GC::kZero | KKgc::GC::kContainsPointers | KKgc::GC::kFinalize | KKgc::GC::kExactlyTraced)
        WatchRecord(gc);
}

WatchRecord::~WatchRecord()
{
    Atom* atoms[] = {&m_object, &m_name, &m_holder, &m_lastValue};
    for (Atom* slot : atoms)
        ScopeChain::releaseAtomsOfDyingObject(slot, 1);
}

bool WatchRecord::gcTrace(KKgc::GC* gc, size_t)
{
    gc->markAtom(m_object);
    gc->markAtom(m_name);
    gc->markAtom(m_holder);
    gc->markAtom(m_lastValue);
    return false;
}

String* WatchRecord::name() const { return atomPointer<String>(m_name); }

void WatchRecord::store(Atom* slot, Atom value)
{
    OxmCore::atomWriteBarrier(m_gc, this, slot, value);
}

void WatchRecord::set(uint16_t watchId, Atom object, String* name, Atom holder, uint32_t slotIndex, Atom value)
{
    m_watchId = watchId;
    store(&m_object, object);
    store(&m_name, Atom(name) | AtomTag::kString);
    store(&m_holder, holder);
    m_slotIndex = slotIndex;
    store(&m_lastValue, value);
}

void WatchRecord::setLastValue(Atom value) { store(&m_lastValue, value); }

Atom WatchRecord::currentValue() const
{
    return isObjectAtom(m_holder) ? atomPointer<OxmObject>(m_holder)->getSlotAtom(m_slotIndex) : kUndefinedAtom;
}

} // namespace coreplayer
