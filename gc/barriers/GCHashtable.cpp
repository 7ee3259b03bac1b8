/*
 * Maps addresses to words by open addressing, leaving markers in deleted slots so that probe paths
 * through them stay intact. Lookup, removal and rehashing share the probe loop in find, while put
 * walks the same path itself so that it can reuse a marker. A rehash drops the markers and may
 * double, halve or keep the capacity, depending on the live entries.
 */
#include "gc/barriers/GCHashtable.h"

#include "base/vmpi/VMPIAlloc.h"
#include "gc/heap/GCHeap.h"

#include <cstring>

namespace KKgc {

namespace {

GCHashtable::Entry s_sharedEmpty[1];

bool heapAborting()
{
    GCHeap* heap = GCHeap::instance();
    return heap && heap->status() == MemoryStatus::Aborting;
}

} // namespace

// A nonzero capacity must be a power of two, because probing masks with capacity - 1; it is not
// rounded here.
GCHashtable::GCHashtable(uint32_t capacity)
    : m_entries(s_sharedEmpty)
    , m_capacity(0)
{
    if (capacity) {
        m_entries = static_cast<Entry*>(VMPI_alloc(sizeof(Entry) * capacity, base::kAllocZero));
        m_capacity = capacity;
    }
}

GCHashtable::~GCHashtable()
{
    if (!isSharedEmpty())
        VMPI_free(m_entries);
}

bool GCHashtable::isSharedEmpty() const
{
    return m_entries == s_sharedEmpty;
}

GCHashtable::Entry* GCHashtable::find(uintptr_t key) const
{
    if (m_capacity == 0)
        return nullptr;
    uint32_t mask = m_capacity - 1;
    uint32_t slot = hash(key, m_capacity);
    // Triangular steps visit every slot of a power-of-two table.
    for (uint32_t step = 1; step <= m_capacity; ++step) {
        Entry* entry = &m_entries[slot];
        // Deleted slots are passed over. A non-null result may be an empty slot, so callers
        // compare its key.
        if (entry->key == key || entry->key == kEmptyKey)
            return entry;
        slot = (slot + step) & mask;
    }
    return nullptr;
}

uintptr_t GCHashtable::get(uintptr_t key) const
{
    Entry* entry = find(key);
    return entry && entry->key == key ? entry->value : 0;
}

bool GCHashtable::put(uintptr_t key, uintptr_t value)
{
    if (m_capacity) {
        uint32_t mask = m_capacity - 1;
        uint32_t slot = hash(key, m_capacity);
        Entry* firstDeleted = nullptr;
        for (uint32_t step = 1; step <= m_capacity; ++step) {
            Entry* entry = &m_entries[slot];
            if (entry->key == key) {
                entry->value = value;
                return true;
            }
            if (entry->key == kEmptyKey)
                break;
            // The walk goes on past a deleted slot because the key may sit further along;
            // inserting at once could store it twice.
            if (entry->key == kDeletedKey && !firstDeleted)
                firstDeleted = entry;
            slot = (slot + step) & mask;
        }
        if (firstDeleted) {
            firstDeleted->key = key;
            firstDeleted->value = value;
            // m_count already includes this slot, so only the deleted count changes.
            --m_deleted;
            return true;
        }
    }
    // With 16 slots this rehashes once 12 are in use, deleted ones included. Capacity 0 passes too
    // (0 >= 0), so the first insertion allocates.
    if (4 * uint64_t(m_count) >= 3 * uint64_t(m_capacity))
        grow(true);
    // A table with no empty slot left would make every later miss probe forever.
    if (uint64_t(m_count) + 1 >= m_capacity)
        return false;
    Entry* entry = find(key);
    entry->key = key;
    entry->value = value;
    ++m_count;
    return true;
}

uintptr_t GCHashtable::remove(uintptr_t key, bool shrink)
{
    Entry* entry = find(key);
    if (!entry || entry->key != key)
        return 0;
    uintptr_t value = entry->value;
    entry->key = kDeletedKey;
    entry->value = 0;
    ++m_deleted;
    // A rehash replaces the entry array, so a caller walking entries() passes false, as
    // sweepWeakRefs does.
    if (shrink && uint64_t(m_count - m_deleted) * 5 < m_capacity)
        grow(true);
    return value;
}

bool GCHashtable::grow(bool canFail)
{
    if (canFail && heapAborting())
        return false;
    uint32_t live = m_count - m_deleted;
    // From 16 slots, 12 live entries give 32, while 6 give 16 again and just shed the markers.
    uint32_t capacity = m_capacity;
    if (capacity == 0)
        capacity = kWeakRefTableCapacity;
    else if (uint64_t(capacity) < 2 * uint64_t(live))
        capacity *= 2;
    else if (capacity > kWeakRefTableCapacity && uint64_t(live) * 5 < capacity)
        capacity /= 2;
    auto* entries = static_cast<Entry*>(VMPI_alloc(sizeof(Entry) * capacity, uint32_t(base::kAllocZero) | (canFail ? uint32_t(base::kAllocCanFail) : 0u)));
    if (!entries)
        return false;
    Entry* old = m_entries;
    uint32_t oldCapacity = m_capacity;
    m_entries = entries;
    m_capacity = capacity;
    m_count = 0;
    m_deleted = 0;
    for (uint32_t i = 0; i < oldCapacity; ++i) {
        if (old[i].key > kDeletedKey) {
            // find already probes the new array here, so the members must be switched before this
            // loop.
            Entry* entry = find(old[i].key);
            *entry = old[i];
            ++m_count;
        }
    }
    if (old != s_sharedEmpty)
        VMPI_free(old);
    return true;
}

void GCHashtable::clear()
{
    if (m_capacity)
        std::memset(m_entries, 0, sizeof(Entry) * m_capacity);
    m_count = m_deleted = 0;
}

} // namespace KKgc
