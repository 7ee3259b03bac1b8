#include "player/vm/debugger/ExportedObjects.h"

#include "gc/collector/GC.h"
#include "vm/core/heaptable/HeapHashtable.h"

namespace coreplayer {

using namespace qorex;

namespace {

constexpr uint32_t kInitialCapacity = 2;

bool isExportable(Atom value)
{
    return isObjectAtom(value) || isStringAtom(value) || isNamespaceAtom(value);
}

} // namespace

void ExportedObjects::make(const void* owner)
{
    KKgc::GC::writeBarrier(m_gc, owner, &m_ids, HeapHashtable::create(m_gc, kInitialCapacity));
    KKgc::GC::writeBarrier(m_gc, owner, &m_values, HeapHashtable::create(m_gc, kInitialCapacity));
}

uint32_t ExportedObjects::exportValue(const void* owner, Atom value)
{
    if (!isExportable(value))
        return 0;
    if (!m_ids)
        make(owner);
    Atom known = m_ids->get(value);
    uint32_t index;
    if (isIntegerAtom(known)) {
        index = uint32_t(integerAtomValue(known));
    } else {
        if (m_count >= kMaxEntries)
            return 0;
        index = ++m_count;
        m_ids->add(value, makeIntegerAtom(int32_t(index)));
        m_values->add(makeIntegerAtom(int32_t(index)), value);
    }
    return index << 3 | uint32_t(atomTag(value));
}

Atom ExportedObjects::valueOf(uint64_t id) const
{
    uint64_t index = id >> 3;
    if (!m_values || index == 0 || index > m_count)
        return kUndefinedAtom;
    Atom value = m_values->get(makeIntegerAtom(int32_t(index)));
    return isExportable(value) && atomTag(value) == (id & AtomTag::kMask) ? value : kUndefinedAtom;
}

void ExportedObjects::clear(const void* owner)
{
    KKgc::GC::writeBarrier(m_gc, owner, &m_ids, static_cast<HeapHashtable*>(nullptr));
    KKgc::GC::writeBarrier(m_gc, owner, &m_values, static_cast<HeapHashtable*>(nullptr));
    m_count = 0;
}

void ExportedObjects::gcTrace(KKgc::GC* gc) const
{
    gc->markPointer(m_ids);
    gc->markPointer(m_values);
}

} // namespace coreplayer
