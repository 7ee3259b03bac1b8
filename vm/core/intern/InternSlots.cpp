#include "vm/core/intern/InternSlots.h"

#include "gc/collector/GCPageHeader.h"
#include "gc/heap/GCHeap.h"
#include "gc/collector/RCObject.h"

namespace qorex {

InternSlots::InternSlots(SpreadOf spreadOf) : m_spreadOf(spreadOf) { rebuild(kInitialCapacity); }

InternSlots::~InternSlots() { clear(); }

void InternSlots::enter(int32_t index, KKgc::RCObject* entry)
{
    if (m_slots[index] == kTombstone)
        --m_deleted;
    ++m_count;
    entry->incRef();
    m_slots[index] = reinterpret_cast<uintptr_t>(entry);
}

void InternSlots::regrow()
{
    rebuild(int64_t(m_count) * 2 > m_capacity ? m_capacity * 2 : m_capacity);
}

void InternSlots::rebuild(int32_t newCapacity)
{
    if (newCapacity <= 0 || newCapacity > 0x3FFFFFFF)
        KKgc::GCHeap::instance()->signalObjectTooLarge();
    auto slots = std::make_unique<uintptr_t[]>(size_t(newCapacity));   // zero-filled
    uint32_t mask = uint32_t(newCapacity - 1);
    for (int32_t i = 0; i < m_capacity; ++i) {
        uintptr_t slot = m_slots[i];
        if (slot <= kTombstone)
            continue;
        uint32_t index = m_spreadOf(reinterpret_cast<KKgc::RCObject*>(slot)) & mask;
        for (uint32_t step = 7; slots[index] != kEmpty; ++step)
            index = (index + step) & mask;
        slots[index] = slot;   // the counted reference moves with it
    }
    m_slots = std::move(slots);
    m_capacity = newCapacity;
    m_deleted = 0;
}

void InternSlots::purgeUnmarked()
{
    for (int32_t i = 0; i < m_capacity; ++i) {
        uintptr_t slot = m_slots[i];
        if (slot <= kTombstone)
            continue;
        auto* entry = reinterpret_cast<KKgc::RCObject*>(slot);
        if (*KKgc::markByteOf(entry) & KKgc::MarkBits::kMarked)
            continue;
        m_slots[i] = kTombstone;
        entry->decRef();
        --m_count;
        ++m_deleted;
    }
}

void InternSlots::clear()
{
    for (int32_t i = 0; i < m_capacity; ++i) {
        if (m_slots[i] > kTombstone)
            reinterpret_cast<KKgc::RCObject*>(m_slots[i])->decRef();
        m_slots[i] = kEmpty;
    }
    m_count = 0;
    m_deleted = 0;
}

} // namespace qorex
