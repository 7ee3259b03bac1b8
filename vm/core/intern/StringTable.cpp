#include "vm/core/intern/StringTable.h"

#include "gc/collector/GCPageHeader.h"
#include "gc/heap/GCHeap.h"
#include "vm/core/strings/String.h"

namespace qorex {

StringTable::StringTable() { rebuild(kInitialCapacity); }

StringTable::~StringTable() { clear(); }

String* StringTable::at(int32_t index) const
{
    uintptr_t slot = m_slots[index];
    return slot > kTombstone ? reinterpret_cast<String*>(slot) : nullptr;
}

void StringTable::enter(int32_t index, String* s)
{
    if (m_slots[index] == kTombstone)
        --m_deleted;
    ++m_count;
    s->setInterned();
    s->incRef();
    m_slots[index] = reinterpret_cast<uintptr_t>(s);
}

void StringTable::growIfNeeded()
{
    if (int64_t(m_count + m_deleted) * 5 + 5 > int64_t(m_capacity) * 4)
        rebuild(int64_t(m_count) * 2 > m_capacity ? m_capacity * 2 : m_capacity);
}

void StringTable::rebuild(int32_t newCapacity)
{
    if (newCapacity <= 0 || newCapacity > 0x3FFFFFFF)
        KKgc::GCHeap::instance()->signalObjectTooLarge();
    auto slots = std::make_unique<uintptr_t[]>(size_t(newCapacity));   // zero-filled
    uint32_t mask = uint32_t(newCapacity - 1);
    for (int32_t i = 0; i < m_capacity; ++i) {
        uintptr_t slot = m_slots[i];
        if (slot <= kTombstone)
            continue;
        uint32_t index = firstSlot(String::hashCode(reinterpret_cast<String*>(slot)), mask);
        for (uint32_t step = 7; slots[index] != kEmpty; ++step)
            index = (index + step) & mask;
        slots[index] = slot;   // the counted reference moves with it
    }
    m_slots = std::move(slots);
    m_capacity = newCapacity;
    m_deleted = 0;
}

void StringTable::purgeUnmarked()
{
    for (int32_t i = 0; i < m_capacity; ++i) {
        uintptr_t slot = m_slots[i];
        if (slot <= kTombstone)
            continue;
        auto* s = reinterpret_cast<String*>(slot);
        if (*KKgc::markByteOf(s) & KKgc::MarkBits::kMarked)
            continue;
        m_slots[i] = kTombstone;
        s->decRef();
        --m_count;
        ++m_deleted;
    }
}

void StringTable::clear()
{
    for (int32_t i = 0; i < m_capacity; ++i) {
        if (m_slots[i] > kTombstone)
            reinterpret_cast<String*>(m_slots[i])->decRef();
        m_slots[i] = kEmpty;
    }
    m_count = 0;
    m_deleted = 0;
}

} // namespace qorex
