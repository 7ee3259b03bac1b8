#include "vm/core/names/NamespaceTable.h"

#include "gc/collector/GCPageHeader.h"
#include "gc/heap/GCHeap.h"
#include "gc/roots/GCCallback.h"
#include "vm/core/names/Namespace.h"

namespace qorex {

class NamespaceTable::SweepHook final : public KKgc::GCCallback {
public:
    SweepHook(KKgc::GC* gc, NamespaceTable& table) : GCCallback(gc), m_table(table) { }
    void presweep() override { m_table.purgeUnmarked(); }

private:
    NamespaceTable& m_table;
};

NamespaceTable::NamespaceTable(KKgc::GC* gc)
{
    rebuild(kInitialCapacity);
    m_sweepHook = std::make_unique<SweepHook>(gc, *this);
}

NamespaceTable::~NamespaceTable()
{
    m_sweepHook.reset();
    clear();
}

int32_t NamespaceTable::slotOf(uintptr_t uriAndKind, int32_t apiVersion) const
{
    uint32_t mask = uint32_t(m_capacity - 1);
    uint32_t index = uint32_t(uriAndKind >> 3) & mask;
    for (uint32_t step = 7;; ++step) {
        uintptr_t slot = m_slots[index];
        if (slot == 0)
            return int32_t(index);
        auto* ns = reinterpret_cast<const Namespace*>(slot);
        if (ns->uriAndKind() == uriAndKind && ns->apiVersion() == apiVersion)
            return int32_t(index);
        index = (index + step) & mask;
    }
}

Namespace* NamespaceTable::find(uintptr_t uriAndKind, int32_t apiVersion) const
{
    return reinterpret_cast<Namespace*>(m_slots[slotOf(uriAndKind, apiVersion)]);
}

Namespace* NamespaceTable::intern(Namespace* ns)
{
    if (ns->isPrivate())
        return ns;
    if (int64_t(m_count) * 5 >= int64_t(m_capacity) * 4)
        rebuild(m_capacity * 2);
    int32_t index = slotOf(ns->uriAndKind(), ns->apiVersion());
    if (m_slots[index])
        return reinterpret_cast<Namespace*>(m_slots[index]);
    ++m_count;
    ns->incRef();
    m_slots[index] = reinterpret_cast<uintptr_t>(ns);
    return ns;
}

void NamespaceTable::rebuild(int32_t newCapacity)
{
    if (newCapacity <= 0 || newCapacity > 0x3FFFFFFF)
        KKgc::GCHeap::instance()->signalObjectTooLarge();
    auto slots = std::make_unique<uintptr_t[]>(size_t(newCapacity));   // zero-filled
    uint32_t mask = uint32_t(newCapacity - 1);
    for (int32_t i = 0; i < m_capacity; ++i) {
        uintptr_t slot = m_slots[i];
        if (!slot)
            continue;
        uint32_t index = uint32_t(reinterpret_cast<Namespace*>(slot)->uriAndKind() >> 3) & mask;
        for (uint32_t step = 7; slots[index]; ++step)
            index = (index + step) & mask;
        slots[index] = slot;   // the counted reference moves with it
    }
    m_slots = std::move(slots);
    m_capacity = newCapacity;
}

void NamespaceTable::purgeUnmarked()
{
    bool removed = false;
    for (int32_t i = 0; i < m_capacity; ++i) {
        uintptr_t slot = m_slots[i];
        if (!slot)
            continue;
        auto* ns = reinterpret_cast<Namespace*>(slot);
        if (*KKgc::markByteOf(ns) & KKgc::MarkBits::kMarked)
            continue;
        m_slots[i] = 0;
        ns->decRef();
        --m_count;
        removed = true;
    }
    if (removed)
        rebuild(m_capacity);
}

void NamespaceTable::clear()
{
    for (int32_t i = 0; i < m_capacity; ++i) {
        if (m_slots[i])
            reinterpret_cast<Namespace*>(m_slots[i])->decRef();
        m_slots[i] = 0;
    }
    m_count = 0;
}

} // namespace qorex
