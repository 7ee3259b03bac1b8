#include "vm/core/addresstable/AddressTable.h"

#include "base/vmpi/VMPIAlloc.h"
#include "gc/heap/GCHeap.h"

#include <bit>
#include <cstddef>
#include <cstring>

namespace qorex {

namespace {

AddressTable::Entry* newEntries(uint32_t capacity, bool canFail)
{
    uint32_t flags = base::kAllocZero | (canFail ? uint32_t(base::kAllocCanFail) : 0u);
    return static_cast<AddressTable::Entry*>(VMPI_alloc(size_t(capacity) * sizeof(AddressTable::Entry), flags));
}

} // namespace

AddressTable::AddressTable(uint32_t capacity) : m_capacity(std::bit_ceil(capacity < 2 ? 2u : capacity))
{
    m_entries = newEntries(m_capacity, false);
}

AddressTable::~AddressTable() { VMPI_free(m_entries); }

uint32_t AddressTable::startIndex(uintptr_t key) const
{
    return uint32_t(std::rotr(key, 3)) & (m_capacity - 1);
}

const uint64_t* AddressTable::find(uintptr_t key) const
{
    uint32_t mask = m_capacity - 1;
    uint32_t i = startIndex(key);
    for (uint32_t step = 1; step <= m_capacity; ++step) {
        if (m_entries[i].key == kEmpty)
            return nullptr;
        if (m_entries[i].key == key)
            return &m_entries[i].value;
        i = (i + step) & mask;
    }
    return nullptr;
}

void AddressTable::put(uintptr_t key, uint64_t value)
{
    bool rehashed = false;
    for (;;) {
        uint32_t mask = m_capacity - 1;
        uint32_t i = startIndex(key);
        int64_t firstDeleted = -1;
        for (uint32_t step = 1; step <= m_capacity && m_entries[i].key != kEmpty; ++step) {
            if (m_entries[i].key == key) {
                m_entries[i].value = value;
                return;
            }
            if (m_entries[i].key == kDeleted && firstDeleted < 0)
                firstDeleted = i;
            i = (i + step) & mask;
        }
        if (firstDeleted >= 0) {
            m_entries[firstDeleted] = { value, key };
            --m_deleted;
            return;
        }
        if (!rehashed && uint64_t(m_count) * 4 >= uint64_t(m_capacity) * 3) {
            rehash();
            rehashed = true;
            continue;
        }
        if (m_entries[i].key != kEmpty)
            return;   // full, and growth failed: the entry is dropped
        m_entries[i] = { value, key };
        ++m_count;
        return;
    }
}

bool AddressTable::remove(uintptr_t key)
{
    auto* value = const_cast<uint64_t*>(find(key));
    if (!value)
        return false;
    reinterpret_cast<Entry*>(reinterpret_cast<char*>(value) - offsetof(Entry, value))->key = kDeleted;
    ++m_deleted;
    return true;
}

void AddressTable::clear()
{
    std::memset(m_entries, 0, size_t(m_capacity) * sizeof(Entry));
    m_count = 0;
    m_deleted = 0;
}

void AddressTable::rehash(bool maySkip)
{
    if (maySkip && KKgc::GCHeap::instance() && KKgc::GCHeap::instance()->status() == KKgc::MemoryStatus::Aborting)
        return;
    uint32_t live = m_count - m_deleted;
    uint32_t capacity = m_capacity;
    if (capacity < 2 * live)
        capacity *= 2;
    else if (live && capacity > 16 && 5 * live < capacity)
        capacity /= 2;
    Entry* entries = newEntries(capacity, true);
    if (!entries)
        return;
    Entry* old = m_entries;
    uint32_t oldCapacity = m_capacity;
    m_entries = entries;
    m_capacity = capacity;
    for (uint32_t k = 0; k < oldCapacity; ++k) {
        if (old[k].key <= kDeleted)
            continue;
        uint32_t i = startIndex(old[k].key);
        for (uint32_t step = 1; m_entries[i].key != kEmpty; ++step)
            i = (i + step) & (capacity - 1);
        m_entries[i] = old[k];
    }
    VMPI_free(old);
    m_count = live;
    m_deleted = 0;
}

} // namespace qorex
